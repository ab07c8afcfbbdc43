// The check rows.
#include "ircode/inference/Checks.h"

namespace ircode {

namespace {

// Adds the first n bytes modulo 256, so 0xF0 and 0x20 give 0x10. The rows pass size() - 1, which
// keeps the check byte out of its own sum.
std::uint8_t Sum(const std::vector<std::uint8_t>& bytes, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    return std::uint8_t(sum);
}

std::uint8_t Xor(const std::vector<std::uint8_t>& bytes, size_t n)
{
    std::uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= bytes[i];
    return x;
}

// The nibble sent last of the last byte, and the sum of every other nibble.
unsigned LastNibble(const std::vector<std::uint8_t>& bytes, bool msb)
{
    // For a last byte of 0xA5 this is 5 when msb is set and 0xA when it is not. back() needs a
    // non-empty payload, which the row's minimum of 6 bytes ensures.
    return msb ? bytes.back() & 0xF : bytes.back() >> 4;
}

unsigned OtherNibblesSum(const std::vector<std::uint8_t>& bytes, bool msb)
{
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) sum += (bytes[i] & 0xF) + (bytes[i] >> 4);
    // Only the half that LastNibble leaves is added, so the check nibble is never summed into
    // itself.
    sum += msb ? bytes.back() >> 4 : bytes.back() & 0xF;
    return sum & 0xF;
}

// Names(0, 3, "+") gives "(B0+B1+B2)": last is excluded because it is the byte being worked out.
std::string Names(int first, int last, const char* op)
{
    std::string text = "(";
    for (int i = first; i < last; ++i) text += (i > first ? op : "") + std::string("B") + std::to_string(i);
    return text + ")";
}

// Order decides ties, as FindChecks stops at the first row that holds: 10 20 30 (hex) fits both
// sum and xor, and is reported as sum.
const std::vector<CCheckRow> s_rows = {
    {kComplementPairs, 2,
     [](const std::vector<std::uint8_t>& b, bool) {
         // An odd count leaves a byte without a partner, and b[i + 1] below would run past the
         // end.
         if (b.size() % 2) return false;
         for (size_t i = 0; i < b.size(); i += 2)
             if (std::uint8_t(~b[i]) != b[i + 1]) return false;
         return true;
     },
     nullptr},
    {"sum", 3, [](const std::vector<std::uint8_t>& b, bool) { return Sum(b, b.size() - 1) == b.back(); },
     [](int first, int last) { return Names(first, last, "+") + "&255"; }},
    {"xor", 3, [](const std::vector<std::uint8_t>& b, bool) { return Xor(b, b.size() - 1) == b.back(); },
     [](int first, int last) { return Names(first, last, "^"); }},
    {"complemented sum", 3,
     [](const std::vector<std::uint8_t>& b, bool) { return std::uint8_t(~Sum(b, b.size() - 1)) == b.back(); },
     [](int first, int last) { return "255-(" + Names(first, last, "+") + "&255)"; }},
    {"complement of the byte before", 2,
     [](const std::vector<std::uint8_t>& b, bool) { return std::uint8_t(~b[b.size() - 2]) == b.back(); },
     [](int, int last) { return "255-B" + std::to_string(last - 1); }},
    // A nibble matches by chance one time in 16: only long frames are asked.
    {"nibble sum", 6,
     [](const std::vector<std::uint8_t>& b, bool msb) { return LastNibble(b, msb) == OtherNibblesSum(b, msb); },
     nullptr},
};

} // namespace

const std::vector<CCheckRow>& CheckRows() { return s_rows; }

// The pointers refer to entries of the static s_rows, so they outlive the returned vector.
std::vector<const CCheckRow*> FindChecks(const std::vector<std::uint8_t>& bytes, bool msb)
{
    std::vector<const CCheckRow*> found;
    for (const CCheckRow& row : s_rows) {
        // The size test must come first: the predicates index back from the end without checking
        // the length themselves.
        if (bytes.size() < row.nLeastBytes || !row.pfnHolds(bytes, msb)) continue;
        found.push_back(&row);
        break; // one check names the last byte
    }
    return found;
}

} // namespace ircode
