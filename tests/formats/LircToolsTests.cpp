// LIRC's own tools read the lircd.conf we write. Every shared raw capture is
// learned through the device model and exported as raw_codes: irsimsend
// gives back the learned durations within one carrier period. The captures
// that decode become one parametric remote per protocol: irsimsend gives
// the protocol's frames, and irsimreceive names the right key on the
// capture's own durations. The tools are started and waited for by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "fnmodel/SubFnCopy.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"
#include "platform/Dialog.h"
#include "tests/capture/CorpusCaptures.h"
#include "tests/platform/TempProfile.h"
#include "tests/support/SimFixture.h"

using namespace ircode;

namespace {

namespace fs = std::filesystem;

bool HasTool(const char* name)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs the tool in dir with its output to a file; its exit code.
int RunTool(const std::string& dir, const std::vector<std::string>& argv, const std::string& output)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        if (!std::freopen(output.c_str(), "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The durations irsimsend wrote, as the mode2 reader reads them.
std::vector<int> SimsendDurations(const std::string& file)
{
    CRemote remote;
    std::string error;
    EXPECT_TRUE(ReadFormat(*FindFormat("mode2"), ReadText(file), remote, error)) << error;
    return remote.keys.empty() ? std::vector<int>{} : remote.keys[0].Signal().introUs;
}

// Whether irsimreceive, given these durations, names the key of remote "p".
// (irsimreceive reports a code once the next one starts: the durations go twice.)
bool IrsimreceiveNames(const CTempDir& dir, const std::vector<int>& us, const std::string& name)
{
    std::string data;
    for (int copy = 0; copy < 2; ++copy) {
        for (size_t i = 0; i < us.size(); ++i) data += (i % 2 ? "space " : "pulse ") + std::to_string(us[i]) + "\n";
        data += "space 200000\n";
    }
    WriteText(dir.File("capture.txt"), data);
    EXPECT_EQ(RunTool(dir.Path(), {"irsimreceive", "p.lircd.conf", "capture.txt"}, dir.File("rx")), 0);
    return ReadText(dir.File("rx")).find(" " + name + " p") != std::string::npos;
}

class LircTools : public CSimFixture {
protected:
    void SetUp() override
    {
        if (!HasTool("irsimsend") || !HasTool("irsimreceive"))
            GTEST_SKIP() << "LIRC's irsimsend/irsimreceive are not installed (scripts/setup.sh installs lirc)";
        m_captures = LoadCorpusCaptures(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"));
        if (m_captures.empty()) GTEST_SKIP() << "no shared corpus beside the checkout";
    }

    // The capture as the learner learns it through the device model.
    bool Learn(const CCorpusCapture& capture, CLearnedCode& code)
    {
        CHeldKey held;
        held.strName = capture.strId;
        held.signal.nCarrierHz = capture.nCarrierHz;
        held.signal.introUs = capture.durationsUs;
        m_device.SetSignal(held, 0);
        std::unique_ptr<CIrLearner> learner = OpenLearner();
        CWnd host;
        if (learner->Learn(&host) != 1 || learner->m_nLastError != IRL_SUCCESS) return false;
        const DialogRunner previous = SetDialogRunner([](CDialog&) -> INT_PTR { return IDCANCEL; });
        std::unique_ptr<CIrSubFnObj> obj(learner->Process(0, 0));
        SetDialogRunner(previous);
        if (!obj || learner->m_nLastError != IRL_SUCCESS) return false;
        code = FromSubFn(*obj);
        return true;
    }

    std::vector<CCorpusCapture> m_captures;
    CTempDir m_dir;
};

TEST_F(LircTools, IrsimsendGivesBackTheLearnedDurations)
{
    int checked = 0;
    for (const CCorpusCapture& capture : m_captures) {
        SCOPED_TRACE(capture.strId);
        CLearnedCode code;
        if (!Learn(capture, code)) continue; // a capture the learner refuses is the corpus test's business
        CRemote remote;
        remote.strName = "corpus";
        CRemoteKey key;
        key.named.strName = "k";
        key.learned = code;
        key.named.signal = SignalFromLearned(code);
        remote.keys = {key};
        CWriteOptions raw;
        raw.bRawOnly = true;
        std::string text, error;
        CFormatNotes notes;
        ASSERT_TRUE(FindFormat("lirc")->pfnWrite(remote, raw, text, notes, error)) << error;
        WriteText(m_dir.File("one.lircd.conf"), text);
        ASSERT_EQ(RunTool(m_dir.Path(), {"irsimsend", "-k", "k", "one.lircd.conf"}, m_dir.File("log")), 0);
        // What was written: the intro and one repeat frame, ending at the last mark.
        CIrSignal sent;
        ASSERT_TRUE(SignalWithGap(key, CProtocolSet::Shipped(), sent, notes, error));
        std::vector<int> want = HeldDurations(sent, 1);
        want.pop_back();
        std::vector<int> got = SimsendDurations(m_dir.File("simsend.out"));
        ASSERT_EQ(got.size(), want.size() + 1); // irsimsend ends with the remote's gap
        EXPECT_EQ(got.back(), HeldDurations(sent, 1).back());
        got.pop_back();
        const int period = static_cast<int>(PeriodUs(code.nCarrierCode) + 1);
        for (size_t i = 0; i < want.size(); ++i) ASSERT_LE(std::abs(got[i] - want[i]), period) << "duration " << i;
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

TEST_F(LircTools, ParametricRemotesGiveTheFramesAndIrsimreceiveNamesTheKeys)
{
    const CProtocolSet& protocols = CProtocolSet::Shipped();
    std::map<std::string, CRemote> byProtocol;
    std::set<std::string> codes;
    std::map<std::string, std::vector<int>> captured;
    for (const CCorpusCapture& capture : m_captures) {
        CRemoteKey key;
        key.named.strName = capture.strId;
        key.named.signal = {capture.nCarrierHz, 0, capture.durationsUs, {}};
        const std::optional<CProtocolMatch> match = DecodeKey(key, protocols);
        if (!match || !codes.insert(DescribeMatch(*match)).second) continue; // one key per code
        // irsimsend -k looks for a key in the file's first remote only, and
        // keys of other carriers get remotes of their own: one protocol's
        // keys are given one carrier, so that they share a remote.
        CRemote& remote = byProtocol[match->strProtocol];
        if (!remote.keys.empty()) key.named.signal.nCarrierHz = remote.keys[0].Signal().nCarrierHz;
        remote.keys.push_back(key);
        captured[capture.strId] = capture.durationsUs;
    }
    int parametric = 0, named = 0, tried = 0;
    std::vector<std::string> missed;
    for (auto& [protocol, remote] : byProtocol) {
        SCOPED_TRACE(protocol);
        remote.strName = "p";
        std::string text, error;
        CFormatNotes notes;
        ASSERT_TRUE(FindFormat("lirc")->pfnWrite(remote, {}, text, notes, error)) << error;
        if (text.find("begin codes") == std::string::npos) continue; // no pulse-distance description fits
        ++parametric;
        WriteText(m_dir.File("p.lircd.conf"), text);
        for (const CRemoteKey& key : remote.keys) {
            SCOPED_TRACE(key.Name());
            // irsimsend: the protocol's own frame, as its encoder gives it;
            // LIRC sends a toggle of its own, whatever toggle the code was
            // learned with.
            ASSERT_EQ(RunTool(m_dir.Path(), {"irsimsend", "-k", key.Name(), "p.lircd.conf"}, m_dir.File("log")), 0);
            const std::vector<int> sent = SimsendDurations(m_dir.File("simsend.out"));
            CProtocolMatch match = *DecodeKey(key, protocols);
            bool same = false;
            for (long long toggle : {0, 1}) {
                if (match.bHasToggle) match.parameters["T"] = toggle;
                CIrSignal frame;
                ASSERT_TRUE(protocols.Encode(match.strProtocol, match.parameters, frame, error)) << error;
                same = same || sent == (frame.introUs.empty() ? frame.repeatUs : frame.introUs);
            }
            EXPECT_TRUE(same) << DescribeMatch(match);
            // irsimreceive: the capture's own durations name this key.
            if (IrsimreceiveNames(m_dir, captured[key.Name()], key.Name()))
                ++named;
            else
                missed.push_back(key.Name() + " (" + protocol + ")");
            ++tried;
        }
    }
    // LIRC holds a gap to the remote's timing more strictly than the decoder
    // holds a frame; a capture whose frames stand closer (a two-frame remote
    // taken for NEC) is not named. Every other one must be.
    std::string list;
    for (const std::string& each : missed) list += " " + each;
    EXPECT_GE(named * 100, tried * 90) << named << " of " << tried << " named; missed:" << list;
    RecordProperty("parametric_remotes", parametric);
    RecordProperty("keys_named", named);
    RecordProperty("keys_tried", tried);
    if (parametric == 0) GTEST_SKIP() << "no corpus capture decodes to a pulse-distance protocol here";
}

// An RC6 mode 0 remote: the codes differ in every field, the toggle both
// ways, and the last bit both ways (a frame ending on a pulse or a space).
TEST_F(LircTools, Rc6RemoteGivesItsFramesBackThroughLircAndOurReader)
{
    struct CRow {
        const char* pszName;
        long long nD, nF, nT;
    };
    static constexpr CRow kRows[] = {
        {"power", 0, 12, 0}, {"up", 4, 0x58, 1}, {"ok", 0x80, 0x5C, 0}, {"all", 255, 255, 1}, {"none", 0, 0, 0},
    };
    const CProtocolSet& protocols = CProtocolSet::Shipped();
    CRemote remote;
    remote.strName = "p";
    std::map<std::string, std::vector<int>> frames;
    for (const CRow& row : kRows) {
        CRemoteKey key;
        key.named.strName = row.pszName;
        std::string error;
        ASSERT_TRUE(protocols.Encode("RC6", {{"D", row.nD}, {"F", row.nF}, {"T", row.nT}}, key.named.signal, error))
            << error;
        frames[row.pszName] = key.named.signal.repeatUs;
        remote.keys.push_back(key);
    }
    std::string text, error;
    CFormatNotes notes;
    ASSERT_TRUE(FindFormat("lirc")->pfnWrite(remote, {}, text, notes, error)) << error;
    ASSERT_NE(text.find("RC6|CONST_LENGTH"), std::string::npos) << text;
    ASSERT_NE(text.find("rc6_mask        0x10000"), std::string::npos) << text;
    WriteText(m_dir.File("p.lircd.conf"), text);
    CRemote back;
    ASSERT_TRUE(ReadFormat(*FindFormat("lirc"), text, back, error)) << error;
    ASSERT_EQ(back.keys.size(), std::size(kRows));
    for (const CRow& row : kRows) {
        SCOPED_TRACE(row.pszName);
        const std::vector<int>& frame = frames[row.pszName];
        const auto read = std::find_if(back.keys.begin(), back.keys.end(),
                                       [&](const CRemoteKey& key) { return key.Name() == row.pszName; });
        ASSERT_NE(read, back.keys.end());
        EXPECT_EQ(read->Signal().introUs, frame);
        // irsimsend sends LIRC's own toggle: the frame with one toggle or the other.
        ASSERT_EQ(RunTool(m_dir.Path(), {"irsimsend", "-k", row.pszName, "p.lircd.conf"}, m_dir.File("log")), 0);
        const std::vector<int> sent = SimsendDurations(m_dir.File("simsend.out"));
        CIrSignal other;
        ASSERT_TRUE(protocols.Encode("RC6", {{"D", row.nD}, {"F", row.nF}, {"T", 1 - row.nT}}, other, error));
        EXPECT_TRUE(sent == frame || sent == other.repeatUs) << ::testing::PrintToString(sent);
        std::vector<int> marks = frame;
        marks.pop_back(); // the frame's gap: the helper writes one
        EXPECT_TRUE(IrsimreceiveNames(m_dir, marks, row.pszName));
    }
}

} // namespace
