// stb_image's functions. On Debian they come from libstb's shared library;
// the Windows build has only stb's headers (scripts/windows-deps.sh), so the
// implementation is compiled here, once.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
