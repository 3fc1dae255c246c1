#include "app/windows/main/Screenshots.h"

#include "app/config/ConfigStore.h"
#include "app/shell/Desktop.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <cstdio>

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
}

QPoint centreOf(const SkinButton* b) {
    return b ? QPoint((b->rect.left + b->rect.right) / 2, (b->rect.top + b->rect.bottom) / 2)
             : QPoint(-1, -1);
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
            picker.show();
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
    dlg.show();
    QApplication::processEvents();

    bool ok = true;
    for (int language = 0; language < 2; ++language) {
        for (int layer = 0; layer < 2; ++layer) {
            // Run the commands as clicks, the way a user would switch.
            const bool wantEnglish = language == 1;
            if ((store.language == "en-US") != wantEnglish)
                dlg.clickAt(centreOf(dlg.record(kCmdLanguage)));
            if (store.currentLayer != layer)
                dlg.clickAt(centreOf(dlg.record(kCmdLayer)));
            // Rest the mouse on the space bar so the statistics show a key's details.
            dlg.hitTest(centreOf(dlg.record(99 + 70)));
            dlg.refreshStatistics();
            QApplication::processEvents();

            const QString name =
                QStringLiteral("main-%1-%2%3.png")
                    .arg(wantEnglish ? QStringLiteral("en") : QStringLiteral("zh"),
                         layer ? QStringLiteral("fn") : QStringLiteral("top"), suffix);
            ok = savePicture(dlg.screenshot(), dir, name) && ok;
        }
    }
    ok = shootVirtualKeyboard(&dlg, store, dir, suffix) && ok;
    dlg.hide();
    return ok;
}

} // namespace

bool writeMainWindowScreenshots(ConfigStore& store, const ScreenshotKeyPresser& press,
                                const std::filesystem::path& dir) {
    const QDir out(QString::fromStdString(dir.string()));
    QDir().mkpath(out.path());
    if (press) {
        const int presses[][2] = {{43, 420}, {47, 97}, {33, 260}, {70, 510}, {15, 12}, {1, 3}};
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
