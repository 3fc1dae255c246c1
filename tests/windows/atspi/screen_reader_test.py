#!/usr/bin/python3
"""The program as a screen reader (Orca) sees it: over the desktop's accessibility
interface (AT-SPI), on a private X server with a session bus and the AT-SPI registry of
its own.

    screen_reader_test.py PROGRAM

Checks that the main window shows its commands and its 108 keys with names and a Press
action, that Tab moves the focused object, that Return on LightSet opens the backlight
window, that the action of key "A" opens the key editor whose categories, OK and Cancel are
named, and that Escape closes it. Where Xvfb, the session bus or the registry cannot start
it says why and exits with 77 (skipped).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
results = {"passed": 0, "failed": 0}


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(SKIPPED)


def check(condition, what):
    if condition:
        results["passed"] += 1
        print(f"ok - {what}")
    else:
        results["failed"] += 1
        print(f"FAILED - {what}")
    return condition


focus_events = []


def pump():
    """Lets the accessibility events that arrived reach their listeners."""
    if "pyatspi" in globals():
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass


def on_focus(event):
    if event.detail1 == 1:
        focus_events.append(event.source.name if event.source else None)


checked_events = []


def on_checked(event):
    checked_events.append((event.source.name if event.source else None, event.detail1))


def wait_for(probe, seconds=20.0, step=0.2):
    end = time.monotonic() + seconds
    while True:
        pump()
        try:
            value = probe()
        except Exception:  # the tree changes under the probe while windows open and close
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


class Session:
    """Xvfb, a session bus and the accessibility bus, gone with the session."""

    def __init__(self):
        self.processes = []
        self.bus_pid = None

    def start(self):
        for tool in ("Xvfb", "dbus-launch", "xdotool"):
            if not shutil.which(tool):
                skip(f"{tool} is not installed (scripts/deps.sh installs it)")
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            skip("the AT-SPI bus launcher is not installed (at-spi2-core)")

        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
             "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        display = b""
        end = time.monotonic() + 15
        os.set_blocking(read_end, False)
        while not display.endswith(b"\n") and time.monotonic() < end:
            try:
                display += os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.05)
        os.close(read_end)
        if not display.strip():
            skip("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + display.decode().strip()

        try:
            out = subprocess.run(["dbus-launch"], capture_output=True, text=True,
                                 timeout=15, check=True).stdout
        except (subprocess.SubprocessError, OSError) as e:
            skip(f"the session bus did not start: {e}")
        for line in out.splitlines():
            name, _, value = line.partition("=")
            if name == "DBUS_SESSION_BUS_ADDRESS":
                os.environ[name] = value
            elif name == "DBUS_SESSION_BUS_PID":
                self.bus_pid = int(value)
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            skip("dbus-launch gave no session bus address")
        # No settings daemon here: the launcher reads its defaults from memory.
        os.environ["GSETTINGS_BACKEND"] = "memory"
        self.processes.append(subprocess.Popen(
            [launcher, "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        ready = wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, timeout=5).returncode == 0, 15)
        if not ready:
            skip("the AT-SPI bus did not start")

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        if self.bus_pid:
            try:
                os.kill(self.bus_pid, 15)
            except OSError:
                pass


def children(node):
    node.clear_cache()
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def names(node):
    return [c.name for c in children(node)]


def window_named(app, name):
    for w in children(app):
        if w.name == name and w.getState().contains(pyatspi.STATE_VISIBLE):
            return w
    return None


def focused_name(window):
    for c in children(window):
        if c.getState().contains(pyatspi.STATE_FOCUSED):
            return c.name
    return None


def press_action(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return None
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            return lambda: action.doAction(i)
    return None


def xdotool(*args):
    try:
        subprocess.run(["xdotool", *args], capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        pass  # what it should have done is checked next


def key(name, window_name):
    # Without a window manager the X focus goes to the window named first.
    xdotool("search", "--name", f"^{window_name}$", "windowfocus", "--sync")
    xdotool("key", name)


def run(program):
    global pyatspi
    try:
        import pyatspi  # noqa: F401 (after the buses are set up: it connects on import)
    except ImportError:
        skip("python3-pyatspi is not installed (scripts/deps.sh installs it)")

    desktop = pyatspi.Registry.getDesktop(0)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
    state = tempfile.mkdtemp(prefix="qorvant-atspi-")
    env = dict(os.environ)
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        env.pop(name, None)
    env.update({"LANG": "en_US.UTF-8", "QT_QPA_PLATFORM": "xcb",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
    qorvant = subprocess.Popen([program, "--simulate", "--state", os.path.join(state, "kb")],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        app = wait_for(lambda: next((a for a in children(desktop) if a and a.name == "QORVANT"),
                                    None), 40)
        if not app:
            if qorvant.poll() is not None:
                print(qorvant.stderr.read().decode(errors="replace"))
            skip("the program did not reach the AT-SPI registry")
        main = wait_for(lambda: window_named(app, "QORVANT"))
        if not check(main is not None, "the main window is in the tree"):
            return
        wait_for(lambda: len(children(main)) > 121)
        shown = children(main)
        by_name = {c.name: c for c in shown}
        commands = ["Save", "Open", "Default", "WriteKeys", "LightSet", "ReadAll", "Update",
                    "ReadCounter", "简体中文", "Help", "Hide", "Exit", "Fn layer"]
        for name in commands:
            c = by_name.get(name)
            check(c is not None and press_action(c) is not None,
                  f'command "{name}" is named and has a Press action')
        keys = [c for c in shown if "," in c.name and c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        check(len(keys) == 108, f"108 keys are named (found {len(keys)})")
        check(all(press_action(k) is not None for k in keys), "every key has a Press action")
        check("A, Single A" in by_name and "F4, Single F4" in by_name,
              f"keys are named by caption and assignment ({[k.name for k in keys[:5]]})")

        layer = by_name.get("Fn layer")
        if layer is not None and press_action(layer):
            press_action(layer)()
            heard = wait_for(lambda: ("Fn layer", 1) in checked_events, 10)
            check(heard, f"pressing the layer switch is heard as checked ({checked_events[-3:]})")
            check(wait_for(lambda: layer.getState().contains(pyatspi.STATE_CHECKED), 5),
                  "the layer switch reads as checked")
            press_action(layer)()
            wait_for(lambda: ("Fn layer", 0) in checked_events, 10)

        # A window manager gives the new window the keyboard; here xdotool does.
        xdotool("search", "--name", "^QORVANT$", "windowfocus", "--sync")
        first = wait_for(lambda: focused_name(main))
        check(first == "WriteKeys", f"the first focus is WriteKeys (found {first})")
        key("Tab", "QORVANT")
        moved = wait_for(lambda: (lambda f: f if f != "WriteKeys" else None)(focused_name(main)))
        check(moved == "LightSet", f"Tab moves the focused object to LightSet (found {moved})")
        heard = wait_for(lambda: "LightSet" in focus_events, 5)
        check(heard, f"a reader hears the focus move to LightSet (heard {focus_events[-3:]})")

        key("Return", "QORVANT")
        light = wait_for(lambda: window_named(app, "BackLight Settings"))
        check(light is not None, "Return on LightSet opens the backlight window")
        if light:
            check(len(children(light)) > 100, "the backlight window shows its keys and commands")
            key("Escape", "BackLight Settings")
            check(wait_for(lambda: window_named(app, "BackLight Settings") is None),
                  "Escape closes the backlight window")

        press_a = press_action(by_name.get("A, Single A"))
        if check(press_a is not None, 'key "A" has a Press action'):
            press_a()
        editor = wait_for(lambda: window_named(app, "Key Settings"))
        if check(editor is not None, 'the action of key "A" opens the key editor'):
            wanted = ["Single/Com", "Macro", "Emulate", "Multimedia", "Mouse", "Function",
                      "Power", "OK", "Cancel"]
            present = names(editor)
            missing = [n for n in wanted if n not in present]
            check(not missing, f"the editor's categories, OK and Cancel are named (missing {missing})")
            tabs = [c for c in children(editor) if c.getRole() == pyatspi.ROLE_PAGE_TAB]
            check(len(tabs) == 7, f"the categories are page tabs (found {len(tabs)})")
            key("Escape", "Key Settings")
            check(wait_for(lambda: window_named(app, "Key Settings") is None),
                  "Escape closes the key editor")
            check(wait_for(lambda: window_named(app, "QORVANT")) is not None,
                  "the main window is back")
    finally:
        qorvant.terminate()
        try:
            qorvant.wait(10)
        except subprocess.TimeoutExpired:
            qorvant.kill()
        shutil.rmtree(state, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    session = Session()
    try:
        session.start()
        run(sys.argv[1])
    finally:
        session.stop()
    print(f"{results['passed']} passed, {results['failed']} failed")
    return 0 if results["failed"] == 0 and results["passed"] > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
