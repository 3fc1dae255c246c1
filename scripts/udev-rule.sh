# shellcheck shell=bash
# The udev rule that lets the user at the seat open the keyboard's programming interface:
# finding a plugged keyboard of the family, and installing the rule where it is missing.
# Sourced by run.sh from the top of the sources. QORVANT_UDEV_RULES_DIRS names the folders
# udev reads rules from, the one that wins first (a test points it elsewhere).

qorvant_rule=dist/70-qorvant.rules
qorvant_rule_dirs=${QORVANT_UDEV_RULES_DIRS:-/etc/udev/rules.d /run/udev/rules.d /usr/local/lib/udev/rules.d /usr/lib/udev/rules.d /lib/udev/rules.d}
if [ -z "${SUDO+set}" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
fi

# A value the rule matches, e.g. ID_VENDOR_ID -> 0483, ID_MODEL_ID -> 502c|512c|...
qorvant_rule_value() {
    grep -o "ENV{$1}==\"[^\"]*\"" "$qorvant_rule" | head -n 1 | cut -d'"' -f2
}

# The sysfs paths of the hidraw nodes the rule is for: the programming interface of each
# plugged keyboard of the family.
keyboard_interfaces() {
    local vendor products interface sys
    vendor=$(qorvant_rule_value ID_VENDOR_ID)
    products=$(qorvant_rule_value ID_MODEL_ID)
    interface=$(qorvant_rule_value ID_USB_INTERFACE_NUM)
    for sys in /sys/class/hidraw/hidraw*; do
        [ -e "$sys/device/uevent" ] || continue
        grep -qiE "^HID_ID=0003:0000${vendor}:0000(${products})\$" "$sys/device/uevent" || continue
        # device/.. is the USB interface the hid device belongs to.
        [ "$(cat "$sys/device/../bInterfaceNumber" 2>/dev/null)" = "$interface" ] || continue
        echo "$sys"
    done
}

# Whether the rule udev uses under this name is this one (a copy in an earlier folder
# hides the later ones).
qorvant_rule_installed() {
    local dir
    for dir in $qorvant_rule_dirs; do
        if [ -e "$dir/70-qorvant.rules" ]; then
            cmp -s "$qorvant_rule" "$dir/70-qorvant.rules"
            return
        fi
    done
    return 1
}

# With a keyboard of the family plugged in and the rule missing (or an older one in force):
# installs the rule, has udev read it and applies it to the keyboard, and says so.
ensure_keyboard_access() {
    local nodes dir
    nodes=$(keyboard_interfaces)
    [ -n "$nodes" ] || return 0
    qorvant_rule_installed && return 0
    if ! command -v udevadm >/dev/null; then
        echo "The keyboard needs the udev rule $qorvant_rule, but udev is not available here (see \"Using a real keyboard\" in README.md)." >&2
        return 0
    fi
    for dir in $qorvant_rule_dirs; do break; done
    $SUDO install -m 644 "$qorvant_rule" "$dir/70-qorvant.rules"
    $SUDO udevadm control --reload-rules
    # shellcheck disable=SC2086 # one argument per node
    $SUDO udevadm trigger --action=change --settle $nodes
    echo "Installed the udev rule $dir/70-qorvant.rules so that you may open the keyboard; udev has applied it." >&2
}
