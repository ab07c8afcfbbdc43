// The upgrade against the device model on the virtual clock: the model checks
// every record, so a bad checksum comes back as 'B' and status 114.
#include <string>

#include "learner/IrLearner.h"
#include "tests/firmware/FirmwareFiles.h"
#include "tests/support/SimFixture.h"

namespace {

class FirmwareModelTest : public CSimFixture {};

TEST_F(FirmwareModelTest, DeviceVerdictOnEveryRecord)
{
    std::string badChecksum = FirmwareImage(4);
    const size_t second = badChecksum.find("S1", badChecksum.find("S1") + 1);
    const size_t end = badChecksum.find('\r', second);
    badChecksum[end - 1] = badChecksum[end - 1] == '0' ? '1' : '0';
    std::string badDigit = FirmwareImage(4);
    badDigit[badDigit.find("S1") + 10] = 'G'; // a data digit; the count still holds
    struct Row {
        const char* name;
        std::string image;
        char verdict;
        int result;
        int status;
    };
    const Row rows[] = {
        {"good image", FirmwareImage(4), 'G', 1, IRL_SUCCESS},
        {"one bad checksum", badChecksum, 'B', 0, IRL_ERR_FIRMWARE},
        {"a data digit that is no digit", badDigit, 'B', 0, IRL_ERR_FIRMWARE},
    };
    CTempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseDevice(2);
        const std::string versionBefore = m_device.VersionLines().at(1);
        CString path(dir.Write("image.s19", row.image));
        auto learner = NewLearner();
        EXPECT_EQ(learner->UpgradeFirmware(&path, nullptr, 1), row.result);
        EXPECT_EQ(learner->m_nLastError, row.status);
        EXPECT_EQ(learner->m_prefs.nHardwareType, 0);
        EXPECT_EQ(m_device.UploadVerdict(), row.verdict);
        EXPECT_EQ(m_device.UploadedLines().size(), 6u);
        // A refused image leaves the learner asking for another.
        EXPECT_NE(m_device.VersionLines().at(1), versionBefore);
        EXPECT_EQ(m_device.FirmwareMissing(), row.verdict == 'B');
    }
}

} // namespace
