// encode: a protocol and its parameters (or a .ir protocol with its address
// and command) to the code the learner would send.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unistd.h>
#include <vector>

#include "cli/IrpArgument.h"
#include "cli/LearnOutput.h"
#include "cli/Options.h"
#include "ircode/SignalCode.h"
#include "ircode/TextScan.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

// Turns a protocol and its values into the code the learner would send and prints it. RunEncode
// settles the output format and the set of protocols, resolves the name, and then builds a
// CIrSignal by one of two routes: NAME=VALUE pairs through Encode, or an address and a command
// through EncodeFlipper. Both routes meet at LearnedFromSignal, whose result FormatLearned turns
// into text for standard output. A wrong argument leaves through UsageError before any code is
// printed.
constexpr COptionSpec kEncodeOptions[] = {
    {"format", 'f', EArgKind::Choice, "F",
     "text, json (learn's keys) or pronto; default text on a terminal,\n"
     "else pronto",
     "text json pronto"},
    {"irp", 'i', EArgKind::Word, "IRP",
     "render this IRP (its values bound, or given as NAME=VALUE) in place of a protocol", nullptr},
};

// Decimal or 0x hex, whole; overflow, when given, tells a number too large
// for any parameter from one that is no number.
bool ParseNumber(const std::string& text, long long& value, bool* overflow = nullptr)
{
    // Without this test an empty text would pass as 0: strtoll would stop at once, on the closing
    // '\0' that the check below takes for a whole number.
    if (text.empty()) return false;
    // strtoll sets errno only on failure, so an ERANGE left by an earlier call would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    // Base 0 reads a leading 0 as octal, so "010" would quietly become 8. A 0 followed by a digit
    // is refused, while "0" and "0x1F" pass; "12ab" fails because end stops at the 'a'.
    const bool number =
        *end == '\0' && !(text.size() > 1 && text[0] == '0' && std::isdigit(static_cast<unsigned char>(text[1])));
    // 99999999999999999999 is read to its end but sets ERANGE, so overflow becomes true while the
    // function still returns false.
    if (overflow) *overflow = number && errno == ERANGE;
    return errno == 0 && number;
}

// ", did you mean NEC1?" for nec1: names are matched as written.
std::string SameNameOtherCase(const CProtocolSet& set, const std::string& name)
{
    // Names() is not relied on for the .ir names: the upper-case form of the word is added when it
    // is one of them, so "nec" can lead to a hint of NEC.
    std::vector<std::string> names = set.Names();
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (CProtocolSet::IsFlipperProtocol(upper)) names.push_back(upper);
    for (const std::string& known : names)
        if (SameText(known, name)) return ", did you mean " + known + "?";
    return "";
}

int RunEncode(const CGlobalOptions& global, const COptions& options)
{
    // The default depends on where standard output goes; --format, when given, overwrites it
    // through ParseLearnFormat.
    ELearnFormat format = isatty(STDOUT_FILENO) ? ELearnFormat::Text : ELearnFormat::Pronto;
    if (options.Has("format") && !ParseLearnFormat(options.Get("format"), format))
        return UsageError("encode", "--format takes text, json or pronto, not '" + options.Get("format") + "'");
    const bool irp = options.Has("irp");
    if (options.positional.empty() && !irp)
        return UsageError("encode", "name a protocol (irlearner protocols lists them)");
    // With --irp every word is a value, and the IRP is the protocol.
    const CArgs values(options.positional.begin() + (irp ? 0 : 1), options.positional.end());
    // Declared outside the block below because set refers to it until the end of the function.
    CProtocolSet irpSet;
    if (irp) {
        std::set<std::string> given;
        // Only the names count for the check: "D=5" gives "D". A word without '=' goes in whole
        // and is refused later, when the values are parsed.
        for (const std::string& value : values) given.insert(value.substr(0, value.find('=')));
        std::string why;
        if (!CheckIrpArgument(options.Get("irp"), given, true, why) ||
            !ProtocolsWithIrp(kIrpArgumentName, options.Get("irp"), irpSet, why))
            return UsageError("encode", "--irp: " + why);
    }
    const CProtocolSet& set = irp ? irpSet : CommandProtocols();
    // Our name, another name of it, or the name in another case where only
    // one protocol answers; the .ir names are matched as written.
    std::string name = irp ? kIrpArgumentName : options.positional[0], ambiguity;
    // A name of the .ir format is kept as typed, so the looser search cannot turn it into another
    // protocol.
    if (!irp && !CProtocolSet::IsFlipperProtocol(name)) {
        std::string found;
        if (set.FindProtocol(name, found, ambiguity)) name = found;
        // The "unknown protocol" text is dropped so that the last branch can give its own message
        // with the spelling hint; a real ambiguity is kept for the branch before it.
        if (ambiguity.rfind("unknown protocol", 0) == 0) ambiguity.clear();
    }
    // A name both we and the .ir format know (RC5, RC6, ...) takes NAME=VALUE
    // as ours and two bare numbers as the .ir address and command.
    const bool irForm =
        !irp && CProtocolSet::IsFlipperProtocol(name) && !values.empty() && values[0].find('=') == std::string::npos;
    std::string error;
    CIrSignal signal;
    // "RC5 D=0 F=12 T=1" comes here, while "RC5 0 12" sets irForm and goes on to the .ir branch.
    // With no values at all a name known to both also comes here, with an empty map.
    if (!irForm && !set.Irp(name).empty()) {
        std::map<std::string, long long> parameters;
        for (const std::string& value : values) {
            const size_t eq = value.find('=');
            long long number = 0;
            bool overflow = false;
            // Position 0 for '=' means an empty name, as in "=5". The overflow flag only picks the
            // wording: "D=99999999999999999999" is out of range, "D=x" is not a number.
            if (eq == std::string::npos || eq == 0 || !ParseNumber(value.substr(eq + 1), number, &overflow))
                return UsageError("encode", "'" + value + (overflow ? "' is out of range" : "' is not NAME=NUMBER") +
                                                " (it takes " + set.ParameterRanges(name) + ")");
            // emplace leaves an existing entry alone and reports false, so "D=1 D=2" is refused
            // and neither value silently wins.
            if (!parameters.emplace(value.substr(0, eq), number).second)
                return UsageError("encode", value.substr(0, eq) + " is given twice");
        }
        if (!set.Encode(name, parameters, signal, error)) return UsageError("encode", error);
    } else if (CProtocolSet::IsFlipperProtocol(name)) {
        long long address = 0, command = 0;
        // The bounds are checked on the wide type before the casts below; 0x100000000 cast to 32
        // bits would become 0 and send another code.
        if (values.size() != 2 || !ParseNumber(values[0], address) || !ParseNumber(values[1], command) || address < 0 ||
            command < 0 || address > 0xFFFFFFFFLL || command > 0xFFFFFFFFLL)
            return UsageError("encode", "a .ir protocol takes its ADDRESS and COMMAND as numbers (0x hex or decimal)");
        if (!set.EncodeFlipper(name, std::uint32_t(address), std::uint32_t(command), signal, error))
            return UsageError("encode", error);
    } else if (!ambiguity.empty()) {
        // Reached only when the name has neither an IRP here nor a place in the .ir format, so an
        // ambiguous short name is explained and not called unknown.
        return UsageError("encode", ambiguity);
    } else {
        return UsageError("encode", "no protocol named " + name + SameNameOtherCase(set, name) +
                                        " (irlearner protocols lists them)");
    }
    CLearnedCode code;
    // A signal can be encoded correctly and still not fit the form the learner sends, so this is a
    // failure of the run and not a usage error.
    if (!LearnedFromSignal(signal, code, error)) {
        PrintError("the learner cannot send this code: " + error);
        return kExitFailure;
    }
    // The 100 and the empty text stand where learn passes the status and message of a capture; no
    // capture took place here.
    std::fputs(FormatLearned(format, 100, "", code).c_str(), stdout);
    if (!signal.endingUs.empty())
        PrintNote(global, name + " ends with " + std::to_string(signal.endingUs.size()) +
                              " durations sent once after the key is released; the learner's code holds an intro "
                              "and a repeat only, so they are left out");
    return kExitOk;
}

} // namespace

// A const object at namespace scope is local to its file by default; extern lets other files refer
// to this one.
extern const CCommand g_cmdEncode = {
    "encode",
    "build the code of a protocol and its parameters",
    "encode [OPTIONS] PROTOCOL NAME=VALUE...\n"
    "encode [OPTIONS] IR-PROTOCOL ADDRESS COMMAND\n"
    "encode [OPTIONS] --irp IRP [NAME=VALUE...]",
    "\n"
    "Renders a protocol from the protocol file with its IRP parameters\n"
    "(irlearner encode NEC1 D=4 F=8), or a Flipper .ir file's protocol with its\n"
    "address and command as that file writes them (irlearner encode NEC 4 8),\n"
    "and prints the code the learner would send. A protocol is found by its\n"
    "name or another name, and ignoring case where only one protocol answers\n"
    "(nec1 is NEC1); .ir names are matched as written. A parameter outside its\n"
    "range is refused with the range. --irp renders an IRP given whole (the\n"
    "one decode infers for an unknown signal, say) the same way; it is refused\n"
    "with the column where it does not parse or a value is left unbound.\n",
    kEncodeOptions,
    EArgKind::ProtocolThenWords,
    SIZE_MAX,
    "Values are decimal or 0x hex. `irlearner encode ... | irlearner send -`\n"
    "sends the code.\n",
    "  irlearner encode RC5 D=0 F=12 T=1\n"
    "  irlearner encode --format json Sony12 D=1 F=18\n"
    "  irlearner encode --irp '{38k,564}<1,-1|1,-3>(16,-8,D:8,~D:8,1,^108m)[D:0..255=7]'\n",
    RunEncode,
};
