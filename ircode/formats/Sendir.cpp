// Global Caché `sendir,M:P,ID,FREQ,REPEAT,OFFSET,on,off,...` in carrier
// periods: the first send plays the whole list, each further one restarts at
// the 1-based, odd OFFSET, which is exactly the intro/repeat split (a code
// that is all repeat is written with REPEAT 2). Keeps
// the carrier, the split and the durations to one period; holds no duty
// cycle. The documented limits are refused beyond: 15 to 500 kHz, on/off 4
// to 50000 periods, fewer than 260 pairs. Several codes each follow a
// "# NAME" line.
#include <cmath>

#include "ircode/TextScan.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/NamedBlocks.h"

namespace ircode {

namespace {

constexpr long long kLowestHz = 15000, kHighestHz = 500000;
constexpr long long kFewestPeriods = 4, kMostPeriods = 50000;
constexpr size_t kMaxPairs = 259;
constexpr long long kMaxRepeat = 50;

// Splits at commas and trims each field; an empty field is kept, so positions stay true. It stops
// after 527 fields, already more than the 524 a full command can have, so an overlong line is
// refused without being split to its end.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        const size_t comma = line.find(',');
        fields.push_back(TrimBlanks(line.substr(0, comma)));
        if (comma == std::string_view::npos || fields.size() > 2 * kMaxPairs + 8) break;
        line.remove_prefix(comma + 1);
    }
    return fields;
}

// Reads one command into key; ReadSendir passes it to ReadNamedLines. Each failing check sets
// error and returns false in one statement through the comma operator. Fields 2 and 3 (M:P and ID)
// must be present, but their contents are not looked at.
bool ReadSendirLine(std::string_view line, CRemoteKey& key, std::string& error)
{
    const std::vector<std::string_view> f = Fields(line);
    if (f.empty() || !SameText(f[0], "sendir")) return error = "expected 'sendir,...'", false;
    // Six leading fields and at least one on/off pair.
    if (f.size() < 8) return error = "sendir needs M:P, ID, FREQ, REPEAT, OFFSET and on/off pairs", false;
    if (f.size() > 6 + 2 * kMaxPairs) return error = "more than " + std::to_string(kMaxPairs) + " on/off pairs", false;
    long long hz = 0, repeat = 0, offset = 0;
    if (!ReadWhole(f[3], kLowestHz, kHighestHz, hz)) return error = "field 4 (FREQ) must be 15000 to 500000 Hz", false;
    if (!ReadWhole(f[4], 1, kMaxRepeat, repeat)) return error = "field 5 (REPEAT) must be 1 to 50", false;
    const long long count = static_cast<long long>(f.size()) - 6;
    if (count % 2 != 0) return error = "the on/off list must hold whole pairs", false;
    // Odd positions are the on times, so an odd OFFSET makes the repeat start with a mark. As
    // count is even, the highest one allowed is count - 1.
    if (!ReadWhole(f[5], 1, count, offset) || offset % 2 == 0)
        return error = "field 6 (OFFSET) must be odd, from 1 to " + std::to_string(count - 1), false;
    std::vector<int> us;
    for (size_t i = 6; i < f.size(); ++i) {
        long long periods = 0;
        if (!ReadWhole(f[i], kFewestPeriods, kMostPeriods, periods))
            return error = "field " + std::to_string(i + 1) + " must be 4 to 50000 periods", false;
        // 342 periods at 38000 Hz become 9000 us. The longest case, 50000 periods at 15000 Hz, is
        // about 3.3 million us and fits an int.
        us.push_back(static_cast<int>(std::lround(periods * 1e6 / static_cast<double>(hz))));
    }
    CIrSignal& signal = key.named.signal;
    signal.nCarrierHz = static_cast<int>(hz);
    // From OFFSET on is the repeat; a list sent once from its start has none.
    const size_t split = offset == 1 && repeat == 1 ? us.size() : static_cast<size_t>(offset - 1);
    signal.introUs.assign(us.begin(), us.begin() + static_cast<long>(split));
    signal.repeatUs.assign(us.begin() + static_cast<long>(split), us.end());
    return true;
}

bool ReadSendir(std::string_view text, CRemote& remote, std::string& error)
{
    return ReadNamedLines(text, ReadSendirLine, remote, error);
}

// Brings each signal to whole pairs, checks it against the limits and writes it as one line. On
// failure text may hold earlier keys and part of the current one.
bool WriteSendir(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                 std::string& error)
{
    for (const CRemoteKey& key : remote.keys) {
        CIrSignal signal;
        if (!SignalWithGap(key, ProtocolsOf(options), signal, notes, error)) {
            error = key.Name() + ": " + error;
            return false;
        }
        // An intro of even length is also what makes the OFFSET written below odd, as
        // ReadSendirLine demands.
        if (EndsWithMark(signal.introUs)) signal.introUs.push_back(DefaultGapUs(signal));
        // Everything from the offset on is repeated: an ending there would be too.
        if (!signal.endingUs.empty()) {
            notes.Add(key.Name(), "its ending (sent once after the key is released) is left out: sendir has none");
            signal.endingUs.clear();
        }
        // This also turns away an unmodulated signal, whose carrier is 0.
        if (signal.nCarrierHz < kLowestHz || signal.nCarrierHz > kHighestHz) {
            error = key.Name() + ": sendir needs a carrier of 15 to 500 kHz, not " + std::to_string(signal.nCarrierHz) +
                    " Hz";
            return false;
        }
        // The intro and a single pass of the repeat; further passes are expressed by OFFSET and
        // REPEAT, not by more durations.
        const std::vector<int> all = HeldDurations(signal, 1);
        if (all.size() / 2 > kMaxPairs) {
            error = key.Name() + ": " + std::to_string(all.size() / 2) + " pairs; sendir holds fewer than 260";
            return false;
        }
        if (!NameFits(key.Name(), error)) return false;
        if (NeedsNameLine(remote)) text += "# " + key.Name() + "\n";
        // OFFSET counts from 1, so after an intro of 68 durations the repeat starts at 69. Without
        // a repeat it is 1.
        const size_t offset = signal.HasRepeat() ? signal.introUs.size() + 1 : 1;
        // A signal that is all repeat also has OFFSET 1, and only REPEAT 2 tells it apart from one
        // sent once when the line is read again.
        const int repeat = signal.HasRepeat() && signal.introUs.empty() ? 2 : 1;
        text += "sendir,1:1,1," + std::to_string(signal.nCarrierHz) + "," + std::to_string(repeat) + "," +
                std::to_string(offset);
        for (int us : all) {
            // Rounded to whole carrier periods: at 38000 Hz, 560 us is 21.28 periods and is
            // written as 21, which reads back as 553 us.
            const long long periods = std::llround(us * static_cast<double>(signal.nCarrierHz) / 1e6);
            if (periods < kFewestPeriods || periods > kMostPeriods) {
                error = key.Name() + ": " + std::to_string(us) + " us is " + std::to_string(periods) +
                        " periods; sendir holds 4 to 50000";
                return false;
            }
            text += "," + std::to_string(periods);
        }
        text += "\n";
        if (signal.dDutyCycle > 0) notes.Add(key.Name(), "the duty cycle is not kept");
    }
    return true;
}

// Only the first line that is neither blank nor a name line decides. The comma is part of the
// match, so a longer word that merely starts with sendir does not count.
int SniffSendir(std::string_view text, std::string& why)
{
    CLineCursor cursor(text);
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (line.empty() || line[0] == '#') continue;
        if (line.size() < 7 || !SameText(line.substr(0, 7), "sendir,")) return 0;
        why = "a sendir command";
        return 2;
    }
    return 0;
}

} // namespace

const CFormatRow kSendirRow = {
    "sendir",
    ".sendir .gc",
    "Global Cache sendir command",
    "the duty cycle; durations to one carrier period; carriers outside 15-500 kHz",
    SniffSendir,
    ReadSendir,
    WriteSendir,
};

} // namespace ircode
