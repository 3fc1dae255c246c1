# The Debian package, made with `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh builds it and checks the result).
# Its revision and maintainer come from the top entry of debian/changelog.
set(CPACK_QORVANT_CHANGELOG_VERSION ${QORVANT_CHANGELOG_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QORVANT_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT ${QORVANT_MAINTAINER})

# Debian keeps the changelog compressed beside the copyright file.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
if(QORVANT_GZIP)
    add_custom_command(OUTPUT ${changelog_gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog
                ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
        COMMAND ${QORVANT_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
        DEPENDS debian/changelog
        VERBATIM)
    add_custom_target(qorvant-changelog ALL DEPENDS ${changelog_gz})
    install(FILES ${changelog_gz} DESTINATION ${QORVANT_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qorvant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The QORVANT developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programming tool for ZT40-family USB keyboards")
set(CPACK_PACKAGE_DESCRIPTION
    "QORVANT programs the 108-key USB keyboards of the ZT40 family: give any key
a new meaning on the top or the Fn layer (a single key, a combination, a
recorded macro, a repeated key sequence, multimedia, mouse, keyboard-function
and power codes), set every key's backlight colour, read the key-press
counters, keep whole configurations as profile files and download new
firmware.

The package holds the desktop program QORVANT, the command-line tool
qorvantctl for terminals and scripts, the device library libQORVANTHWI they
share, and a udev rule that lets the user at the seat open the keyboard. Both
programs can run against a built-in simulated keyboard.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME qorvant)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QORVANT_HOMEPAGE})
# Dependencies from the shared libraries the programs link (dpkg-shlibdeps), and a shlibs
# file for the package's own library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# What the program uses without linking it: fonts for the Latin and the Chinese captions,
# Qt's own translations for the standard dialogs, xdg-open for the help page, and Qt's
# Wayland platform, so that a Wayland desktop runs the program natively (sharp at
# fractional scales, the outline transparent, recording holding back the compositor's
# shortcuts) rather than through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation2, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n, xdg-utils, qt6-wayland")
# The library folder's cache is refreshed by dpkg's ldconfig trigger; the maintainer
# scripts only let udev apply the rule to a keyboard that is already plugged in.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/PackagingChecks.cmake)
include(CPack)
