// The learner object: construction, destruction, the two process-wide flags
// and the status texts.
#include "learner/IrLearner.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/Resources.h"
#include "platform/SerialPort.h"

std::atomic<int> CIrLearner::s_bTaskRunning{0};
std::atomic<int> CIrLearner::s_bAbortRequested{0};

namespace {
// Wakes a Process waiting for the busy flag. A condition variable rather than
// the atomic's own wait: that one brings a process-wide unique symbol into
// the module, and a module with one can never be unloaded.
std::mutex g_taskMutex;
std::condition_variable g_taskReleased;
} // namespace

void CTaskClaim::WaitAndClaim()
{
    std::unique_lock<std::mutex> lock(g_taskMutex);
    g_taskReleased.wait(lock, [this] { return TryClaim(); });
}

void CTaskClaim::Release()
{
    if (!m_bHeld) return;
    m_bHeld = false;
    CIrLearner::s_bTaskRunning.store(0);
    // Taken so that a waiter between its test and its wait cannot miss this.
    {
        std::lock_guard<std::mutex> lock(g_taskMutex);
    }
    g_taskReleased.notify_all();
}

CIrLearner::CIrLearner()
{
    GetPrefDefaults(&m_prefs, &m_portSettings);
    m_customFreqs.LoadCustomFreqs();
}

CIrLearner::~CIrLearner()
{
    delete m_pDebugWnd;
    m_pDebugWnd = nullptr;
    ClosePort();
}

void CIrLearner::AbortLearnTask()
{
    if (s_bTaskRunning.load() != 0) s_bAbortRequested.store(1);
}

CString CIrLearner::GetErrorMessage(int status)
{
    static constexpr struct {
        int nStatus;
        UINT nString;
    } kTexts[] = {{100, 800}, {101, 801}, {102, 801}, {103, 802}, {104, 803}, {105, 811},
                  {106, 804}, {107, 805}, {108, 806}, {109, 807}, {110, 808}, {111, 810}};
    UINT id = 809;
    for (const auto& row : kTexts) {
        if (row.nStatus == status) {
            id = row.nString;
            break;
        }
    }
    CString text;
    LoadResourceString(id, text);
    return text;
}

vpt_comm_parameters& vpt_comm_parameters::operator=(const vpt_comm_parameters& other)
{
    if (this != &other) std::memcpy(bytes, other.bytes, sizeof bytes);
    return *this;
}
