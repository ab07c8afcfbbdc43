// One learner for one command: the profile (created with the learner's own
// defaults the first time), the port it names, opening it with a clear
// reason when that fails, and the status texts with what they mean.
#pragma once

#include <memory>
#include <string>

#include "cli/Cli.h"
#include "cli/PortName.h"
#include "learner/IrLearner.h"
#include "session/LineWatch.h"

class CLearnerSession {
public:
    explicit CLearnerSession(const CGlobalOptions& global);
    ~CLearnerSession();
    CLearnerSession(const CLearnerSession&) = delete;
    CLearnerSession& operator=(const CLearnerSession&) = delete;

    // The profile's preferences; a missing profile is first written with the
    // learner's defaults. False when the profile could not be created (the
    // defaults are then used as they are).
    bool LoadPreferences();
    // Values out of their range are refused (printed, false) with the line
    // that fixes them; lines the learner cannot read are noted.
    bool CheckPreferences();
    // The port from --port or the profile; prints the error and returns false.
    bool ChoosePort();
    // What a command that works with the learner does first: the
    // preferences loaded and checked, the port chosen. kExitOk, or the exit
    // code of the failure (already printed).
    int Prepare();
    void UsePort(const CPortChoice& port) { m_port = port; }
    // OpenPort on the chosen port, after what is left on the line from an
    // earlier run has been drained, and once more when nothing answered (the
    // library's no-answer path returns a learner left at the fast rate to the
    // start rate). On failure prints why and returns false; an interrupt
    // returns false without a word.
    bool Open();
    // The same without a word: false with why it failed ("" when
    // interrupted); again: try once more when nothing answered.
    bool TryOpen(bool again, std::string& why);
    // The line beneath the library: hang-ups, and the hook for long calls.
    CLineWatch& Watch() { return m_watch; }

    CIrLearner& Learner() { return *m_pLearner; }
    const CPortChoice& Port() const { return m_port; }
    const CGlobalOptions& Global() const { return m_global; }
    int Status() const { return m_pLearner->m_nLastError; }
    // "Communications error (status 102: ...)".
    std::string StatusText(int status);
    // StatusText, and for a learner that stopped answering commands while its
    // line still holds, what its version lines say of its firmware (asked of
    // it now) when they say it must be upgraded.
    std::string StatusReport(int status);
    // Prints the status report as an error (that the learner went away, when
    // the line failed under the call); returns kExitFailure.
    int Fail(int status);

private:
    const CGlobalOptions& m_global;
    CLineWatch m_watch; // before the learner: its destructor still closes the port through it
    std::unique_ptr<CIrLearner> m_pLearner;
    CPortChoice m_port;
    bool m_bDefaultsOnly = false; // no profile could be made: the learner's own defaults, unread
};

// What the command says when the line hung up or failed under a call.
extern const char* const kLearnerWentAway;

// Creates a missing profile with the learner's defaults; 0, or the errno.
int CreateProfileWithDefaults(CIrLearner& learner);
