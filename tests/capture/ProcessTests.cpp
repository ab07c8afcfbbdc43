// Process on the scripted device: the carrier fallbacks, the frame kept with
// and without repeat search, the extended re-read, the transmission-type
// dialog, the final gap, the size check, every abort and failure exit with
// the device's prompt and the flags afterwards, and the busy flag.
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "capture/TransmitTypeDlg.h"
#include "resources/DialogTemplates.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/capture/PairTrains.h"

namespace {

// Rate 3, cycles of 53 ticks: carrier code 106 and period value 106.
const std::string kCarrierReport = "\n" + RepeatedPair(26, 27, 100) + Words({0, 0});
// 006A is 106 in hexadecimal, the period value that kCarrierReport yields. The scripts match on
// this exact text, so a change to that report must be carried over here.
constexpr char kTimedCommand[] = "Q006A\r";

// Timed words that convert at P = 106 to the train's periods. The last
// space is the device's end: it takes the last mark's words.
std::string TimedReply(const CPairTrain& train)
{
    std::string out = "\n";
    // A cycle is 53 ticks, and the added 26 keeps each word just under half a cycle above a whole
    // count, so rounding and truncation agree. A mark of 10 is sent as 9 * 53 + 26 = 503, which is
    // 9 cycles, and reads back one longer as 10. A space of 15 is sent as 821 and reads back as
    // 15.
    for (int i = 0; i < train.PairCount(); ++i)
        out += Word(unsigned(train.marks[i] - 1) * 53 + 26) + Word(unsigned(train.spaces[i]) * 53 + 26);
    return out + Word(0);
}

// The train as the learner reads it back.
CPairTrain AsRead(CPairTrain train)
{
    // The last mark's words count one period less when read as a space, so a final mark of 40
    // gives a space of 39.
    train.spaces.back() = train.marks.back() - 1;
    return train;
}

// The pairs a learned code states, decoded through its table.
CPairTrain Decoded(const CIrSubFnObj& subFn)
{
    CPairTrain train;
    const CUIntArray& table = subFn.m_timingTable;
    const CUIntArray& indices = subFn.m_indexSequence;
    // Even positions index marks and odd ones spaces. Testing k + 1 keeps an odd count from
    // reading past the end.
    for (int k = 0; k + 1 < indices.GetSize(); k += 2)
        train.Add(int(table[int(indices[k])]), int(table[int(indices[k + 1])]));
    return train;
}

CPairTrain Prefix(const CPairTrain& train, int pairs)
{
    CPairTrain out;
    // There is no bounds check, so pairs must not exceed the length of the train.
    for (int i = 0; i < pairs; ++i) out.Add(train.marks[i], train.spaces[i]);
    return out;
}

// A frame of the given length: a marker pair, then a Thue-Morse run of two
// pairs, so that only shifts by whole frames match.
std::string MarkedFrame(int pairs)
{
    std::string frame = "A";
    // The parity of the set bits of i picks the letter, so a frame of 8 is ACDDCDCC. With the
    // closing T a train has four distinct letters, within what SeparatedTrainOf can fit in a
    // table.
    for (int i = 0; frame.size() < size_t(pairs); ++i) frame += __builtin_popcount(unsigned(i)) % 2 ? 'D' : 'C';
    return frame;
}

// Pairs 20..160 with spaces 19..139: 15 distinct durations.
CPairTrain FifteenDurations(int pairs)
{
    CPairTrain train;
    // Marks cycle through eight values and spaces through seven, each space one below a multiple
    // of 20, so no mark equals a space. All 15 values appear only from 9 pairs upwards.
    for (int i = 0; i + 1 < pairs; ++i) train.Add(20 * (1 + i % 8), 20 * (1 + i % 7) - 1);
    train.Add(20, 0); // its space becomes 19
    return train;
}

// Plays both the device and the user. A test scripts the replies before it calls Run, and the
// dialog runner records what the dialog showed, fills in the planned answer and returns the
// planned button.
class ProcessTest : public CScriptedCaptureTest {
protected:
    ProcessTest()
    {
        // Rate 3 fits the scripted carrier report and timed words. The 1 below turns the
        // optimisation off, so durations are compared as sent unless a test changes it.
        m_learner->m_prefs.nSampleRate = 3;
        m_learner->m_prefs.nSignalOptimization = 1;
        SetDialogRunner([this](CDialog& dialog) {
            ++m_nDialogs;
            m_nTemplate = dialog.GetTemplateId();
            m_pParent = dialog.GetParent();
            // Read before the answer is written over it, so this is the choice the dialog opened
            // with.
            m_nInitialType = dialog.GetControlValue(IDC_CONTINUOUS);
            dialog.SetControlValue(IDC_CONTINUOUS, m_nAnswerType);
            dialog.SetControlValue(IDC_DONT_ASK, m_nAnswerDontAsk);
            // Runs with the answer already in place but the dialog still open, so a hook can abort
            // or throw from inside it.
            if (m_onDialog) m_onDialog();
            return m_nAnswer;
        });
    }

    // Carrier, then one timed reading per train, each closed by the prompt.
    void Script(const std::vector<CPairTrain>& readings, const char* closingPrompt = ">")
    {
        // The two escape replies belong to the end of the carrier measurement. Each timed reading
        // below adds one more.
        m_device.When("W\r", kCarrierReport).When(kEsc, ">").When(kEsc, ">");
        for (const CPairTrain& train : readings)
            m_device.When(kTimedCommand, TimedReply(train)).When(kEsc, closingPrompt);
    }

    std::unique_ptr<CIrSubFnObj> Run(unsigned char callerByte = 0x5A, int noRepeatSearch = 0)
    {
        return std::unique_ptr<CIrSubFnObj>(m_learner->Process(callerByte, noRepeatSearch));
    }

    int m_nDialogs = 0;
    UINT m_nTemplate = 0;
    CWnd* m_pParent = nullptr;
    int m_nInitialType = -1;
    int m_nAnswerType = 0;
    int m_nAnswerDontAsk = 0;
    INT_PTR m_nAnswer = IDOK;
    std::function<void()> m_onDialog;
};

TEST_F(ProcessTest, HeldKeyGivesIntroAndRepeat)
{
    // A and B come once, HK repeats four times and T closes the train, so the expected code is AB
    // followed by HK.
    const CPairTrain train = SeparatedTrainOf("ABHKHKHKHKT");
    Script({train});
    auto subFn = Run(0x5A);
    ASSERT_TRUE(subFn);
    EXPECT_EQ(m_learner->m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(subFn->m_nCarrierCode, 106);
    EXPECT_EQ(subFn->m_nIntroPairs, 2);
    EXPECT_EQ(subFn->m_nRepeatPairs, 2);
    EXPECT_EQ(subFn->m_nCallerByte, 0x5A);
    // The table holds exactly the kept pairs' durations, ascending.
    EXPECT_EQ(subFn->m_timingTable.Items(), (std::vector<UINT>{10, 15, 20, 30, 40, 60, 80, 120}));
    const CPairTrain kept = Decoded(*subFn);
    // Intro and repeat lie one after the other in the index sequence, so the 2 + 2 kept pairs are
    // the first four of the train. T's 160 and 240 must not reach the table.
    EXPECT_EQ(kept.marks, Prefix(train, 4).marks);
    EXPECT_EQ(kept.spaces, Prefix(train, 4).spaces);
    EXPECT_EQ(m_nDialogs, 0);
    // A successful run sends one escape after the timed reading. The failure tests below expect a
    // second one.
    EXPECT_EQ(m_device.Sent(), std::string("W\r\x1B\x1B") + kTimedCommand + kEsc);
    EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 0);
}

TEST_F(ProcessTest, NoRepeatSearchKeepsEverythingOnceWithoutDialog)
{
    std::string letters;
    // ABAC ten times over would give a repeat if searched, so 40 intro pairs show that the search
    // was skipped.
    for (int i = 0; i < 40; ++i) letters += "ABAC"[i % 4];
    const CPairTrain train = SeparatedTrainOf(letters);
    Script({train});
    auto subFn = Run(1, 1);
    ASSERT_TRUE(subFn);
    EXPECT_EQ(subFn->m_nIntroPairs, 40);
    EXPECT_EQ(subFn->m_nRepeatPairs, 0);
    EXPECT_EQ(subFn->m_indexSequence.GetSize(), 80);
    // Here the closing pair is kept as well, so the comparison needs the last space as the device
    // gives it.
    EXPECT_EQ(Decoded(*subFn).marks, AsRead(train).marks);
    EXPECT_EQ(Decoded(*subFn).spaces, AsRead(train).spaces);
    EXPECT_EQ(m_nDialogs, 0);
}

TEST_F(ProcessTest, OptimisationMakesJitteredCopiesEqual)
{
    // A B H K h k H k T with h, k jittered copies of H, K.
    CPairTrain train;
    for (auto [mark, space] :
         {std::pair{10, 20}, {10, 30}, {5, 5}, {5, 10}, {5, 6}, {6, 10}, {5, 5}, {6, 10}, {5, 900}})
        train.Add(mark, space);
    for (int optimisation : {0, 1}) {
        SCOPED_TRACE(optimisation == 0 ? "optimisation on" : "optimisation off");
        // A new device with the port opened again for each row, so replies left unused by one row
        // cannot answer the next.
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", kCarrierReport)
            .When(kEsc, ">")
            .When(kEsc, ">")
            .When(kTimedCommand, TimedReply(train))
            .When(kEsc, ">");
        m_learner->m_prefs.nSignalOptimization = optimisation;
        auto subFn = Run();
        ASSERT_TRUE(subFn);
        // With the jitter merged, HK repeats straight after A and B. Without it H and h differ, so
        // the first five pairs stay in the intro and the repeat starts at the sixth.
        EXPECT_EQ(subFn->m_nIntroPairs, optimisation == 0 ? 2 : 5);
        EXPECT_EQ(subFn->m_nRepeatPairs, 2);
    }
}

TEST_F(ProcessTest, CarrierFallbacks)
{
    // A learner that never measured: its code is 0, the learn ends.
    m_device.When("W\r", "");
    m_learner->m_nCarrierCode = 0;
    // With no measurement and no earlier code there is nothing to fall back on, so Process returns
    // null.
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_learner->m_nLastError, IRL_ERR_TIMING);
    EXPECT_EQ(m_device.Sent(), "W\r");

    // A code left from before (43 here, from a capture of one pair): the
    // signal is read raw.
    CScriptedDevice device(m_clock);
    ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
    device.When("W\r", "\n" + Words({30, 0})).When(kEsc, ">").When(kEsc, ">");
    // The pairs 430/860 and 215/430 come twice before the closing mark, so the whole signal is a
    // repeat of two pairs with no intro.
    device.When("W\r", "\n" + Words({430, 860, 215, 430, 430, 860, 215, 430, 430, 0})).When(kEsc, ">");
    auto subFn = Run();
    ASSERT_TRUE(subFn);
    EXPECT_EQ(m_learner->m_nLastError, IRL_SUCCESS);
    EXPECT_EQ(m_learner->m_nCarrierPeriod, 43);
    EXPECT_EQ(subFn->m_nCarrierCode, 43);
    // The second W replaces the timed command: the raw route reads the signal again without a
    // carrier period.
    EXPECT_EQ(device.Sent(), "W\r\x1B\x1BW\r\x1B");
    EXPECT_EQ(subFn->m_nIntroPairs, 0);
    EXPECT_EQ(subFn->m_nRepeatPairs, 2);
}

TEST_F(ProcessTest, ExtendedReReadOfAFullNormalCapture)
{
    struct Row {
        const char* name;
        int nFrame; // pairs of the repeated frame
        bool bReRead;
    };
    static constexpr Row rows[] = {
        {"a frame of 67 pairs is read again", 67, true},
        {"a frame of 66 pairs is not", 66, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string frame = MarkedFrame(row.nFrame);
        // Cut to 198 letters plus T, the reading is exactly 199 pairs. Three frames of 66 fit
        // whole, while the third frame of 67 loses its last three pairs.
        const CPairTrain normal = SeparatedTrainOf((Repeated(frame, 3) + "T").substr(0, 198) + "T");
        const CPairTrain extended = SeparatedTrainOf(Repeated(frame, 5) + "T");
        ASSERT_EQ(normal.PairCount(), 199);
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", kCarrierReport).When(kEsc, ">").When(kEsc, ">");
        device.When(kTimedCommand, TimedReply(normal)).When(kEsc, ">");
        // Scripted for both rows. In the 66-pair row it must stay unused, which the sent bytes
        // below confirm.
        device.When(kTimedCommand, TimedReply(extended)).When(kEsc, ">");
        // The learner is shared by the rows, and the first one leaves this flag at 1.
        m_learner->m_prefs.bExtendedCapture = 0;
        auto subFn = Run();
        ASSERT_TRUE(subFn);
        EXPECT_EQ(subFn->m_nIntroPairs, 0);
        EXPECT_EQ(subFn->m_nRepeatPairs, row.nFrame);
        EXPECT_EQ(m_learner->m_prefs.bExtendedCapture, row.bReRead ? 1 : 0);
        // Five frames of 67 and the closing pair make 336 pairs when the signal is read again.
        EXPECT_EQ(m_learner->m_nPairCount, row.bReRead ? extended.PairCount() : 199);
        const std::string oneReading = std::string(kTimedCommand) + kEsc;
        EXPECT_EQ(device.Sent(), "W\r\x1B\x1B" + oneReading + (row.bReRead ? oneReading : ""));
    }
}

TEST_F(ProcessTest, AnExtendedCaptureWithAShortFrameSwitchesBack)
{
    struct Row {
        const char* name;
        int nFrame;
        int nExtendedAfter;
    };
    static constexpr Row rows[] = {
        {"66 pairs switch back", 66, 0},
        {"67 pairs keep the extended limit", 67, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Four frames and the closing pair give 265 or 269 pairs, both beyond the 199 of a full
        // normal capture.
        const CPairTrain train = SeparatedTrainOf(Repeated(MarkedFrame(row.nFrame), 4) + "T");
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", kCarrierReport)
            .When(kEsc, ">")
            .When(kEsc, ">")
            .When(kTimedCommand, TimedReply(train))
            .When(kEsc, ">");
        m_learner->m_prefs.bExtendedCapture = 1;
        auto subFn = Run();
        ASSERT_TRUE(subFn);
        EXPECT_EQ(subFn->m_nRepeatPairs, row.nFrame);
        // The switch back takes effect afterwards: the code from the extended reading is kept, and
        // the sent bytes show no further reading.
        EXPECT_EQ(m_learner->m_prefs.bExtendedCapture, row.nExtendedAfter);
        EXPECT_EQ(device.Sent(), std::string("W\r\x1B\x1B") + kTimedCommand + kEsc);
    }
}

TEST_F(ProcessTest, TransmissionTypeDialog)
{
    struct Row {
        const char* name;
        int bDontAsk, bContinuous; // before
        // The dialog's value runs against bContinuous: 0 chooses continuous and 1 chooses single.
        int nAnswerType, nAnswerDontAsk;
        INT_PTR nAnswer;
        int nDialogs;
        int nIntro, nRepeat; // bytes of the object
        int bDontAskAfter, bContinuousAfter;
    };
    static constexpr Row rows[] = {
        {"continuous and OK", 0, 0, 0, 0, IDOK, 1, 0, 7, 0, 1},
        {"single, don't ask again", 0, 1, 1, 1, IDOK, 1, 7, 0, 1, 0},
        {"single without the tick", 0, 1, 1, 0, IDOK, 1, 7, 0, 0, 0},
        {"closed without OK: continuous, asked again", 0, 0, 1, 1, IDCANCEL, 1, 0, 7, 0, 1},
        {"not asked, single", 1, 0, 0, 0, IDOK, 0, 7, 0, 1, 0},
        {"not asked, continuous", 1, 1, 1, 1, IDOK, 0, 0, 7, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", kCarrierReport)
            .When(kEsc, ">")
            .When(kEsc, ">")
            .When(kTimedCommand, TimedReply(SeparatedTrainOf("ABCDEFT")))
            .When(kEsc, ">");
        m_learner->m_prefs.bDontAsk = row.bDontAsk;
        m_learner->m_prefs.bContinuous = row.bContinuous;
        // The counter belongs to the fixture and would otherwise add up over the rows.
        m_nDialogs = 0;
        m_nAnswerType = row.nAnswerType;
        m_nAnswerDontAsk = row.nAnswerDontAsk;
        m_nAnswer = row.nAnswer;
        auto subFn = Run();
        ASSERT_TRUE(subFn);
        EXPECT_EQ(m_nDialogs, row.nDialogs);
        EXPECT_EQ(subFn->m_nIntroPairs, row.nIntro);
        // The choice only moves the count: all 7 pairs are the repeat when continuous and the
        // intro when single.
        EXPECT_EQ(subFn->m_nRepeatPairs, row.nRepeat);
        EXPECT_EQ(subFn->m_indexSequence.GetSize(), 14); // all 7 pairs, however they are sent
        EXPECT_EQ(m_learner->m_prefs.bDontAsk, row.bDontAskAfter);
        EXPECT_EQ(m_learner->m_prefs.bContinuous, row.bContinuousAfter);
        if (row.nDialogs) {
            EXPECT_EQ(m_nTemplate, IDD_SIGNAL_TRANSMISSION);
            EXPECT_EQ(m_pParent, nullptr);
            // The dialog opens on continuous even in the rows where bContinuous was 0 before.
            EXPECT_EQ(m_nInitialType, 0);
        }
    }
}

TEST_F(ProcessTest, WithoutADialogRunnerTheDialogEndsAsClosed)
{
    SetDialogRunner(nullptr);
    Script({SeparatedTrainOf("ABCDEFT")});
    // Starts at single, so the 1 checked below can only come from the closed dialog.
    m_learner->m_prefs.bContinuous = 0;
    auto subFn = Run();
    ASSERT_TRUE(subFn);
    EXPECT_EQ(subFn->m_nIntroPairs, 0);
    EXPECT_EQ(subFn->m_nRepeatPairs, 7);
    EXPECT_EQ(m_learner->m_prefs.bContinuous, 1);
    EXPECT_EQ(m_learner->m_prefs.bDontAsk, 0);
}

TEST_F(ProcessTest, FinalGapIsBoundedThroughTheCarrierCode)
{
    // A B S T: S's space saturates and ends the table; T's space is 9.
    CPairTrain train = SeparatedTrainOf("AB");
    // The saturated space must come out as 600000 / 106 = 5660 periods, not as 32767.
    train.Add(10, 32767);
    train.Add(10, 0);
    Script({train});
    // Without the repeat search all four pairs are kept, so the final pair's space of 9 is in the
    // table too.
    auto subFn = Run(0, 1);
    ASSERT_TRUE(subFn);
    EXPECT_EQ(subFn->m_timingTable.Items(), (std::vector<UINT>{9, 10, 15, 20, 30, 600000 / 106}));
}

TEST_F(ProcessTest, SizeLimit)
{
    struct Row {
        const char* name;
        int nPairs;
        int nStatus;
    };
    static constexpr Row rows[] = {
        {"size 217", 177, IRL_SUCCESS},
        {"size 218 is returned with 105", 178, IRL_ERR_SIZE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", kCarrierReport)
            .When(kEsc, ">")
            .When(kEsc, ">")
            .When(kTimedCommand, TimedReply(FifteenDurations(row.nPairs)))
            .When(kEsc, ">");
        auto subFn = Run(0, 1);
        ASSERT_TRUE(subFn);
        EXPECT_EQ(subFn->m_timingTable.GetSize(), 15);
        // With the table fixed at 15 entries, the size grows by one for each pair: 177 + 40 = 217
        // still passes and 178 + 40 = 218 does not.
        EXPECT_EQ(subFn->GetFnSize(), row.nPairs + 40);
        // The object that is too large is still returned, so a non-null result alone does not mean
        // success. Callers must read the error code as well.
        EXPECT_EQ(m_learner->m_nLastError, row.nStatus);
    }
}

TEST_F(ProcessTest, SixteenDurationsEndWith104AndThePrompt)
{
    CPairTrain train = FifteenDurations(40);
    // Replaces an 80 that other pairs still carry, so the 15 earlier values stay and 300 becomes
    // the sixteenth.
    train.marks[3] = 300;
    Script({train});
    CIrLearner::s_bAbortRequested.store(0);
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_learner->m_nLastError, IRL_ERR_TIMING);
    // The first escape closes the timed reading, and the second is sent by the failure exit to
    // bring back the prompt.
    EXPECT_EQ(m_device.Sent(), std::string("W\r\x1B\x1B") + kTimedCommand + kEsc + kEsc);
}

TEST_F(ProcessTest, AFailedReadingEndsWith103AndThePrompt)
{
    // The timed command is never answered.
    m_device.When("W\r", kCarrierReport)
        .When(kEsc, ">")
        .When(kEsc, ">")
        .When(kTimedCommand, "")
        .When(kEsc, ">")
        .When(kEsc, ">");
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_learner->m_nLastError, IRL_ERR_RETRIEVE);
    // The same two escapes as after a rejected table, although here no pairs ever arrived.
    EXPECT_EQ(m_device.Sent(), std::string("W\r\x1B\x1B") + kTimedCommand + kEsc + kEsc);
}

TEST_F(ProcessTest, Aborts)
{
    // Which keep-alive call raises the abort: counted from the start of
    // Process, or from the end of the pulse reading (the repeat search).
    enum EWhen { WHILE_MEASURING, WHILE_READING, IN_THE_SEARCH, IN_THE_DIALOG };
    struct Row {
        const char* name;
        EWhen eWhen;
        const char* szTrain;
        bool bPromptAfter; // the device answers the last escape byte
        // Decides how an abort during measuring ends: with 0 there is no fallback and the status
        // is the timing error. With 106 the raw reading is tried, and it fails as a retrieve
        // error.
        unsigned nCodeBefore;
        int nStatus;
        int nDialogs;
        // Null skips the check of the sent bytes, for the rows that never reach the timed command.
        const char* szSentAfterReading; // after "W\r\x1B\x1B" + the timed command
    };
    static constexpr Row rows[] = {
        {"while the carrier is measured, no code yet", WHILE_MEASURING, "ABHKHKHKT", true, 0, IRL_ERR_TIMING, 0,
         nullptr},
        {"while the carrier is measured, a code from before", WHILE_MEASURING, "ABHKHKHKT", true, 106, IRL_ERR_RETRIEVE,
         0, nullptr},
        {"while the pairs are read", WHILE_READING, "ABHKHKHKT", true, 0, IRL_ERR_RETRIEVE, 0, "\x1B\x1B"},
        {"in the search, a repeat found", IN_THE_SEARCH, "XYXZXYXZXYXZT", true, 0, IRL_ERR_ABORT, 0, "\x1B\x1B"},
        {"in the search, nothing found: the dialog first", IN_THE_SEARCH, "HKMHKMHKMHKMHKKT", true, 0, IRL_ERR_ABORT, 1,
         "\x1B\x1B"},
        {"in the search, the device silent", IN_THE_SEARCH, "XYXZXYXZXYXZT", false, 0, IRL_ERR_COMM, 0, "\x1B\x1B"},
        {"in the dialog", IN_THE_DIALOG, "ABCDEFT", true, 0, IRL_ERR_ABORT, 1, "\x1B\x1B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptedDevice device(m_clock);
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        device.When("W\r", kCarrierReport)
            .When(kEsc, ">")
            .When(kEsc, ">")
            .When(kTimedCommand, TimedReply(SeparatedTrainOf(row.szTrain)))
            .When(kEsc, ">")
            .When(kEsc, row.bPromptAfter ? ">~~" : "");
        m_learner->m_nCarrierCode = row.nCodeBefore;
        m_nDialogs = 0;
        // 4 bytes for the measurement, 6 for the timed command and 1 for its closing escape: 11
        // bytes sent mean the reading is over.
        const size_t readingDone = std::string("W\r\x1B\x1B").size() + std::string(kTimedCommand).size() + 1;
        long measuringCalls = 0, readingCalls = 0;
        SetLengthyOpHandler([&](HWND) {
            // The number of bytes sent tells the phase: 2 is only the W command, 10 is a timed
            // command not yet closed, and 11 is the search.
            const bool measuring = device.Sent().size() == 2;
            const bool reading = device.Sent().size() == readingDone - 1;
            const bool searching = device.Sent().size() == readingDone;
            measuringCalls += measuring;
            readingCalls += reading;
            // Measuring and reading abort on one fixed call, partway through the phase. In the
            // search each call raises the abort, so the first is enough.
            if ((row.eWhen == WHILE_MEASURING && measuringCalls == 30) ||
                (row.eWhen == WHILE_READING && readingCalls == 10) || (row.eWhen == IN_THE_SEARCH && searching))
                CIrLearner::AbortLearnTask();
        });
        m_onDialog = [&] {
            if (row.eWhen == IN_THE_DIALOG) CIrLearner::AbortLearnTask();
        };
        EXPECT_FALSE(Run());
        EXPECT_EQ(m_learner->m_nLastError, row.nStatus);
        EXPECT_EQ(m_nDialogs, row.nDialogs);
        if (row.szSentAfterReading) {
            EXPECT_EQ(device.Sent(), std::string("W\r\x1B\x1B") + kTimedCommand + row.szSentAfterReading);
        }
        // Once the abort's prompt came, what follows it is drained.
        if (row.nStatus == IRL_ERR_ABORT) {
            // The script puts two extra characters after the prompt, and none may be left for the
            // next command to read.
            EXPECT_EQ(vptReadChar(), VPT_NOTHING);
        }
        // An abort never outlives its task.
        EXPECT_EQ(CIrLearner::s_bAbortRequested.load(), 0);
        // Clears the flag even when the check above failed, so one bad row does not abort those
        // after it.
        CIrLearner::s_bAbortRequested.store(0);
        // Both hooks refer to locals of this pass and must be gone before those are destroyed.
        SetLengthyOpHandler(nullptr);
        m_onDialog = nullptr;
    }
}

TEST_F(ProcessTest, AbortWhileMeasuringWithACodeFromBeforeReadsRawThenEnds)
{
    // The script is the one for a good learn, so only the abort can make this run fail.
    Script({SeparatedTrainOf("ABHKHKHKT")});
    m_learner->m_nCarrierCode = 106;
    long calls = 0;
    SetLengthyOpHandler([&](HWND) {
        // Raised once only. The flag stays set through the fallback, which is why the raw reading
        // fails as well.
        if (++calls == 30) CIrLearner::AbortLearnTask();
    });
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_learner->m_nLastError, IRL_ERR_RETRIEVE);
    // The measurement's first prompt wait fails at once; the raw reading's
    // line-feed wait too; then the exit's own escape byte.
    EXPECT_EQ(m_device.Sent(), "W\r\x1BW\r\x1B\x1B");
    // The raw fallback replaces the earlier 106 with its own code, even though the learn then
    // fails.
    EXPECT_EQ(m_learner->m_nCarrierCode, 43u);
}

TEST_F(ProcessTest, WaitsForTheBusyFlag)
{
    Script({SeparatedTrainOf("ABHKHKHKT")});
    // The test holds the claim itself, standing in for another task that is still running.
    CTaskClaim other;
    ASSERT_TRUE(other.TryClaim());
    std::atomic<bool> done{false};
    // Written by the thread and read only after join, so unlike done it needs no atomic.
    CIrSubFnObj* result = nullptr;
    std::thread processing([&] {
        result = m_learner->Process(0, 0);
        done = true;
    });
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(done.load());
    EXPECT_EQ(m_device.Sent(), ""); // nothing before the flag is free
    // Must come before join, since the thread cannot finish while the claim is held.
    other.Release();
    processing.join();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_nRepeatPairs, 2);
    // This test calls Process directly, without the unique_ptr of Run, so it has to free the
    // object itself.
    delete result;
}

TEST_F(ProcessTest, TheBusyFlagIsReleasedWhenTheHostThrows)
{
    // Seven different pairs hold no repeat, so Process is sure to open the dialog whose hook
    // throws.
    Script({SeparatedTrainOf("ABCDEFT")});
    m_onDialog = [] { throw std::runtime_error("host failure"); };
    EXPECT_THROW(Run(), std::runtime_error);
    // The flag is static, so if the exception left it set, every later Process would wait on it.
    EXPECT_EQ(CIrLearner::s_bTaskRunning.load(), 0);
}

} // namespace
