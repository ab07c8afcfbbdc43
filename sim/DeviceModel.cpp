// The device model's line: pacing, garbling at the wrong rate, the escape
// byte, command text with echo, the command table and the faults.
#include "sim/DeviceModel.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr int kTypeOne = 1 << 1;
constexpr int kTypeTwo = 1 << 2;
constexpr int kBothTypes = kTypeOne | kTypeTwo;
constexpr int kLoader = 1 << 3;
constexpr std::size_t kLineRoom = 1024; // longer command text is no command

// Ten bits a byte: start, eight data, stop.
std::int64_t ByteNs(int baud) { return 10'000'000'000LL / (baud > 0 ? baud : 1); }

bool AllOf(const std::string& text, int (*pred)(int))
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

// First match wins: the fixed commands come before the stored-code forms,
// which take any command character.
const CDeviceModel::tagCommand CDeviceModel::s_commands[] = {
    {EXACT, "B1", kTypeTwo | kLoader, &CDeviceModel::CmdFastRate},
    {EXACT, "B0", kTypeTwo | kLoader, &CDeviceModel::CmdStartRate},
    {EXACT, "V", kBothTypes | kLoader, &CDeviceModel::CmdVersion},
    {EXACT, "Z", kTypeOne, &CDeviceModel::CmdArmType1},
    {EXACT, "A", kTypeTwo, &CDeviceModel::CmdArmAuto},
    {DECIMAL, "M", kTypeTwo, &CDeviceModel::CmdSampleLength},
    {DECIMAL, "Y", kTypeTwo, &CDeviceModel::CmdArmAtRate},
    {EXACT, "W", kBothTypes, &CDeviceModel::CmdRawReport},
    {HEX, "T", kTypeOne, &CDeviceModel::CmdTimedReport},
    {HEX, "Q", kTypeTwo, &CDeviceModel::CmdTimedReport},
    {EXACT, "S", kBothTypes, &CDeviceModel::CmdFrame},
    {EXACT, "C0", kBothTypes, &CDeviceModel::CmdStopCode},
    {STORED_START, "", kBothTypes, &CDeviceModel::CmdStartCode},
    {STORED_REPEAT, "", kBothTypes, &CDeviceModel::CmdRepeatCode},
};

CDeviceModel::CDeviceModel(int hardwareType) : m_nHardwareType(hardwareType)
{
    m_versionLines = {"IR Learner type " + std::to_string(hardwareType), "Firmware 2.10", "Serial 00012345"};
}

std::uint8_t CDeviceModel::Garble(std::uint8_t b)
{
    return static_cast<std::uint8_t>(0x80 | ((b * 0x25 + 0x5B) & 0x7F));
}

// --- the line ----------------------------------------------------------------

void CDeviceModel::Receive(std::uint8_t byte, int hostBaud, std::int64_t nowUs)
{
    Advance(nowUs * 1000);
    if (hostBaud != m_nDeviceBaud) byte = Garble(byte);
    m_strReceived.push_back(static_cast<char>(byte));
    if (++m_nHostBytes == m_nCtsDropAfter) {
        // The device goes busy: the byte that filled it is lost with the
        // unfinished command, so a command sent anew later stands alone.
        m_strLine.clear();
        if (m_eMode == FRAME) m_eMode = COMMAND;
        Refill();
        return;
    }
    if (byte == kEscape) {
        Escape();
    } else if (m_eMode == FRAME) {
        OnFrameByte(byte);
    } else if (m_eMode == FIRMWARE) {
        OnFirmwareByte(byte);
    } else {
        OnCommandByte(byte);
    }
    Refill();
}

int CDeviceModel::Transmit(int hostBaud, std::int64_t nowUs)
{
    Advance(nowUs * 1000);
    if (m_output.empty()) return -1;
    const std::int64_t due = FrontDueNs();
    if (due > m_nNowNs || due / 1000 >= m_nUnplugAtUs) return -1; // nothing crosses a dead line
    const tagOutByte out = m_output.front();
    m_output.pop_front();
    m_nLineFreeNs = due;
    Refill();
    return hostBaud == out.nBaud ? out.byte : Garble(out.byte);
}

std::int64_t CDeviceModel::FrontDueNs() const
{
    const tagOutByte& front = m_output.front();
    return std::max(front.nReadyNs, m_nLineFreeNs) + ByteNs(front.nBaud);
}

std::int64_t CDeviceModel::NextDueUs() const
{
    std::int64_t nextNs = std::min(m_nPressNs, m_nCapturedNs);
    if (!m_output.empty()) nextNs = std::min(nextNs, FrontDueNs());
    return nextNs == INT64_MAX ? INT64_MAX : (nextNs + 999) / 1000;
}

// Time moves forward only; the scheduled key press and the end of its signal
// happen as the time passes them.
void CDeviceModel::Advance(std::int64_t nowNs)
{
    m_nNowNs = std::max(m_nNowNs, nowNs);
    if (m_nPressNs <= m_nNowNs) {
        const std::int64_t pressNs = m_nPressNs;
        m_nPressNs = INT64_MAX;
        CaptureNow(pressNs);
    }
    if (m_nCapturedNs <= m_nNowNs) CompleteCapture();
}

void CDeviceModel::Emit(const std::string& text, std::int64_t readyNs)
{
    if (m_bSilent) return;
    for (char c : text) {
        std::uint8_t byte = static_cast<std::uint8_t>(c);
        if (m_bGarbage) byte = Garble(byte);
        m_output.push_back({byte, m_nDeviceBaud, readyNs});
    }
}

// Keeps a few bytes queued while a report runs, so a long report is made only
// as fast as the line takes it; a chattering device is never quiet while
// anyone listens.
void CDeviceModel::Refill()
{
    RefillReport();
    if (m_bChatter && m_output.empty()) Emit("~");
}

void CDeviceModel::OnCommandByte(std::uint8_t byte)
{
    if (byte == '\n') return;
    if (m_bFirmwareMissing) {
        OnLoaderByte(byte);
        return;
    }
    if (byte == 'L' && m_nHardwareType == 2 && m_strLine.empty()) {
        StartUpload();
        return;
    }
    if (byte == '\r') {
        Emit("\r\n");
        const std::string line = m_strLine;
        m_strLine.clear();
        Dispatch(line);
        return;
    }
    Emit(std::string(1, static_cast<char>(byte)));
    if (m_strLine.size() < kLineRoom)
        m_strLine.push_back(static_cast<char>(byte));
    else
        m_strLine = std::string(kLineRoom + 1, '?');
}

// The loader echoes only what may still become one of its commands, so a
// host waiting for the echo or the line end of anything else hears nothing.
bool CDeviceModel::IsLoaderCommand(const std::string& text, bool whole)
{
    for (const tagCommand& row : s_commands)
        if ((row.nTypes & kLoader) && (whole ? text == row.szName : std::string(row.szName).rfind(text, 0) == 0))
            return true;
    return false;
}

void CDeviceModel::OnLoaderByte(std::uint8_t byte)
{
    if (byte == 'L' && m_strLine.empty()) {
        StartUpload();
        return;
    }
    if (byte == '\r') {
        const std::string line = m_strLine;
        m_strLine.clear();
        if (!IsLoaderCommand(line, true)) return;
        Emit("\r\n");
        Dispatch(line);
        return;
    }
    if (m_strLine.size() < kLineRoom) m_strLine.push_back(static_cast<char>(byte));
    if (IsLoaderCommand(m_strLine, false)) Emit(std::string(1, static_cast<char>(byte)));
}

void CDeviceModel::Escape()
{
    m_report.Stop();
    Disarm();
    m_eMode = COMMAND;
    m_strLine.clear();
    m_strFrame.clear();
    m_strRecord.clear();
    Emit(m_nHardwareType == 1 ? "A>" : ">");
}

void CDeviceModel::Dispatch(const std::string& line)
{
    if (line.empty()) return;
    const int typeBit = 1 << m_nHardwareType;
    for (const tagCommand& row : s_commands) {
        if (!(row.nTypes & typeBit)) continue;
        const std::string name = row.szName;
        const bool prefixed = line.compare(0, name.size(), name) == 0;
        const std::string argument = prefixed ? line.substr(name.size()) : std::string();
        bool match = false;
        switch (row.eMatch) {
        case EXACT: match = line == name; break;
        case DECIMAL: match = prefixed && AllOf(argument, isdigit) && argument.size() <= 6; break;
        case HEX: match = prefixed && AllOf(argument, isxdigit); break;
        case STORED_START: match = line.size() >= 2 && line[1] == '1'; break;
        case STORED_REPEAT: match = line.size() == 2 && line[1] == '2'; break;
        }
        if (match) {
            (this->*row.pHandler)(argument);
            return;
        }
    }
    CmdUnknown(line);
}

void CDeviceModel::CmdFastRate(const std::string&) { m_nDeviceBaud = 38400; }

void CDeviceModel::CmdStartRate(const std::string&) { m_nDeviceBaud = 19200; }

void CDeviceModel::CmdVersion(const std::string&)
{
    for (const std::string& line : m_versionLines) Emit(line + "\r\n");
    Emit(">");
}

void CDeviceModel::CmdUnknown(const std::string&) { Emit("?\r\n>"); }

// --- faults and state ----------------------------------------------------------

bool CDeviceModel::IsCtsReady(std::int64_t) const
{
    return m_bCtsReady && (m_nCtsDropAfter < 0 || m_nHostBytes < m_nCtsDropAfter);
}

bool CDeviceModel::IsUnplugged(std::int64_t nowUs) const { return nowUs >= m_nUnplugAtUs; }

void CDeviceModel::SetCtsReady(bool ready) { m_bCtsReady = ready; }
void CDeviceModel::SetSilent(bool silent) { m_bSilent = silent; }
void CDeviceModel::SetGarbage(bool garbage) { m_bGarbage = garbage; }
void CDeviceModel::SetChatter(bool chatter)
{
    m_bChatter = chatter;
    Refill();
}
void CDeviceModel::SetUnplugAtUs(std::int64_t us) { m_nUnplugAtUs = us; }
void CDeviceModel::SetCtsDropAfterBytes(int bytes) { m_nCtsDropAfter = bytes < 0 ? -1 : m_nHostBytes + bytes; }
void CDeviceModel::SetCutWordAfter(int words) { m_nCutWordAfter = words; }
