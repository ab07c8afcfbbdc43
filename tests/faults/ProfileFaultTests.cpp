// The profile under faults: the process killed (SIGKILL) at random moments
// while it saves, a few hundred times, must leave the old file or the new
// one, never a mix; a profile directory that cannot be written makes the
// save fail and keeps the old file.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "learner/IrLearner.h"
#include "platform/Profile.h"
#include "tests/platform/TempProfile.h"

namespace {

constexpr char kProfileText[] = "; the host's own settings\n"
                                "[Window]\n"
                                "Left=10\n"
                                "\n"
                                "[IR Learner]\n"
                                "SampleRate=1\n"
                                "SignalOptimization=1\n"
                                "SampleLength=2\n"
                                "ComPort=3\n"
                                "[Custom Frequencies]\n"
                                "Band1=30000,31000,130\n";

// The preferences a learner saves, in two versions that differ in every key.
void SetSaved(CIrLearner& learner, bool second)
{
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    prefs.nSampleRate = second ? 3 : 2;
    prefs.nSignalOptimization = second ? 0 : 1;
    prefs.nSampleLength = second ? 200 : 7;
    port.nComPort = second ? 12 : 4;
    learner.SetPrefs(&prefs, &port);
}

std::string SavedText(const std::string& before, bool second)
{
    return Profile::ApplyValues(before, "IR Learner",
                                {{"SampleRate", second ? "3" : "2"},
                                 {"SignalOptimization", second ? "0" : "1"},
                                 {"SampleLength", second ? "200" : "7"},
                                 {"ComPort", second ? "12" : "4"}});
}

TEST(ProfileFaultTest, KilledWhileSavingLeavesTheOldOrTheNewFile)
{
    CTempProfile profile;
    const std::string firstText = SavedText(kProfileText, false);
    const std::string secondText = SavedText(firstText, true);
    ASSERT_EQ(SavedText(secondText, false), firstText) << "the two saves must take turns";

    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    constexpr int kRuns = 300;
    std::set<std::string> seen;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        profile.Write(kProfileText);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two versions by turns until killed; says so after the first.
            CIrLearner learner;
            for (bool second = false;; second = !second) {
                SetSaved(learner, second);
                learner.SavePreferences();
                if (ready[1] >= 0 && ::write(ready[1], "+", 1) == 1) {
                    ::close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string text = profile.Read();
        ASSERT_TRUE(text == firstText || text == secondText) << "a profile that is neither the old nor the new one:\n"
                                                             << text;
        seen.insert(text);
    }
    // The kills fell after odd and after even numbers of saves.
    EXPECT_EQ(seen.size(), 2u);

    // A kill between writing the temporary file and renaming it leaves that
    // file beside the profile; it never takes the profile's name.
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(profile.Dir().Path()))
        if (entry.path().filename() != "irlearner.ini") ++leftovers;
    RecordProperty("temporary_files_left", static_cast<int>(leftovers));
}

// Saves into a directory it may not write; the child reports by its exit
// code: 0 the save failed with the old file intact, 1 it claimed success,
// 2 the old file changed, 3 no way to lose the right to write.
int SaveWithoutWriteAccess(const std::string& directory, const std::string& path)
{
    if (::geteuid() == 0) {
        // Root writes anywhere: take the rights of an ordinary user.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
    } else if (::chmod(directory.c_str(), 0555) != 0) {
        return 3;
    }
    Profile::SetPath(path);
    CIrLearner learner;
    learner.LoadPreferences();
    if (learner.m_prefs.nSampleRate != 1) return 2; // it could not even read the old one
    SetSaved(learner, true);
    learner.SavePreferences();
    if (Profile::LastWriteError() == 0) return 1;
    return ReadText(path) == kProfileText ? 0 : 2;
}

TEST(ProfileFaultTest, AReadOnlyDirectoryFailsTheSaveAndKeepsTheOldFile)
{
    CTempProfile profile;
    profile.Write(kProfileText);
    // Readable by anyone, writable only by its owner.
    ASSERT_EQ(::chmod(profile.Dir().Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(profile.Path().c_str(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(SaveWithoutWriteAccess(profile.Dir().Path(), profile.Path()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(profile.Dir().Path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot give up the right to write the directory";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save reported success; 2: the old profile was lost";
    EXPECT_EQ(profile.Read(), kProfileText);

    // The same learner saves as soon as the directory can be written again.
    CIrLearner learner;
    SetSaved(learner, true);
    learner.SavePreferences();
    EXPECT_EQ(Profile::LastWriteError(), 0);
    EXPECT_EQ(profile.Read(), SavedText(kProfileText, true));
}

} // namespace
