// Receiving: the learner is armed and lircd waits on the serial descriptor;
// the prompt that reports a capture wakes it, and the capture is read as the
// learner's raw pulse train (marks and spaces in carrier periods) and handed
// over as mode2 data: a leading long space, pulses and spaces in
// microseconds, a trailing timeout. Then the learner is armed again.
// The raw train rather than Process's code: LIRC decodes, and irrecord
// analyses, the signal as a receiver saw it, every repeat included;
// Process would cut it to one intro and repeat, needs at most 15 distinct
// durations and may ask whether the code repeats.
#include <algorithm>
#include <cstdio>
#include <poll.h>

#include "capture/CaptureSession.h"
#include "ircode/CarrierCode.h"
#include "ircode/LearnedCode.h"
#include "ircode/analysis/DurationTable.h"
#include "lirc/Session.h"
#include "lirc/Wire.h"
#include "platform/SerialPort.h"

static const logchannel_t logchannel = LOG_DRIVER;

namespace {

using namespace LircWire;

// The learner's signal optimisation on the captured durations: near-equal
// ones take their group's representative.
void GroupDurations(std::vector<unsigned>& periods)
{
    std::vector<unsigned> table;
    std::vector<int> counts;
    ircode::DurationTable::Tally(periods, table, counts);
    std::vector<unsigned> map(table.size());
    ircode::DurationTable::Group(table, counts.data(), map.data());
    for (unsigned& value : periods)
        value = map[static_cast<size_t>(ircode::DurationTable::Find(table, static_cast<int>(value)))];
}

lirc_t Clamp(double us)
{
    const double bounded = std::min(std::max(us, 1.0), static_cast<double>(PULSE_MASK));
    return static_cast<lirc_t>(bounded + 0.5);
}

} // namespace

bool CLircSession::ArmLocked()
{
    m_bArmed = m_bCaptured = false;
    if (!m_bPortOpen) return false;
    CIrLearner& learner = *m_learner;
    if (!CaptureSession::Arm(learner)) return false;
    m_bArmed = true;
    const CIrLearner::tagPreferences& prefs = learner.m_prefs;
    log_debug("irlearner: armed, sample rate %s", prefs.bAutoSampleRate && prefs.nHardwareType == 2
                                                      ? "automatic"
                                                      : std::to_string(prefs.nSampleRate).c_str());
    // Bytes read along with the acknowledgement no longer wake lircd's poll.
    if (SerialBufferedBytes() > 0) TakeInputLocked();
    return true;
}

// What the armed learner sent since the last look: the rate it chose and the
// prompt of a finished capture.
void CLircSession::TakeInputLocked()
{
    if (!m_bPortOpen) return;
    for (;;) {
        const int ch = vptReadChar();
        if (ch == VPT_NOTHING) break;
        if (ch == VPT_FAULT) {
            LineLostLocked("the line failed while the learner waited for a signal");
            return;
        }
        if (!m_bArmed) continue;
        if (CaptureSession::TakeByte(*m_learner, ch)) {
            m_bArmed = false;
            m_bCaptured = true;
        }
        if (SerialBufferedBytes() == 0 && m_bCaptured) break;
    }
}

void CLircSession::ReadCaptureLocked()
{
    m_bCaptured = false;
    const Clock::time_point started = Clock::now();
    CIrLearner& learner = *m_learner;
    CaptureSession::CRawCapture capture;
    const CaptureSession::ERawRead read = CaptureSession::ReadRaw(learner, capture);
    if (read == CaptureSession::ERawRead::NoCarrier) {
        log_error("irlearner: the capture has no carrier information; it is dropped");
        ArmLocked();
        return;
    }
    if (read == CaptureSession::ERawRead::Unread) {
        log_error("irlearner: the capture could not be read; the learner is armed again");
        if (!ArmLocked()) LineLostLocked("the learner did not answer after a capture");
        return;
    }
    std::vector<unsigned>& periods = capture.periods;
    if (learner.m_prefs.nSignalOptimization == 0) GroupDurations(periods);
    const double periodUs = ircode::PeriodUs(capture.nCarrierCode);
    drv.resolution = static_cast<unsigned>(periodUs + 0.5);
    m_mode2.push_back(LIRC_SPACE(kLeadingSpaceUs));
    for (size_t i = 0; i < periods.size(); ++i) {
        const lirc_t us = Clamp(periods[i] * periodUs);
        m_mode2.push_back(i % 2 == 0 ? LIRC_PULSE(us) : LIRC_SPACE(us));
    }
    m_mode2.push_back(LIRC_TIMEOUT(kTrailingTimeoutUs));
    log_debug(
        "irlearner: capture of %d pairs, carrier code %u, read in %lld ms", capture.nPairs, capture.nCarrierCode,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
    if (!ArmLocked()) log_warn("irlearner: the learner did not arm again after a capture");
}

// lircd asks for a decode only when the line has input, and takes one
// message a call; a capture holds a key's frame and its repeats. So the
// whole capture is decoded here, and its lines (the key, then its repeats)
// go out together as one message, which lircd hands to every client as it
// stands. What LIRC could not decode is dropped with the capture.
char* CLircSession::Receive(ir_remote* remotes)
{
    size_t budget;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        TakeInputLocked();
        if (m_bCaptured) ReadCaptureLocked();
        if (m_mode2.empty()) return nullptr;
        budget = 2 * m_mode2.size();
    }
    m_strMessages.clear();
    m_bInDecode = true;
    while (budget-- > 0 && !Mode2Empty() && rec_buffer_clear()) {
        if (const char* decoded = decode_all(remotes)) m_strMessages += decoded;
    }
    m_bInDecode = false;
    rec_buffer_reset_wptr(); // nothing of this capture is decoded with the next
    return m_strMessages.empty() ? nullptr : m_strMessages.data();
}

bool CLircSession::Mode2Empty()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode2.empty();
}

lirc_t CLircSession::ReadData(lirc_t timeoutUs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(timeoutUs);
    for (;;) {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_mode2.empty()) {
                const lirc_t data = m_mode2.front();
                m_mode2.pop_front();
                return data;
            }
            // Inside a decode the capture is over: nothing more will come.
            if (m_bInDecode) return 0;
            if (!m_bPortOpen && !OpenPortLocked()) return 0;
            drv.fd = SerialPortDescriptor();
            if (!m_bArmed && !m_bCaptured && !m_bSending && !ArmLocked()) return 0;
            TakeInputLocked();
            if (m_bCaptured) {
                ReadCaptureLocked();
                continue;
            }
            fd = drv.fd;
        }
        // mode2 and irrecord read on their own: wait for the learner's next
        // capture (timeout 0: without end).
        int waitMs = -1;
        if (timeoutUs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return 0;
            waitMs = static_cast<int>(left);
        }
        pollfd p{fd, POLLIN, 0};
        if (fd < 0 || ::poll(&p, 1, waitMs) == 0) {
            if (timeoutUs > 0) return 0;
        }
    }
}
