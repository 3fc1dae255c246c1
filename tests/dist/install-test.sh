#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: every piece lands where it belongs, the installed
# programs find their library and the installed QORVANT finds its pictures (it draws the
# same screenshots as the build tree's program, which has them beside it).
#     install-test.sh BUILD_DIR BINDIR LIBDIR DATADIR MANDIR DOCDIR UDEVRULESDIR APP_ID GUI
set -euo pipefail
build=$1 bindir=$2 libdir=$3 datadir=$4 mandir=$5 docdir=$6 udevdir=$7 appid=$8 gui=$9
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix
cmake --install "$build" --prefix "$prefix" >"$root/install.log"

expected=(
    "$bindir/qorvantctl"
    "$libdir/libQORVANTHWI.so.0"
    "$mandir/man1/qorvantctl.1.gz"
    "$datadir/bash-completion/completions/qorvantctl"
    "$docdir/copyright"
    "$docdir/examples/example.pro"
    "$udevdir/70-qorvant.rules"
)
if [ "$gui" = ON ]; then
    expected+=(
        "$bindir/QORVANT"
        "$datadir/qorvant/QORVANTRES/101.png"
        "$datadir/qorvant/QORVANT.html"
        "$mandir/man1/QORVANT.1.gz"
        "$datadir/applications/$appid.desktop"
        "$datadir/metainfo/$appid.metainfo.xml"
        "$datadir/icons/hicolor/scalable/apps/qorvant.svg"
        "$datadir/icons/hicolor/64x64/apps/qorvant.png"
    )
fi
status=0
for f in "${expected[@]}"; do
    [ -e "$prefix/$f" ] || { echo "missing: $f"; status=1; }
done
# Nothing for developers or tests: no link to build against, no test or tool programs.
for f in "$prefix/$libdir/libQORVANTHWI.so" "$prefix/$bindir"/test-* \
         "$prefix/$bindir"/qorvant-* "$prefix/$bindir/qorvantctl-make-example"; do
    [ -e "$f" ] && { echo "installed but should not be: ${f#"$prefix"/}"; status=1; }
done
soname=$(objdump -p "$prefix/$libdir"/libQORVANTHWI.so.0 | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libQORVANTHWI.so.0 ] || { echo "SONAME is '$soname'"; status=1; }

out=$("$prefix/$bindir/qorvantctl" --simulate detect) || { echo "installed qorvantctl failed"; exit 1; }
[[ $out == "1 "* ]] || { echo "installed qorvantctl detect said: $out"; status=1; }

if [ "$gui" = ON ]; then
    export QT_QPA_PLATFORM=offscreen
    "$prefix/$bindir/QORVANT" --simulate --screenshot "$root/installed" 2>/dev/null
    "$build/bin/QORVANT" --simulate --screenshot "$root/built" 2>/dev/null
    for shot in "$root"/built/*.png; do
        cmp -s "$shot" "$root/installed/${shot##*/}" ||
            { echo "installed QORVANT drew ${shot##*/} differently"; status=1; }
    done
fi
exit $status
