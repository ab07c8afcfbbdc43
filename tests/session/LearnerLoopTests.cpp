// The shared learner loop on the virtual clock and the in-process device: a
// script of keys pressed at given times after each arming, and what the loop
// delivered for them (presses with their frames and captures, failures),
// codes sent between captures, a stop and an unplugged line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ircode/formats/MatchText.h"
#include "session/LearnerLoop.h"
#include "tests/support/SimFixture.h"

using namespace ircode;

namespace {

// The repeat codes of NEC alone: what a key still held sends into the next capture.
CHeldKey NecRepeatsOnly(int copies)
{
    const CHeldKey nec = Signals::NecHeld(0x00, 0x45, 1);
    CHeldKey repeats;
    repeats.signal.nCarrierHz = nec.signal.nCarrierHz;
    repeats.signal.dDutyCycle = nec.signal.dDutyCycle;
    repeats.signal.introUs = nec.signal.repeatUs;
    repeats.signal.repeatUs = nec.signal.repeatUs;
    repeats.nRepeats = copies - 1;
    return repeats;
}

CHeldKey Builtin(const char* name)
{
    CHeldKey key;
    EXPECT_TRUE(Signals::Find(name, key)) << name;
    return key;
}

struct CStep {
    CHeldKey key;
    int nPressAfterMs; // after the arming
};

// What the loop delivered, one word each: "NEC1 x84 c2" (first protocol,
// frames, captures) or "fail 104".
class CRecorder : public ILearnerEvents {
public:
    std::function<void()> onArmed;
    std::vector<std::string> events;
    std::vector<CKeyPress> presses;
    bool bLost = false;

    void OnArmed() override
    {
        if (onArmed) onArmed();
    }
    void OnPress(const CKeyPress& press) override
    {
        const std::string name = press.fits.empty() ? "none" : std::string(press.fits.front().protocol);
        events.push_back(name + " x" + std::to_string(press.nFrames) + " c" + std::to_string(press.nCaptures));
        presses.push_back(press);
    }
    void OnFailure(const CCaptureFailure& failure) override
    {
        events.push_back("fail " + std::to_string(failure.nStatus));
    }
    void OnLineLost() override { bLost = true; }
};

// A failed read takes a millisecond of the virtual clock, as it takes real
// time on a tty: the learner's waits with a limit end on an unplugged line.
class CFaultTakesTime : public ISerialBackend {
public:
    explicit CFaultTakesTime(CVirtualClock& clock) : m_clock(clock), m_pBelow(SetSerialBackend(this)) {}
    ~CFaultTakesTime() override { SetSerialBackend(m_pBelow); }
    int Open(int port, int baud, char parity, int dataBits) override
    {
        return m_pBelow->Open(port, baud, parity, dataBits);
    }
    void Close() override { m_pBelow->Close(); }
    void Write(const char* data, std::size_t length) override { m_pBelow->Write(data, length); }
    int Read() override
    {
        const int result = m_pBelow->Read();
        if (result == VPT_FAULT) m_clock.IdleMs(1);
        return result;
    }
    int CheckCts() override { return m_pBelow->CheckCts(); }

private:
    CVirtualClock& m_clock;
    ISerialBackend* m_pBelow;
};

class LearnerLoopTest : public CSimFixture {
protected:
    // Plays the steps, one an arming, then stops the loop at the next one.
    std::vector<std::string> Play(const std::vector<CStep>& steps)
    {
        m_pLearner = OpenLearner();
        CLearnerLoop loop(*m_pLearner, m_watch, m_recorder, &CProtocolSet::Shipped());
        size_t next = 0;
        m_recorder.onArmed = [&] {
            if (next == steps.size()) {
                loop.Stop();
                return;
            }
            m_device.SetSignal(steps[next].key, steps[next].nPressAfterMs);
            ++next;
        };
        EXPECT_TRUE(loop.Run());
        return m_recorder.events;
    }

    CFaultTakesTime m_faultTakesTime{m_clock};
    CLineWatch m_watch; // over the in-process line, as the command's is over the tty
    CRecorder m_recorder;
    std::unique_ptr<CIrLearner> m_pLearner;
};

TEST_F(LearnerLoopTest, EachPressIsDeliveredOnceWithItsFrames)
{
    // 34 + 2 x 90 pairs fill the learner's 199: the key may still be down.
    const CHeldKey full = Signals::NecHeld(0x00, 0x45, 90);
    const struct {
        const char* name;
        std::vector<CStep> steps;
        std::vector<std::string> expected;
    } kCases[] = {
        {"a short press and its repeat codes", {{Signals::NecHeld(0x00, 0x45, 3), 200}}, {"NEC1 x4 c1"}},
        {"a frame repeated whole", {{Builtin("rc5"), 50}}, {"RC5 x3 c1"}},
        {"held past the buffer: the next capture goes on with it",
         {{full, 100}, {NecRepeatsOnly(20), 10}},
         {"NEC1 x104 c2"}},
        {"held through three captures",
         {{full, 100}, {NecRepeatsOnly(100), 5}, {NecRepeatsOnly(10), 5}},
         {"NEC1 x194 c3"}},
        {"the same repeats pressed well after the arming are a press of their own",
         {{full, 100}, {NecRepeatsOnly(20), 400}},
         {"NEC1 x84 c1", "none x20 c1"}},
        {"another key right after a full capture is another press",
         {{full, 100}, {Builtin("rc5"), 10}},
         {"NEC1 x84 c1", "RC5 x3 c1"}},
        {"a capture that fails is reported and the loop goes on",
         {{Builtin("many-durations"), 50}, {Builtin("sony12"), 50}},
         {"fail 104", "Sony12 x3 c1"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        m_recorder = CRecorder{};
        UseDevice(2);
        EXPECT_EQ(row.expected, Play(row.steps));
        EXPECT_FALSE(m_device.IsArmed()) << "the stop leaves the learner at its prompt";
        m_pLearner.reset();
    }
}

TEST_F(LearnerLoopTest, ThePressCarriesTheCaptureAndItsDecode)
{
    Play({{Signals::NecHeld(0x04, 0x08, 2), 20}});
    ASSERT_EQ(1u, m_recorder.presses.size());
    const CKeyPress& press = m_recorder.presses[0];
    EXPECT_EQ(IRL_SUCCESS, press.nStatus);
    EXPECT_NEAR(38000, press.capture.nCarrierHz, 1000);
    ASSERT_FALSE(press.fits.empty());
    EXPECT_EQ("NEC1 D=4 F=8", MatchText(CProtocolSet::Shipped().Decode(press.capture).front()).substr(0, 12));
    // 34 pairs and two repeat codes, the last space (never measured) left out.
    EXPECT_EQ(2u * 38 - 1, press.capture.introUs.size());
}

TEST_F(LearnerLoopTest, CodesAreSentBetweenCapturesAndAStaleOneIsDropped)
{
    m_pLearner = OpenLearner();
    CLearnerLoop loop(*m_pLearner, m_watch, m_recorder, &CProtocolSet::Shipped());
    std::vector<std::string> outcomes;
    int armings = 0;
    m_recorder.onArmed = [&] {
        ++armings;
        if (armings == 1) {
            m_device.SetSignal(Signals::NecHeld(0x00, 0x45, 3), 20);
        } else if (armings == 2) {
            // Two sends at once: the second waits behind the first's 3 s,
            // longer than it may, and is not sent.
            for (int i = 0; i < 2; ++i) {
                CSendRequest request;
                request.code = m_recorder.presses.at(0).code;
                request.dSendMs = 3000;
                request.nMaxWaitMs = 2000;
                request.done = [&outcomes](int status, const std::string& why) {
                    outcomes.push_back(std::to_string(status) +
                                       (why.find("dropped") != std::string::npos ? " dropped" : ""));
                };
                loop.Send(std::move(request));
            }
            // A key pressed while the learner would be sending is never seen.
            m_device.SetSignal(Builtin("rc5"), 1000);
        } else {
            loop.Stop();
        }
    };
    EXPECT_TRUE(loop.Run());
    EXPECT_EQ((std::vector<std::string>{"100", "108 dropped"}), outcomes);
    EXPECT_EQ(1, m_device.Transmission().nStarts);
    EXPECT_FALSE(m_device.Transmission().bActive);
    EXPECT_EQ(std::vector<std::string>{"NEC1 x4 c1"}, m_recorder.events);
    EXPECT_EQ(3, armings);
}

TEST_F(LearnerLoopTest, AStopFromAnotherThreadEndsTheWaitAndAnUnpluggedLineEndsTheLoop)
{
    m_pLearner = OpenLearner();
    {
        CLearnerLoop loop(*m_pLearner, m_watch, m_recorder, &CProtocolSet::Shipped());
        std::thread stopper;
        m_recorder.onArmed = [&] { stopper = std::thread([&loop] { loop.Stop(); }); };
        EXPECT_TRUE(loop.Run());
        stopper.join();
        EXPECT_FALSE(m_device.IsArmed());
        EXPECT_FALSE(m_recorder.bLost);
    }
    CLearnerLoop loop(*m_pLearner, m_watch, m_recorder, &CProtocolSet::Shipped());
    m_recorder.onArmed = [&] { m_device.SetUnplugAtUs(m_line.NowUs() + 50'000); };
    EXPECT_FALSE(loop.Run());
    EXPECT_TRUE(m_recorder.bLost);
    EXPECT_TRUE(m_recorder.events.empty());
}

} // namespace
