// End to end over a real pseudo-terminal: an upload of a few hundred lines
// that the device model checks record by record and confirms with 'G'.
#include <cstdlib>

#include "learner/IrLearner.h"
#include "platform/Window.h"
#include "sim/PtyLine.h"
#include "tests/firmware/FirmwareFiles.h"

namespace {

constexpr int kPort = 9;

TEST(FirmwarePty, UploadOfAFewHundredLinesIsConfirmed)
{
    CDeviceModel device(2);
    CPtyLine line(device);
    ASSERT_TRUE(line.Start());
    ::setenv("IRLEARNER_COM9", line.SlavePath().c_str(), 1);
    CTempDir dir;
    const int dataLines = 200;
    CString path(dir.Write("image.s19", FirmwareImage(dataLines)));
    CProgressCtrl progress;
    CIrLearner learner;

    ASSERT_EQ(learner.UpgradeFirmware(&path, &progress, kPort), 1) << learner.m_nLastError;
    EXPECT_EQ(learner.m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(learner.m_prefs.nHardwareType, 0);
    // A step is a hundredth of the file: 8830 bytes fill the bar in 100 steps.
    EXPECT_EQ(progress.GetStepCount(), 100);
    line.WithDevice([&](CDeviceModel& model) {
        EXPECT_EQ(model.UploadVerdict(), 'G');
        EXPECT_EQ(model.UploadedLines().size(), static_cast<size_t>(dataLines + 2));
    });

    // The device must be found again, and now runs the new firmware.
    ASSERT_EQ(learner.OpenPort(kPort), IRL_SUCCESS);
    CStringArray version;
    learner.GetHardwareVersion(&version, learner.m_prefs.nHardwareType);
    const std::vector<std::string> expected = line.WithDevice([](CDeviceModel& model) { return model.VersionLines(); });
    ASSERT_EQ(version.GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(version[i].Str(), expected[static_cast<size_t>(i)]);
    EXPECT_EQ(version[1].Str(), "Firmware HDR");
    learner.ClosePort();
}

} // namespace
