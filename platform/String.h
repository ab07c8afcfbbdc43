// CString: the framework's byte string. Binary-safe (the length is the
// string's own, zero bytes included), with printf-style formatting.
#pragma once

#include <string>
#include <string_view>

#include "platform/Export.h"

class IRPLATFORM_API CString {
public:
    CString() = default;
    CString(const char* text) : m_str(text ? text : "") {}
    CString(const char* data, int length) : m_str(data, static_cast<size_t>(length)) {}
    CString(std::string text) : m_str(std::move(text)) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int index) const { return m_str.at(static_cast<size_t>(index)); }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char ch) { m_str.at(static_cast<size_t>(index)) = ch; }

    // Replaces the contents with the formatted text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CString& operator+=(char ch)
    {
        m_str.push_back(ch);
        return *this;
    }
    CString& operator+=(const char* text)
    {
        m_str.append(text ? text : "");
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_str.append(other.m_str);
        return *this;
    }
    friend CString operator+(CString a, const CString& b)
    {
        a += b;
        return a;
    }

    // Zero-terminated view; stops at the first zero byte of binary data.
    operator const char*() const { return m_str.c_str(); }
    const std::string& Str() const { return m_str; }

    bool operator==(const CString& other) const { return m_str == other.m_str; }
    bool operator==(const char* text) const { return m_str == (text ? text : ""); }

private:
    std::string m_str;
};
