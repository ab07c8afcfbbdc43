// Bit helpers the whole protocol engine shares: the mask of a bitfield's
// width, a field's bits reversed, and set bits counted. Widths run 0..64.
#pragma once

#include <cstdint>

namespace ircode {

// The low width bits set; 0 for a width of 0 or less, all 64 from 64 on.
constexpr long long IrpMask(long long width)
{
    if (width <= 0) return 0;
    if (width >= 64) return -1;
    return static_cast<long long>((std::uint64_t{1} << width) - 1);
}

// The low width bits of value in the opposite order; higher bits dropped.
constexpr long long IrpReverse(long long value, long long width)
{
    std::uint64_t result = 0;
    const auto bits = static_cast<std::uint64_t>(value);
    for (long long i = 0; i < width && i < 64; ++i)
        if (((bits >> i) & 1) && width - 1 - i < 64) result |= std::uint64_t{1} << (width - 1 - i);
    return static_cast<long long>(result);
}

// Set bits, counted inline: without a processor flag the compiler's own
// count is a call into its support library.
constexpr int IrpCountBits(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

} // namespace ircode
