// analyze: the learner's own analysis of a capture another device made, and
// the learned code it gives, printed as learn prints one.
#include <cstdio>

#include "cli/LearnOutput.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/RemoteFile.h"
#include "ircode/CaptureAnalysis.h"
#include "ircode/formats/KeySignal.h"

using namespace ircode;

namespace {

// The checks run from cheap to costly: arguments and output path first, then the file, the key,
// its signal and the analysis. Wrong arguments and a key the file lacks end with kExitUsage; a
// file, signal or analysis that fails ends with kExitFailure. The result is written as the last
// step, so a failed run leaves the output alone.
int RunAnalyze(const CGlobalOptions& global, const COptions& options)
{
    if (options.positional.empty() || options.positional.size() > 2)
        return UsageError("analyze", "name a capture file and, where it holds several, the key");
    std::string error;
    if (!CanWriteFile(options.Get("output"), error)) return UsageError("analyze", error);
    CLoadedRemote loaded;
    if (!LoadRemoteNoted(global, options.positional[0], loaded)) return kExitFailure;
    const CRemote& remote = loaded.remote;
    // Index 0 stands only for a file with exactly one key. With no key named, an empty file is
    // refused just like one with several.
    int index = 0;
    if (options.positional.size() == 2) {
        index = remote.IndexOf(options.positional[1]);
        if (index < 0) {
            // PrintError rather than UsageError: the list of keys tells the user more here than
            // the pointer to the help would.
            PrintError("no key '" + options.positional[1] + "'; the keys: " + KeyList(remote));
            return kExitUsage;
        }
    } else if (remote.keys.size() != 1) {
        PrintError("the file holds " + std::to_string(remote.keys.size()) + " keys; name one: " + KeyList(remote));
        return kExitUsage;
    }
    // A reference into loaded, which therefore has to live until the function returns.
    const CRemoteKey& key = remote.keys[static_cast<size_t>(index)];
    CIrSignal capture;
    if (!SignalOfKey(key, CommandProtocols(), capture, error)) {
        PrintError(key.Name() + ": " + error);
        return kExitFailure;
    }
    const CCaptureAnalysis analysis = AnalyzeCapture(capture, options.Has("no-repeat"), options.Has("single"));
    // Printed before the status is looked at, so the counts also explain a capture that is then
    // refused. Being a note, it goes to standard error and keeps the code on standard output free
    // of other text.
    PrintNote(global, key.Name() + ": " + std::to_string(analysis.nPairs) +
                          (analysis.nPairs == 1 ? " pair, " : " pairs, ") + std::to_string(analysis.nDistinct) +
                          " distinct durations" +
                          (analysis.bEndedAtMark ? "; it ends at a mark, so its last space is the longest" : ""));
    // Both conditions must hold for a code to be printed. Past this point the status is
    // kAnalysisSuccess, which is why the fixed word Success can go with it below.
    if (!analysis.bHasCode || analysis.nStatus != kAnalysisSuccess) {
        PrintError("status " + std::to_string(analysis.nStatus) + ": " + analysis.strReason);
        return kExitFailure;
    }
    ELearnFormat format = ELearnFormat::Text;
    if (options.Has("format") && !ParseLearnFormat(options.Get("format"), format))
        return UsageError("analyze", "--format takes text, json or pronto, not '" + options.Get("format") + "'");
    if (!WriteResult(options.Get("output"), FormatLearned(format, analysis.nStatus, "Success", analysis.code), error)) {
        PrintError(error);
        return kExitFailure;
    }
    return kExitOk;
}

// RunAnalyze asks for these options by the same strings, so a renamed row needs its Has and Get
// calls renamed too.
constexpr COptionSpec kOptions[] = {
    {"no-repeat", 0, EArgKind::None, nullptr, "take the whole capture as one frame sent once"},
    {"single", 0, EArgKind::None, nullptr, "a frame without repeat is sent once (default: continuously)"},
    {"format", 0, EArgKind::Choice, "F", "text (default), json or pronto", "text json pronto"},
    {"output", 'o', EArgKind::File, "FILE", "write the code to FILE instead of standard output"},
};

} // namespace

// A const object at namespace scope is local to its file by default; extern gives this one the
// external linkage other files need to refer to it.
extern const CCommand g_cmdAnalyze = {
    "analyze",
    "the learner's analysis of a capture another device made",
    "analyze FILE [KEY] [--no-repeat] [--single] [--format text|json|pronto] [-o FILE]",
    "\n"
    "Applies the learner's own analysis (timing table, grouping, repeat search,\n"
    "final gap) to a capture in any format irlearner reads (a .ir raw entry, mode2\n"
    "text, a Broadlink code, ...) and prints the learned code it gives, which can\n"
    "be decoded, converted and sent. A capture beyond the learner's limits ends\n"
    "with its status (104: more than 15 durations after grouping or no usable\n"
    "carrier; 105: more than it holds) and the reason; it is never cut to fit.\n",
    kOptions,
    EArgKind::File,
    2,
    "",
    "  irlearner analyze tv.ir Power --format json\n",
    RunAnalyze,
};
