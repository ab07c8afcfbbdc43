// The repeat search on plain arrays: the worked cases, the abort and the
// keep-alive calls, and the fast search against the literal one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "ircode/analysis/DurationTable.h"
#include "ircode/analysis/RepeatSearch.h"
#include "sim/Signal.h"
#include "tests/capture/CorpusCaptures.h"
#include "tests/capture/PairTrains.h"

using namespace ircode;

namespace {

// Counts the calls; raises the abort flag once keepAlivesBeforeAbort calls
// have been made (negative: never).
class CCountingHooks : public RepeatSearch::IHooks {
public:
    explicit CCountingHooks(long keepAlivesBeforeAbort = -1) : m_nAbortAfter(keepAlivesBeforeAbort) {}
    void KeepAlive() override { ++m_nKeepAlives; }
    bool IsAbortRequested() override
    {
        ++m_nAbortChecks;
        return m_nAbortAfter >= 0 && m_nKeepAlives >= m_nAbortAfter;
    }
    long m_nKeepAlives = 0;
    long m_nAbortChecks = 0;

private:
    long m_nAbortAfter;
};

struct CSearchRun {
    RepeatSearch::tagFrame frame;
    std::vector<int> links;
    long nKeepAlives;
    long nAbortChecks;
};

CSearchRun RunSearch(const CPairTrain& train, bool fast, long keepAlivesBeforeAbort = -1)
{
    std::vector<int> links(train.marks.size() + 1, 12345);
    CCountingHooks hooks(keepAlivesBeforeAbort);
    const RepeatSearch::tagPairs pairs{train.marks.data(), train.spaces.data(), links.data(), train.PairCount()};
    const RepeatSearch::tagFrame frame =
        fast ? RepeatSearch::FindFast(pairs, hooks) : RepeatSearch::FindPlain(pairs, hooks);
    return {frame, links, hooks.m_nKeepAlives, hooks.m_nAbortChecks};
}

void ExpectSameRuns(const CPairTrain& train, long keepAlivesBeforeAbort = -1)
{
    const CSearchRun plain = RunSearch(train, false, keepAlivesBeforeAbort);
    const CSearchRun fast = RunSearch(train, true, keepAlivesBeforeAbort);
    EXPECT_EQ(fast.frame.nIntro, plain.frame.nIntro);
    EXPECT_EQ(fast.frame.nRepeat, plain.frame.nRepeat);
    EXPECT_EQ(fast.links, plain.links);
    EXPECT_EQ(fast.nKeepAlives, plain.nKeepAlives);
    EXPECT_EQ(fast.nAbortChecks, plain.nAbortChecks);
}

TEST(RepeatSearchTest, WorkedCases)
{
    struct Row {
        const char* name;
        const char* train;
        int nIntro, nRepeat;
    };
    static constexpr Row rows[] = {
        {"worked example", "ABHKHKHK", 2, 2},
        {"the last pair never takes part", "ABHKHKHT", 2, 2},
        {"the last copy cut short", "ABHKHT", 2, 2},
        {"no intro", "FGFGFGFG", 0, 2},
        {"too few copies", "ABEABE", 6, 0},
        {"three copies", "ABEABEABE", 0, 3},
        {"the nearer occurrence fails first", "XYXZXYXZXYXZ", 0, 4},
        {"nothing repeats", "ABDEG", 5, 0},
        {"two equal pairs", "HH", 2, 0},
        {"three pairs", "HHT", 0, 1},
        {"a single pair", "H", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool fast : {false, true}) {
            const CSearchRun run = RunSearch(TrainOf(row.train), fast);
            EXPECT_EQ(run.frame.nIntro, row.nIntro) << (fast ? "fast" : "plain");
            EXPECT_EQ(run.frame.nRepeat, row.nRepeat) << (fast ? "fast" : "plain");
        }
    }
}

TEST(RepeatSearchTest, LinksPointToTheNearestEarlierEqualPairAndStopBeforeTheLast)
{
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "plain");
        const CSearchRun run = RunSearch(TrainOf("ABHKHKHK"), fast);
        EXPECT_EQ(run.links, (std::vector<int>{-2, -2, -2, -2, 2, 3, 4, 12345, 12345}));
        // Start 3 has no chain; start 4 matches at its first occurrence.
        EXPECT_EQ(run.nKeepAlives, 1);
        EXPECT_EQ(run.nAbortChecks, 1);
    }
}

TEST(RepeatSearchTest, AbortAlreadySetEndsAfterTheFirstStartWithoutKeepAlive)
{
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "plain");
        const CSearchRun run = RunSearch(TrainOf("ABHKHKHK"), fast, 0);
        EXPECT_EQ(run.frame.nIntro, 8);
        EXPECT_EQ(run.frame.nRepeat, 0);
        EXPECT_EQ(run.nKeepAlives, 0);
        EXPECT_EQ(run.nAbortChecks, 1);
    }
}

TEST(RepeatSearchTest, AbortDuringTheSearchIsSeenAfterTheCurrentStart)
{
    // XYXZ...: start 3 (Z) has no chain, start 4 (X) visits 2 then 0 and
    // matches; an abort raised at the first visit is not looked at before
    // the start is done.
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "plain");
        const CSearchRun run = RunSearch(TrainOf("XYXZXYXZXYXZ"), fast, 1);
        EXPECT_EQ(run.frame.nIntro, 0);
        EXPECT_EQ(run.frame.nRepeat, 4);
        EXPECT_EQ(run.nKeepAlives, 2);
    }
    // A search that finds nothing stops at the first check after the abort.
    const CPairTrain train = TrainOf(FailingAtTheEnd(60, "HKM"));
    const CSearchRun whole = RunSearch(train, false);
    const CSearchRun stopped = RunSearch(train, true, 10);
    EXPECT_GT(whole.nKeepAlives, 10);
    EXPECT_LT(stopped.nKeepAlives, whole.nKeepAlives);
    EXPECT_EQ(stopped.frame.nIntro, 60);
    EXPECT_EQ(stopped.frame.nRepeat, 0);
}

TEST(RepeatSearchTest, FastAgreesWithPlainOnAdversarialTrains)
{
    struct Row {
        const char* name;
        std::string train;
    };
    const Row rows[] = {
        {"one pair then copies", OneThenCopies(1499)},
        {"late glitch in a two-pair frame", FrameWithLateGlitch(400, 6)},
        {"late glitch, 1499 pairs", FrameWithLateGlitch(1499, 8)},
        {"every run fails at its end", FailingAtTheEnd(500, "HK")},
        {"a three-pair frame failing at the end", FailingAtTheEnd(500, "HKM")},
        {"all equal", std::string(1499, 'H')},
        {"all different",
         [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += char(i + 1);
             return s;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectSameRuns(TrainOf(row.train));
        ExpectSameRuns(TrainOf(row.train), 1000);
    }
}

TEST(RepeatSearchTest, FastAgreesWithPlainOnRandomTrains)
{
    std::mt19937 random(20260422);
    for (int round = 0; round < 3000; ++round) {
        const int pairs = std::uniform_int_distribution<int>(2, round < 2900 ? 80 : 700)(random);
        const int alphabet = std::uniform_int_distribution<int>(1, 5)(random);
        const bool framed = round % 3 != 0;
        const std::string train = RandomTrain(random, pairs, alphabet, framed);
        SCOPED_TRACE(train);
        const long abortAfter = round % 5 == 0 ? std::uniform_int_distribution<long>(0, 40)(random) : -1;
        ExpectSameRuns(TrainOf(train), abortAfter);
        if (HasFailure()) break;
    }
}

// The golden captures of tests/data, as the corpus loader gives captures.
std::vector<CCorpusCapture> GoldenCaptures()
{
    std::vector<CCorpusCapture> captures;
    for (const auto& entry : std::filesystem::directory_iterator(IRLEARNER_SOURCE_DIR "/tests/data/captures")) {
        if (entry.path().extension() != ".sig") continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        CHeldKey key;
        std::string error;
        if (!Signals::Parse(text.str(), key, error)) continue;
        captures.push_back({entry.path().stem().string(), key.signal.nCarrierHz, key.HeldUs()});
    }
    return captures;
}

int CompareOnCaptures(const std::vector<CCorpusCapture>& captures)
{
    int compared = 0;
    for (const CCorpusCapture& capture : captures) {
        SCOPED_TRACE(capture.strId);
        // Grouped as the learner groups them, so that jittered copies match.
        CPairTrain train = TrainFromMicroseconds(capture.durationsUs, capture.nCarrierHz, 1499);
        int counts[DurationTable::kRoom];
        unsigned map[DurationTable::kRoom];
        std::vector<unsigned> table;
        if (!DurationTable::Build({train.marks.data(), train.spaces.data(), counts, map}, train.PairCount(), true,
                                  table))
            continue;
        ExpectSameRuns(train);
        ++compared;
    }
    return compared;
}

TEST(RepeatSearchTest, FastAgreesWithPlainOnTheGoldenCaptures)
{
    const std::vector<CCorpusCapture> captures = GoldenCaptures();
    ASSERT_FALSE(captures.empty());
    EXPECT_EQ(CompareOnCaptures(captures), int(captures.size()));
}

TEST(RepeatSearchTest, FastAgreesWithPlainOnTheCorpusCaptures)
{
    const auto captures = LoadCorpusCaptures(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"));
    if (captures.empty()) GTEST_SKIP() << "corpus not found (set IRLEARNER_CORPUS)";
    EXPECT_GT(CompareOnCaptures(captures), 300);
}

} // namespace
