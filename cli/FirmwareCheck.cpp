#include "cli/FirmwareCheck.h"

#include <cctype>

#include "ircode/formats/SRecord.h"

using namespace ircode;

namespace {

std::string Shown(const std::string& line)
{
    std::string shown;
    for (char ch : line) shown += std::isprint(static_cast<unsigned char>(ch)) ? ch : '?';
    return shown.size() > 50 ? shown.substr(0, 47) + "..." : shown;
}

// Why the line (without its line end) is no S-record, or "" when it is one.
// A record type or length the device refuses is the device's to answer: it
// says 'B' after the upload.
std::string RecordProblem(const std::string& line)
{
    const CSRecord record = ReadSRecord(line);
    if (record.eFault == ESRecordFault::NotARecord || record.eFault == ESRecordFault::CountNotHex) return record.strWhy;
    if (record.bCountLowerCase) return "the byte count is not two upper-case hex digits";
    if (record.eFault == ESRecordFault::NoSuchType || record.eFault == ESRecordFault::ShorterThanAddress) return "";
    return record.strWhy;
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
