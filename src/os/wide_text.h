#pragma once
// UTF-8 <-> UTF-16 at Windows system calls; everything inside stays UTF-8.
// Only the Windows build has an implementation (wide_text_windows.cpp).
#include <string>
#include <string_view>

namespace tessivo {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace tessivo
