// A serial backend that serves a fuzzer's bytes as the device's replies, on
// the virtual clock. The input is a stream of chunks; each chunk after the
// first waits until the host has written something, so every reply position
// of an exchange can be reached. A zero byte starts a control pair (below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "platform/SerialPort.h"

// The line's own loop is polled millions of times an input: coverage of it
// would only slow the fuzzer down.
#if defined(__clang__)
#define FUZZLINE_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define FUZZLINE_NO_COVERAGE
#endif

class CFuzzLine : public ISerialBackend {
public:
    // Control pairs: 0x00 then X, by X % 8.
    enum : std::uint8_t {
        kNextChunk = 0, // the rest waits until the host has written since the last one
        kFault = 1,     // this poll reports a port fault
        kToggleCts = 2, // the handshake flips
        kSilence = 3,   // nothing for (X / 8 + 1) * 100 ms
        kOpenFails = 4, // the next open reports the port busy
        kEmptyPoll = 5, // this poll finds nothing
        kZeroByte = 6,  // a zero byte (so does 7)
    };

    static constexpr std::uint64_t kPollCeiling = 20'000'000;
    static constexpr unsigned kBlockedIdleMs = 10;

    CFuzzLine(CVirtualClock& clock, const std::uint8_t* data, std::size_t size)
        : m_clock(clock), m_pData(data), m_nSize(size), m_pPrevious(SetSerialBackend(this))
    {
    }
    ~CFuzzLine() override { SetSerialBackend(m_pPrevious); }
    CFuzzLine(const CFuzzLine&) = delete;
    CFuzzLine& operator=(const CFuzzLine&) = delete;

    int Open(int port, int, char, int) override
    {
        if (port < 1) return VPT_ERR_NO_PORT;
        if (m_bOpenFails) {
            m_bOpenFails = false;
            return VPT_ERR_BUSY;
        }
        m_bOpen = true;
        return 0;
    }
    void Close() override { m_bOpen = false; }
    void Write(const char* data, std::size_t length) override
    {
        if (!m_bOpen) return;
        m_strSent.append(data, length);
        m_bWrote = true;
    }
    FUZZLINE_NO_COVERAGE int Read() override
    {
        // Far more polls than the longest chain of time limits an input can
        // build: a call that gets here does not end on its own.
        if (++m_nReads > kPollCeiling) {
            std::fprintf(stderr, "CFuzzLine: no end after %llu polls\n", static_cast<unsigned long long>(m_nReads));
            std::abort();
        }
        if (m_bOpen && m_clock.NowUs() >= m_nQuietUntilUs) {
            while (m_nPos < m_nSize) {
                const std::uint8_t byte = m_pData[m_nPos++];
                if (byte != 0 || m_nPos == m_nSize) return byte;
                const std::uint8_t control = m_pData[m_nPos++];
                switch (control % 8) {
                case kNextChunk:
                    if (m_bWrote) {
                        m_bWrote = false;
                        continue;
                    }
                    m_nPos -= 2; // until the host writes
                    break;
                case kFault: return VPT_FAULT;
                case kToggleCts: m_bCts = !m_bCts; continue;
                case kSilence: m_nQuietUntilUs = m_clock.NowUs() + (control / 8 + 1) * 100'000LL; break;
                case kOpenFails: m_bOpenFails = true; continue;
                case kEmptyPoll: break;
                default: return 0;
                }
                break;
            }
        }
        // Waiting for the host, or out of input, nothing can arrive: let time
        // run faster so that the time limits end sooner. A silence keeps to
        // the millisecond.
        const bool blocked = m_nPos >= m_nSize || (m_pData[m_nPos] == 0 && m_nPos + 1 < m_nSize &&
                                                   m_pData[m_nPos + 1] % 8 == kNextChunk && !m_bWrote);
        m_clock.IdleMs(blocked ? kBlockedIdleMs : 1);
        return VPT_NOTHING;
    }
    int CheckCts() override { return m_bOpen && m_bCts ? 1 : 0; }

    const std::string& Sent() const { return m_strSent; }
    std::uint64_t Reads() const { return m_nReads; }
    bool IsOpen() const { return m_bOpen; }

private:
    CVirtualClock& m_clock;
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
    ISerialBackend* m_pPrevious;
    bool m_bOpen = false;
    bool m_bCts = true;
    bool m_bWrote = false;
    bool m_bOpenFails = false;
    std::int64_t m_nQuietUntilUs = 0;
    std::uint64_t m_nReads = 0;
    std::string m_strSent;
};
