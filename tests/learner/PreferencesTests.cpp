// The preference records: the defaults, the profile's own defaults, the
// copy rules, and the four values kept in the profile, bad profiles included.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "tests/learner/LearnerFixture.h"

namespace {

using Prefs = CIrLearner::tagPreferences;
using Port = CIrLearner::tagPortSettings;

// Every field starts at -5, a value that appears in none of the expected records, so a field a
// call fails to write shows up in the comparison.
constexpr Prefs kScribbled = {-5, -5, -5, -5, -5, -5, -5, -5};

// Uses EXPECT on each field instead of one comparison of the whole record, so a failure names the
// field and the remaining ones are still checked.
void ExpectPrefs(const Prefs& got, const Prefs& expected)
{
    EXPECT_EQ(got.bAutoSampleRate, expected.bAutoSampleRate);
    EXPECT_EQ(got.bContinuous, expected.bContinuous);
    EXPECT_EQ(got.bDontAsk, expected.bDontAsk);
    EXPECT_EQ(got.nHardwareType, expected.nHardwareType);
    EXPECT_EQ(got.nSampleRate, expected.nSampleRate);
    EXPECT_EQ(got.nSignalOptimization, expected.nSignalOptimization);
    EXPECT_EQ(got.bExtendedCapture, expected.bExtendedCapture);
    EXPECT_EQ(got.nSampleLength, expected.nSampleLength);
}

using PreferencesTest = LearnerTest;

// These checks run at compile time. The brace lists in this file are positional, so the field
// order matters: the fourth value is nHardwareType and the seventh bExtendedCapture.
TEST_F(PreferencesTest, RecordLayoutIsEightIntsAndOne)
{
    static_assert(sizeof(Prefs) == 8 * sizeof(std::int32_t));
    static_assert(offsetof(Prefs, nHardwareType) == 3 * sizeof(std::int32_t));
    static_assert(offsetof(Prefs, bExtendedCapture) == 6 * sizeof(std::int32_t));
    static_assert(sizeof(Port) == sizeof(std::int32_t));
}

TEST_F(PreferencesTest, DefaultsFillTheCallersRecordsOnly)
{
    Prefs prefs = kScribbled;
    Port port{9};
    // Differs from the default of 2, so the last check on it would fail if the defaults also went
    // into the learner's own record.
    m_learner.m_prefs.nSampleRate = 3;
    m_learner.GetPrefDefaults(&prefs, &port);
    ExpectPrefs(prefs, {0, 1, 0, 0, 2, 0, 0, 2});
    EXPECT_EQ(port.nComPort, 0);
    EXPECT_EQ(m_learner.m_prefs.nSampleRate, 3);

    Prefs alone = kScribbled;
    // The port record is optional: with null, the preferences must still be filled in full.
    m_learner.GetPrefDefaults(&alone, nullptr);
    ExpectPrefs(alone, {0, 1, 0, 0, 2, 0, 0, 2});
}

TEST_F(PreferencesTest, SetPrefsKeepsTheLearnersExtendedCaptureAndGetPrefsReportsIt)
{
    m_learner.m_prefs.bExtendedCapture = 1;
    // The seventh value, 0, contradicts the learner's flag of 1. The record read back has 1 there,
    // with the other seven values taken from this one.
    Prefs in = {1, 0, 1, 2, 3, 4, 0, 5};
    Port port{4};
    m_learner.SetPrefs(&in, &port);
    Prefs out = kScribbled;
    Port outPort{0};
    m_learner.GetPrefs(&out, &outPort);
    ExpectPrefs(out, {1, 0, 1, 2, 3, 4, 1, 5});
    EXPECT_EQ(outPort.nComPort, 4);

    // The reverse case: a caller's 1 must not switch the flag on, just as its 0 above did not
    // switch it off.
    m_learner.m_prefs.bExtendedCapture = 0;
    in.bExtendedCapture = 1;
    m_learner.SetPrefs(&in, &port);
    m_learner.GetPrefs(&out, &outPort);
    EXPECT_EQ(out.bExtendedCapture, 0);
}

TEST_F(PreferencesTest, AFreshProfileGivesItsOwnDefaultsWhichDifferFromTheRecordDefaults)
{
    // The four values kept in the profile start away from their defaults and must change: 3 to 2,
    // 7 to 1, 9 to 2, and port 5 to 0. The other four must survive the load.
    m_learner.m_prefs = {1, 0, 1, 2, 3, 7, 1, 9};
    m_learner.m_portSettings.nComPort = 5;
    m_learner.LoadPreferences();
    // SignalOptimization defaults to 1 (off) in the profile, 0 (on) in the record.
    ExpectPrefs(m_learner.m_prefs, {1, 0, 1, 2, 2, 1, 1, 2});
    EXPECT_EQ(m_learner.m_portSettings.nComPort, 0);
}

TEST_F(PreferencesTest, SaveWritesTheFourValuesThatLoadReadsBack)
{
    // The comment line and the foreign section must come through the save unchanged, with the new
    // section appended after a blank line.
    m_profile.Write("; kept\n[Other]\nKey=1\n");
    m_learner.m_prefs.nSampleRate = 3;
    m_learner.m_prefs.nSignalOptimization = 0;
    m_learner.m_prefs.nSampleLength = 7;
    m_learner.m_portSettings.nComPort = 4;
    m_learner.SavePreferences();
    EXPECT_EQ(m_profile.Read(), "; kept\n[Other]\nKey=1\n\n[IR Learner]\nSampleRate=3\nSignalOptimization=0\n"
                                "SampleLength=7\nComPort=4\n");
    // A second learner can get these values only from the profile. All four differ from the
    // profile defaults (2, 1, 2, 0), so a load that fell back to them would fail.
    CIrLearner other;
    other.LoadPreferences();
    EXPECT_EQ(other.m_prefs.nSampleRate, 3);
    EXPECT_EQ(other.m_prefs.nSignalOptimization, 0);
    EXPECT_EQ(other.m_prefs.nSampleLength, 7);
    EXPECT_EQ(other.m_portSettings.nComPort, 4);
}

TEST_F(PreferencesTest, AValueThatIsNoWholeNumberGivesThatKeysDefault)
{
    // The whole value must parse: "3x" gives the default 2, not its leading 3. Numbers too large
    // for an int also give the default instead of being clamped, while -1 is accepted without a
    // range check.
    static const struct {
        const char* name;
        const char* value;
        int sampleRate;
    } kRows[] = {
        {"a number", "3", 3},
        {"blanks around", "  3\t", 3},
        {"signed", "-1", -1},
        {"plus sign", "+3", 3},
        {"letters", "abc", 2},
        {"trailing letters", "3x", 2},
        {"empty", "", 2},
        {"a sign alone", "-", 2},
        {"a fraction", "2.5", 2},
        {"hex", "0x3", 2},
        {"too large", "99999999999", 2},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", -2147483647 - 1},
        {"binary junk", "\x01\xFF", 2},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        m_profile.Write(std::string("[IR Learner]\r\nSampleRate=") + row.value +
                        "\r\nSignalOptimization=zero\r\nSampleLength=4\r\nComPort=\r\n");
        // The same learner serves all rows, so a bad value must write the default and not keep the
        // previous one: "letters" expects 2 right after "+3" loaded 3. Bad neighbouring keys fall
        // back separately, and SampleLength still reads 4.
        m_learner.LoadPreferences();
        EXPECT_EQ(m_learner.m_prefs.nSampleRate, row.sampleRate);
        EXPECT_EQ(m_learner.m_prefs.nSignalOptimization, 1);
        EXPECT_EQ(m_learner.m_prefs.nSampleLength, 4);
        EXPECT_EQ(m_learner.m_portSettings.nComPort, 0);
    }
}

TEST_F(PreferencesTest, SavingIntoAMissingDirectoryCreatesIt)
{
    CTempProfile nested("a/b/irlearner.ini");
    CIrLearner learner;
    learner.m_prefs.nSampleRate = 1;
    learner.SavePreferences();
    EXPECT_EQ(Profile::LastWriteError(), 0);
    CIrLearner other;
    other.LoadPreferences();
    // 1 is not the default, so reading it back shows that the file was really written.
    EXPECT_EQ(other.m_prefs.nSampleRate, 1);
}

// A profile that cannot be read must not be replaced by one made of the four
// values alone: its other sections would be lost. Run as an unprivileged user
// in a child, since permissions do not stop root.
TEST_F(PreferencesTest, AnUnreadableProfileIsNeverReplaced)
{
    const std::string original = "[Other]\nKeep=me\n[IR Learner]\nSampleRate=3\n";
    m_profile.Write(original);
    // The child may create and rename files here, so directory permissions cannot be what keeps
    // the profile intact.
    ASSERT_EQ(::chmod(m_profile.Dir().Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(m_profile.Path().c_str(), 0), 0);
    if (::geteuid() != 0 && ::access(m_profile.Path().c_str(), R_OK) == 0) GTEST_SKIP() << "file stays readable";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports only through its exit status: 0 passed, 1 failed, 2 could not drop
    // privileges. Leaving by _exit skips the fixture's destructors and the exit handlers inherited
    // from the parent.
    if (child == 0) {
        // The group must go first: once the user id is dropped, the process may no longer change
        // its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        CIrLearner learner;
        learner.LoadPreferences();
        const int loaded = learner.m_prefs.nSampleRate; // the default: the file is unreadable
        learner.SavePreferences();
        ::_exit(loaded == 2 && Profile::LastWriteError() != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has meaning only after a normal exit; a child killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Without read permission restored, an unprivileged parent could not make the comparison
    // below.
    ASSERT_EQ(::chmod(m_profile.Path().c_str(), 0600), 0);
    EXPECT_EQ(m_profile.Read(), original);
}

} // namespace
