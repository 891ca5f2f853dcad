# tessivo_select_os_sources(<list variable>): what a file's name ends in says
# where it is built: *_windows.cpp on Windows only, *_posix.cpp everywhere but
# Windows, *_linux.cpp on Linux only, any other file everywhere.
function(tessivo_select_os_sources var)
  set(kept)
  foreach(file IN LISTS ${var})
    set(wanted TRUE)
    if(file MATCHES "_windows\\.cpp$")
      if(NOT WIN32)
        set(wanted FALSE)
      endif()
    elseif(file MATCHES "_posix\\.cpp$" AND WIN32)
      set(wanted FALSE)
    elseif(file MATCHES "_linux\\.cpp$" AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
      set(wanted FALSE)
    endif()
    if(wanted)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# tessivo_folder_sources(<target>): every .cpp of the current folder this
# system builds goes into <target>.
function(tessivo_folder_sources target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tessivo_select_os_sources(sources)
  if(sources)
    target_sources(${target} PRIVATE ${sources})
  endif()
endfunction()
