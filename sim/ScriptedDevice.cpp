#include "sim/ScriptedDevice.h"

CScriptedDevice::CScriptedDevice(CVirtualClock& clock) : m_clock(clock), m_pPrevious(SetSerialBackend(this)) {}

CScriptedDevice::~CScriptedDevice() { SetSerialBackend(m_pPrevious); }

CScriptedDevice& CScriptedDevice::When(const std::string& trigger, const std::string& reply, int afterMs)
{
    m_rules.push_back({trigger, reply, afterMs, false});
    FireRules();
    return *this;
}

CScriptedDevice& CScriptedDevice::Pending(const std::string& bytes, int afterMs)
{
    m_timed.push_back({m_clock.NowUs() + std::int64_t(afterMs) * 1000, bytes});
    return *this;
}

CScriptedDevice& CScriptedDevice::At(std::int64_t us, const std::string& bytes)
{
    m_timed.push_back({us, bytes});
    return *this;
}

void CScriptedDevice::SetCtsSequence(std::vector<int> answers)
{
    m_ctsSequence = std::move(answers);
    m_nCtsIndex = 0;
}

void CScriptedDevice::SetOpenResults(std::vector<int> results)
{
    m_openResults = std::move(results);
    m_nOpenIndex = 0;
}

void CScriptedDevice::SetFaultAtUs(std::int64_t us) { m_nFaultAtUs = us; }

void CScriptedDevice::SetIdleFault(bool fault) { m_bIdleFault = fault; }

// Fires the next rules whose trigger has been sent since the last fired one.
void CScriptedDevice::FireRules()
{
    for (Rule& rule : m_rules) {
        if (rule.bFired) continue;
        const size_t at = rule.strTrigger.empty() ? m_nMatchFrom : m_strSent.find(rule.strTrigger, m_nMatchFrom);
        if (at == std::string::npos) return; // rules fire in order
        rule.bFired = true;
        m_nMatchFrom = at + rule.strTrigger.size();
        m_timed.push_back({m_clock.NowUs() + std::int64_t(rule.nAfterMs) * 1000, rule.strReply});
    }
}

int CScriptedDevice::Open(int port, int baud, char, int)
{
    int result = m_nOpenResult;
    if (!m_openResults.empty()) {
        result = m_openResults[m_nOpenIndex < m_openResults.size() ? m_nOpenIndex : m_openResults.size() - 1];
        ++m_nOpenIndex;
    } else if (port < 1) {
        result = VPT_ERR_NO_PORT;
    }
    m_events.push_back("open " + std::to_string(port) + "@" + std::to_string(baud) + (result ? " failed" : ""));
    m_bOpen = result == 0;
    m_nBaud = m_bOpen ? baud : 0;
    return result;
}

void CScriptedDevice::Close()
{
    m_events.push_back("close");
    m_bOpen = false;
}

void CScriptedDevice::Write(const char* data, std::size_t length)
{
    if (!m_bOpen) return;
    m_strSent.append(data, length);
    FireRules();
}

int CScriptedDevice::Read()
{
    ++m_nReads;
    const std::int64_t now = m_clock.NowUs();
    if (now >= m_nFaultAtUs) return VPT_FAULT;
    if (m_bOpen) {
        // The earliest due chunk gives its first byte.
        Timed* due = nullptr;
        for (Timed& t : m_timed)
            if (t.nAtUs <= now && !t.strBytes.empty() && (!due || t.nAtUs < due->nAtUs)) due = &t;
        if (due) {
            const unsigned char byte = static_cast<unsigned char>(due->strBytes.front());
            due->strBytes.erase(0, 1);
            return byte;
        }
    }
    m_clock.IdleMs(1);
    return m_bIdleFault ? VPT_FAULT : VPT_NOTHING;
}

int CScriptedDevice::CheckCts()
{
    if (!m_ctsSequence.empty()) {
        const int answer = m_ctsSequence[m_nCtsIndex < m_ctsSequence.size() ? m_nCtsIndex : m_ctsSequence.size() - 1];
        ++m_nCtsIndex;
        return answer;
    }
    return m_bCts ? 1 : 0;
}
