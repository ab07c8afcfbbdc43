// The device model's transmitter: the "S" frame of a learned code (checked
// field by field before it is sent), the stop frame, and stored codes
// ("<c>1<hex>", "<c>2", "C0").
#include "sim/DeviceModel.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool HexBytes(const std::string& text, std::vector<unsigned>& bytes)
{
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(unsigned(high * 16 + low));
    }
    return true;
}

} // namespace

// The frame has no terminator: its first byte says how long it is.
void CDeviceModel::CmdFrame(const std::string&)
{
    m_eMode = FRAME;
    m_strFrame.clear();
    m_nFrameChars = 0;
}

void CDeviceModel::OnFrameByte(std::uint8_t byte)
{
    if (HexValue(static_cast<char>(byte)) < 0) {
        // Text that is no frame: the frame is dropped and the byte starts a command.
        ++m_transmission.nRejected;
        m_eMode = COMMAND;
        m_strFrame.clear();
        OnCommandByte(byte);
        return;
    }
    Emit(std::string(1, static_cast<char>(byte)));
    m_strFrame.push_back(static_cast<char>(byte));
    if (m_strFrame.size() == 2)
        m_nFrameChars = 2 + 2 * std::size_t(HexValue(m_strFrame[0]) * 16 + HexValue(m_strFrame[1]));
    if (m_nFrameChars != 0 && m_strFrame.size() == m_nFrameChars) FinishFrame();
}

void CDeviceModel::FinishFrame()
{
    m_eMode = COMMAND;
    Emit("\n");
    std::vector<unsigned> b;
    HexBytes(m_strFrame, b);
    const std::string text = m_strFrame;
    m_strFrame.clear();
    if (b.size() == 2 && b[1] == 0) { // the stop frame "0100"
        m_transmission.bActive = false;
        ++m_transmission.nStops;
        return;
    }
    const std::size_t length = b.size() - 1;
    bool valid = length >= 10 && b[1] == 0x10 && b[2] == 0xFF && b[3] == 0x00 && b[4] == 0xFF && b[5] == length - 4;
    const unsigned tableSize = valid ? b[10] : 0;
    valid = valid && 2 * tableSize <= length - 10;
    std::vector<unsigned> table, indices;
    if (valid) {
        for (unsigned t = 0; t < tableSize; ++t) table.push_back(b[11 + 2 * t] * 256 + b[12 + 2 * t]);
        for (std::size_t k = 11 + 2 * tableSize; k < b.size(); ++k) {
            indices.push_back(b[k] >> 4);
            indices.push_back(b[k] & 0xF);
        }
        for (unsigned index : indices) valid = valid && index < tableSize;
    }
    if (!valid) {
        ++m_transmission.nRejected;
        return;
    }
    CDeviceTransmission& tx = m_transmission;
    tx.bActive = true;
    tx.bLearnedFrame = true;
    tx.nFrameByte = int(b[6]);
    tx.nCarrierCode = int(b[7]);
    tx.nIntroPairs = int(b[8]);
    tx.nRepeatPairs = int(b[9]);
    tx.timingTable = table;
    tx.indices = indices;
    tx.strFrameHex = text;
    tx.chCommand = 0;
    tx.strStoredHex.clear();
    tx.nRepeatCommands = 0;
    ++tx.nStarts;
}

void CDeviceModel::CmdStopCode(const std::string&)
{
    m_transmission.bActive = false;
    ++m_transmission.nStops;
}

// The stored-code forms take the whole line as their argument.
void CDeviceModel::CmdStartCode(const std::string& line)
{
    std::vector<unsigned> bytes;
    if (!HexBytes(line.substr(2), bytes)) {
        ++m_transmission.nRejected;
        return;
    }
    CDeviceTransmission& tx = m_transmission;
    tx.bActive = true;
    tx.bLearnedFrame = false;
    tx.chCommand = line[0];
    tx.strStoredHex = line.substr(2);
    tx.nRepeatCommands = 0;
    tx.strFrameHex.clear();
    ++tx.nStarts;
}

// A repeat sends again the code last started with the same command character.
void CDeviceModel::CmdRepeatCode(const std::string& line)
{
    CDeviceTransmission& tx = m_transmission;
    if (tx.bLearnedFrame || tx.chCommand != line[0]) {
        ++tx.nRejected;
        return;
    }
    tx.bActive = true;
    ++tx.nRepeatCommands;
}
