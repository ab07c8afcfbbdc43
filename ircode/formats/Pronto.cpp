/*
 * Turns Pronto hex text into a CProntoCode and back, and converts between that and the learner's
 * CTimedCode. Going in, ParsePronto checks every word and count before it fills the code, and
 * ProntoToTimed then works out the carrier code and, for an unmodulated code, rescales the
 * durations. Going out, TimedToPronto followed by FormatPronto makes the reverse trip and has no
 * failure path. The functions share no state; the two that can fail return false with a message
 * for the user.
 */
#include "ircode/formats/Pronto.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace ircode {

namespace {

constexpr unsigned kFormatLearned = 0x0000;
constexpr unsigned kFormatUnmodulated = 0x0100;
constexpr unsigned kLongestDuration = 0xFFFF;
// Frequency word of an unmodulated export: its unit (10.61 us) is just finer
// than the learner's 10.75 us, so periods survive the trip both ways.
constexpr unsigned kUnmodulatedWord = 44;

// The word as it came, made printable and kept short.
std::string WordText(const std::string& word)
{
    std::string text = "'";
    for (size_t i = 0; i < word.size() && i < 12; ++i) {
        const unsigned char ch = static_cast<unsigned char>(word[i]);
        // Room for a four-character escape such as \x1B and its terminator.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
        text += std::isprint(ch) ? std::string(1, static_cast<char>(ch)) : std::string(escaped);
    }
    return text + (word.size() > 12 ? "...'" : "'");
}

// Exactly four digits keep the value within 0xFFFF. Each digit shifts the sum by 16: "006D" runs
// 0, 0, 6, 109. On failure value may hold a partial sum, so it counts only when the result is
// true.
bool ParseWord(const std::string& word, unsigned& value)
{
    if (word.size() != 4) return false;
    value = 0;
    for (char ch : word) {
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(ch))
                                                       ? ch - '0'
                                                       : std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10);
    }
    return true;
}

// Length of one carrier period, or of one counting unit in an unmodulated code: word 006D (109)
// gives 26.296 us, about 38.0 kHz.
double UnitUs(const CProntoCode& code) { return code.nFrequencyWord * kProntoUnitUs; }

} // namespace

// The code is assigned only after all checks have passed, so a failure leaves the caller's
// CProntoCode as it was.
bool ParsePronto(const std::string& text, CProntoCode& code, std::string& error)
{
    std::istringstream in(text);
    std::vector<unsigned> words;
    std::string word;
    while (in >> word) {
        unsigned value;
        if (!ParseWord(word, value)) {
            // The bad word has not been stored yet, hence the + 1 to count from 1.
            error = "word " + std::to_string(words.size() + 1) + " " + WordText(word) +
                    " is not a Pronto word (four hex digits)";
            return false;
        }
        words.push_back(value);
    }
    if (words.empty()) {
        error = "the Pronto code is empty";
        return false;
    }
    if (words[0] != kFormatLearned && words[0] != kFormatUnmodulated) {
        char text0[16];
        std::snprintf(text0, sizeof text0, "%04X", words[0]);
        error = std::string("word 1 is ") + text0 +
                ": only the learned (0000) and unmodulated (0100) formats hold raw timings";
        return false;
    }
    if (words.size() < 4) {
        error = "a Pronto code needs at least 4 words (format, frequency and two pair counts); this one has " +
                std::to_string(words.size());
        return false;
    }
    if (words[1] == 0) {
        error = "word 2 (the frequency word) is 0000: it must not be zero";
        return false;
    }
    // The counts are burst pairs, each a mark and a space, so they double into words: 0022 is 34
    // pairs, 68 words.
    const size_t introWords = 2 * size_t{words[2]};
    const size_t repeatWords = 2 * size_t{words[3]};
    if (introWords + repeatWords == 0) {
        error = "words 3 and 4 count no burst pairs: the code holds no signal";
        return false;
    }
    // The match must be exact, since the split between intro and repeat below rests on these
    // counts. With 0001 and 0001 the code must have eight words in all. The subtraction cannot
    // wrap because four words are already assured.
    if (words.size() - 4 != introWords + repeatWords) {
        error = "words 3 and 4 count " + std::to_string(words[2]) + " + " + std::to_string(words[3]) +
                " burst pairs (" + std::to_string(introWords + repeatWords) + " timing words), but " +
                std::to_string(words.size() - 4) + " timing words follow";
        return false;
    }
    for (size_t i = 4; i < words.size(); ++i) {
        if (words[i] == 0) {
            error = "word " + std::to_string(i + 1) + " is 0000: a duration must be at least one period";
            return false;
        }
    }
    code.bModulated = words[0] == kFormatLearned;
    code.nFrequencyWord = words[1];
    // The count check above keeps both ranges inside the vector; either list may be empty, but not
    // both.
    code.intro.assign(words.begin() + 4, words.begin() + 4 + static_cast<long>(introWords));
    code.repeat.assign(words.begin() + 4 + static_cast<long>(introWords), words.end());
    return true;
}

std::string FormatPronto(const CProntoCode& code)
{
    std::string text;
    char word[8];
    // The mask holds each value to four digits, so a larger one would lose its high bits; callers
    // pass values up to 0xFFFF. The separator is chosen by whether text is still empty, which
    // avoids a leading blank.
    auto add = [&](unsigned value) {
        std::snprintf(word, sizeof word, text.empty() ? "%04X" : " %04X", value & 0xFFFF);
        text += word;
    };
    add(code.bModulated ? kFormatLearned : kFormatUnmodulated);
    add(code.nFrequencyWord);
    // Counts are pairs, so both lists must have even length for the text to parse again: three
    // durations would be counted as one pair but written as three words.
    add(static_cast<unsigned>(code.intro.size() / 2));
    add(static_cast<unsigned>(code.repeat.size() / 2));
    for (unsigned value : code.intro) add(value);
    for (unsigned value : code.repeat) add(value);
    return text;
}

// Works on copies of the lists and moves them into timed only at the end. The carrier code is set
// earlier, before the durations are checked, so timed must not be used after a failure.
bool ProntoToTimed(const CProntoCode& pronto, CTimedCode& timed, std::string& error)
{
    std::vector<unsigned> intro = pronto.intro;
    std::vector<unsigned> repeat = pronto.repeat;
    if (pronto.bModulated) {
        const double hz = 1e6 / UnitUs(pronto);
        // The carrier code is the period in quarter microseconds: 26.296 us gives 105.18, so code
        // 105. The durations stay as they are, because they count carrier periods.
        const long carrier = std::lround(UnitUs(pronto) / 0.25);
        if (carrier < static_cast<long>(kLowestCarrierCode) || carrier > static_cast<long>(kHighestCarrierCode)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "word 2 (frequency word %04X) gives %.1f kHz, outside the learner's carrier range "
                          "(15.7 to 90.9 kHz)",
                          pronto.nFrequencyWord, hz / 1000.0);
            error = text;
            return false;
        }
        timed.nCarrierCode = static_cast<unsigned>(carrier);
    } else {
        // Durations count the frequency word's unit; the learner counts 10.75 us.
        const double scale = UnitUs(pronto) / PeriodUs(kNoCarrierCode);
        for (std::vector<unsigned>* part : {&intro, &repeat}) {
            for (unsigned& value : *part) {
                const double periods = std::floor(value * scale + 0.5);
                // Zero is raised to 1 so that a short duration does not vanish. Anything too long
                // becomes one more than the limit, which keeps the cast in range and lets the
                // check below report it. For word 44 the scale is about 0.987, so 100 units become
                // 99 periods.
                value = periods < 1                  ? 1
                        : periods > kLongestDuration ? kLongestDuration + 1
                                                     : static_cast<unsigned>(periods);
            }
        }
        timed.nCarrierCode = kNoCarrierCode;
    }
    for (const std::vector<unsigned>* part : {&intro, &repeat}) {
        for (size_t i = 0; i < part->size(); ++i) {
            if ((*part)[i] > kLongestDuration) {
                // Timing words start at word 5 and the repeat follows the intro: with four intro
                // durations, the second repeat duration is word 10.
                const size_t word = 5 + i + (part == &repeat ? intro.size() : 0);
                error = "word " + std::to_string(word) + " is a duration longer than the learner can send (" +
                        std::to_string(kLongestDuration) + " periods)";
                return false;
            }
        }
    }
    timed.intro = std::move(intro);
    timed.repeat = std::move(repeat);
    return true;
}

// The reverse of ProntoToTimed, but without an error path: values that do not fit are brought to
// the nearest limit.
CProntoCode TimedToPronto(const CTimedCode& timed)
{
    CProntoCode pronto;
    pronto.intro = timed.intro;
    pronto.repeat = timed.repeat;
    if (timed.nCarrierCode != kNoCarrierCode) {
        pronto.bModulated = true;
        // A carrier period of 26.25 us gives 108.8, so the word becomes 109 (006D).
        pronto.nFrequencyWord = static_cast<unsigned>(std::lround(PeriodUs(timed.nCarrierCode) / kProntoUnitUs));
        // ParsePronto refuses a zero frequency word, and a zero unit could not be divided by.
        if (pronto.nFrequencyWord == 0) pronto.nFrequencyWord = 1;
        return pronto;
    }
    pronto.bModulated = false;
    // Must be set before the scale is worked out, since UnitUs reads it from pronto.
    pronto.nFrequencyWord = kUnmodulatedWord;
    const double scale = PeriodUs(kNoCarrierCode) / UnitUs(pronto);
    for (std::vector<unsigned>* part : {&pronto.intro, &pronto.repeat}) {
        for (unsigned& value : *part) {
            const long words = std::lround(value * scale);
            // The scale is about 1.013, so 100 periods become 101 units, which ProntoToTimed turns
            // back into 100. Near the top the result can pass a word's range: 65000 periods would
            // need about 65828 units and are held at 65535.
            value = words < 1                                     ? 1
                    : words > static_cast<long>(kLongestDuration) ? kLongestDuration
                                                                  : static_cast<unsigned>(words);
        }
    }
    return pronto;
}

} // namespace ircode
