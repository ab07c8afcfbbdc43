// A time limit on a polling loop, read on the replaceable clock: the loop
// polls, and the deadline says when to stop. The order of poll, check and
// time-out is written here once, in the two forms the learner's waits use.
#pragma once

#include "platform/Clock.h"
#include "platform/Export.h"

// What one poll found.
enum class EPoll {
    Again,  // nothing yet: poll again unless the limit has passed
    Done,   // finished, even on the pass on which the limit passes
    InTime, // finished, unless the limit passes on this pass: then too late
};

// When a pass reads the clock for its time-out check, which always comes
// after the poll.
enum class EClockRead {
    AfterPoll,  // the poll's own time counts
    BeforePoll, // what the poll finds on the pass that starts at the limit still counts
};

class IRPLATFORM_API CDeadline {
public:
    // The limit counts from now: more than limitMs later, the deadline has passed.
    explicit CDeadline(unsigned limitMs, EClockRead clockRead = EClockRead::AfterPoll);

    // Polls until the poll has finished or the limit has passed; always polls
    // at least once. True when the poll finished, false on the time-out.
    template <typename Poll>
    bool Wait(Poll&& poll)
    {
        for (;;) {
            const bool lateBefore = m_eClockRead == EClockRead::BeforePoll && HasPassed();
            const EPoll found = poll();
            if (found == EPoll::Done) return true;
            if (m_eClockRead == EClockRead::BeforePoll ? lateBefore : HasPassed()) return false;
            if (found == EPoll::InTime) return true;
        }
    }

    // Reads the clock: whether more than the limit has passed since the start.
    bool HasPassed();

    // Milliseconds from start to later by the time of day alone: across
    // midnight counted on, not a day less; a clock set back comes out near a
    // whole day, so a wait still ends.
    static int ElapsedMs(const SYSTEMTIME& start, const SYSTEMTIME& later);

private:
    SYSTEMTIME m_start;
    unsigned m_nLimitMs;
    EClockRead m_eClockRead;
};
