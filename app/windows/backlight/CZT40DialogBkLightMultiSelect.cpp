/*
 * Runs the multi-key selection window. setUp runs once: it loads the pictures, places the records
 * and copies the store's lightScratch into colours. A key click flips that key's checked state and
 * mirrors it into store.lightSelected at the key's index. Set Color puts the chosen colour into
 * pickRed, pickGreen and pickBlue and ends the window Accepted. The frames are drawn by
 * CZT40DialogBkLightSettings's static painter.
 */
#include "app/windows/backlight/CZT40DialogBkLightMultiSelect.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/DialogServices.h"
#include "app/shell/SkinImageIds.h"
#include "app/windows/backlight/CZT40DialogBkLightSettings.h"

#include <cstring>

CZT40DialogBkLightMultiSelect::CZT40DialogBkLightMultiSelect(ConfigStore& s, QWidget* owner)
    : SkinWindow(owner, kMultiColourRecordCount, QColor(1, 3, 255)), store(s) {
    setModal(true);
}

CZT40DialogBkLightMultiSelect::~CZT40DialogBkLightMultiSelect() = default;

float CZT40DialogBkLightMultiSelect::skinScale() const {
    // A zero or negative scale falls back to 1.
    return store.scale > 0 ? store.scale : 1.0f;
}

std::string CZT40DialogBkLightMultiSelect::skinLanguage() const {
    return store.language;
}

void CZT40DialogBkLightMultiSelect::setUp() {
    if (setUpDone)
        return;
    setUpDone = true;
    const AppResources& res = AppResources::current();
    const std::vector<int> ids = multiColourWindowImageIds(store.deviceType);
    // One picture shows both a hovered command and a selected key.
    setImages(res.image(ids[0]), res.image(ids[1]), res.image(ids[1]));
    placeWindow(QSize(kMultiColourDesignWidth, kMultiColourDesignHeight));
    centreOver(parentWidget());
    setWindowTitle(QString::fromUtf16(store.isChinese() ? u"多键设置面板" : u"Set Multi Key"));
    fillMultiColourRecords(buttons.data());
    scaleButtons();
    // Copies all 109 rows of three ints, entry 0 included.
    std::memcpy(colours, store.lightScratch, sizeof colours);
}

int CZT40DialogBkLightMultiSelect::exec() {
    setUp();
    return QDialog::exec();
}

void CZT40DialogBkLightMultiSelect::onCommand(int id) {
    // Ids 100..207 are the key areas. The record's key, 1..108, indexes lightSelected, so entry 0
    // is never set here.
    if (id >= kLightFirstKey && id <= kLightLastKey) {
        SkinButton& b = *hitRecord(id);
        // Toggles between 0 and 1, so a second click deselects the key.
        b.checked = b.checked ? 0 : 1;
        store.lightSelected[b.key] = b.checked;
        update();
        return;
    }
    if (id == kMultiSetColour) {
        // An invalid colour means the chooser was left without a choice.
        const QColor c = dialogServices().chooseColour(this, QColor(0, 0, 0));
        if (!c.isValid())
            return; // the selection stays for another try
        store.pickRed = c.red();
        store.pickGreen = c.green();
        store.pickBlue = c.blue();
        done(QDialog::Accepted);
    } else if (id == kMultiClose) {
        // Close leaves pickRed, pickGreen and pickBlue unchanged. The opener only reads them after
        // Accepted.
        done(QDialog::Rejected);
    }
}

void CZT40DialogBkLightMultiSelect::paintExtras(QPainter& p) {
    CZT40DialogBkLightSettings::paintColourFrames(p, buttons.data() + kMultiColourFirstKeyRecord,
                                                  skinScale(), colours);
}
