# The Debian package (scripts/package.sh): the kiosk and whatever is built to
# sit beside it under /usr/lib/tessivo, /usr/bin/tessivo pointing there, the
# user service, the X session and the man page made from --help.
if(NOT TESSIVO_BUILD_APP)
  return()
endif()

set(tessivo_libexec lib/tessivo)
install(TARGETS tessivo RUNTIME DESTINATION ${tessivo_libexec})

# Libraries the kiosk's own targets build beside it (modules it opens from its
# own folder, or shared libraries it links), whatever they are today.
function(tessivo_targets_beside_kiosk dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    if(NOT sub MATCHES "/(tests|bench)$")
      tessivo_targets_beside_kiosk(${sub} sub_found)
      list(APPEND found ${sub_found})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
tessivo_targets_beside_kiosk(${PROJECT_SOURCE_DIR} tessivo_libraries)
if(tessivo_libraries)
  install(TARGETS ${tessivo_libraries} LIBRARY DESTINATION ${tessivo_libexec})
endif()

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${PROJECT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${staged})
file(CREATE_LINK ../${tessivo_libexec}/tessivo ${staged}/tessivo SYMBOLIC)
install(FILES ${staged}/tessivo DESTINATION bin)
install(PROGRAMS ${packaging}/tessivo-session DESTINATION bin)
install(FILES ${packaging}/tessivo.service DESTINATION lib/systemd/user)
install(FILES ${packaging}/tessivo.desktop DESTINATION share/xsessions)
install(FILES ${packaging}/copyright DESTINATION share/doc/tessivo)

# Debian wants its changelog compressed, reproducibly.
find_program(GZIP gzip REQUIRED)
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${staged}/changelog
  "tessivo (${PROJECT_VERSION}) stable; urgency=medium\n\n"
  "  * Tessivo ${PROJECT_VERSION}.\n\n"
  " -- Tessivo developers <kiosk@tessivo.invalid>  ${changelog_date}\n")
add_custom_command(OUTPUT ${staged}/changelog.gz
  COMMAND ${GZIP} -9nf -k ${staged}/changelog
  DEPENDS ${staged}/changelog)

# The man page: the --help text, with what the files are.
find_program(HELP2MAN help2man)
set(man_outputs ${staged}/changelog.gz)
if(HELP2MAN)
  add_custom_command(OUTPUT ${staged}/tessivo.1.gz
    COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            "--name=RFID video kiosk" --include=${packaging}/man-files.h2m
            --output=${staged}/tessivo.1 $<TARGET_FILE:tessivo>
    COMMAND ${GZIP} -9nf ${staged}/tessivo.1
    DEPENDS tessivo ${packaging}/man-files.h2m
    VERBATIM)
  list(APPEND man_outputs ${staged}/tessivo.1.gz)
  install(FILES ${staged}/tessivo.1.gz DESTINATION share/man/man1)
else()
  message(STATUS "help2man not found: the package gets no man page")
endif()
add_custom_target(tessivo_package_files ALL DEPENDS ${man_outputs})
install(FILES ${staged}/changelog.gz DESTINATION share/doc/tessivo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessivo)
set(CPACK_PACKAGE_VENDOR "Tessivo")
set(CPACK_PACKAGE_CONTACT "Tessivo developers <kiosk@tessivo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RFID video kiosk")
set(CPACK_PACKAGE_DESCRIPTION "Plays a video full screen with sound when a tagged object is placed on a USB
RFID reader, and shows a logo in between. Settings and tag assignments are
edited with the keyboard alone in admin mode. Comes with a systemd user
service and an X session that boot a kiosk PC straight into the show.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
# Opened by the deinterlacer when a video first needs it: not seen by shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libavfilter8")
# xset for the session; xdg-open for the update notice's link.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "x11-xserver-utils, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
