// detect: open the port, print the hardware type and the version lines.
#include <cstdio>

#include "cli/Options.h"
#include "cli/Session.h"

namespace {

int RunDetect(const CGlobalOptions& global, const COptions&)
{
    CLearnerSession session(global);
    session.LoadPreferences();
    if (!session.ChoosePort()) return kExitUsage;
    if (!session.Open()) return kExitFailure;
    CIrLearner& learner = session.Learner();
    CIrLearner::tagPreferences prefs;
    CIrLearner::tagPortSettings port;
    learner.GetPrefs(&prefs, &port);
    CStringArray lines;
    learner.GetHardwareVersion(&lines, prefs.nHardwareType);
    if (learner.m_nLastError != IRL_SUCCESS) return session.Fail(learner.m_nLastError);
    std::printf("learner type %d on %s\n", prefs.nHardwareType, DescribePort(session.Port()).c_str());
    for (int i = 0; i < lines.GetSize(); ++i) std::printf("  %s\n", static_cast<const char*>(lines[i]));
    return kExitOk;
}

} // namespace

extern const CCommand g_cmdDetect = {
    "detect",
    "open the port, print the hardware type and the version lines",
    "[--port N|PATH] detect",
    "\n"
    "Opens the port, finds out which learner answers (type 1 or type 2) and prints\n"
    "its type and version lines.\n",
    {},
    EArgKind::None,
    0,
    "",
    "  irlearner --port /dev/ttyUSB0 detect\n",
    false,
    RunDetect,
};
