// Who may talk to the server: the Host a request names (against DNS
// rebinding), the Origin of a request that changes state (against other
// pages in the same browser), and the token every API call carries.
#pragma once

#include <string>
#include <vector>

struct CGuardRequest {
    std::string strMethod;
    std::string strPath; // without the query
    std::string strHost;
    std::string strOrigin;        // "" when the header is absent
    std::string strAuthorization; // the Authorization header
    std::string strCookie;        // the Cookie header
};

struct CGuardVerdict {
    int nStatus = 0; // 0: let through; else 401 or 403
    std::string strMessage;
    bool Allowed() const { return nStatus == 0; }
};

class CRequestGuard {
public:
    // hosts: every "name:port" the server answers as (127.0.0.1:8080,
    // localhost:8080, and the --listen address). anyAddress: listening on
    // every address, any numeric address with the port is ours too (a
    // rebinding page names a host name, never an address).
    CRequestGuard(std::string token, std::vector<std::string> hosts, int port, bool anyAddress = false);

    CGuardVerdict Check(const CGuardRequest& request) const;
    bool TokenMatches(const std::string& candidate) const;
    // The cookie the page gets; it names the port, since browsers share
    // cookies between the ports of one host.
    const std::string& CookieName() const { return m_strCookie; }
    std::string SetCookieHeader() const;

private:
    bool KnownHost(const std::string& host) const;
    std::string CookieToken(const std::string& header) const;

    std::string m_strToken;
    std::vector<std::string> m_hosts;
    std::string m_strCookie;
    int m_nPort;
    bool m_bAnyAddress;
};

// POST, PUT, PATCH and DELETE.
bool ChangesState(const std::string& method);
