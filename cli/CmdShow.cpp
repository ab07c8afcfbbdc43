// show: the keys of a remote, each with its decode and its durations.
#include <cstdio>

#include "cli/DecodeInferred.h"
#include "cli/Options.h"
#include "cli/RemoteFile.h"
#include "ircode/formats/KeySignal.h"

using namespace ircode;

namespace {

// The sign comes from the position alone, marks at even and spaces at odd indexes: {560, 1690,
// 560} gives "+560 -1690 +560".
std::string Durations(const std::vector<int>& us)
{
    std::string text;
    for (size_t i = 0; i < us.size(); ++i) text += (i ? (i % 2 ? " -" : " +") : "+") + std::to_string(us[i]);
    return text.empty() ? "(none)" : text;
}

// A key whose signal cannot be built is listed with the reason and the loop goes on, so kExitOk
// means that the remote was read, not that every key has durations to show.
int RunShow(const CGlobalOptions& global, const COptions& options)
{
    if (options.positional.size() != 1) return UsageError("show", "name one remote file, or - for standard input");
    CLoadedRemote loaded;
    if (!LoadRemoteNoted(global, options.positional[0], loaded)) return kExitFailure;
    std::string error;
    const CProtocolSet& protocols = CommandProtocols();
    std::printf("remote %s: %zu key(s)\n", loaded.remote.strName.c_str(), loaded.remote.keys.size());
    for (const CRemoteKey& key : loaded.remote.keys) {
        CIrSignal signal;
        std::string why;
        const bool built = SignalOfKey(key, protocols, signal, why);
        std::string decode = "no protocol fits", inferred;
        // DecodeKey takes a key and not a signal, so a copy carries the built signal and the
        // loaded key stays unchanged.
        CRemoteKey probe = key;
        probe.named.signal = signal;
        if (const std::optional<CProtocolMatch> match = built ? DecodeKey(probe, protocols) : std::nullopt)
            decode = DescribeMatch(*match);
        else if (built && !key.parsed)
            inferred = InferredLines(signal, "  ");
        // A parsed key shows its own protocol, address and command in place of the decode.
        if (key.parsed)
            decode =
                key.parsed->strProtocol + " address " + key.parsed->strAddress + " command " + key.parsed->strCommand;
        std::printf("\n%s: %s%s\n", key.Name().c_str(), key.learned ? "learned, " : "", decode.c_str());
        if (!built) {
            std::printf("  %s\n", why.c_str());
            continue;
        }
        // std::to_string writes six decimals and four characters keep two of them, cut and not
        // rounded: 0.339 prints as 0.33. The temporary string lives until printf returns, so its
        // c_str() is valid for the call.
        std::printf("  carrier %d Hz%s\n", signal.nCarrierHz,
                    signal.dDutyCycle > 0 ? (", duty " + std::to_string(signal.dDutyCycle).substr(0, 4)).c_str() : "");
        std::printf("  intro  (%zu): %s\n", signal.introUs.size(), Durations(signal.introUs).c_str());
        std::printf("  repeat (%zu): %s\n", signal.repeatUs.size(), Durations(signal.repeatUs).c_str());
        if (!signal.endingUs.empty())
            std::printf("  ending (%zu): %s\n", signal.endingUs.size(), Durations(signal.endingUs).c_str());
        if (!key.strLearnedAt.empty()) std::printf("  learned at %s\n", key.strLearnedAt.c_str());
        // Empty unless the key was built, not parsed, and matched no protocol.
        std::fputs(inferred.c_str(), stdout);
    }
    return kExitOk;
}

} // namespace

extern const CCommand g_cmdShow = {
    "show",
    "list a remote's keys with their decodes and durations",
    "show REMOTE|-",
    "\n"
    "Reads a remote (or a single code) in any format irlearner knows and prints\n"
    "each key: its decode, carrier, and intro and repeat durations in\n"
    "microseconds (+mark -space); a key no protocol explains, its inferred\n"
    "structure: each section's bits and bytes, its check, and an IRP.\n",
    {},
    EArgKind::File,
    1,
    "",
    "  irlearner show tv.ir\n",
    RunShow,
};
