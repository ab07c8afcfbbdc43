// Carrier measurement on the scripted device: the histogram, the dominant
// value and the weighted mean, the conversion at each sample rate, the
// custom bands, the limits of the reading and the device's failures.
#include "tests/capture/CaptureFixture.h"

#include "platform/IrData.h"

namespace {

struct tagBand {
    int nLow, nHigh, nCode;
};

struct tagCarrierRow {
    const char* szName;
    int nSampleRate;
    std::string strReport; // after the line feed
    std::vector<tagBand> bands;
    int nResult;
    unsigned nCode;
};

// count cycles whose two words sum to sum.
std::string Cycles(unsigned sum, int count) { return RepeatedPair(sum / 2, sum - sum / 2, count); }

const std::string kEnd = Words({0, 0});

std::vector<tagCarrierRow> CarrierRows()
{
    std::string manySums; // 16 distinct sums once each, then a 17th many times
    for (unsigned i = 0; i < 16; ++i) manySums += Cycles(500 + i, 1);
    manySums += Cycles(100, 50) + kEnd;

    std::string fullHistogram; // 100 five times, 105 once, 28 more sums: full
    fullHistogram += Cycles(100, 5) + Cycles(105, 1);
    for (unsigned i = 0; i < 28; ++i) fullHistogram += Cycles(300 + 10 * i, 1);
    fullHistogram += Cycles(900, 1) + Cycles(105, 100) + kEnd; // 900 finds no room: the rest is not read

    // clang-format off
    return {
        {"rate 3", 3, RepeatedPair(26, 27, 100) + kEnd, {}, 106, 106},
        {"rate 2", 2, Cycles(210, 100) + kEnd, {}, 420, 105},
        {"rate 1, long words", 1, Cycles(421, 100) + kEnd, {}, 842, 105},
        {"near values are averaged", 3, Cycles(53, 40) + Cycles(52, 20) + kEnd, {}, 105, 105},
        {"equal counts: the smaller dominates, 104 within a tenth", 3, Cycles(100, 5) + Cycles(104, 5) + kEnd, {}, 204, 204},
        {"110 is not within a tenth of 100", 3, Cycles(100, 5) + Cycles(110, 5) + kEnd, {}, 200, 200},
        // The end word's sum of 0 counts in the total: 90, then 91.
        {"a share of 11 per mille is averaged", 1, Cycles(500, 88) + Cycles(549, 1) + kEnd, {}, 1001, 125},
        {"a share of 10 per mille is not", 1, Cycles(500, 89) + Cycles(549, 1) + kEnd, {}, 1000, 125},
        {"a first pair with an empty space", 3, Words({30, 0}) + Cycles(53, 10), {}, 0, 43},
        {"a first pair with an empty mark", 3, Words({0, 30}) + Cycles(53, 10), {}, 0, 43},
        {"the ending pair counts", 3, Words({30, 30, 0, 5}), {}, 10, 10},
        {"a band replaces a code below 44", 3, Cycles(20, 50) + kEnd, {{90000, 110000, 60}}, 40, 60},
        {"a band code of 43 reads raw", 3, Cycles(20, 50) + kEnd, {{90000, 110000, 43}}, 3000, 43},
        {"a band needs the frequency strictly inside", 3, Cycles(20, 50) + kEnd, {{100000, 110000, 60}}, 40, 40},
        {"the first matching band wins", 3, Cycles(20, 50) + kEnd, {{0, 50000, 70}, {90000, 110000, 61}, {0, 200000, 62}}, 40, 61},
        {"a code over 254 without band reads raw", 3, Cycles(150, 50) + kEnd, {}, 3000, 43},
        {"a code over 254 with a band", 3, Cycles(150, 50) + kEnd, {{13000, 14000, 200}}, 300, 200},
        {"code 254 is measured", 3, Cycles(127, 50) + kEnd, {}, 254, 254},
        // The bands bound the looked-up codes: 43 and below, 255 and above.
        {"code 43 measured reads raw", 2, Cycles(86, 50) + kEnd, {}, 3000, 43},
        {"code 43 is looked up", 2, Cycles(86, 50) + kEnd, {{90000, 110000, 60}}, 172, 60},
        {"code 44 is not looked up", 2, Cycles(88, 50) + kEnd, {{90000, 110000, 60}}, 176, 44},
        {"code 254 is not looked up", 3, Cycles(127, 50) + kEnd, {{15000, 16000, 60}}, 254, 254},
        {"code 255 is looked up", 3, Cycles(127, 50) + Cycles(128, 50) + kEnd, {{15000, 16000, 60}}, 255, 60},
        {"code 255 without band reads raw", 3, Cycles(127, 50) + Cycles(128, 50) + kEnd, {}, 3000, 43},
        // The band's frequency is the carrier's at each rate: 100 kHz here.
        {"a band at rate 2", 2, Cycles(80, 50) + kEnd, {{90000, 110000, 60}}, 160, 60},
        {"a band at rate 1", 1, Cycles(160, 50) + kEnd, {{90000, 110000, 60}}, 320, 60},
        {"a band at a rate outside 1 to 3, as at 3", 5, Cycles(20, 50) + kEnd, {{90000, 110000, 60}}, 40, 60},
        {"only the first 16 sums are analysed", 1, manySums, {}, 1015, 127},
        {"a full histogram ends the reading", 3, fullHistogram, {}, 202, 202},
        {"at most 250 cycles are read", 3, Cycles(53, 125) + Cycles(70, 125) + Cycles(70, 10) + kEnd, {}, 106, 106},
        {"a rate outside 1 to 3 converts like 3", 7, Cycles(53, 100) + kEnd, {}, 106, 106},
        {"rate 0 converts like 3", 0, Cycles(53, 100) + kEnd, {}, 106, 106},
    };
    // clang-format on
}

class CarrierTest : public CScriptedCaptureTest {};

TEST_F(CarrierTest, MeasurementRows)
{
    for (const tagCarrierRow& row : CarrierRows()) {
        SCOPED_TRACE(row.szName);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", "\n" + row.strReport).When(kEsc, ">").When(kEsc, ">");
        m_learner->m_customFreqs.RemoveAllBands();
        for (const tagBand& band : row.bands)
            m_learner->m_customFreqs.AddTail(new CCustomFreq(band.nLow, band.nHigh, band.nCode));
        m_learner->m_prefs.nSampleRate = row.nSampleRate;
        m_learner->m_nCarrierCode = 999;
        EXPECT_EQ(m_learner->MeasureCarrier(), row.nResult);
        EXPECT_EQ(m_learner->m_nCarrierCode, row.nCode);
        EXPECT_EQ(device.Sent(), "W\r\x1B\x1B");
        EXPECT_EQ(vptReadChar(), VPT_NOTHING); // drained
    }
}

TEST_F(CarrierTest, DeviceFailures)
{
    struct Row {
        const char* name;
        const char* szFeed;    // answer to "W\r"
        const char* szPrompt1; // answer to the first escape byte
        const char* szPrompt2;
        int nResult;
        const char* szSent;
        std::int64_t nElapsedMs; // the failing wait's own limit
    };
    static constexpr Row rows[] = {
        {"no line feed", "", ">", ">", 0, "W\r", 10000},
        {"no prompt after the first escape byte", "\n1A1B0000", "", ">", -1, "W\r\x1B", 2000},
        {"no prompt after the second escape byte", "\n1A1B0000", ">", "", -1, "W\r\x1B\x1B", 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", row.szFeed).When(kEsc, row.szPrompt1).When(kEsc, row.szPrompt2);
        m_learner->m_nCarrierCode = 77;
        const std::int64_t start = clock.NowUs();
        EXPECT_EQ(m_learner->MeasureCarrier(), row.nResult);
        EXPECT_EQ(m_learner->m_nCarrierCode, 77u);
        EXPECT_EQ(device.Sent(), row.szSent);
        const std::int64_t elapsedMs = (clock.NowUs() - start) / 1000;
        EXPECT_GE(elapsedMs, row.nElapsedMs);
        EXPECT_LE(elapsedMs, row.nElapsedMs + 20);
    }
}

TEST_F(CarrierTest, TheLineFeedMayComeLateAndWordsBeforeItAreSkipped)
{
    m_device.When("W\r", "W\r\n" + Cycles(53, 100) + kEnd, 9990).When(kEsc, ">").When(kEsc, ">");
    m_learner->m_prefs.nSampleRate = 3;
    EXPECT_EQ(m_learner->MeasureCarrier(), 106);
    EXPECT_EQ(m_learner->m_nCarrierCode, 106u);
}

TEST_F(CarrierTest, ADeviceFallingSilentEndsTheReading)
{
    // After 60 cycles nothing more comes: the next words read as 0.
    m_device.When("W\r", "\n" + Cycles(53, 60)).When(kEsc, ">").When(kEsc, ">");
    m_learner->m_prefs.nSampleRate = 3;
    EXPECT_EQ(m_learner->MeasureCarrier(), 106);
}

TEST_F(CarrierTest, AnAbortWhileTheWordsAreReadFailsThePromptWaits)
{
    m_device.When("W\r", "\n" + Cycles(53, 100) + kEnd).When(kEsc, ">").When(kEsc, ">");
    CTaskClaim claim; // as inside Process
    ASSERT_TRUE(claim.TryClaim());
    int calls = 0;
    SetLengthyOpHandler([&](HWND) {
        if (++calls == 40) CIrLearner::AbortLearnTask();
    });
    m_learner->m_nCarrierCode = 77;
    EXPECT_EQ(m_learner->MeasureCarrier(), -1);
    EXPECT_EQ(m_learner->m_nCarrierCode, 77u);
    EXPECT_EQ(m_device.Sent(), "W\r\x1B");
    EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 1);
}

} // namespace
