/*
 * Runs the backlight settings window around colours, a working copy of store.lightTable. onCommand
 * sends key clicks to the colour chooser and command ids to the handlers. multiKey passes the
 * working colours and a cleared selection to the multi-select window through the store, then
 * applies its picked colour. Read and Write exchange colours with the keyboard through
 * store.lightTable, running the progress window in kReadLight or kWriteLight mode.
 * paintColourFrames is static, so the multi-select window draws its frames the same way.
 */
#include "app/windows/backlight/CZT40DialogBkLightSettings.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/DialogServices.h"
#include "app/shell/SkinImageIds.h"
#include "app/windows/backlight/CZT40DialogBkLightMultiSelect.h"
#include "app/windows/progress/CZT40DialogProgress.h"

#include <QPainter>

#include <cstring>

namespace {

// The colour the keyboard shows for an entry: it takes the low byte of each value.
QColor entryColour(const int* rgb) {
    // A value is masked, not clamped: 256 shows as 0 and 511 as 255.
    return QColor(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
}

} // namespace

CZT40DialogBkLightSettings::CZT40DialogBkLightSettings(ConfigStore& s, QWidget* owner)
    : SkinWindow(owner, kBacklightRecordCount, QColor(1, 3, 255)), store(s) {
    setModal(true);
}

CZT40DialogBkLightSettings::~CZT40DialogBkLightSettings() = default;

float CZT40DialogBkLightSettings::skinScale() const {
    return store.scale > 0 ? store.scale : 1.0f;
}

std::string CZT40DialogBkLightSettings::skinLanguage() const {
    return store.language;
}

void CZT40DialogBkLightSettings::setUp() {
    if (setUpDone)
        return;
    setUpDone = true;
    const AppResources& res = AppResources::current();
    const std::vector<int> ids = backlightWindowImageIds(store.deviceType);
    // No key area is ever checked here: there is no checked picture.
    setImages(res.image(ids[0]), res.image(ids[1]), QImage());
    placeWindow(QSize(kBacklightDesignWidth, kBacklightDesignHeight));
    centreOver(parentWidget());
    setWindowTitle(QString::fromUtf16(store.isChinese() ? u"背光设置面板" : u"BackLight Settings"));
    fillBacklightRecords(buttons.data());
    scaleButtons();
    std::memcpy(colours, store.lightTable, sizeof colours);
}

int CZT40DialogBkLightSettings::exec() {
    setUp();
    return QDialog::exec();
}

void CZT40DialogBkLightSettings::onCommand(int id) {
    if (id >= kLightFirstKey && id <= kLightLastKey) {
        // Maps id to key index: id 100 gives key 1, id 207 gives key 108.
        chooseKeyColour(id - kLightFirstKey + 1);
        return;
    }
    switch (id) {
    case kLightSetAll:
        setAll();
        break;
    case kLightMultiKey:
        multiKey();
        break;
    case kLightDefault:
        // Clears all 109 rows, entry 0 included. The store sees this only after OK or Write.
        std::memset(colours, 0, sizeof colours);
        update();
        break;
    case kLightRead:
        readFromKeyboard();
        break;
    case kLightWrite:
        writeToKeyboard();
        break;
    case kLightOk:
        // The working table reaches the store only here and in writeToKeyboard.
        std::memcpy(store.lightTable, colours, sizeof colours);
        done(QDialog::Accepted);
        break;
    case kLightCancel:
    // Close and Cancel both drop the edits, since lightTable was never touched.
    case kLightClose:
        done(QDialog::Rejected);
        break;
    default:
        break;
    }
}

void CZT40DialogBkLightSettings::chooseKeyColour(int key) {
    int* entry = colours[key];
    const QColor c = dialogServices().chooseColour(this, entryColour(entry));
    if (!c.isValid() || (c.red() == entry[0] && c.green() == entry[1] && c.blue() == entry[2]))
        return; // the same colour confirmed changes nothing, not even the picture
    entry[0] = c.red();
    entry[1] = c.green();
    entry[2] = c.blue();
    update();
}

void CZT40DialogBkLightSettings::setAll() {
    const QColor c = dialogServices().chooseColour(this, QColor(0, 0, 0));
    if (!c.isValid())
        return;
    // Covers all 109 rows, entry 0 included.
    for (int* entry : colours) {
        entry[0] = c.red();
        entry[1] = c.green();
        entry[2] = c.blue();
    }
    update();
}

void CZT40DialogBkLightSettings::multiKey() {
    // The selection is cleared first, so only keys clicked in this run of the multi-select window
    // get the colour.
    std::memset(store.lightSelected, 0, sizeof store.lightSelected);
    // The multi-select window draws its frames from lightScratch, so it shows the unsaved edits.
    std::memcpy(store.lightScratch, colours, sizeof colours);
    CZT40DialogBkLightMultiSelect multi(store, this);
    if (multi.exec() == QDialog::Accepted) {
        // Runs k from 0 to 108 inclusive. Entry 0 was cleared above and is never set by the
        // multi-select window.
        for (int k = 0; k <= kLightKeyAreaCount; ++k) {
            if (!store.lightSelected[k])
                continue;
            colours[k][0] = store.pickRed;
            colours[k][1] = store.pickGreen;
            colours[k][2] = store.pickBlue;
        }
    }
    // Repaints even after a Rejected run, when nothing changed.
    update();
}

void CZT40DialogBkLightSettings::readFromKeyboard() {
    CZT40DialogProgress progress(store, this);
    progress.mode = CZT40DialogProgress::kReadLight;
    // A Rejected progress run shows no message and leaves the colours as they were.
    if (progress.exec() == QDialog::Accepted) {
        if (progress.operationSucceeded()) {
            // The store holds what the keyboard sent.
            std::memcpy(colours, store.lightTable, sizeof colours);
            showMessage(QStringLiteral("OK!"), false);
        } else {
            // A failed read brought nothing: the colours on screen stay.
            showMessage(store.isChinese()
                            ? QStringLiteral("读取背光失败，请检查键盘连接！")
                            : QStringLiteral("Reading the backlight from the "
                                             "keyboard failed. Check the connection!"),
                        true);
        }
    }
    update();
}

void CZT40DialogBkLightSettings::writeToKeyboard() {
    // The store takes the working colours before the progress window starts and keeps them
    // whatever the outcome.
    std::memcpy(store.lightTable, colours, sizeof colours);
    CZT40DialogProgress progress(store, this);
    progress.mode = CZT40DialogProgress::kWriteLight;
    if (progress.exec() == QDialog::Accepted) {
        if (progress.operationSucceeded())
            showMessage(QStringLiteral("OK!"), false);
        else
            showMessage(store.isChinese() ? QStringLiteral("写入背光失败，请检查键盘连接！")
                                          : QStringLiteral("Writing the backlight to the keyboard "
                                                           "failed. Check the connection!"),
                        true);
    }
    // The store keeps the colours either way; a failed write can be repeated from here.
    done(QDialog::Accepted);
}

void CZT40DialogBkLightSettings::showMessage(const QString& text, bool failed) {
    // The message title is the model name; a failure gets the error icon.
    dialogServices().messageBox(this, text, QString::fromStdU16String(store.modelName()),
                                DialogServices::Buttons::Ok,
                                failed ? DialogServices::Icon::Error : DialogServices::Icon::None);
}

void CZT40DialogBkLightSettings::paintExtras(QPainter& p) {
    // The key areas start at record 16, after the eight buttons and eight labels.
    paintColourFrames(p, buttons.data() + kBacklightFirstKeyRecord, skinScale(), colours);
}

void CZT40DialogBkLightSettings::paintColourFrames(QPainter& p, const SkinButton* keyAreas,
                                                   float scale, const int (*table)[3]) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The records hold scaled pixels; dividing by scale and truncating gives design pixels back.
    // At scale 1.5, 150 becomes 100.
    auto design = [scale](int v) { return static_cast<int>(static_cast<float>(v) / scale); };
    for (int i = 0; i < kLightKeyAreaCount; ++i) {
        const SkinButton& b = keyAreas[i];
        // Records whose key is outside 1..108 get no frame.
        if (b.key < 1 || b.key > kLightKeyAreaCount)
            continue;
        const int l = design(b.rect.left);
        const int t = design(b.rect.top);
        const int r = design(b.rect.right);
        const int bottom = design(b.rect.bottom);
        const QColor c = entryColour(table[b.key]);
        // Left and right strips the full height, top and bottom between them.
        p.fillRect(QRect(l - 2, t - 2, 2, bottom - t + 4), c);
        p.fillRect(QRect(r, t - 2, 2, bottom - t + 4), c);
        p.fillRect(QRect(l, t - 2, r - l, 2), c);
        p.fillRect(QRect(l, bottom, r - l, 2), c);
    }
    // Hands the painter back with its antialiasing setting restored.
    p.restore();
}
