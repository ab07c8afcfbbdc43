// Pronto hex as a file: one code, or several, each after a "# NAME" line.
// Keeps the carrier and the once/repeat split; holds no duty cycle and no
// durations longer than 65535 units of its frequency word. A code that ends
// with a mark gets the default final gap. Also read: the protocol forms
// 5000 (RC5: system, command), 5001 (RC5x: system, sub-device, function) and
// 6000 (RC6 mode 0: system, command), built with the protocol's timing;
// 6001 and 900A are refused, their word layout not being settled in what is
// published. Codes are always written as 0000 or 0100.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "ircode/SignalCode.h"
#include "ircode/TextScan.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/Pronto.h"

namespace ircode {

namespace {

// The documented protocol forms: the format word, our protocol, and the IRP
// parameters the words after the counts give, in order ("" for a word the
// form leaves unused).
struct CProtocolForm {
    unsigned nFormat;
    const char* pszProtocol;
    std::vector<const char*> parameters;
};
// The length of parameters, unused words included, sets the size of a form: RC5x has four values,
// so eight words in all and pair counts that add up to 2. Each list must therefore have an even
// length.
const CProtocolForm kProtocolForms[] = {
    {0x5000, "RC5", {"D", "F"}},
    {0x5001, "RC5x", {"D", "S", "F", ""}},
    {0x6000, "RC6", {"D", "F"}},
};

// Frequency word of an unmodulated code written from microseconds.
constexpr unsigned kUnmodulatedWord = 44;

// Rounds each duration by itself: 100 periods of 26.296 us become 2630 us. Even the largest word
// with the largest frequency word comes to about 1.04e9 us, which still fits an int.
std::vector<int> ToUs(const std::vector<unsigned>& units, double unitUs)
{
    std::vector<int> us;
    us.reserve(units.size());
    // A word counts at least one unit: with the finest frequency words a unit
    // is under half a microsecond, and rounding must not make it nothing.
    for (unsigned value : units) us.push_back(std::max(1, static_cast<int>(std::lround(value * unitUs))));
    return us;
}

// Needs a nonzero frequency word, which ParsePronto assures. A carrier of 0 Hz marks the code as
// unmodulated, and ProntoOfSignal reads it back the same way.
CIrSignal SignalOfPronto(const CProntoCode& code)
{
    const double unit = code.nFrequencyWord * kProntoUnitUs;
    CIrSignal signal;
    signal.nCarrierHz = code.bModulated ? static_cast<int>(std::lround(1e6 / unit)) : 0;
    signal.introUs = ToUs(code.intro, unit);
    signal.repeatUs = ToUs(code.repeat, unit);
    return signal;
}

// Microseconds to Pronto words, the reverse of SignalOfPronto. A failure can leave code partly
// filled, so the caller must drop it.
bool ProntoOfSignal(const CIrSignal& signal, CProntoCode& code, std::string& error)
{
    code.bModulated = signal.nCarrierHz > 0;
    // 38000 Hz gives 109.08, so word 109.
    const double word = code.bModulated ? std::lround(1e6 / (signal.nCarrierHz * kProntoUnitUs)) : kUnmodulatedWord;
    // A carrier so high that its word rounds to 0 gets word 1, the finest unit; a very low one is
    // held at FFFF.
    code.nFrequencyWord = static_cast<unsigned>(std::clamp(word, 1.0, 65535.0));
    // Durations are divided by the unit of the rounded word, not by the exact carrier period,
    // because a reader will multiply by that same unit. With word 109, 9000 us is 342.3 units and
    // is written as 342.
    const double unit = code.nFrequencyWord * kProntoUnitUs;
    for (auto [from, to] : {std::pair{&signal.introUs, &code.intro}, std::pair{&signal.repeatUs, &code.repeat}}) {
        to->clear();
        for (int us : *from) {
            const long units = std::max(1L, std::lround(us / unit));
            if (units > 0xFFFF) {
                error = "a duration of " + std::to_string(us) + " us is longer than a Pronto word can state";
                return false;
            }
            to->push_back(static_cast<unsigned>(units));
        }
    }
    return true;
}

// A protocol form's words -> the signal with the protocol's own timing;
// false (no error) when the words are no such form.
bool ReadProtocolForm(std::string_view text, CRemoteKey& key, bool& isForm, std::string& error)
{
    std::vector<unsigned> words;
    size_t at = 0;
    // The longest form has eight words, so sixteen are enough to tell a form of the wrong length,
    // and a long raw code is not scanned to its end.
    while (at < text.size() && words.size() < 16) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        const size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        unsigned long long value = 0;
        // A word that is not four hex digits is no error here: ParsePronto reads the same text
        // next and names the word. Trailing blanks leave at equal to end and add nothing.
        if (at < end && (end - at != 4 || !ReadHex(text.substr(at, end - at), 0xFFFF, value))) return true;
        if (at < end) words.push_back(static_cast<unsigned>(value));
        at = end;
    }
    if (words.empty()) return true;
    for (const CProtocolForm& form : kProtocolForms) {
        if (words[0] != form.nFormat) continue;
        isForm = true;
        char head[8];
        std::snprintf(head, sizeof head, "%04X", form.nFormat);
        // RC5 has two values, so it must have six words, and words 3 and 4 must add up to one
        // pair; how the pair is shared between them does not matter.
        if (words.size() != 4 + form.parameters.size() || words[2] + words[3] != form.parameters.size() / 2) {
            error = std::string("a ") + head + " (" + form.pszProtocol + ") code is 4 words and " +
                    std::to_string(form.parameters.size()) + " values";
            return false;
        }
        std::map<std::string, long long> parameters;
        // Values start at the fifth word. An empty name marks a word that is passed over, whatever
        // it holds.
        for (size_t i = 0; i < form.parameters.size(); ++i)
            if (*form.parameters[i]) parameters[form.parameters[i]] = words[4 + i];
        if (!CProtocolSet::Shipped().Encode(form.pszProtocol, parameters, key.named.signal, error)) {
            error = std::string(head) + " (" + form.pszProtocol + "): " + error;
            return false;
        }
        key.strDecode = form.pszProtocol;
        // The map is sorted by name, so the text follows that order and not the order of the
        // words: RC5x gives D, F, S.
        for (const auto& [parameter, value] : parameters)
            key.strDecode += " " + parameter + "=" + std::to_string(value);
        return true;
    }
    return true;
}

// Adds one key to remote from the words of one code, or fails with the line number put before the
// message. Protocol forms are tried first, because ParsePronto accepts only 0000 and 0100 as the
// first word.
bool ReadOne(std::string_view words, const std::string& name, int line, CRemote& remote, std::string& error)
{
    {
        CRemoteKey key;
        key.named.strName = name;
        bool isForm = false;
        if (!ReadProtocolForm(words, key, isForm, error)) {
            error = "line " + std::to_string(line) + ": " + error;
            return false;
        }
        if (isForm) {
            remote.keys.push_back(std::move(key));
            return true;
        }
    }
    CProntoCode code;
    if (!ParsePronto(std::string(words), code, error)) {
        error = "line " + std::to_string(line) + ": " + error;
        return false;
    }
    // Checked before the durations are turned into a signal.
    if (code.intro.size() + code.repeat.size() > kMaxDurations) {
        error = "line " + std::to_string(line) + ": more than " + std::to_string(kMaxDurations) + " durations";
        return false;
    }
    CRemoteKey key;
    key.named.strName = name;
    key.named.signal = SignalOfPronto(code);
    // Small frequency words give very high carriers: word 0001 would be about 4.1 MHz. An
    // unmodulated code has 0 Hz here and passes.
    if (key.named.signal.nCarrierHz > kMaxCarrierHz) {
        char word[8];
        std::snprintf(word, sizeof word, "%04X", code.nFrequencyWord);
        error = "line " + std::to_string(line) + ": word 2 (frequency word " + word + ") gives a carrier above " +
                std::to_string(kMaxCarrierHz / 1000000) + " MHz";
        return false;
    }
    // The intro and one repeat in a row give one entry for each timing word, so entry 0 is word 5
    // of the code.
    const std::vector<int> all = HeldDurations(key.named.signal, 1);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] > kMaxDurationUs) {
            error = "line " + std::to_string(line) + ": word " + std::to_string(i + 5) + " is a duration over " +
                    std::to_string(kMaxDurationUs / 1000000) + " s";
            return false;
        }
    CTimedCode timed;
    std::string ignored; // a carrier the learner cannot send is still a code
    // The learner's form is stored beside the microseconds when it can be made, and WritePronto
    // prefers it because it avoids a second rounding. Otherwise key.timed stays unset and the
    // signal alone carries the code.
    if (ProntoToTimed(code, timed, ignored)) key.timed = timed;
    remote.keys.push_back(std::move(key));
    return true;
}

// Collects lines into words until the next name line or the end of the text, then hands them to
// ReadOne. Words before the first name line get the default key name.
bool ReadPronto(std::string_view text, CRemote& remote, std::string& error)
{
    remote.strName = kDefaultRemoteName;
    CLineCursor cursor(text);
    std::string name = kDefaultKeyName, words;
    int first = 0;
    auto flush = [&]() {
        // A block with only blanks counts as success and adds no key, so a name line directly
        // followed by another leaves nothing behind.
        if (words.find_first_not_of(" \t\r\n") == std::string::npos) return true;
        if (remote.keys.size() >= kMaxKeys) {
            error = "more than " + std::to_string(kMaxKeys) + " codes";
            return false;
        }
        return ReadOne(words, name, first, remote, error);
    };
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (StartsWith(line, "#")) {
            // The collected words belong to the previous name, so they must be read before name is
            // replaced.
            if (!flush()) return false;
            words.clear();
            name = std::string(TrimBlanks(line.substr(1)));
            if (name.empty() || name.size() > kMaxNameBytes) {
                error = cursor.At() + "a code's name must be 1 to " + std::to_string(kMaxNameBytes) + " characters";
                return false;
            }
            continue;
        }
        if (words.empty() && !line.empty()) first = cursor.Number();
        // The line end keeps the last word of this line apart from the first of the next, as a
        // code may run over several lines.
        words += std::string(line) + "\n";
    }
    // The last code has no name line after it to trigger its reading.
    if (!flush()) return false;
    if (remote.keys.empty()) {
        error = "the Pronto code is empty";
        return false;
    }
    return true;
}

// Each key is written from the most exact source it has: learner periods, then a learned code,
// then a signal in microseconds. On failure text may already hold the keys before the one that
// failed.
bool WritePronto(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                 std::string& error)
{
    const bool named = NeedsNameLine(remote);
    for (const CRemoteKey& key : remote.keys) {
        if (!NameFits(key.Name(), error)) return false;
        CProntoCode code;
        if (key.timed) {
            code = TimedToPronto(*key.timed);
        } else if (key.learned) {
            // Pronto pairs repeat: a stand-in final space would run the frames together.
            CTimedCode timed;
            if (std::string note; TimedWithGap(*key.learned, ProtocolsOf(options), timed, note))
                notes.Add(key.Name(), note);
            code = TimedToPronto(timed);
        } else {
            CIrSignal signal;
            if (!SignalOfKey(key, ProtocolsOf(options), signal, error)) {
                error = key.Name() + ": " + error;
                return false;
            }
            // FormatPronto counts whole pairs, so neither list may end with a mark. The signal is
            // fetched again with a final gap, and an intro that still ends with a mark gets the
            // default one.
            if (EndsWithMark(signal.introUs) || EndsWithMark(signal.repeatUs)) {
                if (!SignalWithGap(key, ProtocolsOf(options), signal, notes, error)) return false;
                if (EndsWithMark(signal.introUs)) signal.introUs.push_back(DefaultGapUs(signal));
            }
            // Losses are noted and do not stop the writing.
            if (signal.dDutyCycle > 0) notes.Add(key.Name(), "the duty cycle is not kept");
            if (!signal.endingUs.empty())
                notes.Add(key.Name(), "its ending (sent once after the key is released) is left out: Pronto has none");
            if (!ProntoOfSignal(signal, code, error)) {
                error = key.Name() + ": " + error;
                return false;
            }
        }
        // Without a name line, ReadPronto would give the key its default name.
        if (named) text += "# " + key.Name() + "\n";
        text += FormatPronto(code) + "\n";
    }
    return true;
}

// Judges by the first line that is neither blank nor a name line, and there only by its first
// word; later words are not looked at. Returns 0 for no match, also when the text has no such
// line.
int SniffPronto(std::string_view text, std::string& why)
{
    CLineCursor cursor(text);
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (line.empty() || line[0] == '#') continue;
        const std::string_view first = line.substr(0, line.find_first_of(" \t"));
        if (first.size() != 4 || first.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return 0;
        why = "the first word is " + std::string(first) + ", four hex digits";
        return 2;
    }
    return 0;
}

} // namespace

const CFormatRow kProntoRow = {
    "pronto",
    ".pronto .hex",
    "Pronto hex (0000 learned, 0100 unmodulated)",
    "the duty cycle, the learn time and protocol entries; durations over 65535 units",
    SniffPronto,
    ReadPronto,
    WritePronto,
};

// Tries the learner's route first and the protocol forms only when that fails. Unlike ReadOne, it
// does not accept a raw code whose carrier or durations the learner cannot send.
bool ReadProntoSignal(const std::string& text, CIrSignal& signal, std::string& error)
{
    CProntoCode pronto;
    CTimedCode timed;
    if (ParsePronto(text, pronto, error) && ProntoToTimed(pronto, timed, error)) {
        signal = SignalFromTimed(timed);
        return true;
    }
    CRemoteKey key;
    bool isForm = false;
    std::string formError;
    // error still holds the message from ParsePronto or ProntoToTimed, which is the right one for
    // a code that is no form; a faulty form replaces it with its own. After a form is read
    // successfully the earlier message remains, so callers must go by the result.
    if (!ReadProtocolForm(text, key, isForm, formError) || !isForm) {
        if (isForm) error = formError;
        return false;
    }
    signal = key.Signal();
    return true;
}

} // namespace ircode
