// learn: arm, wait for the remote, process, and print the code in the form
// asked for, with an optional plot.
#include <cstdio>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/LearnOutput.h"
#include "cli/LearnRun.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/RemoteFile.h"
#include "cli/Session.h"
#include "cli/core/JsonOutput.h"
#include "cli/core/SvgPlot.h"

namespace {

// Learns one code from a remote and delivers it as text, JSON or Pronto, if asked also as a key in
// a remote file and as a plot. ReadOptions fills this struct and refuses bad options, paths and
// key names before the learner is opened, so no press is wasted on them. RunLearn then prepares
// and opens the session, has LearnCode do the capture, and writes the output, the key and the plot
// in that order. A failure in one of these steps sets the exit code but does not keep the later
// ones from running.
struct CLearnOptions {
    CLearnRequest request;
    ELearnFormat eFormat = ELearnFormat::Text;
    std::string strOutput;
    std::string strPlot;
    std::string strSave; // --save REMOTE: the key --name goes there
    std::string strKey;
    bool bReplace = false;
};

// ReadOptions looks the options up by these names, so a rename has to be made in both places.
constexpr COptionSpec kOptions[] = {
    {"no-repeat", 0, EArgKind::None, nullptr, "take the whole capture as one frame sent once"},
    {"continuous", 0, EArgKind::None, nullptr, "a code without repeat is stored as continuous (no question)"},
    {"single", 0, EArgKind::None, nullptr, "a code without repeat is stored as sent once (no question)"},
    {"format", 0, EArgKind::Choice, "F",
     "text (default when the output is a terminal), json, or\n"
     "pronto (the Pronto hex line alone; default otherwise)",
     "text json pronto"},
    {"output", 'o', EArgKind::File, "FILE", "write the result to FILE instead of standard output"},
    {"plot", 0, EArgKind::File, "FILE.svg",
     "draw the learned signal as an SVG picture (another name\nthan --output's)"},
    {"save", 0, EArgKind::File, "REMOTE", "add the code to REMOTE (.json, .ir, .lircd.conf) as key --name"},
    {"name", 0, EArgKind::Word, "KEY", "the key's name in REMOTE"},
    {"replace", 0, EArgKind::None, nullptr, "replace a key of that name, in its place"},
};

// False when the command is not to go on (a usage error).
bool ReadOptions(const COptions& options, CLearnOptions& learn, int& exitCode)
{
    // Sets the exit code and yields false, so that a refusal is a single return and exitCode
    // cannot be forgotten.
    auto usage = [&](const std::string& text) {
        exitCode = UsageError("learn", text);
        return false;
    };
    if (options.Has("continuous") && options.Has("single"))
        return usage("--continuous and --single exclude each other");
    learn.request.bNoRepeatSearch = options.Has("no-repeat");
    if (options.Has("continuous")) learn.request.eAnswer = ETransmissionAnswer::Continuous;
    if (options.Has("single")) learn.request.eAnswer = ETransmissionAnswer::Single;
    learn.strOutput = options.Get("output");
    learn.strPlot = options.Get("plot");
    // Text for a person at a terminal; the Pronto line where it goes on to
    // a file or another program.
    const bool toTerminal = (learn.strOutput.empty() || learn.strOutput == "-") && ::isatty(STDOUT_FILENO);
    learn.eFormat = toTerminal ? ELearnFormat::Text : ELearnFormat::Pronto;
    // Overwrites the default chosen above, so --format json gives JSON on a terminal and in a file
    // alike.
    if (options.Has("format") && !ParseLearnFormat(options.Get("format"), learn.eFormat))
        return usage("--format takes text, json or pronto, not '" + options.Get("format") + "'");
    if (!learn.strPlot.empty() && learn.strPlot != "-" && !HasExtension(learn.strPlot, ".svg"))
        return usage("--plot writes SVG: name a .svg file, not '" + learn.strPlot +
                     "' (for PNG: rsvg-convert FILE.svg -o FILE.png)");
    // Without the two options both names are empty, so SameFile must answer false for that pair,
    // or a plain learn would be refused.
    if (SameFile(learn.strOutput, learn.strPlot))
        return usage("--output and --plot name the same file '" + learn.strPlot + "': the plot would replace the code");
    std::string error;
    // Runs before the capture, also for an option not given; CanWriteFile therefore has to accept
    // an empty path.
    for (const std::string* path : {&learn.strOutput, &learn.strPlot})
        if (!CanWriteFile(*path, error)) return usage(error);
    learn.strSave = options.Get("save");
    learn.strKey = options.Get("name");
    learn.bReplace = options.Has("replace");
    // Refuses one without the other: with --save tv.json alone the two sides are false and true.
    // An empty value counts as not given.
    if (learn.strSave.empty() != learn.strKey.empty()) return usage("--save REMOTE and --name KEY go together");
    if (learn.bReplace && learn.strSave.empty()) return usage("--replace needs --save REMOTE --name KEY");
    // Refused before the learner is armed: the key is there, or the file cannot take it.
    if (bool unreadable = false;
        !learn.strSave.empty() && !CanSaveKey(learn.strSave, learn.strKey, learn.bReplace, error, &unreadable)) {
        // A problem with the key or the file type is a usage error, while a remote file that
        // cannot be read ends with kExitFailure.
        if (!unreadable) return usage(error);
        PrintError(error);
        exitCode = kExitFailure;
        return false;
    }
    return true;
}

// For the plot and the failure object, which have no fallback to standard output.
int WriteOrFail(const std::string& path, const std::string& text)
{
    std::string error;
    if (WriteResult(path, text, error)) return kExitOk;
    PrintError(error);
    return kExitFailure;
}

// The code goes to standard output when its file cannot take it after the
// capture: the press is not lost.
int WriteOrShow(const std::string& path, const std::string& text)
{
    std::string error;
    if (WriteResult(path, text, error)) return kExitOk;
    PrintError(error);
    // Standard output was the target already, so there is nowhere else to show the code.
    if (path.empty() || path == "-") return kExitFailure;
    if (WriteResult("-", text, error))
        PrintError("the code is on standard output instead (" + std::to_string(text.size()) + " bytes)");
    // Still a failure after the code has been shown, so a script learns that its file was not
    // written.
    return kExitFailure;
}

int RunLearn(const CGlobalOptions& global, const COptions& options)
{
    CLearnOptions learn;
    // exitCode starts without a value; ReadOptions sets it on each path that returns false, and it
    // is read only then.
    if (int exitCode; !ReadOptions(options, learn, exitCode)) return exitCode;
    CLearnerSession session(global);
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    if (!session.Open()) return kExitFailure;

    learn.request.bKeepChoices = true;
    const CLearnResult result = LearnCode(session, learn.request);
    const std::string message = session.Learner().GetErrorMessage(result.nStatus).Str();
    // bHasCode decides here and not the status: a capture can give a code along with a status
    // other than success, and that case goes on to the warning at the end.
    if (!result.bHasCode) {
        // A program reading JSON gets an object for a failed capture too. The result of the write
        // is not used, since each path below returns a failure or the cancelled code.
        if (learn.eFormat == ELearnFormat::Json)
            WriteOrFail(learn.strOutput, ircode::FormatFailureJson(result.nStatus, message));
        // A line that closes after Ctrl-C is not blamed on the learner; that case falls through to
        // the status.
        if (result.bLineGone && !CInterrupt::Requested()) {
            PrintError(kLearnerWentAway);
            return kExitFailure;
        }
        PrintError(session.StatusReport(result.nStatus));
        CIrLearner::tagPreferences prefs;
        CIrLearner::tagPortSettings port;
        session.Learner().GetPrefs(&prefs, &port);
        // The setting is inverted: 0 means that the optimisation is on, so the hint is for a value
        // other than 0 and tells the user to set it to 0.
        if (result.nStatus == IRL_ERR_TIMING && prefs.nSignalOptimization != 0)
            PrintError("hint: signal optimisation is off; turn it on with `" +
                       PrefsCommand("set SignalOptimization=0") + "`");
        return result.nStatus == IRL_ERR_ABORT ? kExitCancelled : kExitFailure;
    }
    std::string gapNote;
    // The note on the gap comes back separately, so it goes to the user through PrintNote and does
    // not mix with the code in the output.
    const std::string learned = FormatLearned(learn.eFormat, result.nStatus, message, result.code, &gapNote);
    int exitCode = WriteOrShow(learn.strOutput, learned);
    if (!gapNote.empty()) PrintNote(global, gapNote);
    if (const std::string warning = RepeatSplitWarning(result); !warning.empty()) PrintError("warning: " + warning);
    if (!learn.strSave.empty()) {
        ircode::CFormatNotes notes;
        std::string error;
        // Comes after the output, so a remote file that can no longer be written, despite the
        // earlier check, does not cost the user the code.
        if (SaveKey(learn.strSave, KeyFromLearned(learn.strKey, result.nStatus, message, result.code), learn.bReplace,
                    notes, error)) {
            PrintNote(global, "saved key '" + learn.strKey + "' to " + learn.strSave);
            for (const std::string& line : notes.lines) PrintNote(global, "  " + line);
        } else {
            PrintError(error);
            exitCode = kExitFailure;
        }
    }
    if (!learn.strPlot.empty()) {
        if (WriteOrFail(learn.strPlot, RenderSvgPlot(result.code)) != kExitOk)
            exitCode = kExitFailure;
        else
            PrintNote(global, "plot written to " + learn.strPlot);
    }
    // The code has been delivered by now, but the exit code still tells a script that the learner
    // reported something other than success.
    if (result.nStatus != IRL_SUCCESS) {
        PrintError("warning: " + session.StatusText(result.nStatus));
        exitCode = kExitFailure;
    }
    return exitCode;
}

} // namespace

// extern gives the const object external linkage, so other files can refer to it.
extern const CCommand g_cmdLearn = {
    "learn",
    "learn a code from a remote control",
    "[--port N|PATH] learn [--no-repeat] [--continuous|--single]\n"
    "                 [--format text|json|pronto] [--output FILE] [--plot FILE.svg]\n"
    "                 [--save REMOTE --name KEY [--replace]]",
    "\n"
    "Arms the learner and waits for a signal: aim the remote at the learner and\n"
    "press a key (hold it for a repeating code). Ctrl-C cancels (exit 130).\n",
    kOptions,
    EArgKind::None,
    0,
    "\n"
    "Without --continuous or --single, the learner's question is asked in the\n"
    "terminal; with no terminal the code is stored as continuous.\n",
    "  irlearner learn --format json --plot power.svg > power.json\n"
    "  irlearner learn --save tv.json --name power\n",
    RunLearn,
};
