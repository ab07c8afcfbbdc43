// The device model's firmware loader (type 2): a single 'L' answers '.',
// then S-record lines, each checked on its own (type, byte count, checksum),
// until the terminating record; 'G' when every record held, else 'B'. The
// old firmware is gone once the upload starts: a device cut off before a
// good verdict is left with only its loader and says so in its version.
#include "sim/DeviceModel.h"

#include <cstdio>

namespace {

constexpr std::size_t kRecordRoom = 600;
constexpr const char* kMissingFirmwareLine = "Firmware missing: upgrade needed";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Address bytes by record type; 0: no such type.
int AddressBytes(char type)
{
    static constexpr int kBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    return type >= '0' && type <= '9' ? kBytes[type - '0'] : 0;
}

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
    if (text.size() < 4 || text[0] != 'S') return false;
    const char type = text[1];
    last = type == '7' || type == '8' || type == '9';
    const int addressBytes = AddressBytes(type);
    if (addressBytes == 0) return false;
    std::vector<unsigned> bytes; // count, address, data, checksum
    for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(unsigned(high * 16 + low));
    }
    if (text.size() % 2 != 0 || bytes.size() != bytes[0] + 1u || int(bytes[0]) < addressBytes + 1) return false;
    unsigned sum = 0;
    for (unsigned b : bytes) sum += b;
    if ((sum & 0xFF) != 0xFF) return false;
    const std::size_t dataFrom = 1 + std::size_t(addressBytes), dataTo = bytes.size() - 1;
    for (std::size_t i = dataFrom; i < dataTo; ++i) {
        if (type == '0' && bytes[i] >= 0x20 && bytes[i] < 0x7F) m_strUploadName.push_back(char(bytes[i]));
        if (type >= '1' && type <= '3') m_nUploadSum += bytes[i];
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
