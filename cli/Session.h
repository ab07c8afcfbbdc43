// One learner for one command: the profile (created with the learner's own
// defaults the first time), the port it names, opening it with a clear
// reason when that fails, and the status texts with what they mean.
#pragma once

#include <memory>
#include <string>

#include "cli/Cli.h"
#include "cli/PortName.h"
#include "learner/IrLearner.h"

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
    // The port from --port or the profile; prints the error and returns false.
    bool ChoosePort();
    void UsePort(const CPortChoice& port) { m_port = port; }
    // OpenPort on the chosen port; on failure prints why and returns false.
    bool Open();

    CIrLearner& Learner() { return *m_pLearner; }
    const CPortChoice& Port() const { return m_port; }
    const CGlobalOptions& Global() const { return m_global; }
    int Status() const { return m_pLearner->m_nLastError; }
    // "Communications error (status 102: ...)".
    std::string StatusText(int status);
    // Prints the status as an error; returns kExitFailure.
    int Fail(int status);

private:
    const CGlobalOptions& m_global;
    std::unique_ptr<CIrLearner> m_pLearner;
    CPortChoice m_port;
};

// What a status means, for the codes whose text alone says little.
const char* StatusMeaning(int status);
// Creates a missing profile with the learner's defaults; 0, or the errno.
int CreateProfileWithDefaults(CIrLearner& learner);
