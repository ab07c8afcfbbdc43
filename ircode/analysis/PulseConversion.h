// The pulse train's durations turned into carrier periods, on plain arrays:
// the folding of timed values that differ by at most 2, the timed and the
// raw conversions with their limits. No port, no clock.
#pragma once

namespace ircode {

namespace PulseConversion {

constexpr int kLongest = 32767;
// Raw mode: the shortest mark, and the period of the nominal carrier.
constexpr int kShortestRawMark = 5;

// Folds each value onto its neighbour below or above when they lie within 2
// of each other, the more frequent one winning (ties to the smaller), in
// ascending order of the values as first tallied.
void FoldNearValues(int* marks, int* spaces, int pairs);

// Timed words in sample ticks to carrier periods for period value P: a mark
// counts one period more than a space of the same length; at least 1.
int TimedMark(int word, int periodValue);
int TimedSpace(int word, int periodValue);

// The divisor that brings raw ticks at a sample rate to 0.5 us.
int RawDivisor(int sampleRate);

// One raw pair (ticks already divided) in periods of P; a short mark borrows
// from its space. A space of 0 ends the train as the longest space.
struct tagRawPair {
    int nMark;
    int nSpace;
    bool bEndsTrain;
};
tagRawPair RawPair(int markHalfUs, int spaceHalfUs, int periodValue);

} // namespace PulseConversion

} // namespace ircode
