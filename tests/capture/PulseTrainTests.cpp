// Pulse-train retrieval on the scripted device: the mode and command chosen
// by the period and the device type, the pair limits, the end of a timed
// reply, the folding of near values, the timed and raw conversions, and the
// device's failures.
#include "tests/capture/CaptureFixture.h"

#include "ircode/analysis/PulseConversion.h"

namespace {

class PulseTrainTest : public CScriptedCaptureTest {
protected:
    std::vector<int> Marks() const { return {m_learner->m_marks, m_learner->m_marks + m_learner->m_nPairCount}; }
    std::vector<int> Spaces() const { return {m_learner->m_spaces, m_learner->m_spaces + m_learner->m_nPairCount}; }
};

TEST_F(PulseTrainTest, ModeAndCommandByPeriodAndType)
{
    struct Row {
        const char* name;
        int nPeriod;
        int nHardwareType;
        const char* szCommand;
        int nPeriodAfter;
    };
    static constexpr Row rows[] = {
        {"201 on type 1 reads raw", 201, 1, "W\r", 43},
        {"200 on type 1 is timed", 200, 1, "TC8\r", 200},
        {"201 on type 2 is timed", 201, 2, "Q00C9\r", 201},
        {"2000 on type 2 is timed", 2000, 2, "Q07D0\r", 2000},
        {"2001 reads raw", 2001, 2, "W\r", 43},
        {"43 reads raw", 43, 2, "W\r", 43},
        {"3000 (no usable carrier) reads raw", 3000, 1, "W\r", 43},
        {"106 on type 1: two digits", 106, 1, "T6A\r", 106},
        {"5 on type 1: at least two digits", 5, 1, "T05\r", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When(row.szCommand, "\n" + Words({200, 300, 200, 300, 0})).When(kEsc, ">");
        m_learner->m_prefs.nHardwareType = row.nHardwareType;
        m_learner->m_nCarrierPeriod = row.nPeriod;
        m_learner->m_nCarrierCode = 99;
        EXPECT_EQ(m_learner->ReadPulseTrain(), 1);
        EXPECT_EQ(device.Sent(), std::string(row.szCommand) + kEsc);
        EXPECT_EQ(m_learner->m_nCarrierPeriod, row.nPeriodAfter);
        EXPECT_EQ(m_learner->m_nCarrierCode, row.nPeriodAfter == 43 ? 43u : 99u);
        EXPECT_EQ(m_learner->m_nPairCount, 2);
    }
}

TEST_F(PulseTrainTest, TimedReplyEndsAndLimits)
{
    struct Row {
        const char* name;
        std::string strReply;
        int bExtended;
        int nPairs;
        int nResult;
    };
    std::string full200, full1500;
    for (int i = 0; i < 200; ++i) full200 += Words({530, 1060});
    for (int i = 0; i < 1500; ++i) full1500 += Words({530, 1060});
    const Row rows[] = {
        {"end after a space", Words({530, 1060, 1590, 2120, 0}), 0, 2, 1},
        {"end after a mark", Words({530, 1060, 1590, 0}), 0, 1, 0},
        {"empty", Words({0}), 0, 0, 0},
        {"200 pairs without end word: 199", full200, 0, 199, 1},
        {"200 pairs and an end word, extended", full200 + Words({0}), 1, 200, 1},
        {"1500 pairs without end word, extended: 1499", full1500, 1, 1499, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("Q006A\r", "\n" + row.strReply).When(kEsc, ">");
        m_learner->m_nCarrierPeriod = 106;
        m_learner->m_prefs.bExtendedCapture = row.bExtended;
        EXPECT_EQ(m_learner->ReadPulseTrain(), row.nResult);
        EXPECT_EQ(m_learner->m_nPairCount, row.nPairs);
    }
    // The last space of "end after a space" takes its mark's length before
    // the conversion: 2120 would give 40, 1590 gives 30.
    CScriptedDevice device(m_clock);
    ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
    device.When("Q006A\r", "\n" + Words({530, 1060, 1590, 2120, 0})).When(kEsc, ">");
    m_learner->m_nCarrierPeriod = 106;
    m_learner->m_prefs.bExtendedCapture = 0;
    ASSERT_EQ(m_learner->ReadPulseTrain(), 1);
    EXPECT_EQ(Marks(), (std::vector<int>{11, 31}));
    EXPECT_EQ(Spaces(), (std::vector<int>{20, 30}));
}

TEST_F(PulseTrainTest, FoldingOfNearValues)
{
    struct Row {
        const char* name;
        std::vector<int> values; // value, count, ...
        std::vector<int> folded; // what each value becomes
    };
    const Row rows[] = {
        {"the commoner lower value wins", {100, 5, 102, 3}, {100, 100}},
        {"the commoner upper value wins", {100, 3, 102, 5}, {102, 102}},
        {"equal counts: the smaller", {100, 4, 102, 4}, {100, 100}},
        {"3 apart is no neighbour", {100, 1, 103, 5}, {100, 103}},
        {"a folded value takes its neighbour's place", {100, 9, 102, 5, 104, 1}, {100, 100, 104}},
        {"a rising run folds onto its top", {100, 1, 102, 5, 104, 9}, {104, 104, 104}},
        {"a falling run with ties folds onto its bottom", {50, 3, 51, 3, 52, 3}, {50, 50, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Lay the values out as durations, in an order other than ascending.
        std::vector<int> durations;
        for (size_t k = row.values.size(); k >= 2; k -= 2)
            for (int c = 0; c < row.values[k - 1]; ++c) durations.push_back(row.values[k - 2]);
        if (durations.size() % 2) durations.push_back(durations.back());
        std::vector<int> marks, spaces;
        for (size_t i = 0; i < durations.size(); i += 2) {
            marks.push_back(durations[i]);
            spaces.push_back(durations[i + 1]);
        }
        const std::vector<int> originalMarks = marks, originalSpaces = spaces;
        ircode::PulseConversion::FoldNearValues(marks.data(), spaces.data(), int(marks.size()));
        auto expected = [&](int v) {
            for (size_t k = 0; k < row.values.size(); k += 2)
                if (row.values[k] == v) return row.folded[k / 2];
            return -1;
        };
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i], expected(originalMarks[i])) << "mark " << i;
            EXPECT_EQ(spaces[i], expected(originalSpaces[i])) << "space " << i;
        }
    }
}

TEST_F(PulseTrainTest, TimedConversion)
{
    struct Row {
        const char* name;
        int nWord;
        int nMark, nSpace;
    };
    static constexpr Row rows[] = {
        {"530 at P 106", 530, 11, 10},
        {"40 gives 0, raised to 1", 40, 1, 1},
        {"53", 53, 2, 1},
        {"106", 106, 3, 2},
        {"the longest", 32767 * 53, 32767, 32767},
        {"just below the longest", 32766 * 53, 32767, 32766},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ircode::PulseConversion::TimedMark(row.nWord, 106), row.nMark);
        EXPECT_EQ(ircode::PulseConversion::TimedSpace(row.nWord, 106), row.nSpace);
    }
}

TEST_F(PulseTrainTest, RawConversion)
{
    struct Row {
        const char* name;
        int nSampleRate;
        std::vector<unsigned> words;
        std::vector<int> marks, spaces;
    };
    const Row rows[] = {
        {"rate 2: a short mark borrows from its space", 2, {100, 996, 100, 996, 0}, {5, 5}, {8, 8}},
        {"rate 1", 1, {960, 992, 960, 992, 0}, {6, 6}, {6, 6}},
        {"rate 1: a space of 0 ends the train", 1, {960, 992, 100, 7, 960, 992}, {6, 5}, {6, 32763}},
        {"rate 3: a space cannot go below 5", 3, {2, 3, 2, 3, 0}, {5, 5}, {5, 5}},
        {"a mark word of 0 ends the train", 3, {430, 860, 430, 860, 0, 5, 6}, {20, 20}, {40, 40}},
        {"a rate outside 1 to 3 divides by 1", 9, {430, 860, 430, 860, 0}, {20, 20}, {40, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", "\n" + Words(row.words)).When(kEsc, ">");
        m_learner->m_nCarrierPeriod = 43;
        m_learner->m_prefs.nSampleRate = row.nSampleRate;
        EXPECT_EQ(m_learner->ReadPulseTrain(), 1);
        EXPECT_EQ(Marks(), row.marks);
        EXPECT_EQ(Spaces(), row.spaces);
    }
}

TEST_F(PulseTrainTest, RawLimit)
{
    std::string full;
    for (int i = 0; i < 200; ++i) full += Words({430, 860});
    m_device.When("W\r", "\n" + full).When(kEsc, ">");
    m_learner->m_nCarrierPeriod = 43;
    EXPECT_EQ(m_learner->ReadPulseTrain(), 1);
    EXPECT_EQ(m_learner->m_nPairCount, 199);
}

TEST_F(PulseTrainTest, DeviceFailures)
{
    struct Row {
        const char* name;
        int nPeriod;
        const char* szCommand;
        bool bFeed;
        bool bPrompt;
        int nPairs;
        std::int64_t nElapsedMs; // the failing wait's own limit
    };
    static constexpr Row rows[] = {
        {"timed, no line feed", 106, "Q006A\r", false, true, 0, 2000},
        {"raw, no line feed", 43, "W\r", false, true, 0, 10000},
        {"no prompt after the escape byte", 106, "Q006A\r", true, false, 2, 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When(row.szCommand, row.bFeed ? "\n" + Words({530, 1060, 530, 1060, 0}) : "")
            .When(kEsc, row.bPrompt ? ">" : "");
        m_learner->m_nCarrierPeriod = row.nPeriod;
        m_learner->m_marks[0] = 1234;
        const std::int64_t start = clock.NowUs();
        EXPECT_EQ(m_learner->ReadPulseTrain(), 0);
        const std::int64_t elapsedMs = (clock.NowUs() - start) / 1000;
        EXPECT_GE(elapsedMs, row.nElapsedMs);
        EXPECT_LE(elapsedMs, row.nElapsedMs + 20);
        EXPECT_EQ(m_learner->m_nPairCount, row.nPairs);
        EXPECT_EQ(device.Sent(), std::string(row.szCommand) + kEsc);
        if (!row.bFeed) {
            EXPECT_EQ(m_learner->m_marks[0], 1234); // buffers untouched
        }
    }
}

TEST_F(PulseTrainTest, StaleInputIsDrainedBeforeTheCommand)
{
    struct Row {
        const char* name;
        int nPeriod;
        const char* szCommand;
        std::vector<int> marks, spaces;
    };
    const Row rows[] = {
        {"timed", 106, "Q006A\r", {11, 9}, {20, 8}},
        {"raw", 43, "W\r", {25, 20}, {49, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CVirtualClock clock;
        CScopedClock scope(&clock);
        CScriptedDevice device(clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        // A report left over from before: read as the reply, it would give
        // other pairs.
        device.Pending("\n" + Words({3000, 3000, 3000, 3000, 0}));
        device.When(row.szCommand, "\n" + Words({530, 1060, 430, 860, 0}), 5).When(kEsc, ">");
        m_learner->m_nCarrierPeriod = row.nPeriod;
        m_learner->m_prefs.nSampleRate = 3;
        EXPECT_EQ(m_learner->ReadPulseTrain(), 1);
        EXPECT_EQ(Marks(), row.marks);
        EXPECT_EQ(Spaces(), row.spaces);
    }
}

TEST_F(PulseTrainTest, AnAbortSeenOnlyAfterTheLastWordStillFails)
{
    // The abort comes with the last digit of the end word: the device is
    // back at its prompt, the train has its pairs, and the reading fails.
    const std::string reply = "\n" + Words({530, 1060, 530, 1060, 0});
    long digits = 0;
    {
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("Q006A\r", reply).When(kEsc, ">");
        m_learner->m_nCarrierPeriod = 106;
        SetLengthyOpHandler([&](HWND) { ++digits; });
        ASSERT_EQ(m_learner->ReadPulseTrain(), 1);
    }
    CScriptedDevice device(m_clock);
    ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
    device.When("Q006A\r", reply).When(kEsc, ">");
    CTaskClaim claim;
    ASSERT_TRUE(claim.TryClaim());
    long calls = 0;
    SetLengthyOpHandler([&](HWND) {
        if (++calls == digits) CIrLearner::AbortLearnTask();
    });
    EXPECT_EQ(m_learner->ReadPulseTrain(), 0);
    EXPECT_EQ(m_learner->m_nPairCount, 2);
    EXPECT_EQ(vptReadChar(), VPT_NOTHING); // the prompt was taken
}

TEST_F(PulseTrainTest, AnAbortWhileReadingEndsTheTrain)
{
    std::string reply;
    for (int i = 0; i < 100; ++i) reply += Words({530, 1060});
    m_device.When("Q006A\r", "\n" + reply + Words({0})).When(kEsc, ">");
    m_learner->m_nCarrierPeriod = 106;
    CTaskClaim claim;
    ASSERT_TRUE(claim.TryClaim());
    int calls = 0;
    SetLengthyOpHandler([&](HWND) {
        if (++calls == 100) CIrLearner::AbortLearnTask();
    });
    EXPECT_EQ(m_learner->ReadPulseTrain(), 0);
    EXPECT_GT(m_learner->m_nPairCount, 2);
    EXPECT_LT(m_learner->m_nPairCount, 100);
}

} // namespace
