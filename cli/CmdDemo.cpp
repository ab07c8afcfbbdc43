// demo: the whole job in one run against the built-in simulated learner on a
// pseudo-terminal: detect, version, learn a held NEC key, print it and its
// Pronto hex, plot it to demo.svg, send it back and stop.
#include <cstdio>
#include <filesystem>

#include "cli/Interrupt.h"
#include "cli/LearnOutput.h"
#include "cli/LearnRun.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Session.h"
#include "cli/core/SvgPlot.h"
#include "cli/core/TextReport.h"
#include "fnmodel/SubFnCopy.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"
#include "sim/PtyLine.h"

using namespace ircode;

namespace {

constexpr const char* kPlotFile = "demo.svg";
constexpr int kPressAfterMs = 800; // the simulated user's reaction time
// How long the code is sent before the demo compares what the device sends and stops it.
constexpr int kSendMs = 1000;

void Step(const char* text) { std::printf("\n== %s\n", text); }

// The code as the simulated learner took it from the frame.
bool DeviceSends(CPtyLine& line, const CLearnedCode& code)
{
    // True only while a transmission is active and came from a learned frame, with the carrier
    // code, both pair counts, the timing table and the index sequence all equal; one difference in
    // any of them gives false.
    return line.WithDevice([&](CDeviceModel& device) {
        const CDeviceTransmission& sent = device.Transmission();
        return sent.bActive && sent.bLearnedFrame && unsigned(sent.nCarrierCode) == code.nCarrierCode &&
               unsigned(sent.nIntroPairs) == code.nIntroPairs && unsigned(sent.nRepeatPairs) == code.nRepeatPairs &&
               sent.timingTable == code.timingTable && sent.indices == code.indexSequence;
    });
}

int RunDemo(const CGlobalOptions& global, const COptions&)
{
    std::string error;
    // Tested before the learner is started, so that a folder that cannot be written to ends the
    // demo at once and not after the learning.
    if (!CanWriteFile(kPlotFile, error)) {
        PrintError(error);
        return kExitFailure;
    }

    CHeldKey signal;
    Signals::Find("nec", signal);
    // Declared before the line and the session, so it is destroyed after both.
    CDeviceModel device(2);
    device.SetSignal(signal, kPressAfterMs);
    CPtyLine line(device);
    if (!line.Start()) {
        PrintError("cannot open a pseudo-terminal for the simulated learner");
        return kExitFailure;
    }
    CPortChoice port;
    port.strPath = line.SlavePath();
    port.bNamedByPath = true;
    port.nPort = MapPathToPort(port.strPath);
    std::printf("simulated learner (type 2) on %s; the NEC key is pressed %d ms after arming\n", port.strPath.c_str(),
                kPressAfterMs);

    // The demo keeps to the learner's defaults and leaves the profile alone.
    CLearnerSession session(global);
    session.UsePort(port);
    CIrLearner& learner = session.Learner();

    Step("detect");
    if (!session.Open()) return kExitFailure;
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings portSettings;
    // The preferences come first: the hardware type in them is what the version query below is
    // asked with.
    learner.GetPrefs(&prefs, &portSettings);
    CStringArray versions;
    learner.GetHardwareVersion(&versions, prefs.nHardwareType);
    std::printf("learner type %d on %s, version:\n", prefs.nHardwareType, port.strPath.c_str());
    for (int i = 0; i < versions.GetSize(); ++i) std::printf("  %s\n", static_cast<const char*>(versions[i]));

    Step("learn a held key");
    // The learning waits for the key press; without the flush, output to a pipe would show this
    // heading only later.
    std::fflush(stdout);
    CLearnRequest request;
    request.eAnswer = ETransmissionAnswer::Continuous;
    const CLearnResult result = LearnCode(session, request);
    // Whether a code came decides here, not the status, which is handed on to the report below
    // even when there is a code. Without one, an abort exits as cancelled and any other status as
    // a failure.
    if (!result.bHasCode) {
        PrintError(session.StatusText(result.nStatus));
        return result.nStatus == IRL_ERR_ABORT ? kExitCancelled : kExitFailure;
    }
    std::printf("%s", FormatLearned(ELearnFormat::Text, result.nStatus, "", result.code).c_str());
    // The plot is written before the code is sent, so it remains even where a later step fails.
    if (!WriteResult(kPlotFile, RenderSvgPlot(result.code), error)) {
        PrintError(error);
        return kExitFailure;
    }

    Step("send it back");
    // Through its Pronto hex, read and built as send reads a code from
    // another tool.
    CRemote remote;
    CLearnedCode code;
    // The order of the tests matters: keys[0] may be read only once the Pronto text has been read
    // and found to give exactly one key.
    if (!ReadFormat(*FindFormat("pronto"), ProntoOf(result.code), remote, error) || remote.keys.size() != 1 ||
        !LearnedOfKey(remote.keys[0], CProtocolSet::Shipped(), code, error)) {
        PrintError("the learned code does not go back: " + error);
        return kExitFailure;
    }
    // The learner is handed a bare pointer; this owner lives to the end of the function, so the
    // object outlasts the sending and the stop.
    const std::unique_ptr<CIrSubFnObj> subFn = ToSubFn(code);
    if (!learner.DAVOK_StartTestContinuous(subFn.get(), 0)) return session.Fail(learner.m_nLastError);
    CInterrupt::Rest(kSendMs);
    // This has to come before the stop, since DeviceSends wants an active transmission. It
    // compares with the code as learned, not with the one rebuilt from Pronto hex, so a value
    // changed on the way through the text shows up as a difference.
    const bool same = DeviceSends(line, result.code);
    std::printf("the learner sends %s\n", same ? "the learned code" : "a code that differs from the learned one");
    // The stop is sent whether or not the codes matched; a mismatch only changes the exit code at
    // the end.
    if (!learner.DAVOK_StopTestContinuous()) return session.Fail(learner.m_nLastError);
    std::printf("stopped\n");

    std::error_code ec;
    const std::filesystem::path plot = std::filesystem::absolute(kPlotFile, ec);
    std::printf("\nthe plot of the learned signal is in %s\n", plot.string().c_str());
    return same ? kExitOk : kExitFailure;
}

} // namespace

// A const at namespace scope is by default visible in its own source file alone; extern lets other
// files refer to the command.
extern const CCommand g_cmdDemo = {
    "demo",
    "the whole job once against the built-in simulated learner",
    "demo",
    "\n"
    "Starts a simulated type-2 learner on a pseudo-terminal, detects it, reads its\n"
    "version, learns a held NEC key, prints the result and its Pronto hex, writes\n"
    "demo.svg in the current directory, sends the code back and stops it.\n",
    {},
    EArgKind::None,
    0,
    "",
    "",
    RunDemo,
};
