// Between our protocols and the names, addresses and commands of Flipper
// Zero's .ir files: one row per protocol of ours that such a file can name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using CIrpValues = std::map<std::string, long long>;

// A protocol's parameter values as the decoder holds them: a few named
// values in place, looked up by a scan (no key is built per look-up). The
// list keeps its room when cleared, so a reused one allocates nothing.
struct CIrpValueList {
    struct CItem {
        std::string_view name;
        long long value;
    };
    std::vector<CItem> items; // the first n are set; the rest is room
    size_t n = 0;
    void Clear() { n = 0; }
    void Add(std::string_view name, long long value)
    {
        if (n == items.size()) items.emplace_back();
        items[n++] = {name, value};
    }
    long long Get(std::string_view name) const; // 0 when absent
};

struct CFlipperCode {
    std::string_view strProtocol; // a row's name, or the caller's text while the call runs
    std::uint32_t nAddress = 0;
    std::uint32_t nCommand = 0;
};

// A .ir entry to our protocol and its parameters; false with the reason.
bool ValuesFromFlipper(const CFlipperCode& code, std::string& protocol, CIrpValues& values, std::string& error);
// The .ir row of our protocol, found once: -1 when the protocol has none.
int FlipperRowOf(const std::string& protocol);
// Our protocol's row and all its parameter values (defaults included) to
// the .ir form; false when the .ir format has no name for this code.
bool FlipperFromRow(int row, const CIrpValueList& values, CFlipperCode& code);
// Whether the name is a .ir protocol name that ValuesFromFlipper knows.
bool IsFlipperProtocol(const std::string& name);
