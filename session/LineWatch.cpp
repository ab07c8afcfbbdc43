#include "session/LineWatch.h"

CLineWatch::CLineWatch() : m_pBelow(SetSerialBackend(this)) {}

CLineWatch::~CLineWatch() { SetSerialBackend(m_pBelow); }

int CLineWatch::Open(int port, int baud, char parity, int dataBits)
{
    m_bGone = false;
    return m_pBelow->Open(port, baud, parity, dataBits);
}

void CLineWatch::Write(const char* data, std::size_t length)
{
    RunHook();
    if (m_bCut) return;
    m_pBelow->Write(data, length);
    m_nWritten += static_cast<long long>(length);
}

int CLineWatch::Read()
{
    RunHook();
    const int result = m_pBelow->Read();
    if (result == VPT_FAULT) m_bGone = true;
    return result;
}
