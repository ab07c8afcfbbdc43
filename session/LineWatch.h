// The serial line as the command sees it beneath the library: every call goes
// on to the backend below, a hang-up or read error is remembered (the
// library's waits pass over port faults; the host must not), and a hook runs
// on every read and write, which is where the command gets to act while a
// library call holds the thread.
#pragma once

#include <functional>

#include "platform/SerialPort.h"

class CLineWatch : public ISerialBackend {
public:
    CLineWatch();           // installs itself over the current backend
    ~CLineWatch() override; // puts that one back
    CLineWatch(const CLineWatch&) = delete;
    CLineWatch& operator=(const CLineWatch&) = delete;

    // A read failed or the line hung up since the port was last opened.
    bool LineGone() const { return m_bGone; }
    void SetHook(std::function<void()> hook) { m_hook = std::move(hook); }
    // Nothing more reaches the device: writes are dropped from here on.
    void Cut() { m_bCut = true; }
    long long BytesWritten() const { return m_nWritten; }

    int Open(int port, int baud, char parity, int dataBits) override;
    void Close() override { m_pBelow->Close(); }
    void Write(const char* data, std::size_t length) override;
    int Read() override;
    int CheckCts() override { return m_pBelow->CheckCts(); }
    int Descriptor() const override { return m_pBelow->Descriptor(); }
    int Buffered() const override { return m_pBelow->Buffered(); }

private:
    void RunHook()
    {
        if (m_hook) m_hook();
    }
    ISerialBackend* m_pBelow;
    std::function<void()> m_hook;
    bool m_bGone = false;
    bool m_bCut = false;
    long long m_nWritten = 0;
};
