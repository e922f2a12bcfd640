# The Debian package of Sondrel, made from the install rules by
#   cpack -G DEB        (in the build folder)
# It installs under /usr like any Debian package, declares the libraries the
# programs link (found by dpkg-shlibdeps) and what they start or load at run
# time: the encoder programs, the sound font, the Qt plug-ins for the X
# server and for SVG icons.
set(CPACK_PACKAGE_NAME sondrel)
set(CPACK_PACKAGE_VENDOR "The Sondrel developers")
set(CPACK_PACKAGE_CONTACT "The Sondrel developers <support@sondrel-audio.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop audio converter")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.sondrel-audio.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sondrel collects audio files in a list, shows their length, size, type and\n\
stream properties, plays them, and converts the checked files into WAV, MP3,\n\
WMA, Ogg Vorbis, APE, FLAC, WavPack, Musepack, AAC/MP4 or Opus, or joins them\n\
into one disc image with a cue sheet. sondrel-cli does the same from a terminal.")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, lame, flac, vorbis-tools, wavpack, musepack-tools, opus-tools, \
timgm6mb-soundfont | fluid-soundfont-gm")
# Help, web and mail addresses and the output folder are handed to the desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

# Only what `cmake --install` puts in place, nothing of the build's tests.
set(CPACK_GENERATOR DEB)
include(CPack)
