#include "SimFixture.h"

#include "platform/Profile.h"

// A profile path that does not exist, so no user's settings (custom carrier
// bands) reach a test; a test that wants a profile sets its own path.
CSimFixture::CSimFixture(int hardwareType) : m_device(hardwareType)
{
    Profile::SetPath(::testing::TempDir() + "irlearner-sim-fixture-no-profile.ini");
}

CSimFixture::~CSimFixture() { Profile::SetPath(""); }

void CSimFixture::UseDevice(int hardwareType) { m_device = CDeviceModel(hardwareType); }

std::unique_ptr<CIrLearner> CSimFixture::NewLearner() { return std::make_unique<CIrLearner>(); }

std::unique_ptr<CIrLearner> CSimFixture::OpenLearner()
{
    auto learner = NewLearner();
    EXPECT_EQ(IRL_SUCCESS, learner->OpenPort(1));
    return learner;
}
