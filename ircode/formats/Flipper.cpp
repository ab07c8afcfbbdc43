// Flipper Zero's .ir files: `Filetype: IR signals file`, `Version: 1`, then
// entries of `name:`, `type: raw` (frequency, duty_cycle, data in
// microseconds) or `type: parsed` (protocol, address, command). Keeps the
// carrier, the duty cycle, protocol entries as written, comments and unknown
// fields; an entry read from a file is written back byte for byte. Cannot
// hold a repeat split (the intro and one repeat frame are written as one
// list), the learner's own code or when it was learned.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "ircode/TextScan.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"

namespace ircode {

namespace {

constexpr std::string_view kFiletype = "IR signals file";
constexpr std::string_view kLibraryFiletype = "IR library file";
// Written where the duty cycle was never measured: the usual remote's.
constexpr double kDefaultDuty = 0.33;

// "field: value" with the blanks around both trimmed; false for other lines.
bool SplitField(std::string_view line, std::string_view& field, std::string_view& value)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    field = TrimBlanks(line.substr(0, colon));
    value = TrimBlanks(line.substr(colon + 1));
    return !field.empty();
}

bool ReadDurations(std::string_view text, std::vector<int>& durations, std::string& error)
{
    durations.clear();
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        if (at == end) break;
        long long value = 0;
        const auto [next, ec] = std::from_chars(at, end, value);
        if (ec != std::errc() || (next < end && *next != ' ' && *next != '\t') || value <= 0 ||
            value > kMaxDurationUs) {
            error = "value " + std::to_string(durations.size() + 1) + " is not a duration from 1 to " +
                    std::to_string(kMaxDurationUs) + " us";
            return false;
        }
        if (durations.size() == kMaxDurations) {
            error = "more than " + std::to_string(kMaxDurations) + " durations";
            return false;
        }
        durations.push_back(static_cast<int>(value));
        at = next;
    }
    if (durations.empty()) error = "no durations";
    return !durations.empty();
}

struct CEntry {
    CRemoteKey key;
    int nLine = 0;
    std::string strType;
    bool bFrequency = false, bDuty = false, bData = false, bProtocol = false, bAddress = false, bCommand = false;
    size_t nStart = 0, nEnd = 0; // the entry's bytes in the text
};

bool FinishEntry(std::string_view text, CEntry& entry, CRemote& remote, std::string& error)
{
    const std::string at = "line " + std::to_string(entry.nLine) + ": entry '" + entry.key.Name() + "': ";
    if (entry.strType == "raw") {
        if (!entry.bFrequency || !entry.bDuty || !entry.bData) {
            error = at + "a raw entry needs frequency, duty_cycle and data";
            return false;
        }
    } else if (entry.strType == "parsed") {
        if (!entry.bProtocol || !entry.bAddress || !entry.bCommand) {
            error = at + "a parsed entry needs protocol, address and command";
            return false;
        }
    } else {
        error = at + "field 'type' is missing";
        return false;
    }
    if (remote.keys.size() >= kMaxKeys) {
        error = at + "more than " + std::to_string(kMaxKeys) + " entries";
        return false;
    }
    entry.key.strRawText = std::string(text.substr(entry.nStart, entry.nEnd - entry.nStart));
    if (entry.key.strRawText.empty() || entry.key.strRawText.back() != '\n') entry.key.strRawText += '\n';
    remote.keys.push_back(std::move(entry.key));
    return true;
}

bool ReadField(std::string_view field, std::string_view value, CEntry& entry, std::string& error)
{
    CRemoteKey& key = entry.key;
    auto once = [&](bool& seen) {
        if (seen) error = "field '" + std::string(field) + "' is there twice";
        return !std::exchange(seen, true);
    };
    if (field == "type") {
        if (!entry.strType.empty()) return error = "field 'type' is there twice", false;
        if (value != "raw" && value != "parsed")
            return error = "field 'type' is " + Quoted(value) + ", not raw or parsed", false;
        entry.strType = std::string(value);
    } else if (field == "frequency") {
        long long hz = 0;
        if (!once(entry.bFrequency)) return false;
        if (!ReadWhole(value, 0, kMaxCarrierHz, hz))
            return error = "field 'frequency' is " + Quoted(value) + ", not a frequency in Hz", false;
        key.named.signal.nCarrierHz = static_cast<int>(hz);
    } else if (field == "duty_cycle") {
        double duty = 0;
        if (!once(entry.bDuty)) return false;
        if (!ReadDecimal(value, 0, 1, duty) || duty >= 1)
            return error = "field 'duty_cycle' is " + Quoted(value) + ", not a number from 0 to below 1", false;
        key.named.signal.dDutyCycle = duty;
    } else if (field == "data") {
        if (!once(entry.bData)) return false;
        if (!ReadDurations(value, key.named.signal.introUs, error)) return error = "field 'data': " + error, false;
    } else if (field == "protocol" || field == "address" || field == "command") {
        if (!key.parsed) key.parsed = CParsedEntry{};
        std::string& to = field == "protocol"  ? key.parsed->strProtocol
                          : field == "address" ? key.parsed->strAddress
                                               : key.parsed->strCommand;
        bool& seen = field == "protocol" ? entry.bProtocol : field == "address" ? entry.bAddress : entry.bCommand;
        if (!once(seen)) return false;
        if (value.empty() || value.size() > kMaxNameBytes)
            return error = "field '" + std::string(field) + "' must be 1 to " + std::to_string(kMaxNameBytes) +
                           " characters",
                   false;
        to = std::string(value);
    } else {
        if (key.extraFields.size() >= 64) return error = "more than 64 unknown fields", false;
        key.extraFields.emplace_back(std::string(field), std::string(value));
    }
    return true;
}

bool ReadFlipper(std::string_view text, CRemote& remote, std::string& error)
{
    remote.strName = kDefaultRemoteName;
    CLineCursor cursor(text);
    int header = 0; // 0: Filetype next, 1: Version next, 2: entries
    std::vector<std::string> comments;
    std::optional<CEntry> entry;
    auto fail = [&](const std::string& why) {
        error = cursor.At() + why;
        return false;
    };
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (line.empty() || line[0] == '#') {
            if (header < 2 && line.empty()) continue;
            if (entry) {
                if (!FinishEntry(text, *entry, remote, error)) return false;
                entry.reset();
            }
            if (comments.size() >= 4096) return fail("more than 4096 comment lines in a row");
            comments.emplace_back(cursor.Line());
            continue;
        }
        std::string_view field, value;
        if (!SplitField(line, field, value)) return fail("expected 'field: value', found " + Quoted(line));
        if (header == 0) {
            if (field != "Filetype" || (value != kFiletype && value != kLibraryFiletype))
                return fail("field 'Filetype' must be 'IR signals file'");
            header = 1;
            comments.clear();
            continue;
        }
        if (header == 1) {
            if (field != "Version" || value != "1") return fail("field 'Version' must be 1");
            header = 2;
            comments.clear();
            continue;
        }
        if (field == "name") {
            if (entry && !FinishEntry(text, *entry, remote, error)) return false;
            entry.emplace();
            entry->nLine = cursor.Number();
            entry->nStart = cursor.Start();
            if (value.empty() || value.size() > kMaxNameBytes)
                return fail("field 'name' must be 1 to " + std::to_string(kMaxNameBytes) + " characters");
            entry->key.named.strName = std::string(value);
            entry->key.comments = std::move(comments);
            comments.clear();
        } else if (!entry) {
            return fail("field '" + std::string(field) + "' comes before the first 'name'");
        } else if (!ReadField(field, value, *entry, error)) {
            return fail(error);
        }
        entry->nEnd = cursor.End();
    }
    if (header < 2) {
        error = header == 0 ? "the file has no 'Filetype: IR signals file' line" : "the file has no 'Version: 1' line";
        return false;
    }
    if (entry && !FinishEntry(text, *entry, remote, error)) return false;
    remote.trailer = std::move(comments);
    return true;
}

std::string DutyText(double duty)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", duty);
    return text;
}

void AppendDurations(std::string& text, const std::vector<int>& durations)
{
    char number[16];
    for (size_t i = 0; i < durations.size(); ++i) {
        const auto [end, ec] = std::to_chars(number, number + sizeof number, durations[i]);
        if (i) text += ' ';
        text.append(number, end);
    }
}

bool WriteFlipper(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
                  std::string& error)
{
    const CProtocolSet& protocols = ProtocolsOf(options);
    text = "Filetype: IR signals file\nVersion: 1\n";
    for (const CRemoteKey& key : remote.keys) {
        if (!NameFits(key.Name(), error)) return false;
        if (key.comments.empty()) text += "# \n";
        for (const std::string& line : key.comments) {
            if (!CommentFits(line)) {
                error = key.Name() + ": a comment line must start with '#' and hold no line end";
                return false;
            }
            text += line + "\n";
        }
        const bool raw = !key.parsed && !key.Signal().IsEmpty();
        if (!key.strRawText.empty() && !(raw && options.bParsed)) {
            text += key.strRawText;
            continue;
        }
        std::optional<CParsedEntry> parsed = key.parsed;
        if (!parsed) {
            if (const std::optional<CProtocolMatch> match = DecodeKey(key, protocols);
                match && !match->strFlipperProtocol.empty()) {
                if (key.learned || options.bParsed) {
                    parsed = CParsedEntry{match->strFlipperProtocol, FlipperBytes(match->nFlipperAddress),
                                          FlipperBytes(match->nFlipperCommand)};
                    notes.Add(key.Name(), "written as a parsed " + match->strFlipperProtocol + " entry (" +
                                              DescribeMatch(*match) + "): the protocol's timing, not the code's own");
                } else // a capture from elsewhere keeps its timing unless asked
                    notes.Add(key.Name(), "decodes as " + DescribeMatch(*match) +
                                              "; written raw (convert --parsed writes it as a parsed entry)");
            }
        }
        text += "name: " + key.Name() + "\n";
        if (parsed) {
            text += "type: parsed\nprotocol: " + parsed->strProtocol + "\naddress: " + parsed->strAddress +
                    "\ncommand: " + parsed->strCommand + "\n";
        } else {
            CIrSignal signal;
            if (!SignalWithGap(key, protocols, signal, notes, error, false)) {
                error = key.Name() + ": " + error;
                return false;
            }
            if (signal.HasRepeat())
                notes.Add(key.Name(), "the repeat split is not kept (intro and one repeat written)");
            if (signal.dDutyCycle <= 0) signal.dDutyCycle = kDefaultDuty;
            text += "type: raw\nfrequency: " + std::to_string(signal.nCarrierHz) +
                    "\nduty_cycle: " + DutyText(signal.dDutyCycle) + "\ndata: ";
            AppendDurations(text, HeldDurations(signal, 1));
            text += "\n";
        }
        for (const auto& [field, value] : key.extraFields) {
            if (!NameFits(field, error) || field.find(':') != std::string::npos ||
                value.find_first_of("\r\n") != std::string::npos || value != TrimBlanks(value)) {
                error = key.Name() + ": field '" + field + "' cannot be written as 'field: value'";
                return false;
            }
            text += field + ": " + value + "\n";
        }
    }
    for (const std::string& line : remote.trailer) {
        if (!CommentFits(line)) {
            error = "a comment line must start with '#' and hold no line end";
            return false;
        }
        text += line + "\n";
    }
    return true;
}

int SniffFlipper(std::string_view text, std::string& why)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || !StartsWith(text.substr(first), "Filetype:")) return 0;
    why = "the first line is 'Filetype:'";
    return 2;
}

} // namespace

const CFormatRow kFlipperRow = {
    "flipper",
    ".ir .IR",
    "Flipper Zero .ir file (raw and parsed entries)",
    "the repeat split, the learner's own code and the learn time",
    SniffFlipper,
    ReadFlipper,
    WriteFlipper,
};

} // namespace ircode
