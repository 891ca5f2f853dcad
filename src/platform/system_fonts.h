#pragma once
// The fallback fonts installed on the system, for names in scripts the
// embedded fonts lack.
#include <vector>

#include "ui/fonts.h"

namespace tessivo {

// DejaVu Sans (Latin, Greek, Cyrillic, Armenian, Georgian, Hebrew and more),
// then Noto Sans CJK (Chinese, Japanese, Korean), each when installed, mapped
// read-only until the returned files are dropped.
std::vector<FontFile> open_fallback_fonts();

}  // namespace tessivo
