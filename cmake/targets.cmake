# Options every target links: language level and sanitizers.
add_library(tessivo_options INTERFACE)
target_compile_features(tessivo_options INTERFACE cxx_std_20)
if(TESSIVO_SANITIZE)
  target_compile_options(tessivo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tessivo_options INTERFACE -fsanitize=address,undefined)
endif()
if(TESSIVO_TSAN)
  target_compile_options(tessivo_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tessivo_options INTERFACE -fsanitize=thread)
endif()

# Warnings for our own code only (not third-party headers).
add_library(tessivo_warnings INTERFACE)
target_compile_options(tessivo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wno-sign-conversion -Wformat=2
  -Wimplicit-fallthrough)
# CI turns warnings into errors so that a new one cannot slip in unnoticed;
# local builds keep them as warnings.
option(TESSIVO_WERROR "Treat compiler warnings in our own code as errors" OFF)
if(TESSIVO_WERROR)
  target_compile_options(tessivo_warnings INTERFACE -Werror)
endif()
