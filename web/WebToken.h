// The page's secret: a fresh random token per run, and the comparison that
// takes the same time however much of a guess matches.
#pragma once

#include <string>
#include <string_view>

namespace WebToken {

// 32 bytes from the kernel's random source as 64 hex digits; "" when the
// source fails (serve then refuses to start).
std::string Fresh();
bool Equal(std::string_view a, std::string_view b);

} // namespace WebToken
