#include "app/windows/keyeditor/KeyRecorder.h"

#include "app/config/ConfigStore.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "library/hook/KeyboardHook.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace {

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

} // namespace

KeyRecorder::KeyRecorder(CZT40DialogKeyMapSettings& dialog) : dlg(dialog) {}

bool KeyRecorder::capturing() const {
    return dlg.recordingSingle || dlg.recordingCombo || dlg.recordingMacro ||
           dlg.recordingEmulation;
}

void KeyRecorder::startCapture(int) {}

void KeyRecorder::stopCapture() {
    if (!capturing())
        return;
    UninstallHook();
    dlg.recordingSingle = 0;
    dlg.recordingCombo = 0;
    dlg.recordingMacro = 0;
    dlg.recordingEmulation = 0;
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

void KeyRecorder::keystroke(std::uintptr_t, std::intptr_t) {}

void KeyRecorder::pickCombination() {}

void KeyRecorder::itemRowClicked(int) {}

void KeyRecorder::commitDelayEditor(int, const QString&) {}

void KeyRecorder::rightButtonUp(QPoint) {}

void KeyRecorder::menuCommand(int) {}

void KeyRecorder::itemBarScrolled(int, int) {}

void KeyRecorder::playModeClicked(int) {}

void KeyRecorder::autoDelayClicked() {}

void KeyRecorder::recordedDelayClicked() {}

void KeyRecorder::cyclesEdited(const QString&) {}

void KeyRecorder::delayEdited(const QString&) {}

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
