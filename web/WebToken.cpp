/*
 * Fills a buffer from the kernel and spells it in hex as a token, and compares tokens without
 * stopping at the first difference.
 */
#include "web/WebToken.h"

#include <cerrno>
#include <sys/random.h>

namespace WebToken {

std::string Fresh()
{
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        // A signal may interrupt the call, which is then repeated; a short read just advances got.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "";
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) token += {kHex[byte >> 4], kHex[byte & 15]};
    return token;
}

bool Equal(std::string_view a, std::string_view b)
{
    // The lengths are no secret: every token is 64 digits.
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    // Any differing bit stays set until the end.
    for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

} // namespace WebToken
