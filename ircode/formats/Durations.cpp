// The durations format: a code as microseconds, bare or signed, after an
// optional "carrier=<Hz> duty=<0..1>" line (38000 Hz when none), each code
// after a "# NAME" line where a file holds several; a code may be wrapped
// over lines. Keeps the durations, carrier and duty; not the repeat split
// (the intro and one repeat frame are written) nor the learner's code.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ircode/TextScan.h"
#include "ircode/formats/DurationText.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/NamedBlocks.h"

namespace ircode {

namespace {

constexpr int kAssumedCarrierHz = 38000;

bool IsSettingsLine(std::string_view line) { return StartsWith(line, "carrier=") || StartsWith(line, "duty="); }

// "carrier=38000 duty=0.33", either or both.
bool ReadSettings(std::string_view line, CIrSignal& signal, std::string& error)
{
    while (!(line = TrimBlanks(line)).empty()) {
        const size_t end = std::min(line.find_first_of(" \t"), line.size());
        const std::string_view word = line.substr(0, end);
        line.remove_prefix(end);
        long long hz = 0;
        double duty = 0;
        if (StartsWith(word, "carrier=") && ReadWhole(word.substr(8), 0, kMaxCarrierHz, hz))
            signal.nCarrierHz = static_cast<int>(hz);
        else if (StartsWith(word, "duty=") && ReadDecimal(word.substr(5), 0, 1, duty) && duty > 0 && duty < 1)
            signal.dDutyCycle = duty;
        else
            return error = "bad setting " + Quoted(word) + " (carrier=<Hz> duty=<0..1>)", false;
    }
    return true;
}

bool ReadDurationsBlock(const CTextBlock& block, CRemoteKey& key, std::string& error)
{
    CIrSignal settings;
    settings.nCarrierHz = kAssumedCarrierHz;
    std::string_view body = TrimBlanks(block.body);
    const std::string_view first = TrimBlanks(body.substr(0, body.find('\n')));
    if (IsSettingsLine(first)) {
        if (!ReadSettings(first, settings, error)) return false;
        body.remove_prefix(
            std::min(body.size(), body.find('\n') == std::string_view::npos ? body.size() : body.find('\n') + 1));
    }
    std::vector<int> durations;
    if (!ReadDurationText(body, durations, error)) return false;
    if (!SignalFromList(std::move(durations), settings.nCarrierHz, key.named.signal, error)) return false;
    key.named.signal.dDutyCycle = settings.dDutyCycle;
    return true;
}

bool ReadDurations(std::string_view text, CRemote& remote, std::string& error)
{
    return ReadNamedBlocks(text, "# ", ReadDurationsBlock, remote, error);
}

bool WriteDurations(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                    std::string& error)
{
    for (const CRemoteKey& key : remote.keys) {
        if (!NameFits(key.Name(), error)) return false;
        CIrSignal signal;
        std::vector<int> durations;
        if (!ListDurations(key, ProtocolsOf(options), false, signal, durations, notes, error)) return false;
        if (NeedsNameLine(remote)) text += "# " + key.Name() + "\n";
        text += "carrier=" + std::to_string(signal.nCarrierHz);
        if (signal.dDutyCycle > 0) {
            char duty[16];
            std::snprintf(duty, sizeof duty, " duty=%.2f", signal.dDutyCycle);
            text += duty;
        }
        text += "\n";
        for (size_t i = 0; i < durations.size(); ++i)
            text += (i ? " " : "") + std::string(i % 2 ? "-" : "+") + std::to_string(durations[i]);
        text += "\n";
    }
    return true;
}

// Sure of its own: a settings line, or a list that starts with a signed mark.
// Bare numbers may be this or another list: taken where no other row reads them.
int SniffDurations(std::string_view text, std::string& why)
{
    CLineCursor cursor(text);
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (line.empty() || StartsWith(line, "# ")) continue;
        if (IsSettingsLine(line)) {
            why = "a carrier= line";
            return 2;
        }
        if (line.find_first_not_of("+-0123456789 \t,") != std::string_view::npos ||
            !std::isdigit(static_cast<unsigned char>(line[line[0] == '+' ? 1 : 0])))
            return 0;
        why = line[0] == '+' ? "+mark -space microseconds" : "a list of microseconds";
        return line[0] == '+' ? 2 : 1;
    }
    return 0;
}

} // namespace

bool ReadDurationText(std::string_view text, std::vector<int>& durations, std::string& error)
{
    durations.clear();
    size_t at = 0;
    while (at < text.size()) {
        const char ch = text[at];
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == ',') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && std::string_view(" \t\r\n,").find(text[end]) == std::string_view::npos) ++end;
        const std::string_view whole = text.substr(at, end - at);
        std::string_view word = whole;
        at = end;
        const char sign = word[0] == '+' || word[0] == '-' ? word[0] : 0;
        if (sign) word.remove_prefix(1);
        long long us = 0;
        if (!ReadWhole(word, 1, kMaxDurationUs, us))
            return error = "value " + std::to_string(durations.size() + 1) + " " + Quoted(whole) +
                           " is not a duration in microseconds (1 to " + std::to_string(kMaxDurationUs) + ")",
                   false;
        const bool mark = durations.size() % 2 == 0;
        if ((sign == '+' && !mark) || (sign == '-' && mark))
            return error = "value " + std::to_string(durations.size() + 1) +
                           ": marks (+) and spaces (-) must alternate, starting with a mark",
                   false;
        if (durations.size() >= kMaxDurations)
            return error = "more than " + std::to_string(kMaxDurations) + " durations", false;
        durations.push_back(static_cast<int>(us));
    }
    if (durations.empty()) return error = "no durations", false;
    return true;
}

const CFormatRow kDurationsRow = {
    "durations",
    ".us .durations",
    "microseconds, bare or +mark -space, after an optional carrier=<Hz> duty=<0..1> line",
    "the repeat split (the intro and one repeat frame are written) and the learner's code",
    SniffDurations,
    ReadDurations,
    WriteDurations,
};

} // namespace ircode
