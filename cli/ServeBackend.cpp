#include "cli/ServeBackend.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "cli/Interrupt.h"
#include "cli/LearnOutput.h"
#include "cli/LearnRun.h"
#include "cli/PortName.h"
#include "cli/RemoteFile.h"
#include "cli/SendProtocol.h"
#include "cli/Session.h"
#include "cli/ToggleState.h"
#include "ircode/CodeBuilder.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/Json.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/inference/Infer.h"
#include "ircode/protocols/Protocols.h"
#include "session/LearnerLoop.h"
#include "session/SendTiming.h"
#include "web/SelfCommand.h"
#include "web/SignalFields.h"

using namespace ircode;

namespace {

using Clock = std::chrono::steady_clock;

// A send takes the learner loop alone: no key press can come, since the
// loop ends before it arms.
class CSendOnly : public ILearnerEvents {
public:
    void OnPress(const CKeyPress&) override {}
};

std::string JsonArray(const std::vector<int>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

// A session with the port chosen and open, as the commands prepare one;
// false with why.
bool OpenSession(CLearnerSession& session, std::string& why)
{
    session.LoadPreferences();
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    session.Learner().GetPrefs(&prefs, &port);
    CPortChoice choice;
    if (!ResolvePort(session.Global().strPort, port.nComPort, choice, why)) return false;
    session.UsePort(choice);
    if (session.TryOpen(true, why)) return true;
    if (why.empty()) why = "interrupted";
    return false;
}

} // namespace

CServeBackend::CServeBackend(const CGlobalOptions& global, CEventHub& hub) : m_global(global), m_hub(hub) {}

const CProtocolSet& CServeBackend::Protocols() const { return CommandProtocols(); }

bool CServeBackend::LoadRemote(const std::string& path, CRemote& remote, std::string& error)
{
    CLoadedRemote loaded;
    if (!::LoadRemote(path, nullptr, loaded, error)) return false;
    remote = std::move(loaded.remote);
    return true;
}

bool CServeBackend::UpdateRemote(const std::string& path, const std::function<bool(CRemote&, std::string&)>& change,
                                 CFormatNotes& notes, std::string& error)
{
    return UpdateRemoteFile(path, change, notes, error);
}

bool CServeBackend::SaveKey(const std::string& path, const CRemoteKey& key, bool replace, CFormatNotes& notes,
                            std::string& error)
{
    return ::SaveKey(path, key, replace, notes, error);
}

CServeBackend::~CServeBackend()
{
    Shutdown();
    if (m_sender.joinable()) m_sender.join();
}

std::string CServeBackend::Running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strRunning;
}

bool CServeBackend::Claim(const std::string& name, CServiceResult& busy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_strRunning.empty()) {
        busy = {409, ErrorJson("busy: " + m_strRunning + " is running", "\"running\": " + JsonString(m_strRunning))};
        return false;
    }
    m_strRunning = name;
    m_bStopRequested = false;
    m_bCancelRequested = false;
    return true;
}

void CServeBackend::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strRunning.clear();
    }
    m_changed.notify_all();
}

CServiceResult CServeBackend::Detect()
{
    CServiceResult result;
    if (!Claim("detect", result)) return result;
    CLearnerSession session(m_global);
    std::string why;
    if (!OpenSession(session, why)) {
        Release();
        return {503, ErrorJson(why, "\"port\": " + JsonString(session.Port().strPath))};
    }
    CIrLearner& learner = session.Learner();
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    CStringArray lines;
    learner.GetHardwareVersion(&lines, prefs.nHardwareType);
    if (learner.m_nLastError != IRL_SUCCESS) {
        result = {503, ErrorJson(session.StatusReport(learner.m_nLastError),
                                 "\"port\": " + JsonString(DescribePort(session.Port())))};
    } else {
        std::string version = "[";
        for (int i = 0; i < lines.GetSize(); ++i)
            version += (i ? ", " : "") + JsonString(static_cast<const char*>(lines[i]));
        result.strJson = "{\"port\": " + JsonString(session.Port().strPath) +
                         ", \"port_described\": " + JsonString(DescribePort(session.Port())) +
                         ", \"hardware_type\": " + std::to_string(prefs.nHardwareType) + ", \"version\": " + version +
                         "]}";
    }
    Release();
    return result;
}

CServiceResult CServeBackend::Ports()
{
    CServiceResult result;
    if (!Claim("scan", result)) return result;
    // The command's own scan, so the page lists what `detect --scan` lists.
    CSelfRun run = RunSelf({"detect", "--scan"}, "");
    Release();
    std::string list = "[";
    size_t at = 0;
    const std::string mark = "learner type ";
    while ((at = run.strOut.find(mark, at)) != std::string::npos) {
        const size_t on = run.strOut.find(" on ", at), end = run.strOut.find('\n', at);
        if (on == std::string::npos || on > end) break;
        const std::string type = run.strOut.substr(at + mark.size(), on - at - mark.size());
        std::string port = run.strOut.substr(on + 4, end - on - 4);
        if (const size_t paren = port.find(" ("); paren != std::string::npos) port = port.substr(0, paren);
        list += std::string(list.size() > 1 ? ", " : "") + "{\"port\": " + JsonString(port) +
                ", \"hardware_type\": " + std::to_string(std::atoi(type.c_str())) + "}";
        at = end;
    }
    return {200, "{\"found\": " + list + "], \"port\": " + JsonString(m_global.strPort) + "}"};
}

CServiceResult CServeBackend::ChoosePort(const std::string& path)
{
    CServiceResult result;
    if (!Claim("port", result)) return result;
    // A path the page names is opened only when the scan found a learner on
    // it: a request cannot point the server at any other file.
    CSelfRun run = RunSelf({"detect", "--scan"}, "");
    const bool found = run.strOut.find(" on " + path + "\n") != std::string::npos ||
                       run.strOut.find(" on " + path + " (") != std::string::npos;
    if (found) m_global.strPort = path;
    Release();
    if (!found) return {400, ErrorJson("no learner answered on '" + path + "' in the scan")};
    return {200, "{\"port\": " + JsonString(path) + "}"};
}

CServiceResult CServeBackend::Learn(const CWebLearnRequest& asked)
{
    CLearnRequest request;
    request.eAnswer = asked.bSingle ? ETransmissionAnswer::Single : ETransmissionAnswer::Continuous;
    request.bNoRepeatSearch = asked.bNoRepeat;
    CServiceResult result;
    if (!Claim("learn", result)) return result;
    CLearnerSession session(m_global);
    std::string why;
    if (!OpenSession(session, why)) {
        Release();
        m_hub.Publish("error", ErrorJson(why));
        return {503, ErrorJson(why)};
    }
    m_hub.Publish("armed", "{\"port\": " + JsonString(session.Port().strPath) + "}");
    const CLearnResult learned =
        m_bCancelRequested ? CLearnResult{IRL_ERR_ABORT, false, false, {}, {}} : LearnCode(session, request);
    const std::string message = session.Learner().GetErrorMessage(learned.nStatus).Str();
    if (!learned.bHasCode) {
        // An abort that lands while the learner is being armed ends the
        // call with a communications status: asked for, it is still a cancel.
        const bool cancelled = learned.nStatus == IRL_ERR_ABORT || m_bCancelRequested;
        const std::string text =
            learned.bLineGone ? std::string(kLearnerWentAway) : session.StatusReport(learned.nStatus);
        result = {cancelled ? 409 : 502,
                  ErrorJson(cancelled ? "cancelled" : text, "\"status\": " + std::to_string(learned.nStatus))};
        m_hub.Publish(cancelled ? "cancelled" : "error", result.strJson);
        Release();
        return result;
    }
    // The answer is learn's JSON as the command writes it; the event adds
    // what the page draws with it: the raw capture, where the first
    // decode's fields sit, and the repeat search's warning.
    result.strJson = FormatLearned(ELearnFormat::Json, learned.nStatus, message, learned.code);
    std::string event = "{\"learned\": " + result.strJson + ", \"capture_us\": " + JsonArray(learned.capture.introUs) +
                        ", \"capture_carrier_hz\": " + std::to_string(learned.capture.nCarrierHz);
    if (const std::vector<CProtocolMatch> decoded = CommandProtocols().Decode(SignalFromLearned(learned.code));
        !decoded.empty()) {
        CSignalLayout layout;
        std::string ignored;
        if (LayOutSignal(CommandProtocols(), decoded.front().strProtocol, decoded.front().parameters, layout, ignored))
            event += ", \"layout\": " + LayoutJson(decoded.front().strProtocol, layout);
    } else if (CInferredSignal inferred; InferSignal(SignalFromLearned(learned.code), inferred)) {
        // No protocol names it: the inferred IRP is laid out the same way.
        CSignalLayout layout;
        std::string ignored;
        if (LayOutInferred(CommandProtocols(), inferred.strIrp, layout, ignored))
            event += ", \"layout\": " + LayoutJson(kInferredProtocolName, layout);
    }
    if (const std::string warning = RepeatSplitWarning(learned); !warning.empty())
        event += ", \"warning\": " + JsonString(warning);
    Release();
    m_hub.Publish("captured", event + "}");
    return result;
}

CServiceResult CServeBackend::CancelLearn()
{
    if (Running() != "learn") return {409, ErrorJson("no learn is running")};
    m_bCancelRequested = true;
    // The abort holds only while the learner's task runs: it is asked
    // again until the learn has ended.
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (m_strRunning == "learn" && Clock::now() < deadline) {
        CIrLearner::AbortLearnTask();
        m_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return {200, "{\"cancelled\": true}"};
}

CServiceResult CServeBackend::Send(const CRemoteKey& key, const std::string& what, const CWebSendRequest& request)
{
    // As send prepares a code: the gap a capture never measured, the
    // grouping refused where it moves a duration far, a toggle flipped,
    // Sony's three frames, one frame for once.
    CSendPlan plan;
    plan.strWhat = what;
    std::string error;
    CBuildReport report;
    if (!LearnedOfKey(key, CommandProtocols(), plan.code, error, &report))
        return {400, ErrorJson(key.Name() + ": " + error)};
    CTimedCode gapped;
    if (std::string note; key.learned && TimedWithGap(plan.code, CommandProtocols(), gapped, note))
        if (!BuildLearnedCode(gapped, plan.code, error)) return {400, ErrorJson(key.Name() + ": " + error)};
    if (!report.farMoves.empty() && !request.bForce)
        return {400, ErrorJson("grouping its " + std::to_string(report.nDistinctBefore) + " distinct durations into " +
                               std::to_string(plan.code.timingTable.size()) + " would move " +
                               std::to_string(report.farMoves.size()) +
                               " of them by more than 12.5 %, and the learner would send a distorted signal; "
                               "force sends it anyway")};
    CSendAdjustment adjustment;
    AdjustForProtocol(plan.code, request.bAsLearned, adjustment, error);
    plan.strToggleKey = adjustment.strToggleKey;
    plan.nToggle = adjustment.nToggle;
    if (request.nRepeats == 0 && !KeepOneFrame(plan.code, error)) return {400, ErrorJson(key.Name() + ": " + error)};
    plan.nFrameByte = request.nFrameByte >= 0 ? request.nFrameByte : key.nFrameByte;
    plan.dSeconds = request.nRepeats >= 0 ? FrameMs(plan.code, request.nRepeats) / 1000.0 : request.dSeconds;

    CServiceResult result;
    if (!Claim("send", result)) return result;
    if (m_sender.joinable()) m_sender.join();
    const double seconds = plan.dSeconds;
    m_sender = std::thread([this, moved = std::move(plan)]() mutable { RunSend(std::move(moved)); });
    return {202, "{\"sending\": " + JsonString(what) + ", \"seconds\": " + std::to_string(seconds) + "}"};
}

void CServeBackend::RunSend(CSendPlan plan)
{
    CLearnerSession session(m_global);
    std::string why;
    if (!OpenSession(session, why)) {
        m_hub.Publish("error", ErrorJson(why));
        Release();
        return;
    }
    // The shared learner loop sends what is queued before it first arms:
    // the send ends the loop, so the learner is never armed for it.
    CSendOnly events;
    CLearnerLoop loop(session.Learner(), session.Watch(), events, nullptr);
    int status = IRL_ERR_ABORT;
    CSendRequest request;
    request.code = plan.code;
    request.nFrameByte = plan.nFrameByte;
    request.dSendMs = plan.dSeconds * 1000;
    request.done = [&](int sent, const std::string& text) {
        status = sent;
        why = text;
        loop.Stop();
    };
    loop.Send(std::move(request));
    // Every read of the line passes here while the learner sends: where a
    // stop from the page, Ctrl-C or SIGTERM reaches the loop.
    session.Watch().SetHook([&] {
        if (m_bStopRequested || CInterrupt::Requested()) loop.Stop();
    });
    m_hub.Publish("sending",
                  "{\"what\": " + JsonString(plan.strWhat) + ", \"seconds\": " + std::to_string(plan.dSeconds) + "}");
    const bool stopped = loop.Run();
    session.Watch().SetHook(nullptr);
    if (!stopped) {
        m_hub.Publish("error", ErrorJson(kLearnerWentAway));
    } else if (status != IRL_SUCCESS) {
        m_hub.Publish("error", ErrorJson(why.empty() ? session.StatusText(status) : why));
    } else {
        if (!plan.strToggleKey.empty()) {
            std::string error;
            StoreToggle(plan.strToggleKey, plan.nToggle, error);
        }
        m_hub.Publish("stopped", "{\"what\": " + JsonString(plan.strWhat) + "}");
    }
    Release();
}

CServiceResult CServeBackend::Stop()
{
    if (Running() == "send") {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopRequested = true;
        }
        m_changed.notify_all();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_strRunning != "send"; });
        return {200, "{\"stopped\": true}"};
    }
    CServiceResult result;
    if (!Claim("stop", result)) return result;
    if (m_sender.joinable()) m_sender.join();
    CLearnerSession session(m_global);
    std::string why;
    if (!OpenSession(session, why)) {
        Release();
        return {503, ErrorJson(why)};
    }
    const bool stopped = session.Learner().DAVOK_StopTestContinuous();
    result = stopped ? CServiceResult{200, "{\"stopped\": true}"}
                     : CServiceResult{502, ErrorJson(session.StatusReport(session.Learner().m_nLastError))};
    Release();
    if (stopped) m_hub.Publish("stopped", "{}");
    return result;
}

void CServeBackend::Shutdown()
{
    const std::string running = Running();
    if (running == "learn") CancelLearn();
    if (running == "send") Stop();
}
