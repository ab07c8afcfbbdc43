/*
 * Formats in two passes, one to measure and one to write, so no fixed buffer limits the text.
 */
#include "platform/String.h"

#include <cstdarg>
#include <cstdio>

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up its argument list, so it gets a copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        m_str.clear();
    } else {
        // The extra byte takes the terminator: "abc" needs 4, then shrinks to 3.
        m_str.assign(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(m_str.data(), m_str.size(), format, args);
        m_str.resize(static_cast<size_t>(length));
    }
    va_end(args);
}
