#include "ircode/formats/KeySignal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ircode/SignalCode.h"
#include "ircode/TextScan.h"

namespace ircode {

namespace {

constexpr int kLeastGapUs = 40000;

} // namespace

const CProtocolSet& ProtocolsOf(const CWriteOptions& options)
{
    return options.pProtocols ? *options.pProtocols : CProtocolSet::Shipped();
}

std::string FlipperBytes(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                  value >> 24);
    return text;
}

bool ReadFlipperBytes(const std::string& text, std::uint32_t& value)
{
    value = 0;
    int count = 0;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        const size_t end = std::min(text.find(' ', at), text.size());
        unsigned long long byte = 0;
        if (end - at != 2 || !ReadHex(std::string_view(text).substr(at, 2), 0xFF, byte) || count == 4) return false;
        value |= static_cast<std::uint32_t>(byte) << (8 * count++);
        at = end;
    }
    return count > 0;
}

bool SignalOfKey(const CRemoteKey& key, const CProtocolSet& protocols, CIrSignal& signal, std::string& error)
{
    if (!key.Signal().IsEmpty()) {
        signal = key.Signal();
        return true;
    }
    if (!key.parsed) {
        error = "it holds no signal";
        return false;
    }
    std::uint32_t address = 0, command = 0;
    if (!ReadFlipperBytes(key.parsed->strAddress, address) || !ReadFlipperBytes(key.parsed->strCommand, command)) {
        error = "its " + key.parsed->strProtocol + " address or command is not up to four hex bytes";
        return false;
    }
    if (!protocols.EncodeFlipper(key.parsed->strProtocol, address, command, signal, error)) {
        error = "its " + key.parsed->strProtocol + " entry cannot be built: " + error;
        return false;
    }
    return true;
}

bool LearnedOfKey(const CRemoteKey& key, const CProtocolSet& protocols, CLearnedCode& code, std::string& error,
                  CBuildReport* build)
{
    if (key.learned) {
        code = *key.learned;
        return true;
    }
    if (key.timed) return BuildLearnedCode(*key.timed, code, error, build);
    CIrSignal signal;
    return SignalOfKey(key, protocols, signal, error) && LearnedFromSignal(signal, code, error, build);
}

std::optional<CProtocolMatch> DecodeKey(const CRemoteKey& key, const CProtocolSet& protocols)
{
    if (key.Signal().IsEmpty()) return std::nullopt;
    std::vector<CProtocolMatch> matches = protocols.Decode(key.Signal());
    if (matches.empty()) return std::nullopt;
    return matches.front();
}

std::string DescribeMatch(const CProtocolMatch& match)
{
    std::string text = match.strProtocol;
    for (const auto& [name, value] : match.parameters) text += " " + name + "=" + std::to_string(value);
    return text;
}

int DefaultGapUs(const CIrSignal& signal)
{
    int longest = 0;
    for (const std::vector<int>* part : {&signal.introUs, &signal.repeatUs})
        for (size_t i = 1; i < part->size(); i += 2) longest = std::max(longest, (*part)[i]);
    return std::max(longest, kLeastGapUs);
}

bool SignalWithGap(const CRemoteKey& key, const CProtocolSet& protocols, CIrSignal& signal, CFormatNotes& notes,
                   std::string& error, bool markEnd)
{
    if (!SignalOfKey(key, protocols, signal, error)) return false;
    std::vector<int>& last = signal.HasRepeat() ? signal.repeatUs : signal.introUs;
    const bool unmeasured = key.learned && EndsWithStandInSpace(*key.learned) && !last.empty() && !EndsWithMark(last);
    if (!unmeasured && (!markEnd || !EndsWithMark(last))) return true;
    std::string whose;
    const int gap = FinalGapUs(key.Signal().IsEmpty() ? signal : key.Signal(), protocols, whose);
    if (unmeasured) last.pop_back();
    last.push_back(gap);
    notes.Add(key.Name(), "a final gap of " + std::to_string(gap) + " us (" + whose +
                              ") was added: the capture ended at its last mark");
    return true;
}

int FinalGapUs(const CIrSignal& signal, const CProtocolSet& protocols, std::string& whose)
{
    CIrSignal frame;
    std::string ignored;
    const std::vector<CProtocolMatch> matches =
        signal.IsEmpty() ? std::vector<CProtocolMatch>{} : protocols.Decode(signal);
    // An (X)* protocol renders its frame as the repeat alone.
    if (!matches.empty() && protocols.Encode(matches.front().strProtocol, matches.front().parameters, frame, ignored)) {
        const std::vector<int>& first = frame.introUs.empty() ? frame.repeatUs : frame.introUs;
        if (!first.empty() && !EndsWithMark(first)) {
            whose = matches.front().strProtocol + "'s";
            return first.back();
        }
    }
    whose = "the default";
    CIrSignal measured = signal;
    // The stand-in is no measured space: the default is the longest one that is.
    std::vector<int>& last = measured.HasRepeat() ? measured.repeatUs : measured.introUs;
    if (!last.empty() && !EndsWithMark(last)) last.pop_back();
    return DefaultGapUs(measured);
}

bool TimedWithGap(const CLearnedCode& code, const CProtocolSet& protocols, CTimedCode& timed, std::string& note)
{
    timed = TimedFromLearned(code);
    std::vector<unsigned>& last = timed.repeat.empty() ? timed.intro : timed.repeat;
    if (!EndsWithStandInSpace(code) || last.empty() || last.size() % 2 != 0) return false;
    std::string whose;
    const int gap = FinalGapUs(SignalFromLearned(code), protocols, whose);
    const double periods = std::round(gap / PeriodUs(code.nCarrierCode));
    last.back() = static_cast<unsigned>(std::clamp(periods, 1.0, static_cast<double>(kLongestPeriods)));
    note =
        "a final gap of " + std::to_string(gap) + " us (" + whose + ") was added: the capture ended at its last mark";
    return true;
}

bool ListDurations(const CRemoteKey& key, const CProtocolSet& protocols, bool endAtMark, CIrSignal& signal,
                   std::vector<int>& durations, CFormatNotes& notes, std::string& error)
{
    if (!SignalOfKey(key, protocols, signal, error)) {
        error = key.Name() + ": " + error;
        return false;
    }
    if (signal.HasRepeat()) notes.Add(key.Name(), "the repeat split is not kept (intro and one repeat written)");
    if (signal.dDutyCycle > 0) notes.Add(key.Name(), "the duty cycle is not kept"); // no list format holds one
    durations = HeldDurations(signal, 1);
    const bool unmeasured = key.learned && EndsWithStandInSpace(*key.learned);
    if ((unmeasured || endAtMark) && !EndsWithMark(durations)) durations.pop_back();
    if (endAtMark && !unmeasured && !EndsWithMark(HeldDurations(signal, 1)))
        notes.Add(key.Name(), "the final gap is not kept (the format ends at the last mark)");
    if (durations.empty()) {
        error = key.Name() + ": no durations";
        return false;
    }
    return true;
}

bool SignalFromList(std::vector<int> durations, int carrierHz, CIrSignal& signal, std::string& error)
{
    if (durations.empty()) {
        error = "no durations";
        return false;
    }
    if (durations.size() > kMaxDurations) {
        error = "more than " + std::to_string(kMaxDurations) + " durations";
        return false;
    }
    for (size_t i = 0; i < durations.size(); ++i)
        if (durations[i] <= 0 || durations[i] > kMaxDurationUs) {
            error = "duration " + std::to_string(i + 1) + " is not from 1 to " + std::to_string(kMaxDurationUs) + " us";
            return false;
        }
    signal = CIrSignal{};
    signal.nCarrierHz = carrierHz;
    signal.introUs = std::move(durations);
    return true;
}

bool NameFits(const std::string& name, std::string& error)
{
    bool fits = !name.empty() && name.size() <= kMaxNameBytes && name.front() != ' ' && name.back() != ' ' &&
                name.front() != '\t' && name.back() != '\t';
    for (unsigned char ch : name) fits = fits && ch >= 0x20 && ch != 0x7F;
    if (!fits)
        error = "the key name " + Quoted(name) + " cannot be written (empty, a control character, or blanks at an end)";
    return fits;
}

bool CommentFits(const std::string& line)
{
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    const std::string_view trimmed = TrimBlanks(line);
    return trimmed.empty() || trimmed[0] == '#';
}

bool NeedsNameLine(const CRemote& remote)
{
    return remote.keys.size() != 1 || remote.keys[0].Name() != kDefaultKeyName;
}

} // namespace ircode
