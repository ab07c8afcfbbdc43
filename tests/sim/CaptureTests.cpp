// The device model's capture: arming, the key press, the rate digit of
// automatic mode, and the exact words of the W and T/Q reports.
#include <gtest/gtest.h>

#include <numeric>

#include "SimTestUtil.h"
#include "sim/ReportWords.h"
#include "sim/Signal.h"

namespace {

constexpr std::int64_t kSecondUs = 1'000'000;

// 100 kHz at 30 %: a 10 us cycle, on for 3 us. Two cycles of mark, 15 us of
// space, one cycle of mark.
CHeldKey TinySignal()
{
    CHeldKey signal;
    signal.signal.nCarrierHz = 100000;
    signal.signal.dDutyCycle = 0.3;
    signal.signal.introUs = {20, 15, 10};
    return signal;
}

// A type-2 device that has captured signal at a fixed rate; its output so far
// is collected, so the next Collect holds only the answer to what comes next.
struct CCapturedDevice {
    CDeviceModel device{2};
    std::int64_t nowUs = 0;
    CCapturedDevice(const CHeldKey& signal, int rate)
    {
        device.SetSignal(signal, 0);
        Send("M2\r");
        Send("Y" + std::to_string(rate) + "\r");
    }
    std::string Send(const std::string& text)
    {
        nowUs += kSecondUs;
        SendText(device, text, 19200, nowUs);
        nowUs += kSecondUs;
        return Collect(device, 19200, nowUs);
    }
};

struct ReportRow {
    const char* name;
    int rate;
    const char* raw;   // the words after "W\r\n"
    const char* timed; // the words after "Q0069\r\n"
};

// Rate 3 counts 0.5 us ticks, rate 2 0.125 us, rate 1 62.5 ns. The first
// burst's last off runs into the space: 35 us - 13 us = 22 us. The space after
// the last mark is the saturated silence 0x1FFFFF.
// clang-format off
constexpr ReportRow kReportRows[] = {
    {"rate 3", 3, "060E062C069FFFFF0000", "281E149FFFFF00"},
    {"rate 2", 2, "1838188000B0189FFFFF0000", "8000A078509FFFFF00"},
    {"rate 1", 1, "3070308001603" "09FFFFF0000", "8001408000F08000A09FFFFF00"},
};
// clang-format on

TEST(DeviceCapture, ReportWordsAtEachRate)
{
    for (const ReportRow& row : kReportRows) {
        SCOPED_TRACE(row.name);
        CCapturedDevice captured(TinySignal(), row.rate);
        ASSERT_TRUE(captured.device.HasCapture());
        EXPECT_EQ(row.rate, captured.device.SampleRate());
        EXPECT_EQ(std::string("W\r\n") + row.raw, captured.Send("W\r"));
        EXPECT_EQ(std::string("Q0069\r\n") + row.timed, captured.Send("Q0069\r"));
        // The capture stays: a second report reads it again.
        EXPECT_EQ(std::string("W\r\n") + row.raw, captured.Send("W\r"));
    }
}

TEST(DeviceCapture, TypeOneArmsWithZAtRateThreeAndTimesWithT)
{
    CDeviceModel device(1);
    device.SetSignal(TinySignal(), 0);
    SendText(device, "Z\r", 19200, 0);
    EXPECT_EQ("Z\r\n\n>", Collect(device, 19200, kSecondUs));
    EXPECT_EQ(3, device.SampleRate());
    SendText(device, "T6A\r", 19200, 2 * kSecondUs);
    EXPECT_EQ("T6A\r\n281E149FFFFF00", Collect(device, 19200, 3 * kSecondUs));
    SendText(device, "Q0069\r", 19200, 4 * kSecondUs); // not a type-1 command
    EXPECT_EQ("Q0069\r\n?\r\n>", Collect(device, 19200, 5 * kSecondUs));
}

// The prompt comes when the key has been pressed and its signal is over.
TEST(DeviceCapture, PromptFollowsTheKeyPressAndTheSignal)
{
    CDeviceModel device(2);
    CHeldKey signal = TinySignal();
    signal.signal.introUs = {9000, 4500, 560}; // 14.06 ms
    device.SetSignal(signal, 50);
    SendText(device, "M2\r", 19200, 0);
    EXPECT_EQ("M2\r\n>", Collect(device, 19200, 10'000));
    SendText(device, "Y2\r", 19200, 20'000);
    EXPECT_EQ("Y2\r\n\n", Collect(device, 19200, 30'000));
    EXPECT_TRUE(device.IsArmed());
    EXPECT_EQ(70'000, device.NextDueUs()); // the press
    EXPECT_EQ("", Collect(device, 19200, 84'059));
    EXPECT_FALSE(device.HasCapture());
    EXPECT_EQ(">", Collect(device, 19200, 84'581)); // 84.06 ms, then one byte time
    EXPECT_TRUE(device.HasCapture());
    EXPECT_FALSE(device.IsArmed());
}

TEST(DeviceCapture, KeyPressedByHandAndEscapeDisarms)
{
    CDeviceModel device(2);
    device.SetSignal(TinySignal(), -1);
    SendText(device, "A\r", 19200, 0);
    EXPECT_EQ("A\r\n\n", Collect(device, 19200, kSecondUs));
    EXPECT_EQ(INT64_MAX, device.NextDueUs()); // nobody presses
    device.PressKey(2 * kSecondUs);
    EXPECT_EQ("1>", Collect(device, 19200, 3 * kSecondUs));

    SendText(device, "A\r", 19200, 4 * kSecondUs); // arming drops the capture
    EXPECT_FALSE(device.HasCapture());
    SendText(device, "\x1B", 19200, 4 * kSecondUs);
    EXPECT_FALSE(device.IsArmed());
    device.PressKey(5 * kSecondUs);
    EXPECT_EQ("A\r\n\n>", Collect(device, 19200, 6 * kSecondUs));
    EXPECT_FALSE(device.HasCapture());
}

struct RateRow {
    const char* name;
    std::vector<int> durationsUs;
    char digit;
};

// 21 bits hold 131 ms at rate 1, 262 ms at rate 2, 1.05 s at rate 3; the gap
// after the last mark does not count.
// clang-format off
const RateRow kRateRows[] = {
    {"fits rate 1", {9000, 131'071, 560}, '1'},
    {"trailing gap ignored", {9000, 4500, 560, 900'000}, '1'},
    {"just over rate 1", {9000, 131'072, 560}, '2'},
    {"fits rate 2", {262'143, 4500, 560}, '2'},
    {"needs rate 3", {9000, 262'144, 560}, '3'},
    {"too long for any", {9000, 2'000'000, 560}, '3'},
};
// clang-format on

TEST(DeviceCapture, AutomaticModeSendsTheFinestRateThatHoldsTheLongestDuration)
{
    for (const RateRow& row : kRateRows) {
        SCOPED_TRACE(row.name);
        CDeviceModel device(2);
        CHeldKey signal;
        signal.signal.nCarrierHz = 38000;
        signal.signal.introUs = row.durationsUs;
        device.SetSignal(signal, 0);
        SendText(device, "A\r", 19200, 0);
        const std::string out = Collect(device, 19200, 10 * kSecondUs);
        EXPECT_EQ(std::string("A\r\n\n") + row.digit + ">", out);
        EXPECT_EQ(row.digit - '0', device.SampleRate());
    }
}

TEST(DeviceCapture, EscapeStopsAReportAndAnswersThePrompt)
{
    CHeldKey nec;
    ASSERT_TRUE(Signals::Find("nec", nec));
    CCapturedDevice captured(nec, 2);
    captured.nowUs += kSecondUs;
    SendText(captured.device, "W\r", 19200, captured.nowUs);
    // 20 bytes in, the escape byte: what was already queued still goes, then
    // the prompt, then nothing.
    const std::string head = Collect(captured.device, 19200, captured.nowUs + 20 * 521);
    ASSERT_EQ(20u, head.size());
    SendText(captured.device, "\x1B", 19200, captured.nowUs + 20 * 521);
    const std::string tail = Collect(captured.device, 19200, captured.nowUs + 10 * kSecondUs);
    ASSERT_FALSE(tail.empty());
    EXPECT_LT(tail.size(), 16u);
    EXPECT_EQ('>', tail.back());
    EXPECT_EQ(std::string::npos, tail.find_first_not_of("0123456789ABCDEF>"));
    EXPECT_EQ(INT64_MAX, captured.device.NextDueUs());
}

TEST(DeviceCapture, ReportCutInTheMiddleOfAWord)
{
    CCapturedDevice captured(TinySignal(), 3);
    captured.device.SetCutWordAfter(5);
    EXPECT_EQ("W\r\n060E062C069FF", captured.Send("W\r"));
}

// Edges are rounded on the signal's time line: the cycles of a 38 kHz burst
// average to the carrier period, and a burst with its space is as long in
// ticks as in microseconds.
TEST(DeviceCapture, RawCyclesAverageToTheExactCarrierPeriod)
{
    ircode::CIrSignal signal;
    signal.nCarrierHz = 38000;
    signal.introUs = {9000, 4500, 560};
    CReportWords report;
    report.Start(signal, 3, CReportWords::RAW, false);
    std::vector<std::uint32_t> words;
    for (std::uint32_t w; report.Next(w);) words.push_back(w);
    // 9000 us at 38 kHz: 342 cycles; 560 us: 21; then the two end words.
    ASSERT_EQ(2u * (342 + 21) + 2, words.size());
    std::uint64_t firstBurst = 0;
    for (std::size_t i = 0; i < 2 * 342; ++i) firstBurst += words[i];
    EXPECT_EQ(2u * 13'500, firstBurst);
    std::uint64_t cycles = 0;
    for (std::size_t i = 0; i < 2 * 341; ++i) cycles += words[i];
    EXPECT_NEAR(double(cycles) / 341, 2e6 / 38000, 0.01);
    EXPECT_EQ(SIM_SATURATED, words[words.size() - 3]);
    EXPECT_EQ(0u, words[words.size() - 2]);
    EXPECT_EQ(0u, words.back());
}

} // namespace
