#include "ircode/analysis/PulseConversion.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace ircode {

namespace PulseConversion {

namespace {

void ReplaceAll(int* marks, int* spaces, int pairs, int from, int to)
{
    for (int p = 0; p < pairs; ++p) {
        if (marks[p] == from) marks[p] = to;
        if (spaces[p] == from) spaces[p] = to;
    }
}

int Saturated(double v) { return v >= kLongest ? kLongest : static_cast<int>(v); }

} // namespace

void FoldNearValues(int* marks, int* spaces, int pairs)
{
    std::vector<unsigned> values;
    std::vector<unsigned> counts;
    auto tally = [&](int duration) {
        const unsigned value = static_cast<unsigned>(duration);
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (values[k] == value) {
                ++counts[k];
                return;
            }
        }
        values.push_back(value);
        counts.push_back(1);
    };
    for (int p = 0; p < pairs; ++p) {
        tally(marks[p]);
        tally(spaces[p]);
    }
    for (std::size_t p = 0; p + 1 < values.size(); ++p) {
        for (std::size_t q = p + 1; q < values.size(); ++q) {
            if (values[p] > values[q]) {
                std::swap(values[p], values[q]);
                std::swap(counts[p], counts[q]);
            }
        }
    }
    // The counts stay as first tallied; a value folded down takes its
    // neighbour's place, so a run of near values can fold onto one.
    for (std::size_t j = 1; j < values.size(); ++j) {
        const unsigned a = values[j - 1];
        const unsigned b = values[j];
        if (b > a + 2) continue;
        if (counts[j] > counts[j - 1]) {
            ReplaceAll(marks, spaces, pairs, static_cast<int>(a), static_cast<int>(b));
        } else {
            values[j] = a;
            ReplaceAll(marks, spaces, pairs, static_cast<int>(b), static_cast<int>(a));
        }
    }
}

int TimedMark(int word, int periodValue)
{
    const int periods = Saturated(2.0 * word / periodValue + 0.5 + 0.5);
    return periods == 0 ? 1 : periods;
}

int TimedSpace(int word, int periodValue)
{
    const int periods = Saturated(2.0 * word / periodValue + 0.5 - 0.5);
    return periods == 0 ? 1 : periods;
}

int RawDivisor(int sampleRate) { return sampleRate == 1 ? 8 : sampleRate == 2 ? 4 : 1; }

tagRawPair RawPair(int markHalfUs, int spaceHalfUs, int periodValue)
{
    int mark = Saturated(2.0 * markHalfUs / periodValue + 0.5);
    int shortfall = 0;
    if (mark < kShortestRawMark) {
        shortfall = kShortestRawMark - mark;
        mark = kShortestRawMark;
    }
    const bool ends = spaceHalfUs == 0;
    int space = ends ? kLongest : Saturated(2.0 * spaceHalfUs / periodValue + 0.5);
    space -= shortfall;
    if (space < kShortestRawMark) space = kShortestRawMark;
    return {mark, space, ends};
}

} // namespace PulseConversion

} // namespace ircode
