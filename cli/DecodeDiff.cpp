// Comparing two captures' inferred payloads.
#include "cli/DecodeDiff.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/RemoteFile.h"
#include "ircode/formats/InferredText.h"
#include "ircode/formats/Json.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/inference/Infer.h"

using namespace ircode;

namespace {

// FILE, or FILE:KEY where no file has the whole name (a remote of both captures).
bool InferKey(const CGlobalOptions& global, const std::string& name, CInferredSignal& inferred)
{
    std::string path = name, keyName;
    std::error_code ec;
    if (const size_t colon = name.rfind(':'); colon != std::string::npos && !std::filesystem::exists(name, ec)) {
        path = name.substr(0, colon);
        keyName = name.substr(colon + 1);
    }
    CLoadedRemote loaded;
    if (!LoadRemoteNoted(global, path, loaded)) return false;
    const int index = keyName.empty() ? 0 : loaded.remote.IndexOf(keyName);
    if (loaded.remote.keys.empty() || index < 0) {
        PrintError(path + (keyName.empty() ? ": holds no code"
                                           : " has no key '" + keyName + "'; its keys: " + KeyList(loaded.remote)));
        return false;
    }
    CIrSignal signal;
    std::string why;
    if (!SignalOfKey(loaded.remote.keys[size_t(index)], CommandProtocols(), signal, why)) {
        PrintError(name + ": " + why);
        return false;
    }
    if (!InferSignal(signal, inferred)) {
        PrintError(name + ": cannot be inferred: " + inferred.strWhyNot);
        return false;
    }
    return true;
}

// "..1....0": the bits of b that differ from a, high bit first.
std::string ChangedBits(unsigned a, unsigned b, int width)
{
    std::string text;
    for (int bit = width - 1; bit >= 0; --bit)
        text += (a >> bit & 1) == (b >> bit & 1) ? '.' : char('0' + (b >> bit & 1));
    return text;
}

std::string Hex2(unsigned v)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", v & 0xFF);
    return buffer;
}

} // namespace

int RunDecodeDiff(const CGlobalOptions& global, const std::string& a, const std::string& b, bool json)
{
    CInferredSignal ia, ib;
    if (!InferKey(global, a, ia) || !InferKey(global, b, ib)) return kExitFailure;
    std::string text, changes;
    int changed = 0;
    const size_t sections = std::min(ia.sections.size(), ib.sections.size());
    if (!json) {
        text += "A: " + InferredSummary(ia) + "\nB: " + InferredSummary(ib) + "\n";
        if (ia.sections.size() != ib.sections.size())
            text += "the frames differ: " + std::to_string(ia.sections.size()) + " and " +
                    std::to_string(ib.sections.size()) + " sections; the first " + std::to_string(sections) +
                    " are compared\n";
    }
    for (size_t s = 0; s < sections; ++s) {
        const CInferredSection& sa = ia.sections[s];
        const CInferredSection& sb = ib.sections[s];
        if (sa.bits.size() != sb.bits.size() && !json)
            text += "section " + std::to_string(s + 1) + ": " + std::to_string(sa.bits.size()) + " and " +
                    std::to_string(sb.bits.size()) + " bits; the common ones are compared\n";
        if (!sa.bytes.empty() && !sb.bytes.empty()) {
            // Byte by byte, every byte shown, the changed ones marked with their bits.
            for (size_t i = 0; i < std::min(sa.bytes.size(), sb.bytes.size()); ++i) {
                const bool differs = sa.bytes[i] != sb.bytes[i];
                changed += differs;
                if (json) {
                    if (differs)
                        changes += std::string(changes.empty() ? "" : ", ") + "{\"section\": " + std::to_string(s + 1) +
                                   ", \"byte\": " + std::to_string(i + 1) + ", \"a\": " + std::to_string(sa.bytes[i]) +
                                   ", \"b\": " + std::to_string(sb.bytes[i]) +
                                   ", \"changed_bits\": " + std::to_string(sa.bytes[i] ^ sb.bytes[i]) + "}";
                    continue;
                }
                char line[96];
                std::snprintf(line, sizeof line, "section %zu byte %2zu: %s %s%s%s\n", s + 1, i + 1,
                              Hex2(sa.bytes[i]).c_str(), Hex2(sb.bytes[i]).c_str(), differs ? "  * " : "",
                              differs ? ChangedBits(sa.bytes[i], sb.bytes[i], 8).c_str() : "");
                text += line;
            }
            continue;
        }
        // Bits as sent where the section is no whole bytes.
        std::string marks;
        const size_t n = std::min(sa.bits.size(), sb.bits.size());
        for (size_t i = 0; i < n; ++i) {
            const bool differs = sa.bits[i] != sb.bits[i];
            changed += differs;
            marks += differs ? '^' : ' ';
            if (json && differs)
                changes += std::string(changes.empty() ? "" : ", ") + "{\"section\": " + std::to_string(s + 1) +
                           ", \"bit\": " + std::to_string(i + 1) + ", \"a\": " + std::to_string(sa.bits[i]) +
                           ", \"b\": " + std::to_string(sb.bits[i]) + "}";
        }
        if (json) continue;
        std::string bitsA, bitsB;
        for (size_t i = 0; i < n; ++i) {
            bitsA += char('0' + sa.bits[i]);
            bitsB += char('0' + sb.bits[i]);
        }
        text += "section " + std::to_string(s + 1) + " A: " + bitsA + "\nsection " + std::to_string(s + 1) +
                " B: " + bitsB + "\n           " + marks + "\n";
    }
    if (json) {
        text = "{\"a\": " + InferredJson(ia) + ", \"b\": " + InferredJson(ib) + ", \"changes\": [" + changes + "]}\n";
    } else {
        text += changed ? std::to_string(changed) + (ia.sections.front().bytes.empty() ? " bit(s)" : " byte(s)") +
                              " differ; a changed byte shows its new bits, high bit first\n"
                        : "the payloads are the same\n";
    }
    std::fputs(text.c_str(), stdout);
    return kExitOk;
}
