# How tallvik is laid out when installed, and the packages made from that layout.
# `cmake --install build --prefix P` gives the desktop layout under P; `make package` turns the
# same layout into a Debian package, an RPM package and an AppImage.

include(GNUInstallDirs)

set(TALLVIK_IDENTIFIER example.tallvik.tallvik)
set(TALLVIK_ICON_NAME tallvik)
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PACKAGING_BUILD_DIR})

install(TARGETS tallvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PACKAGING_DIR}/linux/${TALLVIK_IDENTIFIER}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_DIR}/linux/${TALLVIK_IDENTIFIER}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The hicolor theme wants one file per size; the @2x file is the 256 pixel one.
set(ICON_SOURCES 32x32.png 128x128.png 128x128@2x.png)
set(ICON_SIZES 32x32 128x128 256x256)
foreach(source size IN ZIP_LISTS ICON_SOURCES ICON_SIZES)
  install(FILES ${CMAKE_SOURCE_DIR}/host/icons/${source}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${TALLVIK_ICON_NAME}.png)
endforeach()

# Debian policy wants compressed manual pages and change logs, without a time stamp inside.
set(MAN_PAGE_GZ ${PACKAGING_BUILD_DIR}/tallvik.1.gz)
set(CHANGELOG_GZ ${PACKAGING_BUILD_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${MAN_PAGE_GZ} ${CHANGELOG_GZ}
  COMMAND gzip -9nc ${PACKAGING_DIR}/linux/tallvik.1 > ${MAN_PAGE_GZ}
  COMMAND gzip -9nc ${PACKAGING_DIR}/linux/changelog > ${CHANGELOG_GZ}
  DEPENDS ${PACKAGING_DIR}/linux/tallvik.1 ${PACKAGING_DIR}/linux/changelog
  COMMENT "Compressing the manual page and the change log")
add_custom_target(packaging_docs ALL DEPENDS ${MAN_PAGE_GZ} ${CHANGELOG_GZ})
install(FILES ${MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_DIR}/linux/copyright ${CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What the configuration's bundle settings ask `make package` to make.
add_executable(bundle_plan EXCLUDE_FROM_ALL ${PACKAGING_DIR}/bundle_plan.cpp)
target_link_libraries(bundle_plan PRIVATE tallvik_host)
set_target_properties(bundle_plan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PACKAGING_BUILD_DIR})

# ---- CPack: the Debian and RPM packages ---------------------------------------------------------
set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME tallvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ing. Jana Vzorová")
set(CPACK_PACKAGE_CONTACT "Ing. Jana Vzorová <jana@tallvik.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tallvik.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write a Slovak invoice")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PACKAGING_DIR}/linux/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies come from the libraries the program links, never from a hand-written list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
# CPack has stripped the program already; rpmbuild's own pass would strip it differently from the
# Debian package's copy and add build-id links that no Debian tool makes.
set(CPACK_RPM_SPEC_MORE_DEFINE "%global __os_install_post %{nil}\n%global _build_id_links none")
# Directories the system owns: the package must not claim them.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/man /usr/share/man/man1
    /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/32x32 /usr/share/icons/hicolor/32x32/apps
    /usr/share/icons/hicolor/128x128 /usr/share/icons/hicolor/128x128/apps
    /usr/share/icons/hicolor/256x256 /usr/share/icons/hicolor/256x256/apps)

include(CPack)

# ---- the AppImage -------------------------------------------------------------------------------
add_subdirectory(${PACKAGING_DIR}/appimage ${PACKAGING_BUILD_DIR}/appimage)
