// CLircSession: the one learner behind the plugin's callbacks. It owns the
// driver object and the port, follows lircd's open/init/deinit/close calls
// (Session.cpp), sends what lircd renders (Sending.cpp: a keeper thread stops
// a held key once lircd's repeat calls end, and notices a line that hung up)
// and turns captures into mode2 data (Receiving.cpp). Every use of the port
// holds one lock: the driver takes none and keeps one port for the process.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "learner/IrLearner.h"
#include "lirc/LircApi.h"

class CLircSession {
public:
    static CLircSession& Instance();
    ~CLircSession();

    // lircd's lifecycle: open names the device, init opens and arms it
    // (again and again, harmlessly), deinit lets it go once nothing is sent,
    // close stops everything.
    int Open(const char* device);
    int Init();
    int Deinit();
    int Close();

    int Send(ir_remote* remote, ir_ncode* code);
    char* Receive(ir_remote* remotes);
    lirc_t ReadData(lirc_t timeoutUs);
    int Control(unsigned cmd, void* arg);

private:
    using Clock = std::chrono::steady_clock;
    CLircSession() = default;

    // With the lock held.
    void EnsureLearnerLocked();
    bool OpenPortLocked();
    void ClosePortLocked();
    void LineLostLocked(const char* what);
    bool ArmLocked();
    void TakeInputLocked();
    void ReadCaptureLocked();
    bool StartLocked(ir_remote* remote, ir_ncode* code);
    void StopLocked();
    bool SetOption(const std::string& key, const std::string& value);
    bool Mode2Empty();

    void Keep();
    void StartKeeper();
    void StopKeeper();
    void WakeKeeper();
    void ReleaseWatchedLine();

    std::mutex m_mutex;
    std::unique_ptr<std::thread> m_keeper;
    int m_nKeeperPid = 0; // a daemon forks: a thread of the parent is not the child's
    int m_nWakeRead = -1, m_nWakeWrite = -1;
    // The line the keeper is polling: a poll holds the open file, and with
    // it the port's lock, past close(), so closing waits for it to let go.
    std::atomic<int> m_nWatchedFd{-1};
    bool m_bQuit = false;

    std::unique_ptr<CIrLearner> m_learner;
    std::string m_strDevice;
    bool m_bPortOpen = false;
    bool m_bMissingLogged = false; // the device did not answer, and the log said so
    bool m_bCloseWanted = false;   // deinit came while a key was still being sent
    bool m_bArmed = false;
    bool m_bCaptured = false; // the prompt came while armed: a capture waits

    // The code being sent and when to stop it.
    bool m_bSending = false;
    const ir_remote* m_pRemote = nullptr;
    const ir_ncode* m_pCode = nullptr;
    Clock::time_point m_stopAt;

    // Options (drvctl), the profile's values until set.
    int m_nFrameByte = 0;
    bool m_bOptionsSet = false;
    bool m_bServing = false; // init has run: start-up, and with it the options, is over
    CIrLearner::tagPreferences m_prefs{};

    // Mode2 data of the captures not yet handed to LIRC.
    std::deque<lirc_t> m_mode2;
    bool m_bInDecode = false;
    std::string m_strMessages; // the decoded lines of one capture, for lircd
};
