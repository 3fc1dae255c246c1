#include "app/windows/keyeditor/KeyRecorder.h"

#include "app/config/ConfigStore.h"
#include "app/shell/CSkinScrollBar.h"
#include "app/shell/DialogServices.h"
#include "app/shell/KeyboardGrab.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"
#include "library/hook/KeyboardHook.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

constexpr int kVkShift = 16;
constexpr int kVkLeftShift = 160;
constexpr int kVkRightShift = 161;
constexpr int kVkEnter = 13;
constexpr int kReleaseFlag = 512;
constexpr int kNumericPadEnter = 256; // added to Enter with the extended flag
// The clock counts nanoseconds.
constexpr std::int64_t kTicksPerMs = 1000000;
// The device key codes of the mouse actions: left, right and middle button, wheel up
// and down.
constexpr int kMouseLeft = 130;
constexpr int kMouseRight = 131;
constexpr int kMouseMiddle = 132;
constexpr int kWheelUp = 133;
constexpr int kWheelDown = 134;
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
    return macro.IsAutoInterval ? KeyRecorder::kMaxMacroItemsAuto
                                : KeyRecorder::kMaxMacroItemsRecorded;
}

int itemCount(const ListRecord& l) {
    return static_cast<int>(l.items.size());
}

// The record button of a capture: checked while it runs, "Stop Rec" instead of "Record".
void showCaptureButton(CZT40DialogKeyMapSettings& dlg, int hotId, int recordLabel, int stopLabel,
                       bool running) {
    if (SkinButton* b = dlg.record(hotId))
        b->checked = running ? 1 : 0;
    if (SkinButton* b = dlg.record(recordLabel))
        b->showCaption = running ? 0 : 1;
    if (SkinButton* b = dlg.record(stopLabel))
        b->showCaption = running ? 1 : 0;
}

void setCheck(CZT40DialogKeyMapSettings& dlg, int id, bool on) {
    if (SkinButton* b = dlg.record(id))
        b->checked = on ? 1 : 0;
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
        return {kMouseLeft, 1};
    case 1137: // click: press and release
        return {kMouseLeft, 2};
    case 1138:
    case 1139:
        return {kMouseRight, 1};
    case 1140:
        return {kMouseRight, 2};
    case 1141:
    case 1142:
        return {kMouseMiddle, 1};
    case 1143:
        return {kMouseMiddle, 2};
    case 1144:
        return {kWheelUp, 1};
    case 1145:
        return {kWheelDown, 1};
    default:
        return {};
    }
}

// The menu's commands in the order of its items.
constexpr int kMenuCommands[] = {1135, 1136, 1137, 1138, 1139, 1140,
                                 1141, 1142, 1143, 1144, 1145, KeyRecorder::kMenuDelete};

} // namespace

KeyRecorder::KeyRecorder(CZT40DialogKeyMapSettings& dialog)
    : dlg(dialog), clock(steadyNanoseconds) {}

void KeyRecorder::setClock(Clock c) {
    clock = c ? std::move(c) : Clock(steadyNanoseconds);
}

bool KeyRecorder::capturing() const {
    return dlg.recordingSingle || dlg.recordingCombo || dlg.recordingMacro ||
           dlg.recordingEmulation;
}

// --- captures ---

void KeyRecorder::startCapture(int id) {
    if (capturing())
        return;
    switch (id) {
    case kEditorRecordSingle:
        if (dlg.singleMode != 1)
            return;
        dlg.recordingSingle = 1;
        break;
    case kEditorRecordCombo:
        if (dlg.singleMode != 0 || dlg.workComboLibrary.items.empty())
            return;
        dlg.recordingCombo = 1;
        dlg.workCombo.clear();
        break;
    case kEditorRecordMacro: {
        if (dlg.workMacroLibrary.items.empty())
            return;
        // A recording replaces the items; the play options stay.
        ListRecord& m = dlg.workMacro;
        const ListRecord options = m;
        m.clear();
        m.Cycles = options.Cycles;
        m.IsAutoInterval = options.IsAutoInterval;
        m.Delay = options.Delay;
        m.PlayMode = options.PlayMode;
        dlg.recordingMacro = 1;
        syncItemBar();
        break;
    }
    case kEditorRecordEmulation: {
        if (dlg.workEmulationLibrary.items.empty())
            return;
        const int delay = dlg.workEmulation.Delay;
        dlg.workEmulation.clear();
        dlg.workEmulation.Delay = delay;
        dlg.recordingEmulation = 1;
        syncItemBar();
        break;
    }
    default:
        return;
    }
    std::fill(std::begin(dlg.keyDownState), std::end(dlg.keyDownState), 0);
    dlg.lastEventCode = -1;
    dlg.lastEventTime = 0;
    InstallHook(dlg.handle());
    dlg.update();
}

void KeyRecorder::stopCapture() {
    if (!capturing())
        return;
    UninstallHook();
    const bool combo = dlg.recordingCombo != 0;
    const bool macro = dlg.recordingMacro != 0;
    const bool emulation = dlg.recordingEmulation != 0;
    dlg.recordingSingle = 0;
    dlg.recordingCombo = 0;
    dlg.recordingMacro = 0;
    dlg.recordingEmulation = 0;
    if (combo)
        dlg.writeBack(kCategorySingleCombo);
    if (emulation)
        dlg.writeBack(kCategoryEmulate);
    if (macro) {
        dlg.writeBack(kCategoryMacro);
        // The key's own copy ends with a pause after the last release; the library entry
        // does not.
        ListRecord& m = dlg.workMacro;
        if (!m.IsAutoInterval && itemCount(m) < kMaxMacroItemsRecorded) {
            m.setOrAppend(kAppend, delayText(50));
            syncItemBar();
        }
    }
    dlg.update();
}

void KeyRecorder::abandon() {
    if (capturing())
        UninstallHook();
    dlg.recordingSingle = 0;
    dlg.recordingCombo = 0;
    dlg.recordingMacro = 0;
    dlg.recordingEmulation = 0;
}

void KeyRecorder::keystroke(std::uintptr_t w, std::intptr_t l) {
    if (!capturing() || boxOpen)
        return;
    const std::int64_t now = clock();
    const std::int64_t elapsed =
        std::clamp<std::int64_t>((now - dlg.lastEventTime) / kTicksPerMs, 0, kMaxDelayMs);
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
    int code = up * kReleaseFlag + vk;
    if (vk == kVkEnter && extended)
        code += kNumericPadEnter;

    if (dlg.recordingSingle) {
        if (!up && code != dlg.lastEventCode)
            keyForSingle(code);
    } else if (dlg.recordingCombo) {
        if (!up && code != dlg.lastEventCode) {
            if (itemCount(dlg.workCombo) < kMaxComboKeys)
                dlg.workCombo.setOrAppend(kAppend, dlg.configStore().codeText(code, false));
            dlg.invalidateButtons(kEditorFirstComboItem, kEditorLastComboItem);
        }
    } else if (dlg.recordingMacro) {
        keyForMacro(code, vk, up, elapsed, now);
    } else if (dlg.recordingEmulation) {
        keyForEmulation(code, vk, up);
    }
    // The macro measures its delays from the last key it took (keyForMacro); the other
    // captures keep the time of every keystroke.
    if (!dlg.recordingMacro)
        dlg.lastEventTime = now;
    dlg.lastEventCode = code;
}

void KeyRecorder::keyForSingle(int code) {
    ConfigStore& store = dlg.configStore();
    const int h = store.codeToHw[code & 511];
    const int t = h >= 0 ? store.hwToCode[h] : -1;
    dlg.singleKeyCode = t;
    dlg.invalidateButtons(kEditorSingleKeyName);
    if (code == t)
        return;
    // The key has no device key code, or another key stands for it. Keys pressed while
    // the box is open are not taken.
    boxOpen = true;
    dialogServices().messageBox(&dlg, QStringLiteral("a=%1, b=%2, c=%3").arg(code).arg(h).arg(t),
                                QString::fromStdU16String(store.modelName()),
                                DialogServices::Buttons::Ok, DialogServices::Icon::None);
    boxOpen = false;
}

void KeyRecorder::keyForMacro(int code, int vk, int up, std::int64_t elapsed, std::int64_t now) {
    // A press of a key that is up or a release of a key that is down: the repeats of a
    // held key and the release of a key held before the recording are not taken.
    unsigned char& down = dlg.keyDownState[vk];
    if (down != up)
        return;
    down ^= 1;
    ListRecord& m = dlg.workMacro;
    if (dlg.lastEventTime > 0 && !m.IsAutoInterval && itemCount(m) < kMaxMacroItemsRecorded)
        m.setOrAppend(kAppend, delayText(elapsed));
    if (itemCount(m) < macroLimit(m))
        m.setOrAppend(kAppend, dlg.configStore().codeText(code, true));
    dlg.lastEventTime = now;
    syncItemBar();
    dlg.invalidateButtons(kEditorFirstMacroItem, kEditorLastMacroItem);
}

void KeyRecorder::keyForEmulation(int code, int vk, int up) {
    unsigned char& down = dlg.keyDownState[vk];
    if (down != up)
        return;
    down ^= 1;
    ListRecord& e = dlg.workEmulation;
    if (up || itemCount(e) >= kMaxEmulationKeys || code == dlg.lastEventCode)
        return;
    e.setOrAppend(kAppend, dlg.configStore().codeText(code, false));
    syncItemBar();
    dlg.invalidateButtons(kEditorFirstEmuItem, kEditorLastEmuItem);
}

// --- combination ---

void KeyRecorder::pickCombination() {
    if (dlg.singleMode != 0 || capturing() || dlg.workComboLibrary.items.empty())
        return;
    ConfigStore& store = dlg.configStore();
    ZT40DialogVirtual picker(store, &dlg);
    picker.pickMode = 2;
    if (picker.exec() != QDialog::Accepted)
        return;
    dlg.workCombo.clear();
    const int picked = std::clamp(store.pickedCount, 0, 6);
    for (int i = 0; i < picked && itemCount(dlg.workCombo) < kMaxComboKeys; ++i)
        dlg.workCombo.setOrAppend(kAppend, store.hwName(store.pickedCodes[i]));
    dlg.invalidateButtons(kEditorFirstComboItem, kEditorLastComboItem);
    dlg.update();
}

// --- item lists ---

void KeyRecorder::itemRowClicked(int rowId) {
    const bool macro = rowId >= kEditorFirstMacroItem && rowId <= kEditorLastMacroItem;
    const bool emulation = rowId >= kEditorFirstEmuItem && rowId <= kEditorLastEmuItem;
    if (!macro && !emulation)
        return;
    ListRecord& list = macro ? dlg.workMacro : dlg.workEmulation;
    const int r = rowId - (macro ? kEditorFirstMacroItem : kEditorFirstEmuItem);
    if (static_cast<long long>(list.ViewStartAt) + r >= itemCount(list))
        return; // no item on that row
    if (r != list.CursorPos) {
        list.CursorPos = r;
        syncItemBar();
        return;
    }
    // The selected row again: a delay of the macro opens for editing.
    const std::u16string item = list.itemAtRow(r);
    if (!macro || !isWholeDelay(item) || item.size() < 5)
        return;
    const QString number = QString::fromStdU16String(item.substr(1, item.size() - 5));
    dlg.openInPlaceEditor(rowId, number);
    dlg.editingDelay = 1;
}

void KeyRecorder::commitDelayEditor(int rowId, const QString& text) {
    if (rowId < kEditorFirstMacroItem || rowId > kEditorLastMacroItem)
        return;
    ListRecord& m = dlg.workMacro;
    const long long at = static_cast<long long>(m.ViewStartAt) + (rowId - kEditorFirstMacroItem);
    if (at < 0 || at >= itemCount(m) || !isDelay(m.items[static_cast<std::size_t>(at)]))
        return;
    m.items[static_cast<std::size_t>(at)] =
        delayText(std::clamp<long long>(leadingInteger(text), 0, kMaxDelayMs));
    dlg.writeBack(kCategoryMacro);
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
    if (capturing() || dlg.category != kCategoryMacro)
        return;
    const int index =
        recordAt(dlg.buttons.data(), dlg.buttons.size(), p.x(), p.y(), [this](const SkinButton& b) {
            return editorRecordInCategory(b.id, dlg.category);
        });
    if (index < 0)
        return;
    const int id = dlg.buttons[static_cast<std::size_t>(index)].id;
    if (id < kEditorFirstMacroItem || id > kEditorLastMacroItem)
        return;
    const ListRecord& m = dlg.workMacro;
    if (static_cast<long long>(m.ViewStartAt) + (id - kEditorFirstMacroItem) >= itemCount(m))
        return;
    // The commands move items: an open delay editor is closed first.
    dlg.commitInPlaceEditor();
    dlg.menuRow = id;
    const qreal ratio = dlg.devicePixelRatioF();
    const QPoint at =
        dlg.mapToGlobal(QPoint(static_cast<int>(p.x() / ratio), static_cast<int>(p.y() / ratio)));
    const int chosen =
        dialogServices().popupMenu(&dlg, menuTexts(dlg.configStore().isChinese()), at);
    if (chosen >= 0 && chosen < static_cast<int>(std::size(kMenuCommands)))
        menuCommand(kMenuCommands[chosen]);
}

void KeyRecorder::menuCommand(int id) {
    const int r = dlg.menuRow - kEditorFirstMacroItem;
    if (r < 0 || r >= kEditorLastMacroItem - kEditorFirstMacroItem + 1)
        return;
    ListRecord& m = dlg.workMacro;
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
        const std::u16string mouse = dlg.configStore().hwName(action.hwCode);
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
    dlg.writeBack(kCategoryMacro);
    syncItemBar();
    dlg.update();
}

void KeyRecorder::cutMacroToLimit() {
    ListRecord& m = dlg.workMacro;
    while (itemCount(m) > macroLimit(m))
        m.removeAt(itemCount(m)); // a row past the end removes the last item
}

void KeyRecorder::itemBarScrolled(int code, int trackPos) {
    if (dlg.category != kCategoryMacro && dlg.category != kCategoryEmulate)
        return;
    // A delay editor stays over the item it was opened for.
    dlg.commitInPlaceEditor();
    const int pos = dlg.scrollBarMoved(dlg.itemBar, code, trackPos);
    ListRecord& list = dlg.workingList(dlg.category);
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
    dlg.update();
}

// --- play options ---

void KeyRecorder::playModeClicked(int id) {
    const int mode = id == kEditorPlayTimes ? 0 : id == kEditorPlayWhileHeld ? 1 : 2;
    dlg.workMacro.PlayMode = mode;
    if (dlg.cyclesEdit) {
        dlg.cyclesEdit->setEnabled(mode == 0);
        if (mode == 0)
            dlg.cyclesEdit->setFocus();
    }
    dlg.writeBack(kCategoryMacro);
    dlg.update();
}

void KeyRecorder::autoDelayClicked() {
    ListRecord& m = dlg.workMacro;
    if (!m.IsAutoInterval) {
        if (dlg.delayEdit)
            delayEdited(dlg.delayEdit->text());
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
        m = std::move(keys);
        dlg.writeBack(kCategoryMacro);
        syncItemBar();
    }
    // Clicked again, it only leads to the delay it uses.
    if (dlg.delayEdit) {
        dlg.delayEdit->setEnabled(true);
        dlg.delayEdit->setFocus();
    }
    dlg.update();
}

void KeyRecorder::recordedDelayClicked() {
    ListRecord& m = dlg.workMacro;
    if (m.IsAutoInterval) {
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
        dlg.writeBack(kCategoryMacro);
        syncItemBar();
    }
    if (dlg.delayEdit)
        dlg.delayEdit->setEnabled(false);
    dlg.update();
}

void KeyRecorder::cyclesEdited(const QString& text) {
    QLineEdit* edit = dlg.cyclesEdit;
    const long long value = leadingInteger(text);
    if (dlg.category == kCategoryMacro) {
        const long long cycles = std::clamp<long long>(value, 1, kMaxCycles);
        if (cycles != value && edit) {
            const QSignalBlocker quiet(edit);
            edit->setText(QString::number(cycles));
        }
        dlg.workMacro.Cycles = static_cast<int>(cycles);
        dlg.writeBack(kCategoryMacro);
    } else if (dlg.category == kCategoryEmulate) {
        const long long delay = std::clamp<long long>(value, 0, kMaxEmulationDelayMs);
        if (value > kMaxEmulationDelayMs && edit) {
            const QSignalBlocker quiet(edit);
            edit->setText(QString::number(delay));
        }
        dlg.workEmulation.Delay = static_cast<int>(delay);
        dlg.writeBack(kCategoryEmulate);
    }
}

void KeyRecorder::delayEdited(const QString& text) {
    if (dlg.category != kCategoryMacro)
        return;
    const long long value = leadingInteger(text);
    const long long delay = std::clamp<long long>(value, 0, kMaxAutoDelayMs);
    if (delay != value && dlg.delayEdit) {
        const QSignalBlocker quiet(dlg.delayEdit);
        dlg.delayEdit->setText(QString::number(delay));
    }
    dlg.workMacro.Delay = static_cast<int>(delay);
    dlg.writeBack(kCategoryMacro);
}

// --- display ---

void KeyRecorder::refreshDisplay() {
    switch (dlg.category) {
    case kCategorySingleCombo: {
        std::u16string joined;
        for (const std::u16string& item : dlg.workCombo.items) {
            if (!joined.empty())
                joined += u" + ";
            joined += item;
        }
        const QString text = QString::fromStdU16String(joined);
        if (dlg.comboBox && dlg.comboBox->toPlainText() != text)
            dlg.comboBox->setPlainText(text);
        showCaptureButton(dlg, kEditorRecordSingle, kEditorRecordSingleLabel,
                          kEditorStopSingleLabel, dlg.recordingSingle != 0);
        showCaptureButton(dlg, kEditorRecordCombo, kEditorRecordComboLabel, kEditorStopComboLabel,
                          dlg.recordingCombo != 0);
        break;
    }
    case kCategoryMacro: {
        const ListRecord& m = dlg.workMacro;
        dlg.showRows(m, kEditorFirstMacroItem, 9);
        setCheck(dlg, kEditorPlayTimes, m.PlayMode == 0);
        setCheck(dlg, kEditorPlayWhileHeld, m.PlayMode == 1);
        setCheck(dlg, kEditorPlayToggle, m.PlayMode == 2);
        setCheck(dlg, kEditorAutoDelay, m.IsAutoInterval);
        setCheck(dlg, kEditorRecordedDelay, !m.IsAutoInterval);
        // Cycles count only for the times play; the automatic delay only when it is used.
        if (dlg.cyclesEdit)
            dlg.cyclesEdit->setEnabled(m.PlayMode == 0);
        if (dlg.delayEdit)
            dlg.delayEdit->setEnabled(m.IsAutoInterval);
        showCaptureButton(dlg, kEditorRecordMacro, kEditorRecordMacroLabel, kEditorStopMacroLabel,
                          dlg.recordingMacro != 0);
        break;
    }
    case kCategoryEmulate:
        dlg.showRows(dlg.workEmulation, kEditorFirstEmuItem, 9);
        showCaptureButton(dlg, kEditorRecordEmulation, kEditorRecordEmulationLabel,
                          kEditorStopEmulationLabel, dlg.recordingEmulation != 0);
        break;
    default:
        break;
    }
}

void KeyRecorder::syncItemBar() {
    CSkinScrollBar* bar = dlg.itemBar;
    if (!bar || (dlg.category != kCategoryMacro && dlg.category != kCategoryEmulate))
        return;
    const ListRecord& list = dlg.workingList(dlg.category);
    const int page = editorItemBarPlace(dlg.category).page;
    SkinScrollInfo info;
    info.nMin = 0;
    info.nMax = itemCount(list) + page - 1;
    info.nPage = page;
    info.nPos = list.items.empty() ? 0 : list.ViewStartAt + list.CursorPos;
    bar->setScrollInfo(info, CSkinScrollBar::kInfoRange | CSkinScrollBar::kInfoPage |
                                 CSkinScrollBar::kInfoPos);
}

void KeyRecorder::loadOptionEdits() {
    if (!dlg.cyclesEdit || !dlg.delayEdit)
        return;
    // Loading is no edit by the user: the change handlers stay quiet.
    const QSignalBlocker cycles(dlg.cyclesEdit);
    const QSignalBlocker delay(dlg.delayEdit);
    if (dlg.category == kCategoryMacro) {
        dlg.cyclesEdit->setText(QString::number(dlg.workMacro.Cycles));
        dlg.delayEdit->setText(QString::number(dlg.workMacro.Delay));
    } else if (dlg.category == kCategoryEmulate) {
        dlg.cyclesEdit->setText(QString::number(dlg.workEmulation.Delay));
    }
}
