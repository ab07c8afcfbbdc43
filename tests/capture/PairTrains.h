// Pair trains for the repeat search, shared by the tests and the benchmarks:
// letters for pairs (equal letters, equal pairs), and the long trains that
// make the literal search slow.
#pragma once

#include <random>
#include <string>
#include <vector>

struct CPairTrain {
    std::vector<int> marks;
    std::vector<int> spaces;
    int PairCount() const { return static_cast<int>(marks.size()); }
    void Add(int mark, int space)
    {
        marks.push_back(mark);
        spaces.push_back(space);
    }
};

// Each letter a distinct pair: mark 10 + its code, space 200 + its code
// (near letters fall into one group when the optimisation is on).
inline CPairTrain TrainOf(const std::string& letters)
{
    CPairTrain train;
    for (char c : letters) train.Add(10 + c, 200 + c);
    return train;
}

// Each letter a distinct pair whose durations no grouping merges: the k-th
// letter to appear has mark 10 * 2^k and space 15 * 2^k (at most 7 letters
// fit a timing table).
inline CPairTrain SeparatedTrainOf(const std::string& letters)
{
    std::string seen;
    CPairTrain train;
    for (char c : letters) {
        size_t k = seen.find(c);
        if (k == std::string::npos) {
            k = seen.size();
            seen += c;
        }
        train.Add(10 << k, 15 << k);
    }
    return train;
}

// A signal in microseconds as the device's timed report would give it in
// carrier periods: a mark one period longer, a missing last space the
// longest, at most maxPairs pairs.
inline CPairTrain TrainFromMicroseconds(const std::vector<int>& durationsUs, int carrierHz, int maxPairs)
{
    auto periods = [&](int us, int extra) {
        const long v = long(double(us) * carrierHz / 1e6) + extra;
        return int(v < 1 ? 1 : v > 32767 ? 32767 : v);
    };
    CPairTrain train;
    for (size_t i = 0; i < durationsUs.size() && train.PairCount() < maxPairs; i += 2)
        train.Add(periods(durationsUs[i], 1), i + 1 < durationsUs.size() ? periods(durationsUs[i + 1], 0) : 32767);
    return train;
}

inline std::string Repeated(const std::string& frame, int copies)
{
    std::string out;
    for (int i = 0; i < copies; ++i) out += frame;
    return out;
}

// One pair, then copies of another, closed by a last pair unlike the rest.
inline std::string OneThenCopies(int pairs) { return "A" + std::string(pairs - 2, 'B') + "T"; }

// A two-pair frame repeated, one of its pairs lost near the end: every run
// that starts before the loss agrees up to it, so the literal search
// compares long runs from about a million occurrences.
inline std::string FrameWithLateGlitch(int pairs, int fromEnd)
{
    std::string train = Repeated("HK", pairs / 2 + 1).substr(0, pairs - 1);
    train.erase(train.size() - fromEnd, 1);
    return train + "HT";
}

// A frame of period pairs repeated with its last pair before the end replaced
// by another frame pair: every run fails at the last compared pair, and no
// start ever matches.
inline std::string FailingAtTheEnd(int pairs, const std::string& frame)
{
    std::string train = Repeated(frame, pairs / int(frame.size()) + 1).substr(0, pairs - 1);
    train.back() = train.back() == frame[0] ? frame[1] : frame[0];
    return train + "T";
}

// Random letters from a small alphabet; with a frame, an intro of random
// letters then copies of a random frame, cut anywhere, with a few glitches.
inline std::string RandomTrain(std::mt19937& random, int pairs, int alphabet, bool framed)
{
    auto letter = [&] { return char('A' + std::uniform_int_distribution<int>(0, alphabet - 1)(random)); };
    std::string train;
    if (!framed) {
        for (int i = 0; i < pairs; ++i) train += letter();
        return train;
    }
    const int introLength = std::uniform_int_distribution<int>(0, pairs / 4)(random);
    const int frameLength = std::uniform_int_distribution<int>(1, 1 + pairs / 6)(random);
    std::string frame;
    for (int i = 0; i < frameLength; ++i) frame += letter();
    for (int i = 0; i < introLength; ++i) train += letter();
    while (int(train.size()) < pairs) train += frame;
    train.resize(static_cast<size_t>(pairs));
    const int glitches = std::uniform_int_distribution<int>(0, 2)(random);
    for (int g = 0; g < glitches; ++g)
        train[std::uniform_int_distribution<size_t>(0, train.size() - 1)(random)] = letter();
    return train;
}
