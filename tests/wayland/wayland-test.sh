#!/usr/bin/env bash
# QORVANT under a real compositor: a headless sway with one 1600x1000 output on a solid
# background, the program on native Wayland and on Xwayland, at output scale 1 and 1.5.
# For each: no pixel of a colour key around the main window or the key editor, their
# corners show the background, both lie inside the output; recording Ctrl+Alt+T, which
# sway has bound to a command, records the chord on native Wayland without the command
# running (on Xwayland the recorder says it cannot); a minimise that sway ignores leaves
# the window drawn as it was.
#
#     wayland-test.sh QORVANT wayland-probe qorvantctl
#
# sway refuses to run as root: as root the script runs sway and the program as a user of
# its own (made once, without a home). It skips, saying why, where sway cannot start.
# QORVANT_WAYLAND_SHOTS=DIR keeps screenshots of each case there; QORVANT_WAYLAND_CASES
# ("wayland:1 xcb:1.5", ...) runs only some of the cases.
set -u
qorvant=$1 probe=$2 ctl=$3
background=2E6E4A

skip() {
    echo "SKIPPED: $*"
    exit 0
}
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
failures=0

for tool in sway swaymsg grim wayvnc Xwayland setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
done

work=$(mktemp -d /tmp/qorvant-wayland.XXXXXX)
chmod 755 "$work"
as=()
if [ "$(id -u)" -eq 0 ]; then
    user=qorvant-wayland-test
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null ||
            skip "running as root, and no user could be made for sway (useradd failed)"
    fi
    as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
    chown "$user" "$work"
    # Xwayland, run by that user, puts its socket where X servers do.
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
fi
"${as[@]}" test -x "$qorvant" ||
    skip "the program is not reachable for the unprivileged user (${as[*]:-self}): $qorvant"

pids=()
stop_all() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    pids=()
}
trap 'stop_all; [ "$failures" -eq 0 ] && rm -rf "$work"' EXIT

# Runs a command as the session's user in the session's environment.
in_session() {
    "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" \
        WAYLAND_DISPLAY="$wayland" SWAYSOCK="$swaysock" "$@"
}
windows() {
    in_session swaymsg -t get_tree >"$dir/tree.json" 2>/dev/null && "$probe" windows "$dir/tree.json"
}
# Waits until the session has n client windows; prints them.
wait_windows() {
    local n=$1 tries=0 out
    while [ $tries -lt 50 ]; do
        out=$(windows)
        if [ "$(printf '%s' "$out" | grep -c .)" -eq "$n" ]; then
            printf '%s\n' "$out"
            return 0
        fi
        sleep 0.2
        tries=$((tries + 1))
    done
    printf '%s\n' "$out"
    return 1
}
shot() { in_session grim "$dir/$1.png"; }
# A design point of a window (x y w h in layout pixels, design width) in output pixels.
at() {
    local rect=($1)
    awk -v x="${rect[0]}" -v y="${rect[1]}" -v w="${rect[2]}" -v dw="$2" -v px="$3" -v py="$4" \
        -v s="$scale" 'BEGIN { r = w / dw; printf "%d %d", (x + px * r) * s, (y + py * r) * s }'
}
# A design rectangle (left top right bottom) of a window as x y w h in layout pixels.
area() {
    local rect=($1)
    awk -v x="${rect[0]}" -v y="${rect[1]}" -v w="${rect[2]}" -v dw="$2" -v l="$3" -v t="$4" \
        -v r="$5" -v b="$6" 'BEGIN { k = w / dw; printf "%d %d %d %d", x + l * k, y + t * k,
        (r - l) * k, (b - t) * k }'
}
vnc() { "$probe" vnc "$dir/vnc.sock" "$@"; }
check_window() { # name rect key [background]
    local rect=($2) result
    result=$("$probe" check "$dir/$1.png" "${rect[@]:0:4}" "$scale" "$3" "${4:-$background}")
    echo "  $1: $result"
    [[ $result == "key-pixels 0 corners-showing-background 4/4 inside-output 1" ]] ||
        fail "$case: $1 window is not cleanly cut out or not inside the output"
}

run_case() {
    platform=$1 scale=$2
    case="$platform at scale $scale"
    dir="$work/$platform-$scale"
    mkdir -m 700 "$dir"
    [ ${#as[@]} -gt 0 ] && chown "$user" "$dir"
    local xwayland=disable
    [ "$platform" = xcb ] && xwayland=force
    cat >"$dir/config" <<EOF
output HEADLESS-1 mode 1600x1000 position 0 0 scale $scale bg #$background solid_color
default_border none
default_floating_border none
focus_follows_mouse no
xwayland $xwayland
bindsym Ctrl+Alt+t exec touch $dir/acted
EOF
    chmod 644 "$dir/config"
    wayland="" swaysock=""
    "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        WLR_HEADLESS_OUTPUTS=1 sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
    pids+=($!)
    local tries=0
    while [ $tries -lt 50 ]; do
        swaysock=$(ls "$dir"/sway-ipc.*.sock 2>/dev/null | head -n1)
        wayland=$(cd "$dir" && ls wayland-? 2>/dev/null | head -n1)
        [ -n "$swaysock" ] && [ -n "$wayland" ] && break
        sleep 0.2
        tries=$((tries + 1))
    done
    if [ -z "$swaysock" ] || [ -z "$wayland" ]; then
        if [ "$first" = 1 ]; then
            skip "sway did not start: $(tail -n 3 "$dir/sway.log" | tr '\n' ' ')"
        fi
        fail "$case: sway did not start"
        return
    fi
    in_session wayvnc -u "$dir/vnc.sock" >"$dir/wayvnc.log" 2>&1 &
    pids+=($!)
    # The program is started by sway, so it has sway's DISPLAY for Xwayland.
    in_session swaymsg exec "QT_QPA_PLATFORM=$platform exec $qorvant --simulate --state \
$dir/keyboard.state >$dir/qorvant.log 2>&1" >/dev/null
    local main
    main=$(wait_windows 1) || {
        fail "$case: the main window did not appear ($(tail -n 3 "$dir/qorvant.log" | tr '\n' ' '))"
        return
    }
    echo "$case: main window $main"
    for tries in $(seq 50); do [ -S "$dir/vnc.sock" ] && break; sleep 0.2; done
    sleep 0.5
    shot main
    check_window main "$main" 0000FF

    # Key A opens the key editor.
    vnc click $(at "$main" 1240 232 341)
    local both editor
    both=$(wait_windows 2) || {
        fail "$case: the key editor did not open"
        return
    }
    editor=$(printf '%s\n' "$both" | grep -v ' QORVANT$' | head -n1)
    echo "$case: key editor $editor"
    if [ "$platform" = xcb ]; then
        # The editor names the main window as its owner, so window managers that keep
        # dialogs above their owner do so (sway does not: a click raises the owner).
        [ "$(echo "$editor" | cut -d' ' -f8)" = "$(echo "$main" | cut -d' ' -f7)" ] ||
            fail "$case: the key editor is not transient for the main window"
    fi
    shot editor
    check_window editor "$editor" FF0000 "@$dir/main.png"

    # A new macro (the next click, on its row, ends naming it), then record Ctrl+Alt+T.
    rm -f "$dir/acted"
    # Under Xwayland a window that has just opened may miss its first click; choosing the
    # Macro tab twice does no harm.
    vnc move $(at "$editor" 580 300 300) sleep 500 click $(at "$editor" 580 134 64) sleep 300 \
        click $(at "$editor" 580 134 64) sleep 300 click $(at "$editor" 580 75 271) sleep 300
    # While a capture runs the Record button says "Stop Rec" in green.
    local attempt recording=0 editorArea button
    editorArea=$(echo "$editor" | cut -d' ' -f1-4)
    button=($(area "$editor" 580 395 220 530 244))
    for attempt in 1 2 3; do
        vnc click $(at "$editor" 580 462 231) sleep 800
        shot recording
        [ "$("$probe" leaning "$dir/recording.png" "${button[@]}" "$scale" 00FF00)" -gt 5 ] &&
            recording=1 && break
    done
    echo "$case: recording started at attempt $attempt" 
    [ "$recording" = 1 ] || fail "$case: recording did not start"
    vnc key 0xffe3 down key 0xffe9 down key 0x74 down key 0x74 up key 0xffe9 up key 0xffe3 up \
        sleep 500
    shot recording
    local hint
    hint=$("$probe" colour "$dir/recording.png" $editorArea "$scale" FFBE50)
    vnc click $(at "$editor" 580 462 231) sleep 300 click $(at "$editor" 580 407 336)
    wait_windows 1 >/dev/null || fail "$case: the key editor did not close on OK"
    if [ "$platform" = wayland ]; then
        [ -e "$dir/acted" ] && fail "$case: sway ran its Ctrl+Alt+T command while recording"
        [ "$hint" -lt 20 ] || fail "$case: the recorder shows its hint although sway holds back"
    else
        # Xwayland: sway sees the keys first; the recorder says so.
        [ "$hint" -ge 20 ] || fail "$case: the recorder shows no hint under Xwayland"
    fi

    # Write the keys to the simulated keyboard and read back what key A got.
    local before=""
    [ -e "$dir/keyboard.state" ] && before=$(stat -c %Y.%s "$dir/keyboard.state")
    vnc click $(at "$main" 1240 380 115)
    for tries in $(seq 50); do
        [ -e "$dir/keyboard.state" ] && [ "$(stat -c %Y.%s "$dir/keyboard.state")" != "$before" ] &&
            break
        sleep 0.2
    done
    sleep 0.5
    if "$ctl" --simulate --state "$dir/keyboard.state" read "$dir/read.pro" >/dev/null &&
        "$ctl" show "$dir/read.pro" >"$dir/keys.txt"; then
        local a
        # Key A is key 43; its top layer is layer 0.
        a=$(grep -m1 -E '^43 0 ' "$dir/keys.txt")
        echo "$case: key A: $a"
        if [ "$platform" = wayland ]; then
            [[ $a == *LCTRL*LALT*,T,* ]] || fail "$case: the recorded macro lacks the chord: $a"
        fi
    else
        fail "$case: the keys could not be read back"
    fi
    # The message that ends writing goes (Enter, once it has the keyboard); the window is
    # alone again.
    if wait_windows 2 >/dev/null; then
        for tries in 1 2 3 4 5; do
            sleep 0.4
            vnc key 0xff0d down key 0xff0d up
            [ "$(windows | grep -c .)" -eq 1 ] && break
        done
    fi
    wait_windows 1 >/dev/null || fail "$case: the message after writing did not go"

    # Minimise: sway has no minimised state; the window must stay drawn as it was.
    sleep 0.5
    shot before-minimise
    vnc click $(at "$main" 1240 1153 38) move 5 5
    sleep 1.2
    shot after-minimise
    local changed
    changed=$("$probe" differ "$dir/before-minimise.png" "$dir/after-minimise.png" \
        $(echo "$main" | cut -d' ' -f1-4) "$scale")
    echo "$case: after an ignored minimise ${changed}% of the window changed"
    [ "$changed" -le 5 ] || fail "$case: the window is not drawn after an ignored minimise"

    if [ -n "${QORVANT_WAYLAND_SHOTS:-}" ]; then
        local name=native
        [ "$platform" = xcb ] && name=xwayland
        cp "$dir/main.png" "$QORVANT_WAYLAND_SHOTS/main-wayland-$name-scale$scale.png"
        cp "$dir/recording.png" "$QORVANT_WAYLAND_SHOTS/editor-wayland-$name-scale$scale.png"
    fi
    stop_all
    first=0
}

first=1
for one in ${QORVANT_WAYLAND_CASES:-wayland:1 wayland:1.5 xcb:1 xcb:1.5}; do
    run_case "${one%%:*}" "${one##*:}"
done
if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed; logs were in $work"
    exit 1
fi
echo "all Wayland checks passed"
