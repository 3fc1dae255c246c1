#!/usr/bin/env bash
# Makes the Debian package of QORVANT and checks it the way a user meets it:
#   1. a build for /usr with Debian's build flags, packed by `cpack -G DEB` into
#      BUILD_DIR/qorvant_*.deb;
#   2. lintian (no errors), desktop-file-validate and appstreamcli validate on what it holds;
#   3. installed with `apt-get install ./qorvant_*.deb` into a clean Debian 12 root made by
#      debootstrap (as root, from the mirror this machine's apt uses); where no such root
#      can be made, unpacked with `dpkg -x` into a temporary folder instead;
#   4. from the installed paths: `qorvantctl --simulate detect`, and
#      `QORVANT --simulate --screenshot DIR`, whose pictures must show the installed
#      picture pack (they change when it is taken away).
#
#     scripts/package.sh [BUILD_DIR]        (default: build-pkg)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-pkg}
started=$SECONDS
say() { printf '\n== %s\n' "$*"; }

bash scripts/deps.sh packaging

say "Building for /usr and packing"
# Debian's compiler and linker flags, hardening included; CMake takes no CPPFLAGS.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DQORVANT_BUILD_TESTS=OFF -DQORVANT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2
rm -f "$build"/qorvant_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/qorvant_*.deb)
[ -f "$deb" ] || { echo "cpack made no package" >&2; exit 1; }
dpkg-deb --field "$deb"

work=$(mktemp -d "${TMPDIR:-/tmp}/qorvant-package.XXXXXX")
root=""
cleanup() {
    if [ -n "$root" ] && mountpoint -q "$root/proc"; then
        umount "$root/proc" || umount -l "$root/proc" || true
    fi
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

say "Checking the package"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
echo "man pages: no warnings"
lintian --fail-on error "$deb"
echo "lintian: no errors"

# A clean Debian 12 root: debootstrap from the mirror this machine's apt uses, with the
# same suites (release, updates, security) in its sources.
make_clean_root() {
    [ "$(id -u)" -eq 0 ] || { echo "not root"; return 1; }
    local sources mirror
    sources=$(apt-cache policy | awk '$2 ~ /^https?:/ && $3 ~ /^bookworm(-updates|-security)?\/main$/ {
        split($3, suite, "/"); print "deb " $2 " " suite[1] " main" }' | sort -u)
    mirror=$(awk '$3 == "bookworm" { print $2; exit }' <<<"$sources")
    [ -n "$mirror" ] || { echo "this machine's apt knows no Debian 12 mirror"; return 1; }
    root=$work/root
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 5 "$work/debootstrap.log"; return 1; }
    printf '%s\n' "$sources" >"$root/etc/apt/sources.list"
    # No services start in the root while packages are installed.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    mount -t proc proc "$root/proc"
}

say "Installing into a clean root"
if make_clean_root; then
    cp "$deb" "$root/tmp/"
    chroot "$root" apt-get update -qq
    # Without the recommended packages: what Depends names must be enough to run.
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        -o Dpkg::Use-Pty=0 --no-install-recommends "/tmp/${deb##*/}" >"$work/install.log" ||
        { tail -n 20 "$work/install.log"; exit 1; }
    echo "installed with apt-get into a debootstrapped Debian 12 root"
    in_root() { chroot "$root" env QT_QPA_PLATFORM=offscreen "$@"; }
    seen_from_root=/tmp # where the programs write, as they and as this script see it
    seen_from_here=$root/tmp
else
    root=$unpacked
    libdir=$(dirname "$(echo "$root"/usr/lib/*/libQORVANTHWI.so.0)")
    echo "no clean Debian 12 root could be made here: running from the dpkg -x unpacking"
    in_root() {
        local program=$1
        shift
        env QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$libdir" "$root$program" "$@"
    }
    seen_from_root=$work
    seen_from_here=$work
fi

say "Running the installed programs"
in_root /usr/bin/qorvantctl --simulate detect
in_root /usr/bin/QORVANT --simulate --screenshot "$seen_from_root/shots"
mv "$root/usr/share/qorvant" "$root/usr/share/qorvant.away"
in_root /usr/bin/QORVANT --simulate --screenshot "$seen_from_root/bare"
mv "$root/usr/share/qorvant.away" "$root/usr/share/qorvant"
count=0
for shot in "$seen_from_here"/shots/*.png; do
    count=$((count + 1))
    if cmp -s "$shot" "$seen_from_here/bare/${shot##*/}"; then
        echo "QORVANT drew ${shot##*/} without its installed pictures" >&2
        exit 1
    fi
done
[ "$count" -gt 0 ] || { echo "QORVANT wrote no screenshots" >&2; exit 1; }
echo "QORVANT wrote $count screenshots with its installed pictures"

say "Package $deb made and checked in $((SECONDS - started)) s"
