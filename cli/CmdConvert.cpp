// convert: a code or remote from any readable format to any writable one,
// with a key-by-key report of what the target could not carry.
#include <cstdio>

#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/RemoteFile.h"
#include "ircode/formats/Format.h"

using namespace ircode;

namespace {

// Joins the names of the whole table with commas, rows that are only read included. As a target
// such a row is refused separately, by its missing pfnWrite.
std::string FormatNames()
{
    std::string names;
    for (const CFormatRow* row : FormatTable()) names += (names.empty() ? "" : ", ") + std::string(row->pszName);
    return names;
}

void PrintFormatList()
{
    // Each format takes two lines. The empty string padded to 14 columns in the second line puts
    // its text under the summary, as long as the name fits in 14 characters.
    for (const CFormatRow* row : FormatTable())
        std::printf("%-14s %s (%s)\n%-14s loses: %s\n", row->pszName, row->pszSummary, row->pszExtensions, "",
                    row->pszLosses);
}

// The remote as the options name it: --remote renames it, --name renames a
// single code's key.
bool Rename(const COptions& options, CRemote& remote, std::string& error)
{
    // Applied before the --name check, so on false the remote may already carry its new name;
    // RunConvert ends the command then and writes nothing.
    if (options.Has("remote")) remote.strName = options.Get("remote");
    if (!options.Has("name")) return true;
    // A remote without keys is refused here as well, which makes keys[0] below valid.
    if (remote.keys.size() != 1) {
        error = "--name renames a single code; this input holds " + std::to_string(remote.keys.size()) + " keys";
        return false;
    }
    remote.keys[0].named.strName = options.Get("name");
    // The text kept from reading goes together with the old name, so the writer gets the renamed
    // key without it.
    remote.keys[0].strRawText.clear();
    return true;
}

// Settles both formats and the output path before the input is read, then loads, renames, writes
// into a string and only at the end puts that string in place. Option mistakes give kExitUsage,
// and so does a --name that does not suit the input; reading and writing failures give
// kExitFailure. For example, --raw with --to json stops before anything is loaded.
int RunConvert(const CGlobalOptions& global, const COptions& options)
{
    // Comes before the count of inputs, since convert --list is used without one.
    if (options.Has("list")) {
        PrintFormatList();
        return kExitOk;
    }
    if (options.positional.size() != 1) return UsageError("convert", "name one input file, or - for standard input");
    const std::string input = options.positional[0];
    const std::string output = options.Get("output");
    // Null means that no format is forced and LoadRemote picks one from the content.
    const CFormatRow* from = nullptr;
    if (options.Has("from") && !(from = FindFormat(options.Get("from"))))
        return UsageError("convert", "--from takes one of " + FormatNames() + ", not '" + options.Get("from") + "'");
    // An explicit --to wins over the extension of the output. Null can thus mean an unknown name
    // or an extension that tells nothing; the checks below keep the two apart, so that each gets
    // its own message.
    const CFormatRow* to = options.Has("to") ? FindFormat(options.Get("to")) : FormatOfPath(output);
    if (options.Has("to") && !to)
        return UsageError("convert", "--to takes one of " + FormatNames() + ", not '" + options.Get("to") + "'");
    std::string error;
    // A directory is no output, whatever format it would take.
    if (!to && !CanWriteFile(output, error)) return UsageError("convert", error);
    if (!to) return UsageError("convert", "name the output format with --to (" + FormatNames() + ")");
    // A row without a write function is a format that can only be read; calling through the null
    // pointer further down would crash.
    if (!to->pfnWrite) return UsageError("convert", std::string(to->pszName) + " is only read");
    // Each option belongs to one output format; elsewhere it would do nothing.
    for (const auto& [option, format] : {std::pair{"raw", "lirc"}, std::pair{"parsed", "flipper"}})
        if (options.Has(option) && std::string_view(to->pszName) != format)
            return UsageError("convert",
                              std::string("--") + option + " is for --to " + format + ", not " + to->pszName);
    // The earlier check ran only when no format was found. This one covers the normal path, so an
    // output that cannot be written is reported before any reading or converting.
    if (!CanWriteFile(output, error)) return UsageError("convert", error);

    CLoadedRemote loaded;
    if (!LoadRemote(input, from, loaded, error)) {
        PrintError(error);
        return kExitFailure;
    }
    // Tells which format was taken and why, which matters most when the content decided it. The
    // name - is spelled out as standard input.
    PrintNote(global, "read " + (input == "-" ? std::string("standard input") : input) + " as " +
                          loaded.pFormat->pszName + " (" + loaded.strWhy +
                          "): " + std::to_string(loaded.remote.keys.size()) + " key(s)");
    // Has to follow loading, because whether --name is allowed depends on the number of keys read.
    if (!Rename(options, loaded.remote, error)) return UsageError("convert", error);

    CWriteOptions write;
    // Only the address is passed, so the protocol set has to stay alive through the pfnWrite call.
    write.pProtocols = &CommandProtocols();
    write.bRawOnly = options.Has("raw");
    write.bParsed = options.Has("parsed");
    std::string text;
    CFormatNotes notes;
    // The writer fills a string in memory, so a conversion that fails part-way never reaches the
    // output file.
    if (!to->pfnWrite(loaded.remote, write, text, notes, error)) {
        PrintError(std::string(to->pszName) + ": " + error);
        return kExitFailure;
    }
    for (const std::string& line : notes.lines) PrintNote(global, "  " + line);
    // A text over the limit could not be read back by irlearner, so it is refused rather than
    // written. Exactly kMaxFormatBytes still passes. The notes have been printed by then.
    if (text.size() > kMaxFormatBytes) {
        PrintError(std::string(to->pszName) + ": " + TooLargeToRead(text.size()));
        return kExitFailure;
    }
    if (!WriteResult(output, text, error)) {
        PrintError(error);
        return kExitFailure;
    }
    return kExitOk;
}

// raw and parsed also appear in the option and format pairs of RunConvert; another option tied to
// one format needs a pair there, or it is silently accepted for the rest.
constexpr COptionSpec kOptions[] = {
    {"output", 'o', EArgKind::File, "FILE", "write to FILE (atomically) instead of standard output"},
    {"to", 0, EArgKind::Format, "FORMAT", "the output format (default: OUT's extension)"},
    {"from", 0, EArgKind::Format, "FORMAT", "read the input as FORMAT (default: what its content is)"},
    {"raw", 0, EArgKind::None, nullptr, "lirc: raw_codes even where a parametric remote fits"},
    {"parsed", 0, EArgKind::None, nullptr, "flipper: raw entries that decode become parsed ones"},
    {"remote", 0, EArgKind::Word, "NAME", "the remote's name (default: as read, else irlearner)"},
    {"name", 0, EArgKind::Word, "KEY", "the key's name of a single code (default: as read, else code)"},
    {"list", 0, EArgKind::None, nullptr, "list the formats and what each cannot hold"},
};

} // namespace

// extern is needed for the same reason as with the other commands: without it the const object
// would be visible in this file only.
extern const CCommand g_cmdConvert = {
    "convert",
    "convert a code or remote between file formats",
    "convert IN|- [-o OUT] [--to FORMAT] [--from FORMAT] [--raw] [--parsed]\n"
    "                 [--remote NAME] [--name KEY] | convert --list",
    "\n"
    "Reads IN in any format irlearner knows (the content decides; --from forces\n"
    "one) and writes it in another. What the target cannot carry (a repeat split,\n"
    "a carrier, a final gap that had to be added) is reported key by key on\n"
    "standard error. FORMAT: json, pronto, flipper, lirc, broadlink (base64),\n"
    "broadlink-hex, sendir, irremote, esphome, tasmota, mode2. json is irlearner's\n"
    "own remote format and keeps everything; the others are exports.\n",
    kOptions,
    EArgKind::File,
    1,
    "`irlearner convert --list` shows each format and what it cannot hold.\n",
    "  irlearner convert tv.ir -o tv.lircd.conf\n"
    "  irlearner convert power.json --to broadlink\n",
    RunConvert,
};
