# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake). One
# executable: FFmpeg's few DLLs load in milliseconds there, and the dialogs
# (IFileOpenDialog) and HTTPS (WinHTTP) come with the system, so nothing is
# opened on first use.

# windows.h must not define min/max over std::min/std::max. The posix thread
# model's runtime is linked in whole, so no libwinpthread-1.dll is needed.
target_compile_definitions(tessivo_options INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
# Its archive's version.o is left out: linked whole, it would give every
# executable winpthreads' version block in place of its own.
find_program(TESSIVO_MINGW_AR ${TESSIVO_MINGW}-ar REQUIRED)
find_file(TESSIVO_WINPTHREAD_ARCHIVE libwinpthread.a PATHS /usr/${TESSIVO_MINGW}/lib NO_DEFAULT_PATH REQUIRED)
set(winpthread_objects ${PROJECT_BINARY_DIR}/winpthread)
set(TESSIVO_WINPTHREAD ${PROJECT_BINARY_DIR}/libwinpthread-noversion.a)
file(REMOVE_RECURSE ${winpthread_objects})
file(MAKE_DIRECTORY ${winpthread_objects})
execute_process(COMMAND ${TESSIVO_MINGW_AR} x ${TESSIVO_WINPTHREAD_ARCHIVE}
  WORKING_DIRECTORY ${winpthread_objects} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${winpthread_objects}/version.o ${TESSIVO_WINPTHREAD})
file(GLOB winpthread_kept ${winpthread_objects}/*.o)
execute_process(COMMAND ${TESSIVO_MINGW_AR} rcs ${TESSIVO_WINPTHREAD} ${winpthread_kept} COMMAND_ERROR_IS_FATAL ANY)
target_link_libraries(tessivo_options INTERFACE
  -Wl,--whole-archive ${TESSIVO_WINPTHREAD} -Wl,--no-whole-archive)

if(NOT TESSIVO_BUILD_APP)
  return()
endif()

find_package(SDL2 REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_package(OpenGL REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

# ImGui is a static library here: SDL (its SDL backend) and imm32 (its IME
# support) must follow it on the link line.
add_library(tessivo_ui STATIC)
target_link_libraries(tessivo_ui PUBLIC tessivo_core tessivo_assets PkgConfig::IMGUI SDL2::SDL2 imm32 OpenGL::GL
  PRIVATE tessivo_warnings)
# stb_image.h: Debian's imgui.pc puts stb's folder on the include path, ours does not.
target_include_directories(tessivo_ui SYSTEM PUBLIC ${TESSIVO_WINDOWS_DEPS}/include/stb)
add_subdirectory(src/net)
add_subdirectory(src/update)
add_library(tessivo_platform STATIC $<TARGET_OBJECTS:tessivo_https_objects> $<TARGET_OBJECTS:tessivo_update>)
target_link_libraries(tessivo_platform PUBLIC tessivo_ui tessivo_decoder tessivo_https_objects SDL2::SDL2
  ole32 uuid shell32 PRIVATE tessivo_warnings)
add_subdirectory(src/ui)
add_subdirectory(src/platform)
add_subdirectory(assets)

# The executable's version block, icon (the logo at the sizes Explorer asks
# for) and manifest.
enable_language(RC)
find_program(TESSIVO_CONVERT convert REQUIRED)
set(TESSIVO_ICON ${PROJECT_BINARY_DIR}/tessivo.ico)
add_custom_command(OUTPUT ${TESSIVO_ICON}
  COMMAND ${TESSIVO_CONVERT} ${PROJECT_SOURCE_DIR}/assets/logo/tessivo_logo.png
          -define icon:auto-resize=256,64,48,32,24,16 ${TESSIVO_ICON}
  DEPENDS ${PROJECT_SOURCE_DIR}/assets/logo/tessivo_logo.png VERBATIM)
add_custom_target(tessivo_icon DEPENDS ${TESSIVO_ICON})
set(TESSIVO_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," TESSIVO_VERSION_COMMAS ${TESSIVO_VERSION_QUAD})
set(TESSIVO_MANIFEST ${PROJECT_BINARY_DIR}/generated/tessivo.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tessivo.manifest ${TESSIVO_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tessivo.rc.in ${PROJECT_BINARY_DIR}/generated/tessivo.rc @ONLY)
set_source_files_properties(${PROJECT_BINARY_DIR}/generated/tessivo.rc PROPERTIES
  OBJECT_DEPENDS "${TESSIVO_ICON};${TESSIVO_MANIFEST}")
# A library of its own: the compilers' warning options mean nothing to windres.
add_library(tessivo_resources OBJECT ${PROJECT_BINARY_DIR}/generated/tessivo.rc)
add_dependencies(tessivo_resources tessivo_icon)

# SDL2main's WinMain hands main() its arguments as UTF-8.
function(tessivo_windows_kiosk target)
  add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/src/main.cpp $<TARGET_OBJECTS:tessivo_resources> ${ARGN})
  target_compile_options(${target} PRIVATE "SHELL:-include SDL2/SDL_main.h")
  target_link_libraries(${target} PRIVATE mingw32 SDL2::SDL2main tessivo_platform CLI11::CLI11 tessivo_warnings)
endfunction()

tessivo_windows_kiosk(tessivo)
target_link_libraries(tessivo PRIVATE tessivo_update_endpoint)

# The DLLs beside the executables, so they run from the build folder.
file(GLOB TESSIVO_WINDOWS_DLLS ${TESSIVO_WINDOWS_DEPS}/bin/*.dll)
file(COPY ${TESSIVO_WINDOWS_DLLS} DESTINATION ${PROJECT_BINARY_DIR})

if(TESSIVO_BUILD_TESTS)
  # The kiosk with a loopback update endpoint. WinHTTP checks the name, and
  # an address in the certificate did not verify under Wine: ask "localhost".
  set(TESSIVO_WINDOWS_UPDATE_PORT 47453 CACHE STRING "Loopback port of the Windows update test")
  tessivo_windows_kiosk(tessivo_update_e2e ${PROJECT_SOURCE_DIR}/tests/e2e/loopback_update_endpoint.cpp)
  target_compile_definitions(tessivo_update_e2e PRIVATE
    TESSIVO_UPDATE_E2E_URL="https://localhost:${TESSIVO_WINDOWS_UPDATE_PORT}/tessivo/update/"
    TESSIVO_UPDATE_E2E_CA="")
  # WinHTTP trusts the system's store only: the test puts its certificate there.
  add_executable(add_root_certificate ${PROJECT_SOURCE_DIR}/tests/e2e/windows/add_root_certificate.cpp)
  target_link_libraries(add_root_certificate PRIVATE tessivo_options crypt32)
  # WM_CLOSE to the kiosk's window, as the installer sends it.
  add_executable(close_window ${PROJECT_SOURCE_DIR}/tests/e2e/windows/close_window.cpp)
  target_link_libraries(close_window PRIVATE tessivo_options)
endif()
