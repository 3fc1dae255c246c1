#include "app/windows/main/Screenshots.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/Desktop.h"
#include "app/windows/backlight/CZT40DialogBkLightMultiSelect.h"
#include "app/windows/backlight/CZT40DialogBkLightSettings.h"
#include "app/windows/firmware/CZT40DialogFirmwareUpdate.h"
#include "app/windows/firmware/FirmwareRecords.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void sampleAssignments(ConfigStore& store) {
    auto list = [&](int key, int layer, int mode, std::initializer_list<const char16_t*> items) {
        ListRecord& l = store.keyLists[key][layer];
        l.clear();
        for (const char16_t* item : items)
            l.setOrAppend(20000, item);
        store.keyMode[key][layer] = mode;
    };
    // Top layer: a combination, a macro and an emulation next to the ordinary keys.
    list(29, 0, 2, {u"LCTRL", u"C"});
    list(30, 0, 3, {u"H", u"<50 ms>", u"I"});
    list(31, 0, 4, {u"W"});
    list(44, 1, 2, {u"LCTRL", u"S"});

    // Libraries for the key editor's panels; the first combination is key 29's.
    auto entry = [](ListRecord& library, const char16_t* name,
                    std::initializer_list<const char16_t*> items) {
        library.setOrAppend(200000, name);
        ListRecord& e = library.children.back();
        for (const char16_t* item : items)
            e.setOrAppend(20000, item);
    };
    entry(store.comboLibrary, u"Copy", {u"LCTRL", u"C"});
    entry(store.comboLibrary, u"Paste", {u"LCTRL", u"V"});
    entry(store.comboLibrary, u"Task Manager", {u"LCTRL", u"LSHIFT", u"ESC"});
    entry(store.macroLibrary, u"Greeting",
          {u"H Down", u"<50 ms>", u"H UP", u"<30 ms>", u"I Down", u"<42 ms>", u"I UP"});
    entry(store.macroLibrary, u"Save and close", {u"LCTRL Down", u"<20 ms>", u"S Down"});
    entry(store.emulationLibrary, u"Walk forward", {u"W"});
    entry(store.emulationLibrary, u"Jump", {u"SPACEBAR"});
    store.comboLibrary.selectIndex(0);
    store.macroLibrary.selectIndex(0);
    store.emulationLibrary.selectIndex(0);
}

QPoint centreOf(const SkinButton* b) {
    return b ? QPoint((b->rect.left + b->rect.right) / 2, (b->rect.top + b->rect.bottom) / 2)
             : QPoint(-1, -1);
}

// The pictures of what the mouse does show no keyboard focus: the window gives it up once
// it is on screen.
void showUnfocused(QWidget& w) {
    w.show();
    QApplication::processEvents();
    w.clearFocus();
}

// Keys typed into a window as the keyboard delivers them: to the widget with the focus.
void typeKeys(QWidget& window, std::initializer_list<Qt::Key> keys) {
    window.activateWindow();
    QApplication::processEvents();
    for (Qt::Key k : keys) {
        QWidget* to = window.focusWidget() ? window.focusWidget() : &window;
        const Qt::KeyboardModifiers mods =
            k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(to, &release);
    }
    QApplication::processEvents();
}

bool savePicture(const QImage& shot, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (shot.save(path))
        return true;
    std::fprintf(stderr, "QORVANT: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

// The virtual keyboard over the main window in both languages, a single key and a
// three-key combination picked the way a user picks: by clicks, each after its wait for
// a double click.
bool shootVirtualKeyboard(QWidget* owner, ConfigStore& store, const QDir& dir,
                          const QString& suffix) {
    const std::string language = store.language;
    bool ok = true;
    for (const char* lang : {"zh-CN", "en-US"}) {
        store.language = lang;
        const QString tag = store.isChinese() ? QStringLiteral("zh") : QStringLiteral("en");
        for (int mode : {1, 2}) {
            store.pickedCode = 0;
            ZT40DialogVirtual picker(store, owner);
            picker.pickMode = mode;
            picker.setUp();
            showUnfocused(picker);
            const std::vector<int> keys =
                mode == 1 ? std::vector<int>{33} : std::vector<int>{67, 55, 44}; // T; Ctrl+Shift+S
            for (int code : keys) {
                picker.clickAt(centreOf(picker.keyRecord(code)));
                picker.singleClickWaitEnded();
            }
            // The pointer rests on a key next to the pick.
            picker.hitTest(centreOf(picker.keyRecord(mode == 1 ? 34 : 45)));
            QApplication::processEvents();
            const QString name =
                QStringLiteral("virtual-%1-%2%3.png")
                    .arg(tag, mode == 1 ? QStringLiteral("single") : QStringLiteral("combo"),
                         suffix);
            ok = savePicture(picker.screenshot(), dir, name) && ok;
            picker.hide();
        }
    }
    store.language = language;
    return ok;
}

// The key editor over the main window in every category and both languages, opened for
// key 29 (a combination), with a choice made in each code category and the pointer
// resting on a control (its tooltip shown where there is one).
bool shootKeyEditor(QWidget* owner, ConfigStore& store, const QDir& dir, const QString& suffix) {
    static const char* const kNames[] = {"single", "macro",    "emulate", "multimedia",
                                         "mouse",  "function", "power"};
    // Per category: the choice clicked (0: none) and the record the pointer rests on.
    static const int kChoice[] = {0, 0, 0, 407, 506, 607, 702};
    static const int kRest[] = {kEditorFirstComboRow + 1,
                                kEditorFirstMacroRow + 1,
                                kEditorRecordEmulation,
                                405,
                                509,
                                616,
                                703};
    const std::string language = store.language;
    const int key = store.currentKey;
    const int layer = store.currentLayer;
    bool ok = true;
    for (const char* lang : {"zh-CN", "en-US"}) {
        store.language = lang;
        store.currentKey = 29;
        store.currentLayer = 0;
        const QString tag = store.isChinese() ? QStringLiteral("zh") : QStringLiteral("en");
        CZT40DialogKeyMapSettings editor(store, owner);
        editor.setUp();
        showUnfocused(editor);
        for (int i = 0; i < kKeyEditorCategoryCount; ++i) {
            auto click = [&](int id) {
                editor.clickAt(centreOf(editor.record(id)));
                editor.clickWaitEnded();
            };
            click(kEditorFirstTab + i);
            if (kChoice[i])
                click(kChoice[i]);
            const qreal ratio = editor.devicePixelRatioF();
            const QPointF at = QPointF(centreOf(editor.record(kRest[i]))) / ratio;
            QMouseEvent move(QEvent::MouseMove, at, editor.mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&editor, &move);
            editor.toolTipDelayEnded();
            QApplication::processEvents();
            const QString name =
                QStringLiteral("editor-%1-%2%3.png").arg(tag, QLatin1String(kNames[i]), suffix);
            ok = savePicture(editor.screenshot(), dir, name) && ok;
        }
        // Without the mouse: back to the first category by the keyboard, the focus ring
        // on the Macro tab, reached with Shift+Tab and an arrow from the category's first
        // control.
        {
            const QPointF away(-10, -10);
            QMouseEvent leave(QEvent::MouseMove, away, editor.mapToGlobal(away), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&editor, &leave);
            editor.clickAt(centreOf(editor.record(kEditorFirstTab)));
            editor.clickWaitEnded();
            editor.focusRecord(-1);
            editor.clearFocus();
            editor.setFocus();
            typeKeys(editor, {Qt::Key_Backtab, Qt::Key_Right});
            ok = savePicture(editor.screenshot(), dir,
                             QStringLiteral("editor-%1-focus%2.png").arg(tag, suffix)) &&
                 ok;
        }
        editor.hide();
    }
    store.language = language;
    store.currentKey = key;
    store.currentLayer = layer;
    return ok;
}

// A rainbow across the keyboard, left to right, with the arrow keys white.
void sampleColours(int (*table)[3]) {
    // From the design rectangles, so that every scale shows the same colours.
    std::vector<SkinButton> keyAreas(kLightKeyAreaCount);
    fillLightKeyAreas(keyAreas.data());
    for (const SkinButton& b : keyAreas) {
        const int centre = (b.rect.left + b.rect.right) / 2;
        QColor c = QColor::fromHsv(std::clamp((centre - 100) * 300 / 1060, 0, 359), 255, 255);
        if (b.key >= 84 && b.key <= 87)
            c = Qt::white;
        table[b.key][0] = c.red();
        table[b.key][1] = c.green();
        table[b.key][2] = c.blue();
    }
}

// The backlight window and the multi-key window over the main window in both languages,
// for model 1 and for model 4 (whose pictures differ), keys coloured and W, A, S, D picked.
bool shootBacklight(QWidget* owner, ConfigStore& store, const QDir& dir, const QString& suffix) {
    const std::string language = store.language;
    const int model = store.deviceType;
    bool ok = true;
    for (int shownModel : {1, 4}) {
        store.deviceType = shownModel;
        AppResources::current().loadPictures(shownModel, AppResources::defaultPackDir());
        for (const char* lang : {"zh-CN", "en-US"}) {
            store.language = lang;
            const QString tag =
                QStringLiteral("%1-model%2%3")
                    .arg(store.isChinese() ? QStringLiteral("zh") : QStringLiteral("en"))
                    .arg(shownModel)
                    .arg(suffix);
            CZT40DialogBkLightSettings light(store, owner);
            light.setUp();
            sampleColours(light.colours);
            showUnfocused(light);
            light.hitTest(centreOf(light.hitRecord(kLightWrite)));
            QApplication::processEvents();
            ok =
                savePicture(light.screenshot(), dir, QStringLiteral("backlight-%1.png").arg(tag)) &&
                ok;

            std::memcpy(store.lightScratch, light.colours, sizeof light.colours);
            CZT40DialogBkLightMultiSelect multi(store, &light);
            multi.setUp();
            for (int key : {30, 43, 44, 45}) // W, A, S, D
                multi.clickAt(centreOf(multi.hitRecord(99 + key)));
            showUnfocused(multi);
            multi.hitTest(centreOf(multi.hitRecord(kMultiSetColour)));
            QApplication::processEvents();
            ok = savePicture(multi.screenshot(), dir, QStringLiteral("multikey-%1.png").arg(tag)) &&
                 ok;
            multi.hide();
            light.hide();
        }
    }
    store.deviceType = model;
    AppResources::current().loadPictures(model, AppResources::defaultPackDir());
    store.language = language;
    return ok;
}

// The firmware window in both languages with the keyboard's version, a file chosen and a
// download on its way.
bool shootFirmware(QWidget* owner, ConfigStore& store, const QDir& dir, const QString& suffix) {
    const std::string language = store.language;
    bool ok = true;
    for (const char* lang : {"zh-CN", "en-US"}) {
        store.language = lang;
        CZT40DialogFirmwareUpdate firmware(store, owner);
        firmware.setUp();
        firmware.chooseFile(QDir::home().filePath(
            QStringLiteral("Downloads/%1V1.14.bin")
                .arg(QString::fromStdU16String(
                    CZT40DialogFirmwareUpdate::requiredPrefix(store.deviceType)))));
        firmware.handlePostedMessage(kMsgProgress, 93, 0);
        showUnfocused(firmware);
        firmware.hitTest(centreOf(firmware.hitRecord(kFirmwareUpdate)));
        QApplication::processEvents();
        ok = savePicture(firmware.screenshot(), dir,
                         QStringLiteral("firmware-%1%2.png")
                             .arg(store.isChinese() ? QStringLiteral("zh") : QStringLiteral("en"),
                                  suffix)) &&
             ok;
        firmware.hide();
    }
    store.language = language;
    return ok;
}

} // namespace

namespace {

// A screen of a chosen height, so both scales are pictured whatever screen there is.
class ScreenOfHeight final : public Desktop {
public:
    explicit ScreenOfHeight(int h) : height(h) {}
    int screenHeightInDevicePixels() const override { return height; }

private:
    int height;
};

bool shootWindow(ConfigStore& store, const QDir& dir, const QString& suffix, bool counts) {
    CZT40Dlg dlg(store);
    store.language = "zh-CN"; // the window starts in Chinese
    if (!dlg.setUp())
        return false;
    if (counts)
        store.readCountersFromKeyboard();
    sampleAssignments(store);
    showUnfocused(dlg);
    QApplication::processEvents();

    // One picture of the main window in a language, on a layer; run the commands as clicks,
    // the way a user would switch.
    const auto shoot = [&](bool english, int layer, const QString& what) {
        if ((store.language == "en-US") != english)
            dlg.clickAt(centreOf(dlg.record(kCmdLanguage)));
        if (store.currentLayer != layer)
            dlg.clickAt(centreOf(dlg.record(kCmdLayer)));
        // Rest the mouse on the space bar so the statistics show a key's details.
        dlg.hitTest(centreOf(dlg.record(99 + 70)));
        dlg.refreshStatistics();
        QApplication::processEvents();
        const QString name =
            QStringLiteral("main-%1-%2%3.png")
                .arg(english ? QStringLiteral("en") : QStringLiteral("zh"), what, suffix);
        return savePicture(dlg.screenshot(), dir, name);
    };
    bool ok = true;
    for (bool english : {false, true}) {
        ok = shoot(english, 0, QStringLiteral("top")) && ok;
        ok = shoot(english, 1, QStringLiteral("fn")) && ok;
    }
    // The heatmap of the counts, in both languages.
    if (counts) {
        dlg.heatmapSwitch()->setChecked(true);
        for (bool english : {false, true})
            ok = shoot(english, 0, QStringLiteral("heatmap")) && ok;
        dlg.heatmapSwitch()->setChecked(false);
    }
    // The focus ring without the mouse: from WriteKeys, the first focus, Tab over the
    // commands into the keyboard picture and the arrows to A.
    for (bool english : {false, true}) {
        if ((store.language == "en-US") != english)
            dlg.clickAt(centreOf(dlg.record(kCmdLanguage)));
        if (store.currentLayer != 0)
            dlg.clickAt(centreOf(dlg.record(kCmdLayer)));
        dlg.hitTest(QPoint(-1, -1));
        dlg.focusRecord(-1);
        dlg.setFocus();
        typeKeys(dlg, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab,
                       Qt::Key_Tab, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right});
        ok = savePicture(dlg.screenshot(), dir,
                         QStringLiteral("main-%1-focus%2.png")
                             .arg(english ? QStringLiteral("en") : QStringLiteral("zh"), suffix)) &&
             ok;
    }
    ok = shootVirtualKeyboard(&dlg, store, dir, suffix) && ok;
    ok = shootKeyEditor(&dlg, store, dir, suffix) && ok;
    ok = shootBacklight(&dlg, store, dir, suffix) && ok;
    ok = shootFirmware(&dlg, store, dir, suffix) && ok;
    dlg.hide();
    return ok;
}

} // namespace

bool writeMainWindowScreenshots(ConfigStore& store, const ScreenshotKeyPresser& press,
                                const std::filesystem::path& dir) {
    const QDir out(QString::fromStdString(dir.string()));
    QDir().mkpath(out.path());
    if (press) {
        // Counts of a few days of typing: the space bar most, Esc least.
        const int presses[][2] = {{43, 420}, {47, 97},  {33, 260}, {70, 510}, {15, 12},  {1, 3},
                                  {31, 455}, {37, 300}, {36, 290}, {61, 280}, {44, 250}, {32, 240},
                                  {48, 220}, {45, 170}, {51, 160}, {55, 150}, {27, 140}, {54, 130},
                                  {58, 120}, {35, 110}, {62, 100}, {30, 90},  {46, 85},  {34, 80},
                                  {38, 75},  {60, 60},  {67, 60},  {59, 40},  {50, 30},  {57, 12},
                                  {29, 8},   {49, 6},   {56, 5},   {16, 9},   {17, 7}};
        for (const auto& p : presses)
            press(p[0], p[1]);
    }
    bool ok = true;
    const std::pair<int, QString> screens[] = {{1000, QString()},
                                               {1080, QStringLiteral("-scale1.5")}};
    for (const auto& [height, suffix] : screens) {
        setDesktop(std::make_shared<ScreenOfHeight>(height));
        ok = shootWindow(store, out, suffix, static_cast<bool>(press)) && ok;
    }
    setDesktop(nullptr);
    return ok;
}
