// The guard's verdict on each kind of request: the Host a page names, the
// Origin of a request that changes state, the token in a header or cookie.
#include <gtest/gtest.h>

#include "web/RequestGuard.h"
#include "web/WebToken.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kBearer = "Bearer 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// The cookie's name carries the port, and another cookie stands before it, so the guard has to
// find the right one by name.
constexpr const char* kCookie = "a=1; irlearner_8080=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Holds the right token under another port's name: the name alone is the reason to refuse it.
constexpr const char* kOtherPortCookie =
    "irlearner_9090=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Differs from kBearer in the last digit only, so a comparison that stopped early would take it.
constexpr const char* kWrongBearer = "Bearer 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdee";

// Status 0 means the guard lets the request through; any other number is the HTTP status it
// refuses with.
TEST(RequestGuard, AnswersEachKindOfRequest)
{
    const CRequestGuard guard(kToken, {"127.0.0.1:8080", "localhost:8080"}, 8080);
    struct Row {
        const char* name;
        const char* method;
        const char* path;
        const char* host;
        const char* origin;
        const char* authorization;
        const char* cookie;
        int status;
    };
    // The rows also fix which check wins. A foreign Host is refused with 403 even with the right
    // token, and a foreign Origin on a PATCH gives 403 rather than 401 when the token is missing
    // too. A write with the cookie needs our Origin, since a browser sends cookies by itself; the
    // header has to be set by the caller, so it passes without one. A GET changes nothing and
    // passes with a foreign Origin.
    static constexpr Row kRows[] = {
        {"the page itself needs no token", "GET", "/", "127.0.0.1:8080", "", "", "", 0},
        {"the page on another name (DNS rebinding)", "GET", "/", "evil.example:8080", "", "", "", 403},
        {"the API on another name, token and all", "GET", "/api/remotes", "evil.example:8080", "", kBearer, "", 403},
        {"the API on our address with another port", "GET", "/api/remotes", "127.0.0.1:9090", "", kBearer, "", 403},
        {"no token", "GET", "/api/remotes", "127.0.0.1:8080", "", "", "", 401},
        {"a wrong token in the header", "GET", "/api/remotes", "127.0.0.1:8080", "", kWrongBearer, "", 401},
        {"a wrong header beats a right cookie", "GET", "/api/remotes", "127.0.0.1:8080", "", kWrongBearer, kCookie,
         401},
        {"another server's cookie", "GET", "/api/remotes", "127.0.0.1:8080", "", "", kOtherPortCookie, 401},
        {"the token in the header", "GET", "/api/remotes", "127.0.0.1:8080", "", kBearer, "", 0},
        {"the token in the cookie", "GET", "/api/remotes", "localhost:8080", "", "", kCookie, 0},
        {"Host in another case", "GET", "/api/remotes", "LOCALHOST:8080", "", kBearer, "", 0},
        {"a send from our page", "POST", "/api/send", "127.0.0.1:8080", "http://127.0.0.1:8080", "", kCookie, 0},
        {"a send from another page", "POST", "/api/send", "127.0.0.1:8080", "http://evil.example", "", kCookie, 403},
        {"a send from another page with the header", "POST", "/api/send", "127.0.0.1:8080", "http://evil.example",
         kBearer, "", 403},
        {"a send from a sandboxed frame", "POST", "/api/send", "127.0.0.1:8080", "null", "", kCookie, 403},
        {"a send from our host over https", "POST", "/api/send", "127.0.0.1:8080", "https://127.0.0.1:8080", "",
         kCookie, 403},
        {"a write with the cookie and no Origin", "PUT", "/api/remotes/tv", "127.0.0.1:8080", "", "", kCookie, 403},
        {"a program with the header and no Origin", "DELETE", "/api/remotes/tv", "127.0.0.1:8080", "", kBearer, "", 0},
        {"a read from another page (no CORS answers it)", "GET", "/api/remotes", "127.0.0.1:8080",
         "http://evil.example", kBearer, "", 0},
        {"a foreign Origin and no token", "PATCH", "/api/remotes/tv/keys/a", "127.0.0.1:8080", "http://evil.example",
         "", "", 403},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const CGuardVerdict verdict =
            guard.Check({row.method, row.path, row.host, row.origin, row.authorization, row.cookie});
        // The message is printed on a mismatch, to show which check gave the verdict.
        EXPECT_EQ(verdict.nStatus, row.status) << verdict.strMessage;
        EXPECT_EQ(verdict.strMessage.find(kToken), std::string::npos) << "the token is never told";
    }
}

TEST(RequestGuard, OnEveryAddressTakesAnyNumericHostAndNoName)
{
    // The last argument widens the accepted hosts from the two listed to any numeric address on
    // port 8080.
    const CRequestGuard guard(kToken, {"127.0.0.1:8080", "localhost:8080"}, 8080, true);
    struct Row {
        const char* name;
        const char* host;
        int status;
    };
    // Each row is sent with the right token, so the Host alone decides. "1.2.3.4.evil.example"
    // begins like an address and must still be refused, which takes a check of the whole name. An
    // address without the port is refused as well.
    static constexpr Row kRows[] = {
        {"a LAN address", "192.168.1.20:8080", 0},
        {"an IPv6 address", "[fe80::1]:8080", 0},
        {"a LAN address with another port", "192.168.1.20:9090", 403},
        {"a name that resolves here", "evil.example:8080", 403},
        {"a name made of digits and dots", "1.2.3.4.evil.example:8080", 403},
        {"no port", "192.168.1.20", 403},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(guard.Check({"GET", "/api/remotes", row.host, "", kBearer, ""}).nStatus, row.status);
    }
    // The LAN address is not in the guard's list, yet a page served from it may send. The foreign
    // page in the next check has the right port, and its name alone refuses it.
    EXPECT_EQ(guard.Check({"POST", "/api/send", "192.168.1.20:8080", "http://192.168.1.20:8080", kBearer, ""}).nStatus,
              0);
    EXPECT_EQ(guard.Check({"POST", "/api/send", "192.168.1.20:8080", "http://evil.example:8080", kBearer, ""}).nStatus,
              403);
}

TEST(RequestGuard, TokensAreFreshAndComparedWhole)
{
    const std::string a = WebToken::Fresh(), b = WebToken::Fresh();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(WebToken::Equal(a, a));
    // The first 63 of 64 characters all match, so the length has to count too.
    EXPECT_FALSE(WebToken::Equal(a, a.substr(0, 63)));
    EXPECT_FALSE(WebToken::Equal(a, b));
    // An empty token on the server side lets nothing through.
    EXPECT_FALSE(CRequestGuard("", {"127.0.0.1:1"}, 1).TokenMatches(""));
}

} // namespace
