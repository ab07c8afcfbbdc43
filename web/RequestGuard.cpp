/*
 * Decides whether one request is served. Check tests the Host, then for API paths the Origin and
 * the token, and the first failure sets the answer. Host and Origin both go through KnownHost,
 * bearer and cookie both through TokenMatches. SetCookieHeader writes the same cookie name that
 * CookieToken looks for, which is how a browser hands the token back. The constructor sets all the
 * state and the other methods only read it.
 */
#include "web/RequestGuard.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>

#include "web/WebToken.h"

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

} // namespace

// Compared in capitals as given; any other method counts as reading and skips the Origin test in
// Check.
bool ChangesState(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

CRequestGuard::CRequestGuard(std::string token, std::vector<std::string> hosts, int port, bool anyAddress)
    : m_strToken(std::move(token)), m_hosts(std::move(hosts)), m_strCookie("irlearner_" + std::to_string(port)),
      m_nPort(port), m_bAnyAddress(anyAddress)
{
    // KnownHost lowers what it looks up, so an entry kept with capitals would never match.
    for (std::string& host : m_hosts) host = Lower(host);
}

bool CRequestGuard::KnownHost(const std::string& host) const
{
    if (std::find(m_hosts.begin(), m_hosts.end(), Lower(host)) != m_hosts.end()) return true;
    if (!m_bAnyAddress) return false;
    const std::string port = ":" + std::to_string(m_nPort);
    if (host.size() <= port.size() || host.compare(host.size() - port.size(), port.size(), port) != 0) return false;
    std::string address = host.substr(0, host.size() - port.size());
    // An IPv6 host comes in brackets, which inet_pton does not take: "[::1]:8080" becomes "::1".
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, address.c_str(), &v4) == 1 || inet_pton(AF_INET6, address.c_str(), &v6) == 1;
}

bool CRequestGuard::TokenMatches(const std::string& candidate) const
{
    // An empty token matches nothing, or a request without credentials would equal it.
    return !m_strToken.empty() && WebToken::Equal(candidate, m_strToken);
}

std::string CRequestGuard::CookieToken(const std::string& header) const
{
    size_t at = 0;
    while (at <= header.size()) {
        // Without a further ';' the pair runs to the header's end; at then passes the size and the
        // loop stops.
        const size_t end = std::min(header.find(';', at), header.size());
        const std::string pair = Trim(header.substr(at, end - at));
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == m_strCookie) return pair.substr(eq + 1);
        at = end + 1;
    }
    return "";
}

std::string CRequestGuard::SetCookieHeader() const
{
    return m_strCookie + "=" + m_strToken + "; Path=/; HttpOnly; SameSite=Strict";
}

CGuardVerdict CRequestGuard::Check(const CGuardRequest& request) const
{
    // A page on another name that resolves here (DNS rebinding) names its
    // own host: nothing at all is served to it.
    if (!KnownHost(request.strHost)) return {403, "forbidden: the Host '" + request.strHost + "' is not this server"};
    const bool api = request.strPath == "/api" || request.strPath.rfind("/api/", 0) == 0;
    if (!api) return {};
    const bool changes = ChangesState(request.strMethod);
    std::string bearer;
    // The scheme may be in any case. "Bearer" with nothing after it is trimmed to six characters,
    // fails the comparison and counts as no bearer.
    if (const std::string auth = Trim(request.strAuthorization); Lower(auth.substr(0, 7)) == "bearer ")
        bearer = Trim(auth.substr(7));
    const std::string cookie = CookieToken(request.strCookie);
    // Browsers send Origin with every request that changes state; a
    // program with the token in its header need not. A cookie alone,
    // with no Origin to show where the request came from, is refused.
    if (changes) {
        if (!request.strOrigin.empty()) {
            const std::string origin = Lower(request.strOrigin);
            const bool own = origin.rfind("http://", 0) == 0 && KnownHost(origin.substr(7));
            if (!own) return {403, "forbidden: the Origin '" + request.strOrigin + "' is not this server's page"};
        } else if (bearer.empty() && !cookie.empty()) {
            return {403, "forbidden: a request that changes state from a browser must name its Origin"};
        }
    }
    // A bearer shuts out the cookie even when it is wrong: it also lifted the demand for an Origin
    // above, so falling back to the cookie would let a cookie through without one.
    if (TokenMatches(bearer) || (bearer.empty() && TokenMatches(cookie))) return {};
    if (bearer.empty() && cookie.empty())
        return {401, "unauthorized: the API needs the token (Authorization: Bearer TOKEN, or open the page's address)"};
    return {401, "unauthorized: wrong token"};
}
