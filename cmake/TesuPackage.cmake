# The Debian package of Tesu, made by CPack from the install rules: `cpack` in the build
# folder writes tesu_<version>_<arch>.deb with both programs, the image codecs module, the
# desktop entry, the MIME type, the thumbnailer, the icons, the metainfo and the man pages.
# Its dependencies come from the shared libraries the programs link (dpkg-shlibdeps, in the
# dpkg-dev package), with the Qt plugins that no library names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesu)
set(CPACK_PACKAGE_VENDOR "The Tesu developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random pictures from expression trees")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tesu grows random expression trees over the plane coordinates and renders\n"
       "each one as a colourful picture. The desktop program, tesu, shows the picture\n"
       "beside its tree, which can be edited, bred across windows and varied, and\n"
       "tesu-cli renders, generates and varies expressions and runs batches from\n"
       "scripts. File managers show .tesu files as their pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(TESU_PACKAGE_MAINTAINER "The Tesu developers <tesu@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESU_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/tesu/tesu")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins are loaded by name, so no library asks for them: the window system's (xcb, Wayland)
# and the SVG icon engine for the desktop program, and the image types beyond Qt's own (TIFF,
# WebP) for both.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
include(CPack)
