// The few scalar types and constants that the framework's interfaces are
// written in. Sizes are fixed so that records keep their layout.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LONG = long;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using HWND = void*;

// Opaque iterator of the object lists.
struct __POSITION;
using POSITION = __POSITION*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr UINT WM_USER = 0x0400;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
