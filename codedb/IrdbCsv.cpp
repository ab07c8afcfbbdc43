// The irdb collection's CSV files: a header, then one key a line as its
// function name, protocol, device, subdevice (-1: none) and function number.
// A line that does not read is reported by number and the rest is kept.
#include <cctype>
#include <charconv>
#include <map>

#include "codedb/Collections.h"

namespace {

// Turns the text of a CSV file into keyed signals, one for each line that holds a usable key.
// ReadIrdbCsv cuts the text into lines and demands the header on the first; each later line goes
// through SplitFields and Number, and the key maker then builds the code from protocol and
// parameters. A wrong header fails the whole file, while a bad line only adds an issue with its
// number. Signals and issues are both collected in the caller's CFileCodes.
constexpr std::string_view kHeader = "functionname,protocol,device,subdevice,function";
constexpr size_t kFields = 5;

// Returns a view into the caller's text, so that text must outlive it. The casts are needed
// because isspace is undefined for negative char values.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Comma-separated fields; a field in double quotes may hold commas and ""
// for a quote. False for an unclosed quote.
bool SplitFields(std::string_view line, std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    // wasQuoted outlives the closing quote until the field ends: quoted fields keep their spaces,
    // others are trimmed.
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote is taken as one character and both are consumed: "a ""b"", c" in
            // quotes becomes a "b", c as a single field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && Trim(field).empty()) {
            // A quote opens a field only if nothing but spaces came before it, and those are
            // dropped. In 5"x it is an ordinary character.
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == ',') {
            fields.push_back(wasQuoted ? field : std::string(Trim(field)));
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (quoted) return false;
    // No comma follows the last field, so it is added here; "a," thus gives two fields, the second
    // empty.
    fields.push_back(wasQuoted ? field : std::string(Trim(field)));
    return true;
}

// Accepts the text only if all of it is one number: "-1" passes, while "12x", " 5", "+5", an empty
// text and a value too large for long long do not.
bool Number(const std::string& text, long long& value)
{
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end;
}

// Ignores case and all white space, so "Function Name, Protocol, Device, Subdevice, Function" is
// accepted too.
bool IsHeader(std::string_view line)
{
    std::string lower;
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c)))
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == kHeader;
}

} // namespace

bool ReadIrdbCsv(std::string_view text, CCodeKeyMaker& maker, CFileCodes& codes, std::string& error)
{
    std::vector<std::string> fields;
    size_t lineNumber = 0;
    bool header = false;
    for (size_t at = 0; at < text.size();) {
        // Without a final newline, find gives npos and the minimum makes the last line end with
        // the text.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A UTF-8 byte order mark would otherwise make the header comparison fail.
        if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        if (!header) {
            if (!IsHeader(line)) {
                error = "line 1: not the irdb CSV header '" + std::string(kHeader) + "'";
                return false;
            }
            header = true;
            continue;
        }
        // Blank lines are no issue, but they have been counted, so reported numbers match the
        // file.
        if (Trim(line).empty()) continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!SplitFields(line, fields)) {
            codes.issues.push_back(where + "a quote is not closed");
            continue;
        }
        if (fields.size() != kFields) {
            codes.issues.push_back(where + std::to_string(fields.size()) + " fields, not " + std::to_string(kFields));
            continue;
        }
        long long device = 0, subdevice = 0, function = 0;
        if (!Number(fields[2], device) || !Number(fields[3], subdevice) || !Number(fields[4], function)) {
            codes.issues.push_back(where + "device, subdevice and function must be whole numbers");
            continue;
        }
        if (fields[0].empty()) {
            codes.issues.push_back(where + "no function name");
            continue;
        }
        std::map<std::string, long long> parameters{{"D", device}, {"F", function}};
        // A negative subdevice means none and S is left out: "POWER,X,4,-1,8" gives D=4 and F=8
        // only.
        if (subdevice >= 0) parameters["S"] = subdevice;
        CImportedSignal imported{fields[0], {}, {}};
        std::string why;
        if (!maker.OfProtocol(fields[1], parameters, imported.code, why)) {
            codes.issues.push_back(where + fields[1] + ": " + why);
            continue;
        }
        codes.signals.push_back(std::move(imported));
    }
    // Reached without a header only when the text is empty, since the loop then never runs.
    if (!header) return error = "line 1: not the irdb CSV header '" + std::string(kHeader) + "'", false;
    return true;
}
