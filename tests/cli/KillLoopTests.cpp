// Runs that write a file, cut short at random moments by SIGINT, SIGTERM or
// SIGKILL: the file is always the old one or the new one, never part of
// either, an exit code of 0 means the new one and 130 the old one, and the
// temporaries a killed run left are gone after the next write.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "ircode/formats/Format.h"
#include "tests/cli/CliFixture.h"

using namespace ircode;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class KillLoop : public CCliTest {
protected:
    struct CCase {
        const char* name;
        std::string strFile; // in the test's folder
        std::vector<std::string> args;
        std::string strInput;
        int nRuns;
        std::function<bool(const std::string&)> isNew; // the file's text is the new one
        bool bCheckLeftovers = true;                   // a last run and a look for temporaries
    };

    std::vector<std::string> KeysOf(const std::string& text, const std::string& file)
    {
        CRemote remote;
        CReadChoice choice;
        std::string error;
        if (!ReadAnyFormat(text, file, remote, choice, error)) return {};
        return remote.KeyNames();
    }

    // A clean run gives the new text and the run's length (unless a like
    // run gave it); each cut run starts from the old text.
    void Loop(const CCase& row, const std::string& oldText, std::mt19937& random, std::chrono::microseconds& length)
    {
        SCOPED_TRACE(row.name);
        const std::string path = Dir().File(row.strFile);
        ASSERT_FALSE(row.isNew(oldText));
        if (length.count() == 0) {
            WriteText(path, oldText);
            const auto start = Clock::now();
            const CChildResult clean = Run(row.args, row.strInput);
            length = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            ASSERT_EQ(clean.nExit, 0) << clean.strErr;
            ASSERT_TRUE(row.isNew(ReadText(path)));
        }
        constexpr int kSignals[] = {SIGINT, SIGTERM, SIGKILL};
        int outcomes[2] = {0, 0};
        for (int run = 0; run < row.nRuns; ++run) {
            WriteText(path, oldText);
            const int signal = kSignals[random() % 3];
            const auto delay = std::chrono::microseconds(random() % (length.count() * 6 / 5 + 1));
            SCOPED_TRACE("run " + std::to_string(run) + ", signal " + std::to_string(signal) + " after " +
                         std::to_string(delay.count()) + " us");
            CChildProcess child;
            ASSERT_TRUE(child.Start(Command(row.args), Options(row.strInput)));
            std::this_thread::sleep_for(delay);
            child.Signal(signal);
            const CChildResult result = child.Wait(15000);
            ASSERT_FALSE(result.bTimedOut);
            const std::string text = ReadText(path);
            const bool isNew = row.isNew(text), isOld = text == oldText;
            EXPECT_TRUE(isNew || isOld) << "neither the old file nor the new one:\n" << text.substr(0, 400);
            // Killed outright (-1), the file may be either; an exit says which.
            EXPECT_TRUE(result.nExit == -1 || (result.nExit == 0 && isNew) || (result.nExit == 130 && isOld))
                << "exit " << result.nExit << (isNew ? " with the new file: " : " with the old file: ")
                << result.strErr;
            ++outcomes[isNew ? 1 : 0];
        }
        RecordProperty(std::string(row.name) + "_old_new",
                       std::to_string(outcomes[0]) + "/" + std::to_string(outcomes[1]));
        if (!row.bCheckLeftovers) return;
        // The next write clears what the killed runs left beside the file.
        WriteText(path, oldText);
        ASSERT_EQ(Run(row.args, row.strInput).nExit, 0);
        const std::regex temporary(std::regex_replace(row.strFile, std::regex("\\."), "\\.") + "\\.[A-Za-z0-9]{6}");
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(path).parent_path()))
            EXPECT_FALSE(std::regex_match(entry.path().filename().string(), temporary)) << entry.path();
    }
};

TEST_F(KillLoop, ConvertAndPrefsSetLeaveTheOldFileOrTheNewOneAndSaySo)
{
    std::mt19937 random(20260101);
    std::chrono::microseconds length{}, prefsLength{};
    WriteText(Dir().File("code.hex"), "0000 006D 0000 0002 0155 00AA 0015 0E47\n");
    const std::string converted = Run({"convert", "code.hex", "--to", "json"}).strOut;
    ASSERT_FALSE(converted.empty());
    Loop({"convert -o",
          "out.json",
          {"convert", "code.hex", "--to", "json", "-o", "out.json"},
          "",
          40,
          [&](const std::string& text) { return text == converted; }},
         "old\n", random, length);
    Loop({"prefs set",
          "profile.ini",
          {"prefs", "set", "SampleLength=7", "ComPort=4"},
          "",
          40,
          [](const std::string& text) {
              return text.find("SampleLength=7") != std::string::npos && text.find("ComPort=4") != std::string::npos;
          }},
         "; kept\n[IR Learner]\nSampleRate=2\nSignalOptimization=0\nSampleLength=2\nComPort=0\n", random, prefsLength);
}

TEST_F(KillLoop, LearnSaveAndRecordLeaveTheOldRemoteOrTheNewOneAndSaySo)
{
    // What is under test is when the file is committed, not the signal: a
    // key of two short pairs is read back in a few milliseconds where NEC's
    // carrier cycles take a second, so each learn takes about 0.4 s.
    WriteText(Dir().File("key.txt"), "carrier=38000 duty=0.33\n+900 -450 +450 -15000\n");
    const std::unique_ptr<CSimProcess> learnSim = StartSim(2, Dir().File("key.txt"), "0.02");
    const std::unique_ptr<CSimProcess> recordSim = StartSim(2, Dir().File("key.txt"), "0.02");
    ASSERT_EQ(Run({"--port", learnSim->Path(), "learn", "--save", "tv.json", "--name", "power"}).nExit, 0);
    const std::string old = ReadText(Dir().File("tv.json"));
    const std::vector<std::string> both{"power", "KEY_MUTE"};
    const auto isNew = [&](const std::string& text) { return KeysOf(text, "tv.json") == both; };
    // The two loops run side by side, each on a learner and a remote of its
    // own; a run after a SIGKILL spends most of two seconds finding the
    // learner the killed run left at the fast line rate, and that wait is
    // the loops' longest part.
    std::thread recordLoop([&] {
        std::mt19937 random(20260103);
        std::chrono::microseconds length{};
        Loop({"record",
              "rec.json",
              {"--port", recordSim->Path(), "record", "rec.json", "--keys", "KEY_MUTE"},
              "k\n",
              6,
              isNew},
             old, random, length);
    });
    std::mt19937 random(20260102);
    std::chrono::microseconds length{};
    Loop({"learn --save",
          "tv.json",
          {"--port", learnSim->Path(), "learn", "--save", "tv.json", "--name", "KEY_MUTE"},
          "",
          6,
          isNew},
         old, random, length);
    recordLoop.join();
}

} // namespace
