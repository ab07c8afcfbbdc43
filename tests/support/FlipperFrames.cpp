// The sender's frames as IRP over the entry's own address and command, read
// into a protocol set of their own, and the noise its decoders take: 200 us
// on a leader duration, 120 us on the others.
#include "tests/support/FlipperFrames.h"

#include <cmath>
#include <cstdlib>
#include <map>

using namespace ircode;

namespace {

struct CFlipperRow {
    const char* pszName;
    const char* pszIrp; // over 'address' and 'command', in microseconds unless a unit is given
    int nAddressBits, nCommandBits;
    int nLeaderDurations; // durations that take the leader's tolerance
};

// Published timings of the sender: NEC 9000/4500 with 560/560 and 560/1690
// bits every 110 ms; Samsung32 4500/4500, 550/550 and 550/1650, 46 ms pause;
// SIRC 2400/600, 600 or 1200 marks and 600 spaces every 45 ms; RC5 888 us
// halves; RC6 2666/889 and 444 us halves; Kaseikyo 432 us units; RCA 500 us
// units; Pioneer 8500/4225, 500/500 and 500/1500, a closing 0 bit, 26 ms.
constexpr CFlipperRow kRows[] = {
    {"NEC", "{38k}<560,-560|560,-1690>(9000,-4500,address:8,~address:8,command:8,~command:8,560,^110m)", 8, 8, 2},
    {"NECext", "{38k}<560,-560|560,-1690>(9000,-4500,address:16,command:16,560,^110m)", 16, 16, 2},
    {"NEC42", "{38k}<560,-560|560,-1690>(9000,-4500,address:13,~address:13,command:8,~command:8,560,^110m)", 13, 8, 2},
    {"NEC42ext", "{38k}<560,-560|560,-1690>(9000,-4500,address:26,command:16,560,^110m)", 26, 16, 2},
    {"Samsung32", "{38k}<550,-550|550,-1650>(4500,-4500,address:8,address:8,command:8,~command:8,550,-46m)", 8, 8, 2},
    {"SIRC", "{40k}<600,-600|1200,-600>(2400,-600,command:7,address:5,^45m)", 5, 7, 2},
    {"SIRC15", "{40k}<600,-600|1200,-600>(2400,-600,command:7,address:8,^45m)", 8, 7, 2},
    {"SIRC20", "{40k}<600,-600|1200,-600>(2400,-600,command:7,address:13,^45m)", 13, 7, 2},
    {"RC5", "{36k,msb,888}<1,-1|-1,1>(1,1:1,0:1,address:5,command:6,-30)", 5, 6, 0},
    // The field bit is 0 whatever the command; its seventh bit is not sent.
    {"RC5X", "{36k,msb,888}<1,-1|-1,1>(1,0:1,0:1,address:5,command:6,-30)", 5, 7, 0},
    {"RC6", "{36k,msb,444}<-1,1|1,-1>(6,-2,1:1,0:3,<-2,2|2,-2>(0:1),address:8,command:8,-60)", 8, 8, 2},
    {"Kaseikyo",
     "{37k,432}<1,-1|1,-3>(8,-4,M:16,X:4,D:4,S:4,command:10,E:2,Y:8,1,-173)"
     "{M=(address>>8)&65535,D=(address>>4)&15,S=address&15,E=address>>24,"
     "X=(M^(M>>4)^(M>>8)^(M>>12))&15,Y=(X+16*D)^(S+16*(command&15))^((command>>4)+64*E)}",
     26, 10, 2},
    {"RCA", "{58k,500}<1,-2|1,-4>(8,-8,address:4,command:8,~address:4,~command:8,1,-16)", 4, 8, 2},
    {"Pioneer", "{40k}<500,-500|500,-1500>(8500,-4225,address:8,~address:8,command:8,~command:8,0:1,-26m)", 8, 8, 2},
};

const CFlipperRow* Row(const std::string& name)
{
    for (const CFlipperRow& row : kRows)
        if (name == row.pszName) return &row;
    return nullptr;
}

std::uint32_t Low(std::uint32_t value, int bits) { return bits >= 32 ? value : value & ((1u << bits) - 1); }

const CProtocolSet& Senders()
{
    static const CProtocolSet s_set = [] {
        CProtocolSet set;
        std::string text;
        for (const CFlipperRow& row : kRows) text += std::string("Sender-") + row.pszName + " = " + row.pszIrp + "\n";
        std::string error;
        if (!set.AddText(text, "flipper-senders", error)) std::abort();
        return set;
    }();
    return s_set;
}

} // namespace

std::vector<std::string> FlipperProtocolNames()
{
    std::vector<std::string> names;
    for (const CFlipperRow& row : kRows) names.emplace_back(row.pszName);
    return names;
}

std::uint32_t FlipperSentAddress(const std::string& protocol, std::uint32_t address)
{
    const CFlipperRow* row = Row(protocol);
    return row ? Low(address, row->nAddressBits) : address;
}

std::uint32_t FlipperSentCommand(const std::string& protocol, std::uint32_t command)
{
    const CFlipperRow* row = Row(protocol);
    if (!row) return command;
    return protocol == "RC5X" ? command & 63 : Low(command, row->nCommandBits);
}

bool FlipperFrame(const std::string& protocol, std::uint32_t address, std::uint32_t command, CIrSignal& frame)
{
    const CFlipperRow* row = Row(protocol);
    if (!row || address != Low(address, row->nAddressBits) || command != Low(command, row->nCommandBits)) return false;
    std::string error;
    return Senders().Encode(std::string("Sender-") + row->pszName,
                            {{"address", static_cast<long long>(address)},
                             {"command", static_cast<long long>(FlipperSentCommand(protocol, command))}},
                            frame, error);
}

CIrSignal FlipperNoisy(const CIrSignal& frame, const std::string& protocol, EFlipperNoise noise, std::uint32_t seed)
{
    CIrSignal noisy = frame;
    const CFlipperRow* row = Row(protocol);
    std::vector<int>& d = noisy.introUs;
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        const bool mark = i % 2 == 0;
        const double us = d[i];
        double to = us;
        if (noise == EFlipperNoise::Jitter10) {
            seed = seed * 1103515245u + 12345u;
            to = us * (0.9 + 0.2 * ((seed >> 8) & 0xFFFF) / 65535.0);
        } else if (noise != EFlipperNoise::None) {
            // Just inside the decoder's tolerance.
            const double tol = (row && int(i) < row->nLeaderDurations ? 200 : 120) - 1;
            to = us + ((noise == EFlipperNoise::EdgeLonger) == mark ? tol : -tol);
        }
        d[i] = static_cast<int>(std::lround(to));
    }
    return noisy;
}

bool NamesEntry(const std::vector<CProtocolMatch>& matches, const std::string& protocol, std::uint32_t address,
                std::uint32_t command)
{
    if (matches.empty()) return false;
    const CProtocolMatch& best = matches.front();
    address = FlipperSentAddress(protocol, address);
    command = FlipperSentCommand(protocol, command);
    if (best.strFlipperProtocol == protocol) return best.nFlipperAddress == address && best.nFlipperCommand == command;
    // The format's simpler name for an extended code whose complements hold.
    if (protocol == "NECext" && best.strFlipperProtocol == "NEC")
        return (address >> 8) == (~address & 0xFF) && (command >> 8) == (~command & 0xFF) &&
               best.nFlipperAddress == (address & 0xFF) && best.nFlipperCommand == (command & 0xFF);
    if (protocol == "NEC42ext" && best.strFlipperProtocol == "NEC42")
        return (address >> 13) == (~address & 0x1FFF) && (command >> 8) == (~command & 0xFF) &&
               best.nFlipperAddress == (address & 0x1FFF) && best.nFlipperCommand == (command & 0xFF);
    return false;
}
