// detect: open the port, print the hardware type and the version lines.
#include <cstdio>

#include "cli/Options.h"
#include "cli/Session.h"

int RunDetect(const CGlobalOptions& global, const CArgs& args)
{
    COptions options;
    if (int exitCode; !ReadCommandOptions("detect", args, {}, 0, options, exitCode)) return exitCode;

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
