// The device model's firmware loader: 'L' and '.', the S-records checked one
// by one, the verdict, and a good image changing the version lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "SimTestUtil.h"
#include "platform/String.h"
#include "tests/support/SimFixture.h"

namespace {

constexpr std::int64_t kSecondUs = 1'000'000;

// One S-record with its count and checksum; address bytes by type.
std::string Record(char type, unsigned address, const std::string& data, const char* end = "\r\n")
{
    const int addressBytes = type == '2' || type == '6' || type == '8' ? 3 : type == '3' || type == '7' ? 4 : 2;
    std::vector<unsigned> bytes = {unsigned(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back((address >> (8 * i)) & 0xFF);
    for (char c : data) bytes.push_back(static_cast<unsigned char>(c));
    unsigned sum = 0;
    for (unsigned b : bytes) sum += b;
    bytes.push_back(~sum & 0xFF);
    std::string text = std::string("S") + type;
    char hex[3];
    for (unsigned b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
    }
    return text + end;
}

std::vector<std::string> GoodImage()
{
    return {Record('0', 0, "IRL 3.00"), Record('1', 0x1000, "\x12\x34\x56\x78"), Record('1', 0x1004, "\x9A\xBC"),
            Record('9', 0x1000, "")};
}

struct UploadRow {
    const char* name;
    std::vector<std::string> lines;
    char verdict;
};

const UploadRow kUploadRows[] = {
    {"good image", GoodImage(), 'G'},
    {"S8 ends it too", {Record('2', 0x10000, "\x01\x02"), Record('8', 0x10000, "")}, 'G'},
    {"line feed alone", {Record('1', 0x1000, "\x01", "\n"), Record('9', 0, "", "\n")}, 'G'},
    {"checksum wrong", {Record('1', 0x1000, "\x01\x02").replace(10, 2, "00"), Record('9', 0, "")}, 'B'},
    {"count wrong", {"S1051000010203E6\r\n", Record('9', 0, "")}, 'B'},
    {"no such type", {Record('4', 0x1000, "\x01"), Record('9', 0, "")}, 'B'},
    {"not hex", {"S1041000GG00\r\n", Record('9', 0, "")}, 'B'},
    {"not a record", {"hello\r\n", Record('9', 0, "")}, 'B'},
};

TEST(DeviceFirmware, RecordsAreCheckedOneByOne)
{
    for (const UploadRow& row : kUploadRows) {
        SCOPED_TRACE(row.name);
        CDeviceModel device(2);
        const std::string before = device.VersionLines()[1];
        SendText(device, "L", 19200, 0);
        EXPECT_EQ(".", Collect(device, 19200, kSecondUs));
        std::int64_t nowUs = kSecondUs;
        for (const std::string& line : row.lines) SendText(device, line, 19200, nowUs += 50'000);
        // No echo while loading: the verdict is all the host hears.
        EXPECT_EQ(std::string(1, row.verdict), Collect(device, 19200, nowUs + kSecondUs));
        EXPECT_EQ(row.verdict, device.UploadVerdict());
        EXPECT_EQ(row.lines, device.UploadedLines());
        EXPECT_EQ(row.verdict == 'G', device.VersionLines()[1] != before && !device.FirmwareMissing());
        EXPECT_EQ(row.verdict != 'G', device.VersionLines()[1].find("upgrade needed") != std::string::npos);
    }
}

// An upload that does not end with a good verdict leaves only the loader:
// the escape byte, V (saying an upgrade is needed), the rate switch and L
// answer; arming and frames get not even an echo, so the host's wait for them
// fails. A good upload after it brings the commands back.
TEST(DeviceFirmware, AnUnfinishedUploadLeavesOnlyTheLoaderUntilAGoodOne)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines; // sent after L, then the escape byte
        bool missing;
    };
    const Row rows[] = {
        {"cut off after the header", {GoodImage()[0]}, true},
        {"cut off before any record", {}, true},
        {"a bad record", {"hello\r\n", GoodImage().back()}, true},
        {"a good image", GoodImage(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDeviceModel device(2);
        std::int64_t nowUs = 0;
        const auto answer = [&](const std::string& text) {
            const int baud = device.DeviceBaud(); // the answer to B1 still comes at the old rate
            SendText(device, text, baud, nowUs += kSecondUs);
            return Collect(device, baud, nowUs += kSecondUs);
        };
        SendText(device, "L", 19200, 0);
        for (const std::string& line : row.lines) SendText(device, line, 19200, nowUs += 50'000);
        answer("\x1B");
        EXPECT_EQ(row.missing, device.FirmwareMissing());
        EXPECT_EQ(row.missing ? "" : "A\r\n\n", answer("A\r"));
        EXPECT_EQ(">", answer("\x1B"));
        EXPECT_EQ(row.missing ? "" : "S\r\n", answer("S\r"));
        EXPECT_EQ(">", answer("\x1B"));
        const std::string version = answer("V\r");
        EXPECT_EQ(0u, version.rfind("V\r\nIR Learner type 2\r\n", 0)) << version;
        EXPECT_EQ(row.missing, version.find("upgrade needed") != std::string::npos) << version;
        EXPECT_EQ("B1\r\n", answer("B1\r"));
        EXPECT_EQ(38400, device.DeviceBaud());
        if (!row.missing) continue;
        // Recovery: a good upload at the fast rate.
        EXPECT_EQ(".", answer("L"));
        for (const std::string& line : GoodImage()) SendText(device, line, 38400, nowUs += 50'000);
        EXPECT_EQ("G", Collect(device, 38400, nowUs += kSecondUs));
        EXPECT_FALSE(device.FirmwareMissing());
        EXPECT_EQ("A\r\n\n", answer("A\r"));
    }
}

TEST(DeviceFirmware, GoodImageNamesItselfAndTheDeviceTakesCommandsAgain)
{
    CDeviceModel device(2);
    SendText(device, "L", 19200, 0);
    for (const std::string& line : GoodImage()) SendText(device, line, 19200, 0);
    EXPECT_EQ("Firmware IRL 3.00", device.VersionLines()[1]);
    Collect(device, 19200, kSecondUs);
    SendText(device, "\x1B", 19200, 2 * kSecondUs);
    EXPECT_EQ(">", Collect(device, 19200, 3 * kSecondUs));
}

TEST(DeviceFirmware, EscapeAbandonsAnUploadAndTypeOneHasNoLoader)
{
    CDeviceModel device(2);
    SendText(device, "L", 19200, 0);
    SendText(device, GoodImage()[0], 19200, 0);
    SendText(device, "\x1B", 19200, 0);
    EXPECT_EQ(".>", Collect(device, 19200, kSecondUs));
    EXPECT_EQ(0, device.UploadVerdict());

    CDeviceModel typeOne(1);
    SendText(typeOne, "L", 19200, 0);
    EXPECT_EQ("L", Collect(typeOne, 19200, kSecondUs));
}

class FirmwareOnTheLine : public CSimFixture {};

// The learner's upgrade, file to verdict, on the virtual clock.
TEST_F(FirmwareOnTheLine, UpgradeReachesTheDeviceLineForLine)
{
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-irlearner-sim-firmware.s19";
    {
        std::ofstream file(path, std::ios::binary);
        for (const std::string& line : GoodImage()) file << line;
    }
    auto learner = NewLearner();
    CString file(path);
    EXPECT_EQ(1, learner->UpgradeFirmware(&file, nullptr, 1));
    EXPECT_EQ(IRL_SUCCESS, learner->m_nLastError);
    EXPECT_EQ('G', m_device.UploadVerdict());
    EXPECT_EQ(GoodImage(), m_device.UploadedLines());
    EXPECT_EQ(19200, m_device.DeviceBaud());
    std::remove(path.c_str());
}

} // namespace
