// The golden files of tests/data/: real captures learned on the device model
// at every sample rate, with and without signal optimisation, against the
// learn command's JSON for them; and Pronto codes built into the learner's
// code and written back. The expected files were made by earlier builds of
// the command, so a change of learned codes shows here without ../shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "fnmodel/SubFnCopy.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/Json.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/Pronto.h"
#include "platform/Dialog.h"
#include "tests/support/SimFixture.h"

using namespace ircode;

namespace {

const std::filesystem::path kDataDir = IRLEARNER_SOURCE_DIR "/tests/data";

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files of a folder with the given ending, in name order.
std::vector<std::filesystem::path> FilesEndingIn(const std::filesystem::path& dir, const std::string& ending)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ending) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ProntoText(const CLearnedCode& code) { return FormatPronto(TimedToPronto(TimedFromLearned(code))); }

class GoldenCaptureTest : public CSimFixture {
protected:
    // What `irlearner learn --format json --continuous` prints for the key
    // with the profile's SampleRate and SignalOptimization.
    std::string LearnJson(const CHeldKey& key, int sampleRate, int optimisation)
    {
        m_device.SetSignal(key, 0);
        CIrLearner learner;
        CIrLearner::tagPreferences prefs;
        CIrLearner::tagPortSettings port;
        learner.GetPrefs(&prefs, &port);
        prefs.nSampleRate = sampleRate;
        prefs.nSignalOptimization = optimisation;
        learner.SetPrefs(&prefs, &port);
        if (learner.OpenPort(1) != IRL_SUCCESS) return "the device was not found";
        CWnd host;
        if (learner.Learn(&host) != 1 || learner.m_nLastError != IRL_SUCCESS)
            return FormatFailureJson(learner.m_nLastError, learner.GetErrorMessage(learner.m_nLastError).Str());
        // A dialog closed unanswered keeps the code continuous, as --continuous does.
        const DialogRunner previous = SetDialogRunner([](CDialog&) -> INT_PTR { return IDCANCEL; });
        const std::unique_ptr<CIrSubFnObj> obj(learner.Process(0, 0));
        SetDialogRunner(previous);
        const int status = learner.m_nLastError;
        const std::string message = learner.GetErrorMessage(status).Str();
        if (!obj) return FormatFailureJson(status, message);
        const CLearnedCode code = FromSubFn(*obj);
        return FormatLearnJson(status, message, code, ProntoText(code));
    }
};

TEST_F(GoldenCaptureTest, EveryCaptureLearnsAsTheCommandLearnedIt)
{
    const std::vector<std::filesystem::path> captures = FilesEndingIn(kDataDir / "captures", ".sig");
    ASSERT_FALSE(captures.empty());
    for (const std::filesystem::path& capture : captures) {
        CHeldKey key;
        std::string error;
        ASSERT_TRUE(Signals::Parse(FileText(capture), key, error)) << capture << ": " << error;
        for (int rate = 1; rate <= 3; ++rate) {
            for (int optimisation : {0, 1}) {
                const std::string name =
                    capture.stem().string() + "-rate" + std::to_string(rate) + "-opt" + std::to_string(optimisation);
                SCOPED_TRACE(name);
                const std::filesystem::path expected = capture.parent_path() / (name + ".json");
                ASSERT_TRUE(std::filesystem::exists(expected));
                EXPECT_EQ(LearnJson(key, rate, optimisation), FileText(expected));
            }
        }
    }
}

// Each Pronto code is read as send reads it (the format table's row, the
// code builder) into the learned code of its .json file, whose Pronto text,
// read again, gives the same code.
TEST(GoldenPronto, CodesBuildIntoTheLearnedCodeAndComeBack)
{
    const std::vector<std::filesystem::path> codes = FilesEndingIn(kDataDir / "pronto", ".hex");
    ASSERT_FALSE(codes.empty());
    const CFormatRow* pronto = FindFormat("pronto");
    ASSERT_NE(pronto, nullptr);
    auto learned = [&](const std::string& text, CLearnedCode& code) {
        CRemote remote;
        std::string error;
        const bool read = ReadFormat(*pronto, text, remote, error) && remote.keys.size() == 1 &&
                          LearnedOfKey(remote.keys[0], CProtocolSet::Shipped(), code, error);
        EXPECT_TRUE(read) << error;
        return read;
    };
    for (const std::filesystem::path& path : codes) {
        SCOPED_TRACE(path.filename().string());
        CLearnedCode code;
        if (!learned(FileText(path), code)) continue;
        const std::string written = ProntoText(code);
        const std::string json = FormatLearnJson(IRL_SUCCESS, "Success", code, written);
        EXPECT_EQ(json, FileText(path.parent_path() / (path.stem().string() + ".json")));
        CLearnedCode back;
        if (!learned(written, back)) continue;
        EXPECT_EQ(FormatLearnJson(IRL_SUCCESS, "Success", back, ProntoText(back)), json);
    }
}

} // namespace
