// What the learner is doing, as server-sent events: the services publish,
// every open page's event stream waits for the next without polling.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct CWebEvent {
    std::uint64_t nId = 0;
    std::string strType; // armed, captured, sending, stopped, cancelled, progress, error
    std::string strJson; // the event's data, one JSON object
};

class CEventHub {
public:
    void Publish(const std::string& type, const std::string& json);
    // The events from id on (a stream starts at NextId()), waiting up to the
    // time for one; empty on time-out or once closed.
    std::vector<CWebEvent> WaitFrom(std::uint64_t id, std::chrono::milliseconds wait);
    std::uint64_t NextId();
    // Wakes every waiting stream for good: the server is stopping.
    void Close();
    bool Closed();

private:
    static constexpr size_t kKept = 64; // a stream that falls further behind skips the oldest
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CWebEvent> m_events;
    std::uint64_t m_nNext = 1;
    bool m_bClosed = false;
};

// "event: TYPE\nid: N\ndata: JSON\n\n".
std::string FormatSse(const CWebEvent& event);
