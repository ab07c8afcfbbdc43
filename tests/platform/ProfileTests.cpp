// The application profile: where it lives, reading that never fails, and
// writing that keeps every other line and replaces the file atomically.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Profile.h"
#include "tests/platform/TempProfile.h"

namespace {

// Sets or clears an environment variable for a scope.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const char* value) : m_strName(name)
    {
        if (const char* old = std::getenv(name)) {
            m_bHad = true;
            m_strOld = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CScopedEnv()
    {
        if (m_bHad)
            ::setenv(m_strName.c_str(), m_strOld.c_str(), 1);
        else
            ::unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    std::string m_strOld;
    bool m_bHad = false;
};

TEST(ProfilePathTest, HostChoiceThenEnvironmentThenConfigDirectory)
{
    Profile::SetPath("");
    {
        CScopedEnv profile("IRLEARNER_PROFILE", nullptr);
        CScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        CScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(Profile::GetPath(), "/xdg/irlearner/irlearner.ini");
        {
            CScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
            EXPECT_EQ(Profile::GetPath(), "/home/user/.config/irlearner/irlearner.ini");
        }
        CScopedEnv set("IRLEARNER_PROFILE", "/etc/ir.ini");
        EXPECT_EQ(Profile::GetPath(), "/etc/ir.ini");
        Profile::SetPath("/chosen.ini");
        EXPECT_EQ(Profile::GetPath(), "/chosen.ini");
        Profile::SetPath("");
        EXPECT_EQ(Profile::GetPath(), "/etc/ir.ini");
    }
}

TEST(ProfileTextTest, ParseIntTakesWholeNumbersOnly)
{
    static constexpr struct {
        const char* text;
        bool ok;
        int value;
        // clang-format off
    } kRows[] = {
        {"0", true, 0},          {"42", true, 42},       {" -7 ", true, -7},      {"+8", true, 8},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0},          {"   ", false, 0},      {"-", false, 0},         {"1 2", false, 0},
        {"1.0", false, 0},       {"0x10", false, 0},     {"ten", false, 0},       {"--1", false, 0},
    };
    // clang-format on
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text);
        int value = 12345;
        EXPECT_EQ(Profile::ParseInt(row.text, value), row.ok);
        EXPECT_EQ(value, row.ok ? row.value : 12345);
    }
}

TEST(ProfileTextTest, FindValueLooksInTheNamedSectionOnly)
{
    const std::string text = "SampleRate=9\n"
                             "[Other]\nSampleRate=8\n"
                             "[ ir learner ]\n; SampleRate=7\n# SampleRate=6\n  samplerate = 3 \r\nComPort\n"
                             "[IR Learner]\nSampleLength=5\n";
    static const struct {
        const char* key;
        bool found;
        const char* value;
    } kRows[] = {
        {"SampleRate", true, "3"},   // case and blanks do not matter; comments are no keys
        {"ComPort", false, ""},      // a line without '=' is no key
        {"SampleLength", true, "5"}, // the section may come twice
        {"Missing", false, ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.key);
        std::string value;
        EXPECT_EQ(Profile::FindValue(text, "IR Learner", row.key, value), row.found);
        if (row.found) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(ProfileTextTest, ApplyValuesChangesOnlyItsOwnLines)
{
    static const struct {
        const char* name;
        std::string before;
        std::string after;
    } kRows[] = {
        {"empty file", "", "[IR Learner]\nSampleRate=3\nComPort=1\n"},
        {"key replaced, its spelling and comments kept",
         "; my settings\n[IR Learner]\nsamplerate = 2 ; old\nComPort=0\n[Next]\nA=1\n",
         "; my settings\n[IR Learner]\nsamplerate=3\nComPort=1\n[Next]\nA=1\n"},
        {"CRLF kept", "[IR Learner]\r\nSampleRate=2\r\n[Next]\r\nA=1\r\n",
         "[IR Learner]\r\nSampleRate=3\r\nComPort=1\r\n[Next]\r\nA=1\r\n"},
        {"new key before the blank line that ends the section", "[IR Learner]\nSampleRate=2\n\n[Next]\nA=1\n",
         "[IR Learner]\nSampleRate=3\nComPort=1\n\n[Next]\nA=1\n"},
        {"no line end at the end", "[IR Learner]\nSampleRate=2", "[IR Learner]\nSampleRate=3\nComPort=1\n"},
        {"section added after the others", "[Other]\nSampleRate=2",
         "[Other]\nSampleRate=2\n\n[IR Learner]\nSampleRate=3\nComPort=1\n"},
        {"same key of another section untouched", "[Other]\nComPort=5\n[IR Learner]\n",
         "[Other]\nComPort=5\n[IR Learner]\nSampleRate=3\nComPort=1\n"},
        {"garbage kept", std::string("\x01\xFF\0junk", 7),
         std::string("\x01\xFF\0junk\n\n[IR Learner]\nSampleRate=3\nComPort=1\n", 45)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Profile::ApplyValues(row.before, "IR Learner", {{"SampleRate", "3"}, {"ComPort", "1"}}), row.after);
    }
}

TEST(ProfileFileTest, ReadingNeverFails)
{
    CTempProfile profile;
    EXPECT_EQ(Profile::GetInt("IR Learner", "SampleRate", 2), 2); // no file
    profile.Write("[IR Learner]\nSampleRate=fast\nComPort=3\n");
    EXPECT_EQ(Profile::GetInt("IR Learner", "SampleRate", 2), 2);
    EXPECT_EQ(Profile::GetInt("IR Learner", "ComPort", 0), 3);
    EXPECT_EQ(Profile::GetString("IR Learner", "Missing", "dflt"), "dflt");
    EXPECT_EQ(Profile::GetInt(nullptr, nullptr, 4), 4);
    std::filesystem::remove(profile.Path());
    std::filesystem::create_directory(profile.Path()); // a directory where the file should be
    EXPECT_EQ(Profile::GetInt("IR Learner", "ComPort", 0), 0);
}

TEST(ProfileFileTest, WritingReplacesTheFileAndKeepsItsModeAndOtherLines)
{
    CTempProfile profile;
    profile.Write("; comment\r\n[Other]\r\nKey=value\r\n");
    ASSERT_EQ(::chmod(profile.Path().c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(profile.Path().c_str(), &before), 0);

    EXPECT_EQ(Profile::WriteInts("IR Learner", {{"SampleRate", 3}, {"ComPort", -1}}), 0);
    EXPECT_EQ(profile.Read(),
              "; comment\r\n[Other]\r\nKey=value\r\n\r\n[IR Learner]\r\nSampleRate=3\r\nComPort=-1\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(profile.Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file renamed over the old one
    // Nothing of the temporary file is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(profile.Dir().Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    EXPECT_EQ(Profile::WriteString("Custom Frequencies", "Band1", "30000,31000,200"), 0);
    EXPECT_EQ(Profile::WriteInt("IR Learner", "SampleRate", 1), 0);
    EXPECT_EQ(Profile::GetInt("IR Learner", "SampleRate", 0), 1);
    EXPECT_EQ(Profile::GetString("Custom Frequencies", "Band1", ""), "30000,31000,200");
    EXPECT_EQ(Profile::GetString("Other", "Key", ""), "value");
}

TEST(ProfileFileTest, AMissingDirectoryIsCreatedAndAnImpossibleOneReportsTheError)
{
    CTempProfile nested("x/y/z/irlearner.ini");
    EXPECT_EQ(Profile::WriteInt("IR Learner", "ComPort", 2), 0);
    EXPECT_EQ(Profile::LastWriteError(), 0);
    EXPECT_EQ(Profile::GetInt("IR Learner", "ComPort", 0), 2);

    WriteText(nested.Dir().File("file"), "not a directory");
    Profile::SetPath(nested.Dir().File("file") + "/irlearner.ini");
    EXPECT_NE(Profile::WriteInt("IR Learner", "ComPort", 2), 0);
    EXPECT_NE(Profile::LastWriteError(), 0);
    EXPECT_EQ(ReadText(nested.Dir().File("file")), "not a directory");
}

TEST(ProfileFileTest, AProfileThatCannotBeReadIsNotReplaced)
{
    CTempProfile profile;
    std::filesystem::create_directory(profile.Path());
    WriteText(profile.Path() + "/inside", "kept");
    EXPECT_NE(Profile::WriteInt("IR Learner", "ComPort", 2), 0);
    EXPECT_TRUE(std::filesystem::is_directory(profile.Path()));
    EXPECT_EQ(ReadText(profile.Path() + "/inside"), "kept");
}

[[noreturn]] void ReadInABoundedChild(const std::string& path)
{
    ::alarm(10);
    rlimit memory{};
    memory.rlim_cur = memory.rlim_max = 512 << 20;
    ::setrlimit(RLIMIT_AS, &memory);
    Profile::SetPath(path);
    std::_Exit(Profile::GetInt("IR Learner", "ComPort", 7) == 7 ? 0 : 1);
}

// A FIFO, a device and a file larger than any profile read as a profile that
// cannot be read: the defaults, at once and in bounded memory (each is read
// in a child that an alarm ends and a memory limit holds), and never replaced.
TEST(ProfileFileTest, WhatNoProfileCanBeIsReadAsUnreadableAtOnce)
{
    CTempProfile profile;
    const std::string fifo = profile.Dir().File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = profile.Dir().File("large.ini");
    WriteText(large, "[IR Learner]\nComPort=3\n" + std::string(2 << 20, ';') + "\n");
    for (const std::string& path : {fifo, std::string("/dev/zero"), large}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(ReadInABoundedChild(path), ::testing::ExitedWithCode(0), "");
    }
    Profile::SetPath(large);
    EXPECT_NE(Profile::WriteInt("IR Learner", "ComPort", 2), 0);
    EXPECT_EQ(ReadText(large).rfind("[IR Learner]\nComPort=3\n;;;", 0), 0u);
    Profile::SetPath(profile.Path());
}

TEST(ProfileFileTest, AWriteThroughALinkUpdatesTheLinkedFile)
{
    CTempProfile profile;
    const std::string target = profile.Dir().File("dotfiles-irlearner.ini");
    WriteText(target, "[Other]\nKey=value\n");
    std::filesystem::create_symlink(target, profile.Path());
    EXPECT_EQ(Profile::WriteInt("IR Learner", "ComPort", 2), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(profile.Path()));
    EXPECT_EQ(ReadText(target), "[Other]\nKey=value\n\n[IR Learner]\nComPort=2\n");
    EXPECT_EQ(Profile::GetInt("IR Learner", "ComPort", 0), 2);
}

TEST(ProfileFileTest, NamesAndValuesThatWouldWriteLinesOfTheirOwnAreRefused)
{
    static const struct {
        const char* name;
        const char* section;
        std::string key;
        std::string value;
    } kRows[] = {
        {"line feed in a value", "Custom Frequencies", "Band1", "1,2,3\n[IR Learner]\nComPort=9"},
        {"carriage return in a value", "Custom Frequencies", "Band1", "1,2,3\rComPort=9"},
        {"line break in a key", "IR Learner", "ComPort\nSampleRate", "1"},
        {"'=' in a key", "IR Learner", "ComPort=9;x", "1"},
        {"a key that is a section", "IR Learner", "[IR Learner]", "1"},
        {"a key that is a comment", "IR Learner", "; note", "1"},
        {"an empty key", "IR Learner", " ", "1"},
        {"']' in a section", "IR Learner]\n[Other", "Key", "1"},
        {"line break in a section", "IR Learner\nKey=1", "Key", "1"},
    };
    CTempProfile profile;
    const std::string original = "[IR Learner]\nComPort=1\n";
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        profile.Write(original);
        EXPECT_EQ(Profile::WriteString(row.section, row.key.c_str(), row.value.c_str()), EINVAL);
        EXPECT_EQ(Profile::LastWriteError(), EINVAL);
        EXPECT_EQ(profile.Read(), original);
    }
}

} // namespace
