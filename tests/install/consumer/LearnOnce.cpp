// A host program built against an installed irlearner, outside its tree:
// finds the learner on port 1 (IRLEARNER_COM1), learns one key and prints
// what it learned in the code library's terms (Pronto hex, the protocol).
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <irlearner/fnmodel/SubFnCopy.h>
#include <irlearner/ircode/SignalCode.h>
#include <irlearner/ircode/formats/Pronto.h>
#include <irlearner/ircode/protocols/Protocols.h>
#include <irlearner/learner/IrLearner.h>
#include <irlearner/platform/Profile.h>

using namespace ircode;

namespace {

// Paces the learner's wait and gives up after a while, as a host would.
class CWaitWindow : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_LEARNER_POLL) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() - m_start > std::chrono::seconds(20)) CIrLearner::AbortLearnTask();
        return 0;
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: learn-once PROFILE\n");
        return 2;
    }
    Profile::SetPath(argv[1]);
    CIrLearner learner;
    learner.LoadPreferences();
    if (learner.OpenPort(1) != 100) {
        std::printf("open: %s\n", learner.GetErrorMessage(learner.m_nLastError).Str().c_str());
        return 1;
    }
    const int type = learner.m_prefs.nHardwareType;
    std::printf("type: %d\n", type);
    CStringArray lines;
    learner.GetHardwareVersion(&lines, type);
    for (int i = 0; i < lines.GetSize(); ++i) std::printf("version: %s\n", lines[i].Str().c_str());

    CWaitWindow window;
    learner.Learn(&window);
    std::unique_ptr<CIrSubFnObj> learned(learner.Process(0, 0));
    std::printf("status: %d\n", learner.m_nLastError);
    learner.ClosePort();
    if (!learned) return 1;

    const CLearnedCode code = FromSubFn(*learned);
    std::printf("pronto: %s\n", FormatPronto(TimedToPronto(TimedFromLearned(code))).c_str());
    const std::vector<CProtocolMatch> matches = CProtocolSet::Shipped().Decode(SignalFromLearned(code));
    std::printf("protocol: %s\n", matches.empty() ? "none" : matches.front().strProtocol.c_str());
    return 0;
}
