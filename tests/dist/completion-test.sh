#!/usr/bin/env bash
# The generated bash completion of qorvantctl, driven the way bash drives it: the words of
# the line as bash splits them (it splits "--lang=zh" into "--lang" "=" "zh"), the last one
# being the word under the cursor.
#     completion-test.sh COMPLETION_FILE
set -u
export LC_ALL=C
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder
touch a.pro b.pro notes.txt "with space.pro"

passed=0
failed=0
expect() {
    local expected=$1
    shift
    COMP_WORDS=(qorvantctl "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _qorvantctl
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd'/' -)
    if [[ $got == "$expected" ]]; then
        passed=$((passed + 1))
    else
        echo "FAILED: qorvantctl $* <TAB>: expected [$expected], got [$got]"
        failed=$((failed + 1))
    fi
}

profiles="a.pro/b.pro/folder/with space.pro"
anyfile="a.pro/b.pro/folder/notes.txt/with space.pro"

expect "write/write-keys/write-light" wr
expect "defaults/detect" de
expect "--format/--help/--lang/--simulate/--state/--trace/--verify" --
expect "en-US/zh-CN" --lang ""
expect "en-US/zh-CN" --lang =
expect "zh-CN" --lang = z
expect "1/2/3/4/5" --simulate =
expect "csv/json/text" counters --format ""
expect "$anyfile" --state ""
# Profiles where the help text says PROFILE, any file where it says FILE.
expect "$profiles" write ""
expect "a.pro" show a
expect "$anyfile" firmware ""
# Options before and after the command, with their values apart or attached.
expect "$profiles" --simulate --state s.state write-keys ""
expect "$profiles" --state = s.state --lang zh-CN read ""
expect "$profiles" write-light --trace t.log ""
expect "$profiles" --verify write ""
expect "$profiles" set ""
# No more arguments than the command takes, and none for placeholders without a kind.
expect "" detect ""
expect "" show a.pro ""
expect "" sim-press ""

echo "$passed passed, $failed failed"
((failed == 0))
