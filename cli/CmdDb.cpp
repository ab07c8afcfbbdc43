// db: the local database of public codes. One row per action (import,
// search, show, export, stats, clean) over the codedb library; clean's
// rewriting of a tree is in CmdDbClean.cpp.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/core/UserDirs.h"
#include "codedb/CodeDatabase.h"
#include "codedb/Export.h"
#include "codedb/Importer.h"
#include "ircode/formats/Format.h"

using namespace ircode;

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function local to this file, and the definition in CmdDbClean.cpp would not be found at link
// time.
int RunDbClean(const CGlobalOptions& global, const COptions& options, const std::vector<std::string>& args);

namespace {

// One row of the action table. RunDb checks the number of arguments against the row before it
// calls pfnRun, and the handlers rely on that when they use args[0] without a check of their own.
struct CDbAction {
    const char* pszName;
    const char* pszArgs; // what follows the action in the usage
    // Both bounds are inclusive and count the words after the action's name.
    std::size_t nMinArgs, nMaxArgs;
    int (*pfnRun)(const CGlobalOptions& global, const COptions& options, const std::vector<std::string>& args);
};

std::string DatabasePath(const COptions& options)
{
    // The default path is worked out even when --db is given, as it is an ordinary argument of the
    // call.
    return options.Get("db", UserFile(EUserDir::Data, "codes.sqlite"));
}

// Prints the reason itself, so a caller only returns its exit code. Of the actions in this file
// only import opens for writing; the others ask for read access.
bool OpenDatabase(const COptions& options, bool forWriting, CCodeDatabase& db)
{
    std::string error;
    if (db.Open(DatabasePath(options), forWriting, error)) return true;
    PrintError(error);
    return false;
}

bool ParseId(const std::string& text, long long& id)
{
    long value = 0;
    // Accepts 1 to 2147483647. The upper bound fits a long even where that has 32 bits, as on
    // Windows. On failure id keeps its old value.
    if (!ParseWhole(text, 1, 0x7fffffffL, value)) return false;
    id = value;
    return true;
}

// Imports the trees one after the other into one open database. A tree that fails does not keep
// the next from being tried, but the command then ends with kExitFailure. Single files that could
// not be read are only reported and counted, and leave the exit code as it is.
int RunImport(const CGlobalOptions& global, const COptions& options, const std::vector<std::string>& args)
{
    CCodeDatabase db;
    if (!OpenDatabase(options, true, db)) return kExitFailure;
    CImportOptions import;
    import.strCollection = options.Get("collection");
    import.stopRequested = [] { return CInterrupt::Requested();
};
// One name for several trees would put them all under the same collection.
if (!import.strCollection.empty() && args.size() > 1)
    return UsageError("db", "--collection names one tree; import the trees one by one");
int exitCode = kExitOk;
for (const std::string& path : args) {
    // A fresh report for each tree, so the printed counts do not add up across paths.
    CImportReport report;
    std::string error;
    // The callback prints a problem as soon as the import meets it, while error holds the reason
    // for a tree that failed as a whole.
    const bool done = ImportTree(
        db, CommandProtocols(), path, import,
        [](const std::string& where, const std::string& what) { PrintError(where + ": " + what); }, report, error);
    if (!done) {
        PrintError(error);
        exitCode = kExitFailure;
        continue;
    }
    std::printf("%s: %lld added, %lld changed, %lld unchanged, %lld removed, %lld not read; %lld signals written "
                "(%lld by timing alone)%s\n",
                path.c_str(), report.nAdded, report.nChanged, report.nUnchanged, report.nRemoved, report.nFailed,
                report.nSignals, report.nTiming,
                report.bStopped ? "; stopped: the files before the stop are in, the next import goes on" : "");
    // Standard output is usually buffered in blocks when it goes to a pipe or file. The flush
    // shows each tree's line before the next, possibly long, import starts and keeps it in order
    // with the messages on standard error.
    std::fflush(stdout);
    // Leaves at once: the remaining paths are not started, and the cancelled code takes the place
    // of a failure from an earlier tree.
    if (report.bStopped) return kExitCancelled;
}
PrintNote(global, "database: " + db.Path());
return exitCode;
} // namespace

int RunSearch(const CGlobalOptions&, const COptions& options, const std::vector<std::string>& args)
{
    CCodeDatabase db;
    if (!OpenDatabase(options, false, db)) return kExitFailure;
    std::vector<CFileRecord> files;
    std::string error;
    if (!db.Search(args[0], files, error)) {
        PrintError(error);
        return kExitFailure;
    }
    // One file per line with tabs between the fields, the id first, as that is what show and
    // export take.
    for (const CFileRecord& file : files)
        std::printf("%lld\t%s\t%s\t%s\t%s\n", file.nId, file.strCollection.c_str(), file.strBrand.c_str(),
                    file.strDeviceType.c_str(), file.strPath.c_str());
    // No match counts as failure, as with grep, so a script can test the exit code. Nothing is
    // printed then, unlike after a database error, which gives the same code with a message.
    return files.empty() ? kExitFailure : kExitOk;
}

int RunShow(const CGlobalOptions&, const COptions& options, const std::vector<std::string>& args)
{
    long long id = 0;
    // Checked before the database is opened, so a mistyped id is a usage error whether or not a
    // database exists.
    if (!ParseId(args[0], id))
        return UsageError("db", "show takes a file's id (db search prints it), not '" + args[0] + "'");
    CCodeDatabase db;
    if (!OpenDatabase(options, false, db)) return kExitFailure;
    CFileRecord file;
    std::vector<CSignalRecord> signals;
    std::string error;
    // Signals runs only when File succeeded, so error holds the reason of the call that failed.
    if (!db.File(id, file, error) || !db.Signals(id, signals, error)) {
        PrintError(error);
        return kExitFailure;
    }
    std::printf("collection: %s\npath: %s\nkind: %s\nbrand: %s\ndevice type: %s\nmodel: %s\nkeys: %zu\n",
                file.strCollection.c_str(), file.strPath.c_str(), file.strKind.c_str(), file.strBrand.c_str(),
                file.strDeviceType.c_str(), file.strModel.c_str(), signals.size());
    // A code that starts with ~ stands for a signal known by its timing alone and is marked so in
    // the output; any other is printed as it is.
    for (const CSignalRecord& signal : signals)
        std::printf("  %s\t%s%s\n", signal.strKey.c_str(),
                    signal.strCode.starts_with("~") ? "no protocol fits, timing " : "", signal.strCode.c_str());
    return kExitOk;
}

// Does the same as convert from the writer onwards, but takes its remote from the database. The
// id, format and output path are settled before the database is opened.
int RunExport(const CGlobalOptions& global, const COptions& options, const std::vector<std::string>& args)
{
    long long id = 0;
    if (!ParseId(args[0], id))
        return UsageError("db", "export takes a file's id (db search prints it), not '" + args[0] + "'");
    const std::string output = options.Get("output");
    const CFormatRow* to = options.Has("to") ? FindFormat(options.Get("to")) : FormatOfPath(output);
    // One message serves three cases: an unknown --to name, an output whose extension names no
    // format, and a format that is only read.
    if (!to || !to->pfnWrite)
        return UsageError("db", "name a format that is written with --to (irlearner convert --list shows them)");
    std::string error;
    if (!CanWriteFile(output, error)) return UsageError("db", error);
    CCodeDatabase db;
    if (!OpenDatabase(options, false, db)) return kExitFailure;
    CRemote remote;
    // Rebuilds a remote from the stored file, so that the writers convert uses can take it
    // unchanged.
    if (!RemoteOfFile(db, CommandProtocols(), id, remote, error)) {
        PrintError(error);
        return kExitFailure;
    }
    CWriteOptions write;
    write.pProtocols = &CommandProtocols();
    write.bParsed = true; // collections hold parsed entries where they can
    std::string text;
    CFormatNotes notes;
    if (!to->pfnWrite(remote, write, text, notes, error)) {
        PrintError(std::string(to->pszName) + ": " + error);
        return kExitFailure;
    }
    for (const std::string& line : notes.lines) PrintNote(global, "  " + line);
    if (!WriteResult(output, text, error)) {
        PrintError(error);
        return kExitFailure;
    }
    return kExitOk;
}

int RunStats(const CGlobalOptions&, const COptions& options, const std::vector<std::string>&)
{
    CCodeDatabase db;
    if (!OpenDatabase(options, false, db)) return kExitFailure;
    CDatabaseStats stats;
    std::string error;
    if (!db.Stats(stats, error)) {
        PrintError(error);
        return kExitFailure;
    }
    // The size per signal is worked out in floating point and rounded to a whole number: 1000
    // bytes for 8 signals print as 125. A database without signals gives 0 instead of a division
    // by zero.
    std::printf("database: %s\ncollections: %lld\nfiles: %lld\nsignals: %lld (%lld by timing alone)\n"
                "distinct codes: %lld\nsize: %lld bytes (%.0f per signal)\n",
                db.Path().c_str(), stats.nCollections, stats.nFiles, stats.nSignals, stats.nTimingSignals, stats.nCodes,
                stats.nBytes,
                stats.nSignals ? static_cast<double>(stats.nBytes) / static_cast<double>(stats.nSignals) : 0.0);
    std::printf("signals per protocol:\n");
    for (const auto& [protocol, count] : stats.protocols) std::printf("  %-16s %lld\n", protocol.c_str(), count);
    return kExitOk;
}

// RunDb looks an action up by name, so the order of the rows is free. SIZE_MAX leaves import
// without an upper limit. A new row also needs its name in the two messages of RunDb, which spell
// the actions out.
constexpr CDbAction kActions[] = {
    {"import", "PATH...", 1, SIZE_MAX, RunImport},
    {"search", "TEXT", 1, 1, RunSearch},
    {"show", "ID", 1, 1, RunShow},
    {"export", "ID", 1, 1, RunExport},
    {"stats", "", 0, 0, RunStats},
    {"clean", "PATH", 1, 1, RunDbClean},
};

// Each option belongs to the actions named here.
struct COptionUse {
    const char* pszOption;
    // Searched for the action's name as a substring, so a name must not be part of another one.
    // The present six are all distinct in that sense.
    const char* pszActions;
};
// An option without a row, such as --db, is accepted with every action. One meant for certain
// actions only has to be listed here, or it would be ignored without a word elsewhere.
constexpr COptionUse kOptionUses[] = {
    {"collection", "import"},
    {"to", "export"},
    {"output", "export"},
    {"write", "clean"},
};

// Takes the first word as the action and checks, in this order, that it exists, that its arguments
// fit in number and that each option given belongs to it. Only then does the handler run, so a
// handler need not repeat these checks.
int RunDb(const CGlobalOptions& global, const COptions& options)
{
    if (options.positional.empty())
        return UsageError("db", "name an action: import, search, show, export, stats, clean");
    const std::string name = options.positional[0];
    const auto action = std::find_if(std::begin(kActions), std::end(kActions),
                                     [&](const CDbAction& row) { return name == row.pszName; });
    if (action == std::end(kActions))
        return UsageError("db", "no action '" + name + "' (import, search, show, export, stats, clean)");
    // The action's name is left out, so args[0] is the first word after it. The start at begin() +
    // 1 is valid because an empty list was refused above.
    const std::vector<std::string> args(options.positional.begin() + 1, options.positional.end());
    // For example, db show without an id has 0 arguments where 1 is the least, and prints usage:
    // irlearner db show ID.
    if (args.size() < action->nMinArgs || args.size() > action->nMaxArgs)
        return UsageError("db", std::string("usage: irlearner db ") + action->pszName + " " + action->pszArgs);
    // Refuses a misplaced option instead of ignoring it: db import with --write is told that
    // --write is for db clean.
    for (const COptionUse& use : kOptionUses)
        if (options.Has(use.pszOption) && std::string_view(use.pszActions).find(name) == std::string_view::npos)
            return UsageError("db", std::string("--") + use.pszOption + " is for db " + use.pszActions);
    return action->pfnRun(global, options, args);
}

// The help texts name the action an option belongs to, but the rule itself is enforced through
// kOptionUses; the two have to be changed together.
constexpr COptionSpec kOptions[] = {
    {"db", 0, EArgKind::File, "FILE", "the database (default $XDG_DATA_HOME/irlearner/codes.sqlite)"},
    {"collection", 0, EArgKind::Word, "NAME", "import: the collection's name (default: the tree's folder name)"},
    {"to", 0, EArgKind::Format, "FORMAT", "export: the format (default: OUT's extension)"},
    {"output", 'o', EArgKind::File, "OUT", "export: write to OUT (atomically) instead of standard output"},
    {"write", 0, EArgKind::None, nullptr, "clean: rewrite the files in place (one at a time, atomically)"},
};

} // namespace

// Placed after the unnamed namespace and marked extern, so that the table of options and RunDb
// stay private while the command itself can be reached from other files.
extern const CCommand g_cmdDb = {
    "db",
    "import, search and export public code collections",
    "db import PATH... [--collection NAME] | db search TEXT | db show ID\n"
    "                 | db export ID [--to FORMAT] [-o OUT] | db stats | db clean PATH [--write]\n"
    "                 [--db FILE]",
    "\n"
    "A local database of code collections on disk: Flipper-IRDB (.ir files, its\n"
    "_Converted_ part included), LIRC's remotes (lircd.conf files) and the irdb\n"
    "CSV files (functionname,protocol,device,subdevice,function). import reads a\n"
    "tree (again: only the files that changed; files gone from it are removed),\n"
    "decodes every signal and keeps where it came from; a file that does not read\n"
    "is reported with its path and line and the import goes on. Links that lead\n"
    "out of the tree are not followed. Ctrl-C keeps the files imported so far.\n"
    "search finds files by brand, model, path or key name; show lists a file's\n"
    "keys; export writes it in a format; stats sums the database up. clean lists,\n"
    "in a tree of .ir files, raw entries that decode exactly and files that hold\n"
    "the same codes; --write makes those entries parsed ones, comments kept.\n",
    kOptions,
    EArgKind::Word,
    SIZE_MAX,
    "\n"
    "identify (irlearner identify --help) finds a remote in the database from a\n"
    "few learned keys. docs/identify.md shows how to get the collections.\n",
    "  irlearner db import ~/src/Flipper-IRDB ~/src/lirc-remotes/remotes\n"
    "  irlearner db search samsung\n"
    "  irlearner db export 412 --to lirc -o tv.lircd.conf\n",
    RunDb,
};
