#!/usr/bin/env bash
# Builds the Debian package kestrun_<version>_<arch>.deb: a Release build with Debian's hardening
# flags, installed under /usr into a staging root, the binary stripped, the manual page and the
# changelog compressed, the copyright file (and any lintian overrides) of tools/debian/ added, the
# dependencies taken from the binary with dpkg-shlibdeps, every file owned by root.
# Usage: tools/package.sh [output directory, default build/package]  (KESTRUN_JOBS: build jobs, 4)
# The build's output goes to a log in the output directory; the last line printed is the path of
# the .deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/ensure-packages.sh" dpkg-dev
out=$(mkdir -p "${1:-$root/build/package}" && cd "${1:-$root/build/package}" && pwd)
debian="$root/tools/debian"
build="$out/build"
stage="$out/debian/kestrun"  # where dpkg-shlibdeps expects a package's files
log="$out/package.log"
: >"$log"

fail() {
  echo "package.sh: $1 failed; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
}

version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
maintainer=$(dpkg-parsechangelog -l "$debian/changelog" -S Maintainer)

# Debian's flags, with every hardening feature; the file prefix map is taken from the source root.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(cd "$root" && dpkg-buildflags --get CPPFLAGS) $(cd "$root" && dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
echo "building kestrun $version for $arch (log: $log)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUN_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >>"$log" 2>&1 || fail "configuring"
cmake --build "$build" -j "${KESTRUN_JOBS:-4}" >>"$log" 2>&1 || fail "building"

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" >>"$log" 2>&1 || fail "installing into $stage"
(
  set -e
  umask 022
  cd "$stage"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded usr/bin/kestrun
  gzip -9nf usr/share/man/man1/kestrun.1
  mkdir -p usr/share/doc/kestrun
  cp "$debian/copyright" usr/share/doc/kestrun/copyright
  gzip -9nc "$debian/changelog" >usr/share/doc/kestrun/changelog.gz
  # A lintian tag that cannot be mended goes into tools/debian/lintian-overrides, each with a
  # comment saying why; there is none at present.
  if [ -s "$debian/lintian-overrides" ]; then
    mkdir -p usr/share/lintian/overrides
    cp "$debian/lintian-overrides" usr/share/lintian/overrides/kestrun
  fi
  find . -type d -exec chmod 0755 {} +
  find . -type f -exec chmod 0644 {} +
  chmod 0755 usr/bin/kestrun
) >>"$log" 2>&1 || fail "staging"

# dpkg-shlibdeps reads the source package's name from debian/control beside the staging root, and
# knows the package's root by its DEBIAN directory.
mkdir -p "$stage/DEBIAN"
printf 'Source: kestrun\n\nPackage: kestrun\nArchitecture: any\n' >"$out/debian/control"
depends=$(cd "$out" && dpkg-shlibdeps -O -edebian/kestrun/usr/bin/kestrun 2>>"$log" | sed -n 's/^shlibs:Depends=//p') ||
  fail "dpkg-shlibdeps"
[ -n "$depends" ] || fail "dpkg-shlibdeps (no dependencies found)"

installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@MAINTAINER@/$maintainer/" \
  -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" "$debian/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/kestrun_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >>"$log" 2>&1 || fail "dpkg-deb"
echo "$deb"
