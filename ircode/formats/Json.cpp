// The json row. Keeps every field of a key: the learner's code with learn's
// status, the signal of a key from elsewhere (carrier, duty, intro and repeat
// in microseconds), a Pronto code's own periods, the parsed entry, the frame
// byte, the decode, when it was learned, and a file's unknown fields.
// Nothing is lost; comments of other formats are not carried.
#include "ircode/formats/Json.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ircode/CodeBuilder.h"
#include "ircode/SignalCode.h"
#include "ircode/TextScan.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/Pronto.h"

namespace ircode {

namespace {

using nlohmann::json;

// The deepest nesting WriteJson makes is 5: the root object, the keys list, a key, its
// extra_fields list and one pair in it. Raise this limit before adding fields that nest past 8, or
// NestingFits refuses the files written here.
constexpr int kMaxNesting = 8;
// A key's signal written from its parsed entry: the entry stays what the key is.
constexpr const char* kSignalFromParsed = "parsed";

// An empty vector gives "[]", and {9000, 4500} gives "[9000, 4500]". The elements go through
// std::to_string, so T must be a number type.
template <typename T>
std::string JsonArray(const std::vector<T>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(values[i]);
    }
    return text + "]";
}

// "  \"key\": value,\n" lines of one object at one indent.
class CFieldWriter {
public:
    // Keeps a reference to text, so the string must outlive the writer. Add puts the comma before
    // a field, not after it, which leaves no trailing comma whichever optional fields are skipped.
    // The value must already be JSON text: strings go through JsonString first, and the key is
    // written unescaped. The braces are the caller's, and End adds just the line end before the
    // closing one.
    CFieldWriter(std::string& text, std::string indent) : m_text(text), m_indent(std::move(indent)) {}
    void Add(const char* key, const std::string& value)
    {
        if (m_bAny) m_text += ",\n";
        m_text += m_indent + "\"" + key + "\": " + value;
        m_bAny = true;
    }
    void End() { m_text += "\n"; }

private:
    std::string& m_text;
    std::string m_indent;
    bool m_bAny = false;
};

// Shared by FormatLearnJson and AddKeyFields, so that learn's object and a learned key in a remote
// file have the same fields. ReadLearned takes back carrier_code, the two pair counts,
// timing_table, index_sequence, status and message. The other fields are derived for other
// readers, and changing them in a file has no effect on a key that has a timing_table.
void AddLearnFields(CFieldWriter& fields, int status, const std::string& message, const CLearnedCode& code,
                    const std::string& pronto)
{
    fields.Add("status", std::to_string(status));
    fields.Add("message", JsonString(message));
    fields.Add("carrier_code", std::to_string(code.nCarrierCode));
    fields.Add("frequency_hz", std::to_string(FrequencyHz(code.nCarrierCode)));
    fields.Add("intro_pairs", std::to_string(code.nIntroPairs));
    fields.Add("repeat_pairs", std::to_string(code.nRepeatPairs));
    fields.Add("timing_table", JsonArray(code.timingTable));
    fields.Add("index_sequence", JsonArray(code.indexSequence));
    fields.Add("durations_us", JsonArray(DurationsUs(code)));
    // The signal as every code carries it, beside the learner's own terms.
    const CIrSignal signal = SignalFromLearned(code);
    fields.Add("intro_us", JsonArray(signal.introUs));
    fields.Add("repeat_us", JsonArray(signal.repeatUs));
    fields.Add("pronto", JsonString(pronto));
}

// Up to six significant digits without trailing zeros: 0.33 gives "0.33", where std::to_string
// would give "0.330000".
std::string DutyText(double duty)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", duty);
    return text;
}

void AddSignalFields(CFieldWriter& fields, const CIrSignal& signal)
{
    fields.Add("frequency_hz", std::to_string(signal.nCarrierHz));
    // A duty cycle of 0 means that none is known, so the field is left out, and ReadSignal then
    // leaves the signal's initial value.
    if (signal.dDutyCycle > 0) fields.Add("duty_cycle", DutyText(signal.dDutyCycle));
    fields.Add("intro_us", JsonArray(signal.introUs));
    fields.Add("repeat_us", JsonArray(signal.repeatUs));
    if (!signal.endingUs.empty()) fields.Add("ending_us", JsonArray(signal.endingUs));
}

// Writes the code from the first source the key has: the learner's code, then a signal, then a
// parsed entry. ReadKey tests the fields in the same order, so the two must change together. The
// fields after that are written beside whichever source was used.
void AddKeyFields(CFieldWriter& fields, const CRemoteKey& key, const CProtocolSet& protocols)
{
    fields.Add("name", JsonString(key.Name()));
    if (key.learned) {
        AddLearnFields(fields, key.nLearnStatus, key.strLearnMessage, *key.learned,
                       FormatPronto(TimedToPronto(TimedFromLearned(*key.learned))));
    } else if (!key.Signal().IsEmpty()) {
        AddSignalFields(fields, key.Signal());
        // The periods are written beside the microseconds because ReadKey restores key.timed from
        // "pronto" while the signal comes from intro_us. Without this field the key would come
        // back with the converted durations alone.
        if (key.timed) fields.Add("pronto", JsonString(FormatPronto(TimedToPronto(*key.timed))));
    } else if (key.parsed) {
        // A parsed entry carries the signal its protocol builds, so that a
        // reader needs no protocol of its own; irlearner reads the entry
        // back, not these fields ("signal_from").
        CIrSignal signal;
        std::string why;
        // An entry that no protocol can build is still written. The reason goes into no_signal,
        // which ReadKey does not look at, and the entry itself follows below and is what gets read
        // back.
        if (SignalOfKey(key, protocols, signal, why)) {
            AddSignalFields(fields, signal);
            fields.Add("signal_from", JsonString(kSignalFromParsed));
        } else {
            fields.Add("no_signal", JsonString(why));
        }
    }
    if (key.parsed) {
        // Address and command stay the text they were, so even a value that SignalOfKey refuses is
        // written unchanged.
        fields.Add("parsed", "{\"protocol\": " + JsonString(key.parsed->strProtocol) +
                                 ", \"address\": " + JsonString(key.parsed->strAddress) +
                                 ", \"command\": " + JsonString(key.parsed->strCommand) + "}");
    }
    if (!key.strDecode.empty()) fields.Add("decode", JsonString(key.strDecode));
    // A learned key shows its frame byte even when it is 0. For other keys 0 counts as not set and
    // the field is left out.
    if (key.learned || key.nFrameByte != 0) fields.Add("frame_byte", std::to_string(key.nFrameByte));
    if (!key.strLearnedAt.empty()) fields.Add("learned_at", JsonString(key.strLearnedAt));
    if (!key.extraFields.empty()) {
        // A list of [name, value] pairs rather than an object, because an object would not keep
        // the order of the fields or two fields of the same name.
        std::string list = "[";
        for (size_t i = 0; i < key.extraFields.size(); ++i)
            list += (i ? ", [" : "[") + JsonString(key.extraFields[i].first) + ", " +
                    JsonString(key.extraFields[i].second) + "]";
        fields.Add("extra_fields", list + "]");
    }
    if (!key.comments.empty()) {
        std::string list = "[";
        for (size_t i = 0; i < key.comments.size(); ++i) list += (i ? ", " : "") + JsonString(key.comments[i]);
        fields.Add("comments", list + "]");
    }
}

// Cannot fail, and has nothing to note, so the last two parameters are unused. Whatever text held
// before is replaced.
bool WriteJson(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes&, std::string&)
{
    text = "{\n  \"remote\": " + JsonString(remote.strName) + ",\n  \"keys\": [";
    for (size_t i = 0; i < remote.keys.size(); ++i) {
        // The comma goes in front of the second and later keys, so the last one has none after it.
        text += i ? ",\n    {\n" : "\n    {\n";
        CFieldWriter fields(text, "      ");
        AddKeyFields(fields, remote.keys[i], ProtocolsOf(options));
        fields.End();
        text += "    }";
    }
    // A remote without keys closes on the same line as "keys": [], which ReadJson accepts as an
    // empty remote.
    text += remote.keys.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return true;
}

// Reading. Every refusal names the key and the field.

// Deeper nesting than any of our files has is refused before parsing, so the
// parser's recursion stays shallow.
bool NestingFits(std::string_view text)
{
    // Counts brackets outside strings without checking that they match. A stray closer can take
    // depth below zero, but the parser stops at that closer with a syntax error, so deeper text
    // behind it is not reached.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            // Skips the character after a backslash, so that an escaped quote does not end the
            // string. Otherwise brackets in the rest of a name would be counted as nesting.
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxNesting) return false;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return true;
}

// Checked access to the fields of one object, with the message of the last failure kept for the
// caller. It holds a reference to the object, so the parsed document must outlive it. Whole,
// Wholes, Text and Item use json::at, which throws when the field is missing, and no caller
// catches that: test Has first unless an earlier check has proved the field is there.
class CKeyReader {
public:
    CKeyReader(const json& object, std::string where) : m_object(object), m_where(std::move(where)) {}

    bool Has(const char* field) const { return m_object.contains(field); }
    // Returns false so that a check can record its message and leave in one statement. With the
    // prefix "keys[0] " a message reads: keys[0] "name": is missing.
    bool Fail(const char* field, const std::string& text)
    {
        m_error = m_where + "\"" + field + "\": " + text;
        return false;
    }
    bool Whole(const char* field, long long low, long long high, long long& value)
    {
        const json& item = m_object.at(field);
        // The JSON library stores 3.0 and 1e3 as floating point, so they are refused here although
        // their value is whole.
        if (!item.is_number_integer()) return Fail(field, "must be a whole number");
        value = item.get<long long>();
        // The bounds are inclusive and appear in the message: a frame_byte of 300 gives "300 is
        // outside 0..255".
        if (value < low || value > high)
            return Fail(field,
                        std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
        return true;
    }
    template <typename T>
    bool Wholes(const char* field, long long low, long long high, std::vector<T>& values)
    {
        const json& item = m_object.at(field);
        if (!item.is_array()) return Fail(field, "must be a list of whole numbers");
        // Tested before the copy, so an oversized list is refused without growing values.
        if (item.size() > kMaxDurations)
            return Fail(field, "has more than " + std::to_string(kMaxDurations) + " entries");
        values.clear();
        for (size_t i = 0; i < item.size(); ++i) {
            // Entries are counted from 1 in the message, unlike the keys, whose "keys[0]" counts
            // from 0.
            if (!item[i].is_number_integer() || item[i].get<long long>() < low || item[i].get<long long>() > high)
                return Fail(field, "entry " + std::to_string(i + 1) + " is not a whole number in " +
                                       std::to_string(low) + ".." + std::to_string(high));
            // The cast loses nothing as long as the caller's low and high fit in T.
            values.push_back(static_cast<T>(item[i].get<long long>()));
        }
        return true;
    }
    // The limit counts bytes, not characters, so a name with accents in UTF-8 reaches it sooner.
    // The value is assigned before the length is tested, so after a failure it already holds the
    // long text.
    bool Text(const char* field, std::string& value, size_t longest = kMaxNameBytes)
    {
        const json& item = m_object.at(field);
        if (!item.is_string()) return Fail(field, "must be a string");
        value = item.get<std::string>();
        if (value.size() > longest) return Fail(field, "is longer than " + std::to_string(longest) + " bytes");
        return true;
    }
    const json& Item(const char* field) const { return m_object.at(field); }
    const std::string& Error() const { return m_error; }
    const std::string& Where() const { return m_where; }

private:
    const json& m_object;
    std::string m_where;
    std::string m_error;
};

// Reads learn's own terms. The caller has already found timing_table, and the code is gathered in
// a local that reaches the key after the code's fields have passed their checks.
bool ReadLearned(CKeyReader& in, CRemoteKey& key)
{
    CLearnedCode code;
    long long value = 0;
    // Tested together up front because the reads below would throw on a missing field instead of
    // naming it.
    for (const char* field : {"carrier_code", "intro_pairs", "repeat_pairs", "index_sequence"})
        if (!in.Has(field)) return in.Fail(field, "is missing beside timing_table");
    if (!in.Whole("carrier_code", kNoCarrierCode, kHighestCarrierCode, value)) return false;
    code.nCarrierCode = static_cast<unsigned>(value);
    if (!in.Whole("intro_pairs", 0, kMaxFrameBytes, value)) return false;
    code.nIntroPairs = static_cast<unsigned>(value);
    if (!in.Whole("repeat_pairs", 0, kMaxFrameBytes, value)) return false;
    code.nRepeatPairs = static_cast<unsigned>(value);
    if (!in.Wholes("timing_table", 1, kLongestPeriods, code.timingTable)) return false;
    // The table must be known to hold an entry before the next check, which takes its highest
    // index from the size.
    if (code.timingTable.empty() || code.timingTable.size() > static_cast<size_t>(kMaxTimingValues))
        return in.Fail("timing_table", "must hold 1 to " + std::to_string(kMaxTimingValues) + " durations");
    // Each index must point into the table just read: with 5 durations the allowed range is 0..4.
    // This is why timing_table is read first.
    if (!in.Wholes("index_sequence", 0, static_cast<long long>(code.timingTable.size()) - 1, code.indexSequence))
        return false;
    if (code.indexSequence.size() % 2 != 0) return in.Fail("index_sequence", "must hold whole mark/space pairs");
    // An empty list has an even size and passes the pair test above, so it needs its own refusal.
    if (code.indexSequence.empty()) return in.Fail("index_sequence", "is empty");
    if (in.Has("status") && !in.Whole("status", 0, 9999, value)) return false;
    // A file without a status gets 0. The presence test is repeated because value otherwise still
    // holds repeat_pairs.
    key.nLearnStatus = in.Has("status") ? static_cast<int>(value) : 0;
    if (in.Has("message") && !in.Text("message", key.strLearnMessage, 1024)) return false;
    // The signal is worked out again from the code, not taken from intro_us and repeat_us in the
    // file, so the key's two forms agree even if someone edited one of them.
    key.named.signal = SignalFromLearned(code);
    key.learned = code;
    return true;
}

// Fills the key's signal in place, so after a failure it may be half filled. ReadJson drops such a
// key.
bool ReadSignal(CKeyReader& in, CRemoteKey& key)
{
    CIrSignal& signal = key.named.signal;
    long long value = 0;
    if (in.Has("frequency_hz")) {
        if (!in.Whole("frequency_hz", 0, kMaxCarrierHz, value)) return false;
        signal.nCarrierHz = static_cast<int>(value);
    }
    if (in.Has("duty_cycle")) {
        const json& duty = in.Item("duty_cycle");
        // A duty of 0 is accepted and means the same as no field, as AddSignalFields leaves it out
        // again. 1 is refused.
        if (!duty.is_number() || !(duty.get<double>() >= 0 && duty.get<double>() < 1))
            return in.Fail("duty_cycle", "must be a number from 0 to below 1");
        signal.dDutyCycle = duty.get<double>();
    }
    // The list must be there but may be empty here, which lets through a code that consists of its
    // repeat part alone. Whether there is a signal at all is decided below, once the three parts
    // are read.
    if (!in.Wholes("intro_us", 1, kMaxDurationUs, signal.introUs)) return false;
    if (in.Has("repeat_us") && !in.Wholes("repeat_us", 1, kMaxDurationUs, signal.repeatUs)) return false;
    if (in.Has("ending_us") && !in.Wholes("ending_us", 1, kMaxDurationUs, signal.endingUs)) return false;
    if (signal.IsEmpty()) return in.Fail("intro_us", "the key holds no durations");
    // Durations alternate mark, space, mark. A repeat with an odd count, such as 9000, 2250, 560,
    // would end in a mark and run into the mark that starts its next round.
    if (EndsWithMark(signal.repeatUs)) return in.Fail("repeat_us", "must hold whole mark/space pairs");
    // The same rule at the join: the repeat starts with a mark, so an intro before it has to end
    // with a space. Without a repeat, an intro may end at its last mark.
    if (signal.HasRepeat() && EndsWithMark(signal.introUs))
        return in.Fail("intro_us", "must hold whole mark/space pairs when a repeat follows");
    return true;
}

// True for a key whose durations AddKeyFields built from the entry. ReadKey then skips them and
// leaves the signal empty, so writing and reading a parsed key does not turn it into a raw signal.
// Any other value of signal_from, including one that is not a string, means that the durations
// count.
bool SignalFromParsed(const CKeyReader& in)
{
    return in.Has("parsed") && in.Has("signal_from") && in.Item("signal_from") == kSignalFromParsed;
}

// Reads one key into an empty CRemoteKey. The prefix where starts the messages. named is true for
// the entries of a remote file, which must have a name, and false for learn's single object, which
// gets the default one.
bool ReadKey(const json& object, const std::string& where, CRemoteKey& key, std::string& error, bool named)
{
    if (!object.is_object()) {
        error = where + "must be an object";
        return false;
    }
    CKeyReader in(object, where);
    // Moves the reader's message to the caller's error. The returns below use the comma operator:
    // Fail records the message first, then failed() copies it and yields false.
    auto failed = [&]() {
        error = in.Error();
        return false;
    };
    if (named && !in.Has("name")) return in.Fail("name", "is missing"), failed();
    key.named.strName = kDefaultKeyName;
    if (in.Has("name") && !in.Text("name", key.named.strName)) return failed();
    if (key.named.strName.empty()) return in.Fail("name", "is empty"), failed();
    // timing_table is tested first because a learned key has intro_us as well, and the plain
    // durations would lose the learner's table and pair counts.
    if (in.Has("timing_table")) {
        if (!ReadLearned(in, key)) return failed();
    } else if (in.Has("intro_us") && !SignalFromParsed(in)) {
        if (!ReadSignal(in, key)) return failed();
    }
    // Skipped for a learned key, where the Pronto text was derived from the code and adds nothing.
    if (in.Has("pronto") && !key.learned) {
        std::string words;
        if (!in.Text("pronto", words, 1 << 20)) return failed();
        CProntoCode pronto;
        CTimedCode timed;
        std::string why;
        if (!ParsePronto(words, pronto, why)) return in.Fail("pronto", why), failed();
        // Failing to turn the code into periods is no refusal: key.timed stays unset and the
        // signal may still come from intro_us or from the row below.
        if (ProntoToTimed(pronto, timed, why)) key.timed = timed;
        // A key given as Pronto alone gets its signal through the Pronto format's own reader, the
        // same way as a Pronto file. If that yields no key or several, the signal stays empty and
        // the check further down refuses the key, unless it has a parsed entry.
        if (key.Signal().IsEmpty()) {
            CRemote single;
            std::string ignored;
            if (kProntoRow.pfnRead(words, single, ignored) && single.keys.size() == 1)
                key.named.signal = single.keys[0].Signal();
        }
    }
    if (in.Has("parsed")) {
        const json& parsed = in.Item("parsed");
        if (!parsed.is_object()) return in.Fail("parsed", "must be an object"), failed();
        // A second reader with a longer prefix, so that a message reads: keys[0] "parsed"
        // "address": is missing. Its messages stay in entry, so the returns in the loop copy them
        // from there; failed() would take the text of the outer reader.
        CKeyReader entry(parsed, where + "\"parsed\" ");
        CParsedEntry value;
        for (auto [field, to] : {std::pair{"protocol", &value.strProtocol}, std::pair{"address", &value.strAddress},
                                 std::pair{"command", &value.strCommand}}) {
            if (!entry.Has(field)) return error = entry.Where() + "\"" + field + "\": is missing", false;
            // Just the type and length are checked here. Whether address and command are hex bytes
            // is found out in SignalOfKey, when a signal is needed.
            if (!entry.Text(field, *to)) return error = entry.Error(), false;
        }
        key.parsed = value;
    }
    if (key.Signal().IsEmpty() && !key.parsed) {
        // An object with a status and no code is what FormatFailureJson writes. The error then
        // tells how learning ended, for example "holds no code: learn ended with status 3
        // (message)", which helps more than a list of missing fields.
        if (in.Has("status")) {
            long long status = 0;
            std::string message;
            if (in.Whole("status", 0, 9999, status) && (!in.Has("message") || in.Text("message", message, 1024)))
                error = where + "holds no code: learn ended with status " + std::to_string(status) +
                        (message.empty() ? "" : " (" + message + ")");
            else
                error = in.Error();
            return false;
        }
        error = where + "holds no code (timing_table, intro_us, pronto or parsed)";
        return false;
    }
    long long value = 0;
    if (in.Has("frame_byte")) {
        if (!in.Whole("frame_byte", 0, 255, value)) return failed();
        key.nFrameByte = static_cast<int>(value);
    }
    if (in.Has("decode") && !in.Text("decode", key.strDecode, 1024)) return failed();
    if (in.Has("learned_at") && !in.Text("learned_at", key.strLearnedAt, 64)) return failed();
    if (in.Has("extra_fields")) {
        const json& list = in.Item("extra_fields");
        if (!list.is_array()) return in.Fail("extra_fields", "must be a list of [name, value] pairs"), failed();
        for (const json& pair : list) {
            // The exact shape AddKeyFields writes: two strings. Pairs before a bad one are already
            // in the key, which is dropped with the failure.
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return in.Fail("extra_fields", "must be a list of [name, value] pairs"), failed();
            key.extraFields.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    if (in.Has("comments")) {
        const json& list = in.Item("comments");
        if (!list.is_array()) return in.Fail("comments", "must be a list of strings"), failed();
        for (const json& line : list) {
            if (!line.is_string()) return in.Fail("comments", "must be a list of strings"), failed();
            key.comments.push_back(line.get<std::string>());
        }
    }
    return true;
}

// Takes both shapes of file: a remote with a "keys" list, or a single object as learn writes it.
// The first bad key refuses the whole text. The keys before it are then already in remote, so its
// content counts only when this returns true.
bool ReadJson(std::string_view text, CRemote& remote, std::string& error)
{
    if (!NestingFits(text)) {
        error = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return false;
    }
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& failure) {
        // A syntax error, or a number too large for any type (out_of_range).
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
        std::string what = failure.what();
        // Cuts off the library's bracketed tag. The tag spells parse_error with an underscore, so
        // the search finds the readable part after it. An out_of_range message has no such words
        // and is kept whole.
        const size_t at = what.find("parse error");
        error = at == std::string::npos ? what : what.substr(at);
        return false;
    }
    if (!document.is_object()) {
        error = "the JSON is not an object";
        return false;
    }
    // Without "keys" the document itself is the key. It gets an empty prefix, as there is no index
    // to name.
    if (!document.contains("keys")) {
        remote.strName = kDefaultRemoteName;
        CRemoteKey key;
        if (!ReadKey(document, "", key, error, false)) return false;
        remote.keys.push_back(std::move(key));
        return true;
    }
    const json& keys = document["keys"];
    if (!keys.is_array()) {
        error = "\"keys\": must be a list of key objects";
        return false;
    }
    if (!document.contains("remote") || !document["remote"].is_string()) {
        error = "\"remote\": must be the remote's name, a string";
        return false;
    }
    remote.strName = document["remote"].get<std::string>();
    if (remote.strName.size() > kMaxNameBytes) {
        error = "\"remote\": is longer than " + std::to_string(kMaxNameBytes) + " bytes";
        return false;
    }
    // Checked before the loop, so that a huge list is refused without reading its keys.
    if (keys.size() > kMaxKeys) {
        error = "\"keys\": more than " + std::to_string(kMaxKeys) + " keys";
        return false;
    }
    // Two keys of the same name are both kept, in file order.
    for (size_t i = 0; i < keys.size(); ++i) {
        CRemoteKey key;
        if (!ReadKey(keys[i], "keys[" + std::to_string(i) + "] ", key, error, true)) return false;
        remote.keys.push_back(std::move(key));
    }
    return true;
}

// Looks at the first character that is not a blank or line end, and sets why only on a match. A
// text that starts with '[' scores 0, in line with ReadJson, which refuses a top-level list.
int SniffJson(std::string_view text, std::string& why)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '{') return 0;
    why = "the content begins with '{'";
    return 2;
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because a plain char may be signed: the bytes of UTF-8 text would then be
    // negative, pass the test for control characters below and come out as wrong escapes.
    for (unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
                out += escaped;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out + "\"";
}

// One object at the outer level, hence an indent of two blanks where a key in a remote file has
// six. ReadJson reads it back through its branch without "keys".
std::string FormatLearnJson(int status, const std::string& message, const CLearnedCode& code, const std::string& pronto)
{
    std::string text = "{\n";
    CFieldWriter fields(text, "  ");
    AddLearnFields(fields, status, message, code, pronto);
    fields.End();
    return text + "}\n";
}

// Has no code fields, so ReadKey does not accept it as a key but turns its status and message into
// the error.
std::string FormatFailureJson(int status, const std::string& message)
{
    return "{\n  \"status\": " + std::to_string(status) + ",\n  \"message\": " + JsonString(message) + "\n}\n";
}

// The entries are matched to the row's members by position, so the three functions must stay in
// the order sniff, read, write.
const CFormatRow kJsonRow = {
    "json",
    ".json",
    "irlearner JSON: learn's object for one code, or a remote of named keys",
    "nothing (the native remote format); comments of other formats are kept per key",
    SniffJson,
    ReadJson,
    WriteJson,
};

} // namespace ircode
