#pragma once

// What the user is told when the keyboard is there but this user may not open it
// (CZT40HWI::keyboardAccessDenied), and how to give access: the program's box and
// qorvantctl say the same. The commands read the same in both languages.

#include "library/platform/TextPair.h"

#include <string>

// The rule that gives the user at the seat the keyboard's programming interface, as the
// sources and the package name it, and the two commands that install and apply it.
inline constexpr const char* kKeyboardAccessCommands =
    "    sudo install -m 644 dist/70-qorvant.rules /etc/udev/rules.d/\n"
    "    sudo udevadm control --reload-rules && sudo udevadm trigger\n";

// One sentence: what is wrong.
inline TextPair keyboardAccessProblem() {
    return {"The keyboard is connected, but this user may not open it: its device is open "
            "to privileged users only (permission denied).",
            "键盘已连接，但当前用户无权打开它：该设备只对特权用户开放（权限不足）。"};
}

// What to do about it, over several lines: the udev rule and the commands that apply it,
// or the package that brings it.
inline TextPair keyboardAccessFix() {
    const std::string commands = kKeyboardAccessCommands;
    return {"Install QORVANT's udev rule 70-qorvant.rules (in the dist folder of the QORVANT "
            "sources) and apply it:\n" +
                commands + "or install the QORVANT package, which brings the rule. Then try again.",
            "请安装 QORVANT 的 udev 规则 70-qorvant.rules（位于 QORVANT 源代码的 dist "
            "文件夹）并使其生效：\n" +
                commands + "或安装自带该规则的 QORVANT 软件包。然后重试。"};
}
