/*
 * Numbers published events and hands them to waiting readers from a limited backlog. Publish
 * appends under the mutex and wakes the waiters; a reader starts at NextId, passes that id to
 * WaitFrom, and goes on from one past the last id it got. After Close a wait returns at once with
 * nothing, so a reader must ask Closed to tell that from a timeout.
 */
#include "web/EventHub.h"

void CEventHub::Publish(const std::string& type, const std::string& json)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({m_nNext++, type, json});
        // Once more than kKept are held the oldest goes, so a reader that falls too far behind
        // misses events without being told.
        if (m_events.size() > kKept) m_events.pop_front();
    }
    m_changed.notify_all();
}

std::vector<CWebEvent> CEventHub::WaitFrom(std::uint64_t id, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before sleeping, so waiting events return at once: with m_nNext at 8
    // and id 7, event 7 is ready.
    m_changed.wait_for(lock, wait, [&] { return m_bClosed || m_nNext > id; });
    std::vector<CWebEvent> events;
    if (m_bClosed) return events;
    for (const CWebEvent& event : m_events)
        if (event.nId >= id) events.push_back(event);
    return events;
}

std::uint64_t CEventHub::NextId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nNext;
}

void CEventHub::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
    }
    m_changed.notify_all();
}

bool CEventHub::Closed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bClosed;
}

std::string FormatSse(const CWebEvent& event)
{
    // The data is one line of JSON: the writers escape newlines in strings.
    std::string data = event.strJson;
    // A raw newline would end the data field early.
    for (char& c : data)
        if (c == '\n') c = ' ';
    return "event: " + event.strType + "\nid: " + std::to_string(event.nId) + "\ndata: " + data + "\n\n";
}
