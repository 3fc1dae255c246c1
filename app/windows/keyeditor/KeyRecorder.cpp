#include "app/windows/keyeditor/KeyRecorder.h"

#include "app/config/ConfigStore.h"
#include "app/config/KeyCodes.h"
#include "app/shell/DialogServices.h"
#include "app/shell/KeyboardGrab.h"
#include "app/windows/keyeditor/KeyEditorRecords.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"
#include "library/hook/KeyboardHook.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

constexpr int kVkShift = 16;
constexpr int kVkLeftShift = 160;
constexpr int kVkRightShift = 161;
constexpr int kVkEnter = 13;
constexpr int kNumericPadEnter = 256; // added to Enter with the extended flag
// The clock counts nanoseconds.
constexpr std::int64_t kTicksPerMs = 1000000;
// Appending with a row beyond any list.
constexpr int kAppend = 20000;

// The Shift states last seen at a release of the generic Shift key; they live for the
// whole run of the program.
int lastLeftShift = 0;
int lastRightShift = 0;

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::u16string delayText(long long ms) {
    return QStringLiteral("<%1 ms>").arg(ms).toStdU16String();
}

// A delay item is known by its first character.
bool isDelay(const std::u16string& item) {
    return !item.empty() && item.front() == u'<';
}

// A delay item the editor can take apart: "<", the number, " ms>", and no ">" before the
// end.
bool isWholeDelay(const std::u16string& item) {
    return isDelay(item) && item.find(u'>') == item.size() - 1;
}

// A text read as a decimal integer the way the platform's text-to-number does: blanks,
// a sign, the digits that follow (none: 0). Too many digits saturate.
long long leadingInteger(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), INT_MAX);
    return negative ? -value : value;
}

int macroLimit(const ListRecord& macro) {
    return macro.IsAutoInterval ? kEditorMaxMacroItemsAuto : kEditorMaxMacroItemsRecorded;
}

int itemCount(const ListRecord& l) {
    return static_cast<int>(l.items.size());
}

// The menu's mouse action for a command: its device key code and how many of it.
struct MouseAction {
    int hwCode = 0;
    int count = 0;
};
MouseAction mouseActionOf(int command) {
    switch (command) {
    case 1135: // press
    case 1136: // release
        return {kHwMouseLeft, 1};
    case 1137: // click: press and release
        return {kHwMouseLeft, 2};
    case 1138:
    case 1139:
        return {kHwMouseRight, 1};
    case 1140:
        return {kHwMouseRight, 2};
    case 1141:
    case 1142:
        return {kHwMouseMiddle, 1};
    case 1143:
        return {kHwMouseMiddle, 2};
    case 1144:
        return {kHwWheelUp, 1};
    case 1145:
        return {kHwWheelDown, 1};
    default:
        return {};
    }
}

// The menu's commands in the order of its items.
constexpr int kMenuCommands[] = {1135, 1136, 1137, 1138, 1139, 1140,
                                 1141, 1142, 1143, 1144, 1145, KeyRecorder::kMenuDelete};

} // namespace

KeyRecorder::KeyRecorder(KeyRecorderHost& recorderHost)
    : host(recorderHost), clock(steadyNanoseconds) {}

void KeyRecorder::setClock(Clock c) {
    clock = c ? std::move(c) : Clock(steadyNanoseconds);
}

// --- captures ---

void KeyRecorder::startCapture(int id) {
    if (capturing())
        return;
    int category = 0;
    switch (id) {
    case kEditorRecordSingle:
        if (host.combinationMode())
            return;
        state.recordingSingle = 1;
        category = kCategorySingleCombo;
        break;
    case kEditorRecordCombo:
        if (!host.combinationMode() || host.libraryEmpty(kCategorySingleCombo))
            return;
        state.recordingCombo = 1;
        host.workingList(kCategorySingleCombo).clear();
        category = kCategorySingleCombo;
        break;
    case kEditorRecordMacro: {
        if (host.libraryEmpty(kCategoryMacro))
            return;
        // A recording replaces the items; the play options stay.
        ListRecord& m = host.workingList(kCategoryMacro);
        const ListRecord options = m;
        m.clear();
        m.Cycles = options.Cycles;
        m.IsAutoInterval = options.IsAutoInterval;
        m.Delay = options.Delay;
        m.PlayMode = options.PlayMode;
        state.recordingMacro = 1;
        category = kCategoryMacro;
        break;
    }
    case kEditorRecordEmulation: {
        if (host.libraryEmpty(kCategoryEmulate))
            return;
        ListRecord& e = host.workingList(kCategoryEmulate);
        const int delay = e.Delay;
        e.clear();
        e.Delay = delay;
        state.recordingEmulation = 1;
        category = kCategoryEmulate;
        break;
    }
    default:
        return;
    }
    std::fill(std::begin(state.keyDownState), std::end(state.keyDownState), 0);
    if (state.recordingMacro)
        state.uncutMacro.reset();
    state.lastEventCode = -1;
    state.lastEventTime = 0;
    InstallHook(host.recorderWindow());
    host.recorderChanged(category);
}

void KeyRecorder::stopCapture() {
    if (!capturing())
        return;
    UninstallHook();
    if (state.recordingMacro) {
        // Every key still down is released, after the delay it was held so far.
        const std::int64_t now = clock();
        for (int vk = 0; vk < 256; ++vk) {
            if (!state.keyDownState[vk])
                continue;
            const std::int64_t elapsed = std::clamp<std::int64_t>(
                (now - state.lastEventTime) / kTicksPerMs, 0, kEditorMaxDelayMs);
            keyForMacro(state.pressedCode[vk] + kKeyReleaseFlag, vk, 1, elapsed, now);
        }
    }
    const bool combo = state.recordingCombo != 0;
    const bool macro = state.recordingMacro != 0;
    const bool emulation = state.recordingEmulation != 0;
    state.recordingSingle = 0;
    state.recordingCombo = 0;
    state.recordingMacro = 0;
    state.recordingEmulation = 0;
    if (combo)
        host.writeBack(kCategorySingleCombo);
    if (emulation)
        host.writeBack(kCategoryEmulate);
    if (macro) {
        host.writeBack(kCategoryMacro);
        // The key's own copy ends with a pause after the last release; the library entry
        // does not.
        ListRecord& m = host.workingList(kCategoryMacro);
        if (!m.IsAutoInterval && itemCount(m) < kEditorMaxMacroItemsRecorded) {
            m.setOrAppend(kAppend, delayText(50));
            host.recorderChanged(kCategoryMacro);
        }
    }
    host.recorderRepaint();
}

void KeyRecorder::abandon() {
    if (capturing())
        UninstallHook();
    state.recordingSingle = 0;
    state.recordingCombo = 0;
    state.recordingMacro = 0;
    state.recordingEmulation = 0;
}

void KeyRecorder::keyboardLost() {
    // The single-key capture's own message box takes the focus; the capture goes on.
    if (boxOpen)
        return;
    stopCapture();
}

void KeyRecorder::keystroke(std::uintptr_t w, std::intptr_t l) {
    if (!capturing() || boxOpen)
        return;
    const std::int64_t now = clock();
    const std::int64_t elapsed =
        std::clamp<std::int64_t>((now - state.lastEventTime) / kTicksPerMs, 0, kEditorMaxDelayMs);
    const int up = (w >> 31) & 1;
    int vk = static_cast<int>(w & 255);
    const bool extended = ((l >> 24) & 1) != 0;

    // The generic Shift code becomes the Shift key that is (or was) held.
    if (vk == kVkShift) {
        const PhysicalKeys& keys = physicalKeys();
        const int left = keys.state(kVkLeftShift);
        const int right = keys.state(kVkRightShift);
        if (up) {
            if (left != lastLeftShift)
                vk = kVkLeftShift;
            else if (right != lastRightShift)
                vk = kVkRightShift;
            lastLeftShift = left;
            lastRightShift = right;
        } else if (keys.isDown(kVkLeftShift)) {
            vk = kVkLeftShift;
        } else if (keys.isDown(kVkRightShift)) {
            vk = kVkRightShift;
        }
    }
    int code = up * kKeyReleaseFlag + vk;
    if (vk == kVkEnter && extended)
        code += kNumericPadEnter;

    if (state.recordingSingle) {
        if (!up && code != state.lastEventCode)
            keyForSingle(code);
    } else if (state.recordingCombo) {
        if (!up && code != state.lastEventCode) {
            ListRecord& combo = host.workingList(kCategorySingleCombo);
            if (itemCount(combo) < kEditorMaxComboKeys)
                combo.setOrAppend(kAppend, host.recorderStore().codeText(code, false));
            host.recorderRepaint();
        }
    } else if (state.recordingMacro) {
        keyForMacro(code, vk, up, elapsed, now);
    } else if (state.recordingEmulation) {
        keyForEmulation(code, vk, up);
    }
    // The macro measures its delays from the last key it took (keyForMacro); the other
    // captures keep the time of every keystroke.
    if (!state.recordingMacro)
        state.lastEventTime = now;
    state.lastEventCode = code;
}

void KeyRecorder::keyForSingle(int code) {
    ConfigStore& store = host.recorderStore();
    const int h = store.codeToHw[code & kKeyCodeMask];
    const int t = h >= 0 ? store.hwToCode[h] : -1;
    host.singleKeyTaken(t);
    if (code == t)
        return;
    // The key has no device key code, or another key stands for it. Keys pressed while
    // the box is open are not taken.
    boxOpen = true;
    dialogServices().messageBox(host.recorderWidget(),
                                QStringLiteral("a=%1, b=%2, c=%3").arg(code).arg(h).arg(t),
                                QString::fromStdU16String(store.modelName()),
                                DialogServices::Buttons::Ok, DialogServices::Icon::None);
    boxOpen = false;
}

void KeyRecorder::keyForMacro(int code, int vk, int up, std::int64_t elapsed, std::int64_t now) {
    // A press of a key that is up or a release of a key that is down: the repeats of a
    // held key and the release of a key held before the recording are not taken.
    unsigned char& down = state.keyDownState[vk];
    if (down != up)
        return;
    down ^= 1;
    if (!up)
        state.pressedCode[vk] = code;
    ListRecord& m = host.workingList(kCategoryMacro);
    if (state.lastEventTime > 0 && !m.IsAutoInterval && itemCount(m) < kEditorMaxMacroItemsRecorded)
        m.setOrAppend(kAppend, delayText(elapsed));
    if (itemCount(m) < macroLimit(m))
        m.setOrAppend(kAppend, host.recorderStore().codeText(code, true));
    state.lastEventTime = now;
    host.recorderChanged(kCategoryMacro);
}

void KeyRecorder::keyForEmulation(int code, int vk, int up) {
    unsigned char& down = state.keyDownState[vk];
    if (down != up)
        return;
    down ^= 1;
    ListRecord& e = host.workingList(kCategoryEmulate);
    if (up || itemCount(e) >= kEditorMaxEmulationKeys || code == state.lastEventCode)
        return;
    e.setOrAppend(kAppend, host.recorderStore().codeText(code, false));
    host.recorderChanged(kCategoryEmulate);
}

// --- combination ---

void KeyRecorder::pickCombination() {
    if (!host.combinationMode() || capturing() || host.libraryEmpty(kCategorySingleCombo))
        return;
    ConfigStore& store = host.recorderStore();
    ZT40DialogVirtual picker(store, host.recorderWidget());
    picker.pickMode = 2;
    if (picker.exec() != QDialog::Accepted)
        return;
    ListRecord& combo = host.workingList(kCategorySingleCombo);
    combo.clear();
    const int picked = std::clamp(store.pickedCount, 0, kEditorMaxComboKeys);
    for (int i = 0; i < picked && itemCount(combo) < kEditorMaxComboKeys; ++i)
        combo.setOrAppend(kAppend, store.hwName(store.pickedCodes[i]));
    host.recorderRepaint();
}

// --- item lists ---

void KeyRecorder::itemRowClicked(int rowId) {
    const bool macro = rowId >= kEditorFirstMacroItem && rowId <= kEditorLastMacroItem;
    const bool emulation = rowId >= kEditorFirstEmuItem && rowId <= kEditorLastEmuItem;
    if (!macro && !emulation)
        return;
    const int category = macro ? kCategoryMacro : kCategoryEmulate;
    ListRecord& list = host.workingList(category);
    const int r = rowId - (macro ? kEditorFirstMacroItem : kEditorFirstEmuItem);
    if (static_cast<long long>(list.ViewStartAt) + r >= itemCount(list))
        return; // no item on that row
    if (r != list.CursorPos) {
        list.CursorPos = r;
        host.recorderChanged(category);
        return;
    }
    // The selected row again: a delay of the macro opens for editing.
    const std::u16string item = list.itemAtRow(r);
    if (!macro || !isWholeDelay(item) || item.size() < 5)
        return;
    const QString number = QString::fromStdU16String(item.substr(1, item.size() - 5));
    host.openInPlaceEditor(rowId, number);
    state.editingDelay = 1;
}

void KeyRecorder::commitDelayEditor(int rowId, const QString& text) {
    if (rowId < kEditorFirstMacroItem || rowId > kEditorLastMacroItem)
        return;
    ListRecord& m = host.workingList(kCategoryMacro);
    const long long at = static_cast<long long>(m.ViewStartAt) + (rowId - kEditorFirstMacroItem);
    if (at < 0 || at >= itemCount(m) || !isDelay(m.items[static_cast<std::size_t>(at)]))
        return;
    m.items[static_cast<std::size_t>(at)] =
        delayText(std::clamp<long long>(leadingInteger(text), 0, kEditorMaxDelayMs));
    host.writeBack(kCategoryMacro);
}

QStringList KeyRecorder::menuTexts(bool chinese) {
    const QChar mark = DialogServices::kSubmenuMark;
    auto item = [&](const char16_t* zh, const char16_t* en) {
        return QString::fromUtf16(chinese ? zh : en);
    };
    auto sub = [&](const QString& name, const QString& entry) { return name + mark + entry; };
    const QString press = item(u"按下", u"Press");
    const QString release = item(u"释放", u"Release");
    const QString click = item(u"点击", u"Click");
    QStringList texts;
    for (const QString& button :
         {item(u"鼠标左键", u"Left Click"), item(u"鼠标右键", u"Right Click"),
          item(u"鼠标中键", u"Middle Click")})
        texts << sub(button, press) << sub(button, release) << sub(button, click);
    const QString wheel = item(u"滚轮", u"Wheel");
    texts << sub(wheel, item(u"前翻", u"Up")) << sub(wheel, item(u"后翻", u"Down"))
          << item(u"删除", u"Delete");
    return texts;
}

void KeyRecorder::rightButtonUp(QPoint p) {
    // A menu takes the keyboard while it is open, and with it the capture's grab.
    if (capturing() || host.shownCategory() != kCategoryMacro)
        return;
    const int id = host.recordIdAt(p);
    if (id < kEditorFirstMacroItem || id > kEditorLastMacroItem)
        return;
    const ListRecord& m = host.workingList(kCategoryMacro);
    if (static_cast<long long>(m.ViewStartAt) + (id - kEditorFirstMacroItem) >= itemCount(m))
        return;
    // The commands move items: an open delay editor is closed first.
    host.commitInPlaceEditor();
    state.menuRow = id;
    const int chosen = dialogServices().popupMenu(
        host.recorderWidget(), menuTexts(host.recorderStore().isChinese()), host.globalPosition(p));
    if (chosen >= 0 && chosen < static_cast<int>(std::size(kMenuCommands)))
        menuCommand(kMenuCommands[chosen]);
}

void KeyRecorder::menuCommand(int id) {
    const int r = state.menuRow - kEditorFirstMacroItem;
    if (r < 0 || r >= kEditorLastMacroItem - kEditorFirstMacroItem + 1)
        return;
    ListRecord& m = host.workingList(kCategoryMacro);
    const long long at = static_cast<long long>(m.ViewStartAt) + r;
    if (at >= itemCount(m))
        return;
    const bool recorded = !m.IsAutoInterval;
    if (id == kMenuDelete) {
        m.removeAt(r);
        // A key goes with the delay after it (a last key with the one before): keys and
        // delays keep alternating.
        if (recorded)
            m.removeAt(r);
    } else {
        const MouseAction action = mouseActionOf(id);
        if (action.count == 0)
            return;
        const std::u16string mouse = host.recorderStore().hwName(action.hwCode);
        // Inserted in front of the clicked item, so that a delay item is preceded by a
        // delay and a key item followed by one.
        const bool beforeDelay = isDelay(m.items[static_cast<std::size_t>(at)]);
        for (int i = 0; i < action.count; ++i) {
            if (beforeDelay) {
                m.insertAt(r, mouse);
                if (recorded)
                    m.insertAt(r, delayText(0));
            } else {
                if (recorded)
                    m.insertAt(r, delayText(0));
                m.insertAt(r, mouse);
            }
        }
    }
    cutMacroToLimit();
    host.writeBack(kCategoryMacro);
    host.recorderChanged(kCategoryMacro);
}

void KeyRecorder::cutMacroToLimit() {
    ListRecord& m = host.workingList(kCategoryMacro);
    while (itemCount(m) > macroLimit(m))
        m.removeAt(itemCount(m)); // a row past the end removes the last item
}

void KeyRecorder::itemBarScrolled(int code, int trackPos) {
    const int category = host.shownCategory();
    if (category != kCategoryMacro && category != kCategoryEmulate)
        return;
    // A delay editor stays over the item it was opened for.
    host.commitInPlaceEditor();
    const int pos = host.itemBarMoved(code, trackPos);
    ListRecord& list = host.workingList(category);
    if (pos < 0 || list.items.empty())
        return;
    const int p = std::clamp(pos, 0, itemCount(list) - 1);
    if (p >= list.ViewStartAt &&
        static_cast<long long>(p) < static_cast<long long>(list.ViewStartAt) + list.SizeOfView) {
        list.CursorPos = p - list.ViewStartAt;
    } else {
        list.ViewStartAt = p;
        list.CursorPos = 0;
    }
    // The bar stays where it was moved to, also past the last item.
    host.recorderRepaint();
}

// --- play options ---

void KeyRecorder::playModeClicked(int id) {
    ListRecord& m = host.workingList(kCategoryMacro);
    m.PlayMode = id == kEditorPlayTimes ? 0 : id == kEditorPlayWhileHeld ? 1 : 2;
    host.writeBack(kCategoryMacro);
    host.recorderRepaint();
}

void KeyRecorder::autoDelayClicked() {
    ListRecord& m = host.workingList(kCategoryMacro);
    if (!m.IsAutoInterval) {
        // An alternating list keeps its keys, the items at even positions.
        ListRecord keys;
        keys.SizeOfView = m.SizeOfView;
        keys.Cycles = m.Cycles;
        keys.Delay = m.Delay;
        keys.PlayMode = m.PlayMode;
        keys.IsAutoInterval = true;
        for (std::size_t i = 0; i < m.items.size(); i += 2) {
            keys.items.push_back(m.items[i]);
            keys.children.push_back(ListRecord{});
            keys.children.back().SizeOfView = m.SizeOfView;
        }
        // The keys that "Record delay" dropped come back, as long as the keys it kept are
        // still the same.
        if (state.uncutMacro && state.uncutMacro->items.size() > keys.items.size() &&
            std::equal(keys.items.begin(), keys.items.end(), state.uncutMacro->items.begin())) {
            for (std::size_t i = keys.items.size(); i < state.uncutMacro->items.size(); ++i) {
                keys.items.push_back(state.uncutMacro->items[i]);
                keys.children.push_back(state.uncutMacro->children[i]);
            }
        }
        state.uncutMacro.reset();
        m = std::move(keys);
        host.writeBack(kCategoryMacro);
        host.recorderChanged(kCategoryMacro);
    }
    host.recorderRepaint();
}

bool KeyRecorder::userAgreesToCut(int keys) {
    // 799 items: 400 keys with a delay between every two.
    const int kept = (kEditorMaxMacroItemsRecorded + 1) / 2;
    const bool zh = host.recorderStore().isChinese();
    const QString text =
        zh ? QStringLiteral(
                 "录制延时的宏最多可保存 %1 个按键。此宏有 %2 个按键，改为录制延时将删除最后 "
                 "%3 个按键。\n在关闭本窗口之前，切换回自动延时可以恢复它们。\n\n"
                 "是否继续？选择“否”则保留自动延时。")
                 .arg(kept)
                 .arg(keys)
                 .arg(keys - kept)
           : QStringLiteral("A macro with recorded delays holds at most %1 keys. This macro has %2 "
                            "keys: recording delays drops the last %3 of them.\nSwitching back to "
                            "the automatic delay before this window closes brings them back.\n\n"
                            "Go on? No keeps the automatic delay.")
                 .arg(kept)
                 .arg(keys)
                 .arg(keys - kept);
    return dialogServices().messageBox(host.recorderWidget(), text,
                                       QString::fromStdU16String(host.recorderStore().modelName()),
                                       DialogServices::Buttons::YesNo,
                                       DialogServices::Icon::Question) == DialogServices::Yes;
}

void KeyRecorder::recordedDelayClicked() {
    ListRecord& m = host.workingList(kCategoryMacro);
    if (m.IsAutoInterval) {
        const int keys = itemCount(m);
        if (keys > 0 && 2 * keys - 1 > kEditorMaxMacroItemsRecorded) {
            if (!userAgreesToCut(keys)) {
                host.recorderRepaint();
                return;
            }
            state.uncutMacro = m;
        } else {
            state.uncutMacro.reset();
        }
        ListRecord timed;
        timed.SizeOfView = m.SizeOfView;
        timed.Cycles = m.Cycles;
        timed.Delay = m.Delay;
        timed.PlayMode = m.PlayMode;
        timed.IsAutoInterval = false;
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            if (i > 0) {
                timed.items.push_back(delayText(m.Delay));
                timed.children.emplace_back().SizeOfView = m.SizeOfView;
            }
            timed.items.push_back(m.items[i]);
            timed.children.emplace_back().SizeOfView = m.SizeOfView;
        }
        m = std::move(timed);
        // A long list with the automatic delay is too long with a delay after every key.
        cutMacroToLimit();
        host.writeBack(kCategoryMacro);
        host.recorderChanged(kCategoryMacro);
    }
    host.recorderRepaint();
}

std::optional<int> KeyRecorder::cyclesEdited(const QString& text) {
    const long long value = leadingInteger(text);
    const int category = host.shownCategory();
    if (category == kCategoryMacro) {
        const long long cycles = std::clamp<long long>(value, 1, kEditorMaxCycles);
        host.workingList(kCategoryMacro).Cycles = static_cast<int>(cycles);
        host.writeBack(kCategoryMacro);
        if (cycles != value)
            return static_cast<int>(cycles);
    } else if (category == kCategoryEmulate) {
        const long long delay = std::clamp<long long>(value, 0, kEditorMaxEmulationDelayMs);
        host.workingList(kCategoryEmulate).Delay = static_cast<int>(delay);
        host.writeBack(kCategoryEmulate);
        if (value > kEditorMaxEmulationDelayMs)
            return static_cast<int>(delay);
    }
    return std::nullopt;
}

std::optional<int> KeyRecorder::delayEdited(const QString& text) {
    if (host.shownCategory() != kCategoryMacro)
        return std::nullopt;
    const long long value = leadingInteger(text);
    const long long delay = std::clamp<long long>(value, 0, kEditorMaxAutoDelayMs);
    host.workingList(kCategoryMacro).Delay = static_cast<int>(delay);
    host.writeBack(kCategoryMacro);
    if (delay != value)
        return static_cast<int>(delay);
    return std::nullopt;
}
