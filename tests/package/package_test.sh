#!/usr/bin/env bash
# The Debian package, made as a packager makes it (`cpack -G DEB` in the build
# folder), looked into, installed into a scratch root with dpkg, used from
# there and removed again. Nothing outside a scratch folder of its own is
# touched, so the test leaves the machine as it found it and can run again.
# Usage: package_test.sh BUILD_FOLDER FIXTURE
set -euo pipefail
build=$1
fixture=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# dpkg looks for ldconfig and its kin, which live in the sbin folders.
export PATH="$PATH:/usr/sbin:/sbin"
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$scratch"/out/sondrel_*.deb)
echo "made $(basename "$deb"), $(stat -c %s "$deb") bytes"

# What it declares: the libraries the programs link and what they start or
# load while running.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libqt6svg6 libavformat59 libavcodec59 \
  libswresample4 libtag1v5 libsdl2-2.0-0 libfftw3-single3 libuchardet0 libopenmpt0 libfluidsynth3 \
  timgm6mb-soundfont lame flac vorbis-tools wavpack musepack-tools opus-tools; do
  grep -Eq "(^|[ ,|])$needed( |,|$)" <<< "$depends" || fail "Depends lacks $needed: $depends"
done

# The files a desktop needs for its menu and software centre, valid.
dpkg-deb -x "$deb" "$scratch/files"
for file in usr/bin/sondrel usr/bin/sondrel-cli usr/lib/sondrel/bin/flac usr/share/applications/sondrel.desktop \
  usr/share/icons/hicolor/scalable/apps/sondrel.svg usr/share/sondrel/skin/darkglass.qss \
  usr/share/sondrel/icons/sondrel/index.theme usr/share/metainfo/org.sondrel_audio.sondrel.metainfo.xml; do
  [ -e "$scratch/files/$file" ] || fail "the package holds no $file"
done
desktop-file-validate "$scratch/files/usr/share/applications/sondrel.desktop" || fail "the menu entry is not valid"
appstreamcli validate --no-net --pedantic "$scratch/files/usr/share/metainfo/org.sondrel_audio.sondrel.metainfo.xml" ||
  fail "the AppStream data is not valid"

# Every dependency can be had from the machine's package sources (apt only
# says what it would do: nothing is installed).
if command -v apt-get > /dev/null; then
  apt-get -s -o Debug::NoLocking=1 install "$deb" > "$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log"; fail "apt cannot install the package with its dependencies"; }
  grep -q "^Inst sondrel " "$scratch/apt.log" || { cat "$scratch/apt.log"; fail "apt would not install sondrel"; }
fi

# Installed into a scratch root with its own package database.
root="$scratch/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/updates" "$admin/info"
touch "$admin/status" "$admin/available"
dpkg_here() {
  dpkg --force-not-root --force-depends --force-script-chrootless --log=/dev/null \
    --instdir="$root" --admindir="$admin" "$@"
}
dpkg_here -i "$deb" > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not install it"; }
dpkg_here -s sondrel | grep -q "^Status: install ok installed" || fail "dpkg does not list it as installed"

# Used from there: the version, and a conversion with the encoders it brought.
version=$("$root/usr/bin/sondrel-cli" --version)
echo "installed: $version"
grep -q "4\.10" <<< "$version" || fail "sondrel-cli --version says: $version"
export HOME="$scratch/home" XDG_DOCUMENTS_DIR="$scratch/home/Documents"
mkdir -p "$HOME"
out=$("$root/usr/bin/sondrel-cli" convert --to flac --out "$scratch/converted" "$fixture")
[ -s "$out" ] || fail "the installed copy converted nothing: $out"
ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$out" | grep -q flac || fail "$out is not FLAC"

# Removed: nothing of it is left.
dpkg_here -r sondrel > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not remove it"; }
left=$(find "$root" -path "$admin" -prune -o \( -type f -o -type l \) -print)
[ -z "$left" ] || fail "left after removal: $left"
echo "installed, used and removed cleanly"
