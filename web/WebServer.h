// irlearner serve's server: the address it listens on, the guard every
// request passes first, the page's files, the API's groups of endpoints,
// and a stop that leaves the learner idle.
#pragma once

#include <memory>
#include <string>

class CEventHub;
class IWebBackend;

class CWebServer {
public:
    // The backend drives the learner and publishes to the hub; both outlive
    // the server.
    CWebServer(IWebBackend& backend, CEventHub& hub, const std::string& remotesDir);
    ~CWebServer();
    CWebServer(const CWebServer&) = delete;
    CWebServer& operator=(const CWebServer&) = delete;

    // listen: "ADDR:PORT", "ADDR" or "" (127.0.0.1, a free port). False with why.
    bool Start(const std::string& listen, std::string& error);
    // http://ADDR:PORT/?token=TOKEN
    std::string Address() const;
    bool Loopback() const;
    const std::string& RemotesDir() const;
    // Serves on a thread of its own until Stop.
    void Listen();
    // The learner left idle first (a capture cancelled, a transmission
    // stopped), then every event stream woken and the server closed.
    void Stop();

private:
    struct CState;
    std::unique_ptr<CState> m_pState;
};
