# Read by cpack before it makes a package: refuse a package that would not be what
# Debian expects.
if(CPACK_GENERATOR STREQUAL "DEB")
    if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
        message(FATAL_ERROR "A Debian package installs into /usr: configure the build with "
                            "-DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does).")
    endif()
    if(NOT CPACK_QORVANT_CHANGELOG_VERSION STREQUAL CPACK_PACKAGE_VERSION)
        message(FATAL_ERROR "dist/debian/changelog's top entry is for "
                            "${CPACK_QORVANT_CHANGELOG_VERSION}, the project is "
                            "${CPACK_PACKAGE_VERSION}: add an entry for this version.")
    endif()
endif()
