# The Debian package (./dev package): version from the project, library dependencies from
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VENDOR "The Quillane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Build MP4 files from separate video, audio and subtitle inputs")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillane assembles MP4 files from one video input, audio and subtitle tracks and a chapter \
list, and runs the jobs from a persistent queue through the MP4Box command-line tool. \
quillane-cli adds and runs jobs on the same queue without a display, for servers and scripts.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUILLANE_HOMEPAGE_URL})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quillane developers <maintainers@quillane.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Named as well as found: the platform plugins (the window) and a font are not linked libraries,
# and MediaInfoLib is opened at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmediainfo0v5, qt6-qpa-plugins, fonts-dejavu-core | fonts-freefont-ttf")
# Debian has no package of MP4Box; GPAC's is suggested for systems that have one.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gpac")
include(CPack)
