// The device model's firmware loader (type 2): a single 'L' answers '.',
// then S-record lines, each checked on its own (type, byte count, checksum),
// until the terminating record; 'G' when every record held, else 'B'. The
// old firmware is gone once the upload starts: a device cut off before a
// good verdict is left with only its loader and says so in its version.
#include "sim/DeviceModel.h"

#include <cstdio>

#include "ircode/formats/SRecord.h"

using namespace ircode;

namespace {

constexpr std::size_t kRecordRoom = 600;
constexpr const char* kMissingFirmwareLine = "Firmware missing: upgrade needed";

} // namespace

void CDeviceModel::StartUpload()
{
    m_eMode = FIRMWARE;
    m_uploadedLines.clear();
    m_chUploadVerdict = 0;
    m_bUploadGood = true;
    m_strRecord.clear();
    m_strUploadName.clear();
    m_nUploadSum = 0;
    m_bFirmwareMissing = true;
    m_versionLines[1] = kMissingFirmwareLine;
    Emit(".");
}

void CDeviceModel::OnFirmwareByte(std::uint8_t byte)
{
    m_strRecord.push_back(static_cast<char>(byte));
    if (byte != '\n' && m_strRecord.size() < kRecordRoom) return;
    const std::string line = m_strRecord;
    m_strRecord.clear();
    m_uploadedLines.push_back(line);
    bool last = false;
    if (!CheckRecord(line, last)) m_bUploadGood = false;
    if (last) FinishUpload();
}

bool CDeviceModel::CheckRecord(const std::string& line, bool& last)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) return true; // a blank line carries no record
    const CSRecord record = ReadSRecord(text);
    last = record.IsEnd();
    // The loader reads hex in either case, the byte count too.
    if (record.eFault != ESRecordFault::None) return false;
    const std::vector<std::uint8_t>& bytes = record.bytes;
    for (std::size_t i = record.DataFrom(); i < record.DataTo(); ++i) {
        if (record.chType == '0' && bytes[i] >= 0x20 && bytes[i] < 0x7F) m_strUploadName.push_back(char(bytes[i]));
        if (record.chType >= '1' && record.chType <= '3') m_nUploadSum += bytes[i];
    }
    return true;
}

// A good image names itself in its header record, else by its data sum.
void CDeviceModel::FinishUpload()
{
    m_eMode = COMMAND;
    m_chUploadVerdict = m_bUploadGood ? 'G' : 'B';
    Emit(std::string(1, m_chUploadVerdict));
    if (!m_bUploadGood) return;
    m_bFirmwareMissing = false;
    std::string name = m_strUploadName;
    if (name.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "%04X", m_nUploadSum & 0xFFFF);
        name = text;
    }
    m_versionLines[1] = "Firmware " + name;
}
