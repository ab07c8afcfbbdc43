// Arbitrary text as the profile: the reader must not fail on it, and a save
// of the learner's four values must read back and keep every other line.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/harness/Checks.h"
#include "platform/Profile.h"

namespace ProfileText {

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

inline bool ContainsNoCase(const std::string& text, const std::string& word)
{
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                      std::tolower(static_cast<unsigned char>(word[k])))
            ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// ParseInt against strtol: a whole, optionally signed decimal number within
// int, with blanks around it at most.
inline bool ReferenceParse(const std::string& text, int& value)
{
    std::size_t b = 0, e = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    const std::string core = text.substr(b, e - b);
    std::size_t digits = (!core.empty() && (core[0] == '+' || core[0] == '-')) ? 1 : 0;
    if (digits == core.size()) return false;
    for (std::size_t i = digits; i < core.size(); ++i)
        if (core[i] < '0' || core[i] > '9') return false;
    errno = 0;
    const long long v = std::strtoll(core.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    static const char* const kSection = "IR Learner";
    const std::vector<std::pair<std::string, std::string>> values = {
        {"SampleRate", "3"}, {"SignalOptimization", "0"}, {"SampleLength", "-7"}, {"ComPort", "2147483647"}};

    const std::string firstLine = text.substr(0, text.find('\n'));
    int parsed = 0, expected = 0;
    const bool ok = Profile::ParseInt(firstLine, parsed);
    if (ok != ReferenceParse(firstLine, expected) || (ok && parsed != expected))
        problem = "ParseInt disagrees on \"" + firstLine + "\"";
    for (const auto& [key, value] : values) {
        std::string found;
        if (Profile::FindValue(text, kSection, key, found)) Profile::ParseInt(found, parsed);
    }

    const std::string saved = Profile::ApplyValues(text, kSection, values);
    for (const auto& [key, value] : values) {
        std::string found;
        if (!Profile::FindValue(saved, kSection, key, found) || found != value)
            problem = FuzzChecks::Join(problem, key + " does not read back after the save");
    }
    // Up to carriage returns: a stray one at the end of a last line may
    // turn into the line's end.
    auto withoutCr = [](std::string t) {
        std::erase(t, '\r');
        return t;
    };
    if (withoutCr(Profile::ApplyValues(saved, kSection, values)) != withoutCr(saved))
        problem = FuzzChecks::Join(problem, "a second save of the same values changed the file");

    // Every line of the old text is in the new one, in order, but for at
    // most one replaced line per key; what is new is a key, the section's
    // header or a blank line. Found as a path through (old line, lines
    // added so far, lines replaced so far).
    const std::vector<std::string> before = Lines(text), after = Lines(saved);
    auto isOurs = [&](const std::string& line) {
        std::string bare = line;
        while (!bare.empty() && bare.back() == '\r') bare.pop_back();
        if (bare.empty() || bare == std::string("[") + kSection + "]") return true;
        // A replaced key keeps its spelling.
        for (const auto& [key, value] : values)
            if (bare.size() == key.size() + 1 + value.size() && ContainsNoCase(bare.substr(0, key.size()), key) &&
                bare.compare(key.size(), std::string::npos, "=" + value) == 0)
                return true;
        return false;
    };
    auto mentionsKey = [&](const std::string& line) {
        for (const auto& [key, value] : values)
            if (ContainsNoCase(line, key)) return true;
        return false;
    };
    constexpr std::size_t kMaxAdded = 7, kMaxReplaced = 4;
    const std::size_t n = before.size(), m = after.size();
    bool kept = false;
    if (m >= n && m - n <= kMaxAdded) {
        // reach[i][d][r]: old lines 0..i-1 match new lines 0..i+d-1 with r replaced.
        std::vector<char> reach((n + 1) * (kMaxAdded + 1) * (kMaxReplaced + 1), 0);
        auto at = [&](std::size_t i, std::size_t d, std::size_t r) -> char& {
            return reach[(i * (kMaxAdded + 1) + d) * (kMaxReplaced + 1) + r];
        };
        at(0, 0, 0) = 1;
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t d = 0; d <= kMaxAdded; ++d)
                for (std::size_t r = 0; r <= kMaxReplaced; ++r) {
                    if (!at(i, d, r) || i + d > m) continue;
                    const std::size_t j = i + d;
                    if (j < m && d < kMaxAdded && isOurs(after[j])) at(i, d + 1, r) = 1;
                    // A last line without a line end takes the file's
                    // line end when keys follow it.
                    const bool same = i < n && j < m &&
                                      (before[i] == after[j] || (i + 1 == n && !text.empty() && text.back() != '\n' &&
                                                                 after[j] == before[i] + "\r"));
                    if (same) at(i + 1, d, r) = 1;
                    if (i < n && j < m && r < kMaxReplaced && mentionsKey(before[i]) && isOurs(after[j]))
                        at(i + 1, d, r + 1) = 1;
                }
        for (std::size_t r = 0; r <= kMaxReplaced; ++r) kept = kept || at(n, m - n, r);
    }
    if (!kept) problem = FuzzChecks::Join(problem, "the save lost or changed a line");
    return problem;
}

} // namespace ProfileText
