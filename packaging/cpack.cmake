# The Debian packages (./dev package), one per install component: quillane-cli, which a server
# installs alone, and quillane, the window, which depends on it at the same version. Version from
# the project, library dependencies from dpkg-shlibdeps run on each package's own programs.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VENDOR "The Quillane developers")
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUILLANE_HOMEPAGE_URL})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quillane developers <maintainers@quillane.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Debian has no package of MP4Box; GPAC's is suggested for systems that have one.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gpac")
# Each description's first line is its package's summary.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME quillane-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "Build MP4 files through MP4Box from a queue, without a display
quillane-cli makes jobs from videos and the audio, subtitle and chapter files beside them, keeps \
them in a persistent queue and runs them through the MP4Box command-line tool. It needs no display \
and no desktop libraries, for servers, NAS boxes and the scripts of download managers. The \
quillane package adds the window on the same queue.")
# MediaInfoLib is opened at run time, so dpkg-shlibdeps cannot find it.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libmediainfo0v5")
# The quillane package held quillane-cli's files up to 2.1.2, when the two were split: an install
# over such a quillane takes them over (without this, dpkg refuses to overwrite them).
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "quillane (<= 2.1.2)")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quillane)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "Build MP4 files from separate video, audio and subtitle inputs
Quillane assembles MP4 files from one video input, audio and subtitle tracks and a chapter \
list, and runs the jobs from a persistent queue through the MP4Box command-line tool. \
quillane-cli, which this package brings, adds and runs jobs on the same queue without a display.")
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Named as well as found: the platform plugins and a font are not linked libraries, and the window
# opens MediaInfoLib itself.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "libmediainfo0v5, qt6-qpa-plugins, fonts-dejavu-core | fonts-freefont-ttf")
include(CPack)
