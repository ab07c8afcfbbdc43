// stop: ends a transmission a learner was left in (an earlier send that was
// killed): the escape byte, then the stop frame.
#include <cstdio>

#include "cli/Options.h"
#include "cli/Session.h"

namespace {

int RunStop(const CGlobalOptions& global, const COptions&)
{
    CLearnerSession session(global);
    if (const int failure = session.Prepare(); failure != kExitOk) return failure;
    if (!session.Open()) return kExitFailure;
    CIrLearner& learner = session.Learner();
    if (!learner.DAVOK_StopTestContinuous()) return session.Fail(learner.m_nLastError);
    PrintNote(global, "the learner on " + DescribePort(session.Port()) + " is not transmitting");
    return kExitOk;
}

} // namespace

extern const CCommand g_cmdStop = {
    "stop",
    "stop a learner left transmitting",
    "[--port N|PATH] stop",
    "\n"
    "Stops whatever transmission the learner is in, as `send` does when it ends:\n"
    "the escape byte, then the stop frame. For a learner that an interrupted or\n"
    "killed run left sending.\n",
    {},
    EArgKind::None,
    0,
    "",
    "  irlearner --port 3 stop\n",
    RunStop,
};
