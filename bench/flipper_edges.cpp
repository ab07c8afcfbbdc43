// Frames as a Flipper Zero sends them for each parsed .ir protocol, disturbed
// as its decoders still take them (+-10 % jitter; marks longer and spaces
// shorter by its tolerance, and the reverse), without a carrier as a mode2
// recording has them: how many the first fit names with the entry's .ir
// protocol, address and command, how many it names wrongly and how many it
// does not fit. Prints one row per protocol and noise, then the totals.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ircode/formats/KeySignal.h"

#include "tests/support/FlipperFrames.h"

using namespace ircode;

namespace {

constexpr int kCodes = 400;

struct CNoiseRow {
    EFlipperNoise eNoise;
    const char* pszName;
};
constexpr CNoiseRow kNoises[] = {
    {EFlipperNoise::Jitter10, "jitter 10%"},
    {EFlipperNoise::EdgeLonger, "marks +tol"},
    {EFlipperNoise::EdgeShorter, "marks -tol"},
};

std::uint32_t Next(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state ^ (state >> 13);
}

} // namespace

int main(int argc, char** argv)
{
    // --list: each frame not named, with what its first fit was.
    const bool list = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    const CProtocolSet& set = CProtocolSet::Shipped();
    int right = 0, wrong = 0, none = 0;
    std::printf("%-10s %-11s %6s %6s %6s\n", "protocol", "noise", "right", "wrong", "none");
    for (const std::string& protocol : FlipperProtocolNames())
        for (const CNoiseRow& noise : kNoises) {
            int r = 0, w = 0, n = 0;
            std::uint32_t state = 7;
            for (int code = 0; code < kCodes; ++code) {
                const std::uint32_t address = FlipperSentAddress(protocol, Next(state));
                const std::uint32_t command = FlipperSentCommand(protocol, Next(state));
                CIrSignal frame;
                if (!FlipperFrame(protocol, address, command, frame)) return 1;
                CIrSignal noisy = FlipperNoisy(frame, protocol, noise.eNoise, Next(state));
                noisy.nCarrierHz = 0;
                const auto matches = set.Decode(noisy);
                if (matches.empty())
                    ++n;
                else if (NamesEntry(matches, protocol, address, command))
                    ++r;
                else
                    ++w;
                if (list && !NamesEntry(matches, protocol, address, command))
                    std::printf("  %s %s address 0x%X command 0x%X: %s\n", protocol.c_str(), noise.pszName, address,
                                command, matches.empty() ? "nothing" : DescribeMatch(matches.front()).c_str());
            }
            std::printf("%-10s %-11s %6d %6d %6d\n", protocol.c_str(), noise.pszName, r, w, n);
            right += r;
            wrong += w;
            none += n;
        }
    std::printf("%-22s %6d %6d %6d\n", "total", right, wrong, none);
    return 0;
}
