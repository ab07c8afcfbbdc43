// A scripted device for tests that need exact bytes: when the host has sent
// a given text, answer given bytes after a given time (virtual clock). It
// records everything the host sent. Installed as the serial backend for its
// lifetime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialPort.h"

class CScriptedDevice : public ISerialBackend {
public:
    explicit CScriptedDevice(CVirtualClock& clock);
    ~CScriptedDevice() override;
    CScriptedDevice(const CScriptedDevice&) = delete;
    CScriptedDevice& operator=(const CScriptedDevice&) = delete;

    // Rules fire in order, each once: when what the host sent since the last
    // fired rule contains trigger, reply goes out afterMs later (bytes then
    // come one per poll). An empty trigger fires at once (at open, or after
    // the previous rule).
    CScriptedDevice& When(const std::string& trigger, const std::string& reply, int afterMs = 0);
    // Bytes that are waiting for the host from the start.
    CScriptedDevice& Pending(const std::string& bytes, int afterMs = 0);
    // Bytes at an absolute time of the clock's time line (microseconds).
    CScriptedDevice& At(std::int64_t us, const std::string& bytes);

    void SetCts(bool ready) { m_bCts = ready; }
    void SetCtsSequence(std::vector<int> answers); // successive CheckCts results, then the last forever
    void SetOpenResult(int result) { m_nOpenResult = result; }
    void SetOpenResults(std::vector<int> results); // successive Open results, then the last
    void SetFaultAtUs(std::int64_t us);            // Read reports a fault from then on
    void SetIdleFault(bool fault);                 // Read reports a fault instead of nothing

    const std::string& Sent() const { return m_strSent; }
    void ClearSent() { m_strSent.clear(); }
    bool IsOpen() const { return m_bOpen; }
    int OpenBaud() const { return m_nBaud; }
    // "open <port>@<baud>" and "close", in order; sent text is in Sent().
    const std::vector<std::string>& Events() const { return m_events; }
    int ReadCount() const { return m_nReads; }

    int Open(int port, int baud, char parity, int dataBits) override;
    void Close() override;
    void Write(const char* data, std::size_t length) override;
    int Read() override;
    int CheckCts() override;

private:
    struct Rule {
        std::string strTrigger;
        std::string strReply;
        int nAfterMs;
        bool bFired;
    };
    struct Timed {
        std::int64_t nAtUs;
        std::string strBytes;
    };
    void FireRules();

    CVirtualClock& m_clock;
    ISerialBackend* m_pPrevious;
    std::vector<Rule> m_rules;
    std::vector<Timed> m_timed;
    std::string m_strSent;
    size_t m_nMatchFrom = 0;
    bool m_bCts = true;
    std::vector<int> m_ctsSequence;
    size_t m_nCtsIndex = 0;
    int m_nOpenResult = 0;
    std::vector<int> m_openResults;
    size_t m_nOpenIndex = 0;
    std::int64_t m_nFaultAtUs = INT64_MAX;
    bool m_bIdleFault = false;
    bool m_bOpen = false;
    int m_nBaud = 0;
    int m_nReads = 0;
    std::vector<std::string> m_events;
};
