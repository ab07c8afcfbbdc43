#include "cli/FirmwareCheck.h"

#include <cctype>

namespace {

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

std::string Shown(const std::string& line)
{
    std::string shown;
    for (char ch : line) shown += std::isprint(static_cast<unsigned char>(ch)) ? ch : '?';
    return shown.size() > 50 ? shown.substr(0, 47) + "..." : shown;
}

// Why the line (without its line end) is no S-record, or "" when it is one.
std::string RecordProblem(const std::string& line)
{
    if (line.size() < 4 || line[0] != 'S' || !std::isdigit(static_cast<unsigned char>(line[1])))
        return "not an S-record (S0 to S9, then the byte count)";
    // The learner reads the count as upper-case hex.
    for (int i = 2; i < 4; ++i)
        if (HexValue(line[i]) < 0 || std::islower(static_cast<unsigned char>(line[i])))
            return "the byte count is not two upper-case hex digits";
    const size_t count = static_cast<size_t>(HexValue(line[2]) * 16 + HexValue(line[3]));
    if (line.size() != 4 + 2 * count)
        return "the byte count says " + std::to_string(count) + " bytes, the line holds " +
               std::to_string((line.size() - 4) / 2);
    unsigned sum = static_cast<unsigned>(count);
    for (size_t i = 4; i < line.size(); i += 2) {
        const int high = HexValue(line[i]), low = HexValue(line[i + 1]);
        if (high < 0 || low < 0) return "'" + line.substr(i, 2) + "' is not a hex byte";
        sum += static_cast<unsigned>(high * 16 + low);
    }
    if ((sum & 0xFF) != 0xFF) return "its checksum does not match";
    return "";
}

} // namespace

bool CheckFirmwareText(const std::string& text, std::string& error)
{
    if (text.empty()) {
        error = "the file is empty";
        return false;
    }
    if (text[0] != 'S' && text.find("\nS") == std::string::npos) {
        error = "the file holds no S-records (lines that start S0 to S9)";
        return false;
    }
    int number = 1;
    for (size_t at = 0; at < text.size(); ++number) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos || end == at || text[end - 1] != '\r') {
            error = "line " + std::to_string(number) + " does not end in CR LF, which the learner needs" +
                    (end != std::string::npos ? " (it ends in LF alone: convert the file with unix2dos)" : "");
            return false;
        }
        const std::string line = text.substr(at, end - 1 - at);
        if (const std::string problem = RecordProblem(line); !problem.empty()) {
            error = "line " + std::to_string(number) + " '" + Shown(line) + "': " + problem;
            return false;
        }
        if (line[1] == '9') return true; // the learner reads nothing after the end record
        at = end + 1;
    }
    error = "the file has no S9 end record";
    return false;
}
