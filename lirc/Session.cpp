// The session's lifecycle as lircd drives it, and its options, taken only
// before the first init. lircd calls init whenever drv.fd is -1 while clients
// are connected or a repeat runs, so init is idempotent and drv.fd stays the
// serial descriptor while the port is open; the send buffer is set up once,
// in open.
#include "lirc/Session.h"

#include <cstdlib>
#include <cstring>
#include <glob.h>

#include "lirc/Wire.h"
#include "platform/SerialDevices.h"
#include "platform/SerialPort.h"

static const logchannel_t logchannel = LOG_DRIVER;

namespace {

bool ParseInt(const std::string& text, int low, int high, int& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

CLircSession& CLircSession::Instance()
{
    static CLircSession session;
    return session;
}

CLircSession::~CLircSession() { StopKeeper(); }

int CLircSession::Open(const char* device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The default path, as other serial plugins use it, when none is given.
    m_strDevice = device && *device ? device : "/dev/ttyUSB0";
    drv.device = m_strDevice.c_str();
    send_buffer_init();
    EnsureLearnerLocked();
    return 0;
}

int CLircSession::Init()
{
    StartKeeper();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bServing = true;
    m_bCloseWanted = false;
    if (!m_bPortOpen && !OpenPortLocked()) return 0;
    drv.fd = SerialPortDescriptor();
    if (!m_bSending && !m_bArmed && !ArmLocked())
        log_warn("irlearner: the learner on %s did not arm for receiving", m_strDevice.c_str());
    return 1;
}

int CLircSession::Deinit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    drv.fd = -1;
    // A key still being sent is stopped first; the keeper closes afterwards.
    if (m_bSending) {
        m_bCloseWanted = true;
        return 1;
    }
    ClosePortLocked();
    return 1;
}

int CLircSession::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bSending) StopLocked();
        ClosePortLocked();
        drv.fd = -1;
    }
    StopKeeper();
    return 0;
}

// The driver object with the profile's preferences, which are the options'
// defaults.
void CLircSession::EnsureLearnerLocked()
{
    if (m_learner) return;
    m_learner = std::make_unique<CIrLearner>();
    m_learner->LoadPreferences();
    if (!m_bOptionsSet) m_prefs = m_learner->m_prefs;
}

bool CLircSession::OpenPortLocked()
{
    EnsureLearnerLocked();
    const std::string variable = "IRLEARNER_COM" + std::to_string(LircWire::kPluginPort);
    ::setenv(variable.c_str(), m_strDevice.c_str(), 1);
    CIrLearner& learner = *m_learner;
    const int status = learner.OpenPort(LircWire::kPluginPort);
    if (status != IRL_SUCCESS) {
        // lircd tries again every second while a client waits: the first
        // failure is an error, the ones after it until the learner is back
        // only debugging.
        const CString message = learner.GetErrorMessage(status);
        const char* text = static_cast<const char*>(message);
        if (m_bMissingLogged) {
            log_debug("irlearner: still no learner on %s: %s (status %d)", m_strDevice.c_str(), text, status);
        } else {
            log_error("irlearner: no learner on %s: %s (status %d)", m_strDevice.c_str(), text, status);
        }
        m_bMissingLogged = true;
        learner.ClosePort();
        return false;
    }
    m_bMissingLogged = false;
    // Detection sets the hardware type; the rest are the session's options.
    const int type = learner.m_prefs.nHardwareType;
    learner.m_prefs = m_prefs;
    learner.m_prefs.nHardwareType = type;
    m_bPortOpen = true;
    m_bArmed = m_bCaptured = false;
    WakeKeeper(); // to watch the new line
    log_info("irlearner: learner type %d on %s", type, m_strDevice.c_str());
    return true;
}

void CLircSession::ClosePortLocked()
{
    if (!m_bPortOpen) return;
    ReleaseWatchedLine();
    m_learner->ClosePort();
    m_bPortOpen = false;
    m_bArmed = m_bCaptured = false;
    m_bCloseWanted = false;
}

// The adapter is gone or the device stopped answering: the port is closed
// and drv.fd is -1, so that lircd calls init again and the next command
// opens the device anew.
void CLircSession::LineLostLocked(const char* what)
{
    log_error("irlearner: %s on %s; the port is closed and opened again on the "
              "next command",
              what, m_strDevice.c_str());
    m_bSending = false;
    ClosePortLocked();
    drv.fd = -1;
}

bool CLircSession::SetOption(const std::string& key, const std::string& value)
{
    int number = 0;
    if (key == "frame-byte" && ParseInt(value, 0, 255, number)) {
        m_nFrameByte = number;
    } else if (key == "sample-rate" && value == "auto") {
        m_prefs.bAutoSampleRate = 1;
    } else if (key == "sample-rate" && ParseInt(value, 1, 3, number)) {
        m_prefs.bAutoSampleRate = 0;
        m_prefs.nSampleRate = number;
    } else if ((key == "optimisation" || key == "optimization") && (value == "on" || value == "off")) {
        m_prefs.nSignalOptimization = value == "on" ? 0 : 1; // the learner's own sense: 0 is on
    } else {
        return false;
    }
    m_bOptionsSet = true;
    if (m_learner) {
        const int type = m_learner->m_prefs.nHardwareType;
        m_learner->m_prefs = m_prefs;
        m_learner->m_prefs.nHardwareType = type;
    }
    return true;
}

int CLircSession::Control(unsigned cmd, void* arg)
{
    switch (cmd) {
    case DRVCTL_SET_OPTION: {
        const auto* option = static_cast<const option_t*>(arg);
        std::lock_guard<std::mutex> lock(m_mutex);
        EnsureLearnerLocked();
        const std::string key(option->key, strnlen(option->key, sizeof option->key));
        const std::string value(option->value, strnlen(option->value, sizeof option->value));
        // lircd hands its driver-options over before the first init; after
        // it, an option can only come from a client of lircd's socket, which
        // any local user may be, and it would change every later send.
        if (m_bServing) {
            log_error("irlearner: option '%s:%s' refused: options are taken only at start-up "
                      "(driver-options)",
                      key.c_str(), value.c_str());
            return DRV_ERR_BAD_STATE;
        }
        if (SetOption(key, value)) return 0;
        log_error("irlearner: unknown option or value '%s:%s' (frame-byte:0..255, "
                  "sample-rate:1..3|auto, "
                  "optimisation:on|off)",
                  key.c_str(), value.c_str());
        return DRV_ERR_BAD_OPTION;
    }
    case DRVCTL_GET_DEVICES:
        return drv_enum_globs(static_cast<glob_t*>(arg), kSerialDevicePatterns) == 0 ? 0 : DRV_ERR_ENUM_EMPTY;
    case DRVCTL_FREE_DEVICES: drv_enum_free(static_cast<glob_t*>(arg)); return 0;
    default: return DRV_ERR_NOT_IMPLEMENTED;
    }
}
