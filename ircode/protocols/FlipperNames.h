// Between our protocols and the names, addresses and commands of Flipper
// Zero's .ir files: one row per protocol of ours that such a file can name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

using CIrpValues = std::map<std::string, long long>;

struct CFlipperCode {
    std::string strProtocol;
    std::uint32_t nAddress = 0;
    std::uint32_t nCommand = 0;
};

// Our protocol and all its parameter values (defaults included) to the .ir
// form; false when the .ir format has no name for this code.
bool FlipperFromValues(const std::string& protocol, const CIrpValues& values, CFlipperCode& code);
// A .ir entry to our protocol and its parameters; false with the reason.
bool ValuesFromFlipper(const CFlipperCode& code, std::string& protocol, CIrpValues& values, std::string& error);
// The same through the row found once: -1 when the protocol has none.
int FlipperRowOf(const std::string& protocol);
bool FlipperFromRow(int row, const CIrpValues& values, CFlipperCode& code);
// Whether the name is a .ir protocol name that ValuesFromFlipper knows.
bool IsFlipperProtocol(const std::string& name);
