/*
 * Start turns the listen text into a bound socket, a token, a guard and a full set of routes;
 * Listen then accepts connections on a second thread, and Stop winds both down. A request meets
 * the pre-routing handler first, and a route runs only if the guard allows it. Failures come back
 * as JSON, either from the handler itself or from the error handler, which fills in empty bodies.
 * The handlers registered here refer to the one CState, so it has to outlive the listener thread.
 */
#include "web/WebServer.h"

#include <arpa/inet.h>
#include <thread>

#include "ircode/formats/Format.h"
#include "ircode/formats/Json.h"
#include "web/PageFiles.h"
#include "web/RequestGuard.h"
#include "web/WebContext.h"
#include "web/WebToken.h"

namespace {

// A learn waits on its own connection and each page keeps an event stream
// open: room for a few pages at once.
constexpr size_t kThreads = 16;

// No script, style or connection from anywhere but the server itself, and
// the page is never framed by another.
constexpr const char* kContentPolicy = "default-src 'self'; img-src 'self' data: blob:; style-src 'self'; "
                                       "script-src 'self'; connect-src 'self'; frame-ancestors 'none'; "
                                       "form-action 'self'; base-uri 'none'";

// The last colon separates the port, so "[::1]:8080" gives "::1" and 8080. An empty text leaves
// the defaults, where port 0 asks for a free one.
bool SplitListen(const std::string& listen, std::string& host, int& port, std::string& error)
{
    host = "127.0.0.1";
    port = 0;
    if (listen.empty()) return true;
    const size_t colon = listen.rfind(':');
    std::string address = colon == std::string::npos ? listen : listen.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string digits = listen.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        // Empty digits need their own test because strtol also stops at the terminator there. The
        // end test refuses "80x", and a number too large for long comes back clamped and fails the
        // range test.
        if (digits.empty() || *end != '\0' || value < 0 || value > 65535)
            return error = "--listen takes ADDR:PORT with a port from 0 to 65535, not '" + listen + "'", false;
        port = static_cast<int>(value);
    }
    // inet_pton takes an IPv6 address without its brackets.
    if (address.size() > 1 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    in_addr v4{};
    in6_addr v6{};
    // Nothing is looked up, so a name such as "localhost" is refused.
    if (address.empty() ||
        (inet_pton(AF_INET, address.c_str(), &v4) != 1 && inet_pton(AF_INET6, address.c_str(), &v6) != 1))
        return error = "--listen takes a numeric address (127.0.0.1, ::1, 0.0.0.0), not '" + address + "'", false;
    host = address;
    return true;
}

} // namespace

void Reply(httplib::Response& response, int status, const std::string& json)
{
    response.status = status;
    response.set_content(json, "application/json");
}

void ReplyError(httplib::Response& response, int status, const std::string& message)
{
    Reply(response, status, ErrorJson(message));
}

void ReplyResult(httplib::Response& response, const CServiceResult& result)
{
    Reply(response, result.nHttp, result.strJson);
}

bool ReadBody(const httplib::Request& request, httplib::Response& response, nlohmann::json& body)
{
    // With exceptions off, malformed text yields a discarded value instead of a throw. An array or
    // a bare number parses but is refused too, so callers can look up members by name.
    body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        ReplyError(response, 400, "the body is not a JSON object");
        return false;
    }
    return true;
}

std::string ErrorJson(const std::string& message, const std::string& extra)
{
    // extra is pasted in as it stands, so the caller must have escaped it already.
    return "{\"error\": " + ircode::JsonString(message) + (extra.empty() ? "" : ", " + extra) + "}";
}

// context refers to the store beside it and the handlers capture the state by reference, so a
// CState must stay at one address; the unique_ptr that owns it sees to that.
struct CWebServer::CState {
    CEventHub& hub;
    IWebBackend& backend;
    CRemoteStore store;
    CWebContext context{hub, backend, store};
    httplib::Server server;
    std::unique_ptr<CRequestGuard> pGuard;
    std::string strHost;
    int nPort = 0;
    std::string strToken;
    std::thread listener;

    CState(IWebBackend& withBackend, CEventHub& withHub, const std::string& dir)
        : hub(withHub), backend(withBackend), store(dir)
    {
    }
};

CWebServer::CWebServer(IWebBackend& backend, CEventHub& hub, const std::string& remotesDir)
    : m_pState(std::make_unique<CState>(backend, hub, remotesDir))
{
}

// Destroying a thread that is still joinable would terminate the program.
CWebServer::~CWebServer() { Stop(); }

const std::string& CWebServer::RemotesDir() const { return m_pState->store.Dir(); }

bool CWebServer::Loopback() const
{
    // A prefix is enough because SplitListen has let through only numeric addresses. Before Start
    // the host is empty and the answer is false.
    const std::string& host = m_pState->strHost;
    return host.rfind("127.", 0) == 0 || host == "::1";
}

std::string CWebServer::Address() const
{
    // A URL needs brackets around an IPv6 host to tell its colons from the port's: "::1" becomes
    // "[::1]:8080".
    const std::string host =
        m_pState->strHost.find(':') != std::string::npos ? "[" + m_pState->strHost + "]" : m_pState->strHost;
    return "http://" + host + ":" + std::to_string(m_pState->nPort) + "/?token=" + m_pState->strToken;
}

bool CWebServer::Start(const std::string& listen, std::string& error)
{
    CState& state = *m_pState;
    int port = 0;
    if (!SplitListen(listen, state.strHost, port, error)) return false;
    if (!state.store.Prepare(error)) return false;
    state.strToken = WebToken::Fresh();
    if (state.strToken.empty()) return error = "no random token: the kernel's random source failed", false;
    httplib::Server& server = state.server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server.set_payload_max_length(ircode::kMaxFormatBytes);
    // Binding here rather than on the listener thread lets Start report a failure. Both branches
    // give -1 on failure, so one test covers them, and port 0 is replaced by the port actually
    // obtained.
    state.nPort =
        port == 0 ? server.bind_to_any_port(state.strHost) : (server.bind_to_port(state.strHost, port) ? port : -1);
    if (state.nPort <= 0)
        return error = "cannot listen on " + state.strHost + ":" + std::to_string(port) +
                       " (in use, or not this machine's)",
               false;

    const std::string portText = std::to_string(state.nPort);
    std::vector<std::string> hosts{"127.0.0.1:" + portText, "localhost:" + portText, "[::1]:" + portText};
    if (!Loopback() && state.strHost != "0.0.0.0" && state.strHost != "::")
        hosts.push_back((state.strHost.find(':') != std::string::npos ? "[" + state.strHost + "]" : state.strHost) +
                        ":" + portText);
    const bool anyAddress = state.strHost == "0.0.0.0" || state.strHost == "::";
    state.pGuard = std::make_unique<CRequestGuard>(state.strToken, hosts, state.nPort, anyAddress);

    server.set_pre_routing_handler([&state](const httplib::Request& request, httplib::Response& response) {
        // Set before the check so that refusals carry these headers too.
        response.set_header("Content-Security-Policy", kContentPolicy);
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Referrer-Policy", "no-referrer");
        response.set_header("Cache-Control", "no-store");
        const CGuardVerdict verdict = state.pGuard->Check(
            {request.method, request.path, request.get_header_value("Host"), request.get_header_value("Origin"),
             request.get_header_value("Authorization"), request.get_header_value("Cookie")});
        // Unhandled lets routing go on; Handled ends the request with the refusal.
        if (verdict.Allowed()) return httplib::Server::HandlerResponse::Unhandled;
        ReplyError(response, verdict.nStatus, verdict.strMessage);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            // A body means a handler has already explained its error, which must not be
            // overwritten. The library's own 404 and 413 arrive without one.
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (response.status == 413)
                ReplyError(response, 413,
                           "the upload is over the formats' limit of " + std::to_string(ircode::kMaxFormatBytes) +
                               " bytes");
            else if (response.status == 404)
                ReplyError(response, 404, "no such page or endpoint");
            else
                ReplyError(response, response.status, "request refused");
            return httplib::Server::HandlerResponse::Handled;
        }));

    // The page's own files; its first load with ?token= leaves the token in
    // a cookie and the address bar without it.
    server.Get("/", [&state](const httplib::Request& request, httplib::Response& response) {
        if (request.has_param("token")) {
            if (!state.pGuard->TokenMatches(request.get_param_value("token")))
                return ReplyError(response, 401, "unauthorized: wrong token; use the address serve printed");
            response.set_header("Set-Cookie", state.pGuard->SetCookieHeader());
            // A 303 makes the browser fetch "/" again with GET, this time sending the cookie and
            // no query.
            response.set_redirect("/", 303);
            return;
        }
        for (const CPageFile& file : PageFiles())
            if (std::string_view(file.pszPath) == "/index.html")
                response.set_content(reinterpret_cast<const char*>(file.pData), file.nSize, file.pszType);
    });
    for (const CPageFile& file : PageFiles())
        server.Get(file.pszPath, [&file](const httplib::Request&, httplib::Response& response) {
            // file is held by reference, so the page table must live as long as the server.
            response.set_content(reinterpret_cast<const char*>(file.pData), file.nSize, file.pszType);
        });
    AddLearnerRoutes(server, state.context);
    AddCodeRoutes(server, state.context);
    AddRemoteRoutes(server, state.context);
    AddSendRoutes(server, state.context);
    return true;
}

void CWebServer::Listen()
{
    CState& state = *m_pState;
    // Needs a successful Start, whose socket it serves. Calling it again while the thread runs
    // would terminate the program, since a joinable thread cannot be assigned over.
    state.listener = std::thread([&state] { state.server.listen_after_bind(); });
}

void CWebServer::Stop()
{
    CState& state = *m_pState;
    // Without a running listener there is nothing to stop, so a second call, such as the
    // destructor's, does nothing.
    if (!state.listener.joinable()) return;
    // The order matters: a waiting learn and the open event streams occupy pool threads, and the
    // join returns only once those have finished.
    state.backend.Shutdown();
    state.hub.Close();
    state.server.stop();
    state.listener.join();
}
