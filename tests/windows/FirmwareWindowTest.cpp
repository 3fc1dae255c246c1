// The firmware update window: the version box, the file-name rule of every model, the
// messages in both languages, a download to the simulated keyboard with its progress, and
// the files it refuses before a single record is sent.

#include "Files.h"
#include "IntelHexBuilders.h"
#include "WindowTestSupport.h"

#include "app/windows/firmware/CZT40DialogFirmwareUpdate.h"
#include "app/windows/firmware/FirmwareRecords.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <sys/stat.h>

#include <functional>

namespace {

// The success message compared whole, with its \r\n breaks, by the download tests; only the
// English text is kept as a constant because the English cases repeat it.
const QString kDownloaded =
    QStringLiteral("The Firmware is downloaded successfully.\r\nPlease keep the USB plug in until "
                   "three indicator lights flash simultaneously.\r\nThen firmware updated "
                   "completely,pleased unplug the USB and plug in.");

// Each test starts on model 1 at scale 1.0 in English with the device open; the helpers build
// windows and drive their clicks and the open-file dialog through the fake dialog services, whose
// recorded boxes and filters the tests then read.
class FirmwareWindow : public WindowFixture {
protected:
    void SetUp() override {
        // The base fixture runs first so that sim, store and dialogs exist before prepare uses
        // them.
        WindowFixture::SetUp();
        prepare(1);
    }
    // The simulated keyboard is rebuilt only when the model changes. Scale and language are reset
    // on every call, so a case that wants another language sets it after prepare, as
    // FileNameRuleOfEveryModel does.
    void prepare(int model) {
        if (model != sim->model())
            setUpKeyboard(model);
        store->scale = 1.0f;
        store->language = "en-US";
        // The window reads the keyboard version in setUp, so the device is opened before any
        // window is made.
        ASSERT_TRUE(store->device.__createDev());
    }
    // setUp runs here, so boxes raised while the version is read are already recorded when
    // makeWindow returns.
    std::unique_ptr<CZT40DialogFirmwareUpdate> makeWindow() {
        auto w = std::make_unique<CZT40DialogFirmwareUpdate>(*store, nullptr);
        w->setUp();
        return w;
    }
    // Clicks the centre of the record with this id; a window without that record fails with the id
    // in the message.
    void click(CZT40DialogFirmwareUpdate& w, int id) {
        SkinButton* b = w.hitRecord(id);
        ASSERT_NE(b, nullptr) << id;
        w.clickAt(centre(*b));
    }
    // Chooses a file in the open dialog.
    void open(CZT40DialogFirmwareUpdate& w, const QString& path) {
        // The fake open dialog hands back the queued path as the user's choice when Open is
        // clicked.
        dialogs->files = {path};
        click(w, kFirmwareOpen);
    }
    QString hexFile(const QString& name, const std::string& text) {
        const QString path = tmp.filePath(name);
        writeFile(path.toStdString(), text);
        return path;
    }
    // An empty string when no box was shown, so a comparison fails instead of reading past an
    // empty list.
    QString lastText() const {
        return dialogs->boxes.empty() ? QString() : dialogs->boxes.back().text;
    }
};

} // namespace

TEST_F(FirmwareWindow, SetUpShowsTheVersionInItsBoxes) {
    sim->setVersionText("V1.13");
    struct Case {
        float scale;
        QRect version;
        QRect file;
        int fontPixels;
    };
    // Top-left corners are the scale-1 corners multiplied: 44 × 1.5 = 66 and 78 × 4 = 312. The
    // font is trunc(13 × 1.5) = 19 at 1.5.
    const Case cases[] = {
        {1.0f, QRect(QPoint(44, 78), QPoint(205, 95)), QRect(QPoint(112, 116), QPoint(254, 134)),
         13},
        {1.5f, QRect(QPoint(66, 117), QPoint(308, 143)), QRect(QPoint(168, 174), QPoint(381, 201)),
         19},
        // trunc(13 x 4) passes the font table's end: its largest font.
        {4.0f, QRect(QPoint(176, 312), QPoint(823, 383)),
         QRect(QPoint(448, 464), QPoint(1019, 539)), 49},
    };
    // A fresh window for each scale; besides geometry, setUp must leave it idle at 0 percent,
    // register it as the store's notify window and show no box.
    for (const Case& c : cases) {
        store->scale = c.scale;
        auto w = makeWindow();
        EXPECT_EQ(w->versionBox->toPlainText(), QStringLiteral("V1.13"));
        EXPECT_EQ(w->versionBox->property("controlId").toInt(), kFirmwareVersionBoxId);
        EXPECT_EQ(w->fileBox->property("controlId").toInt(), kFirmwareFileBoxId);
        EXPECT_EQ(w->versionBox->geometry(), c.version);
        EXPECT_EQ(w->fileBox->geometry(), c.file);
        EXPECT_EQ(w->versionBox->font().pixelSize(), c.fontPixels);
        EXPECT_TRUE(w->versionBox->isReadOnly());
        EXPECT_EQ(w->idle, 1);
        EXPECT_EQ(w->percent, 0);
        EXPECT_EQ(store->notifyWnd, w->handle());
        EXPECT_TRUE(dialogs->boxes.empty());
    }
}

TEST_F(FirmwareWindow, UnreadableVersionIsToldInTheLanguageShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh-CN", "读取键盘版本失败"},
        {"en-US", "Failed on reading keyboard version infomation"},
        {"fr-FR", nullptr}, // neither language: no message
    };
    // Only zh-CN and en-US have a text for the failed version read; fr-FR gets no box at all.
    for (const auto& [language, text] : cases) {
        store->language = language;
        // Set before makeWindow, because the version read that fails is the one in setUp.
        sim->stopAnsweringAfter(0);
        dialogs->boxes.clear();
        auto w = makeWindow();
        ASSERT_EQ(dialogs->boxes.size(), text ? 1u : 0u) << language;
        if (text) {
            EXPECT_EQ(dialogs->boxes[0].text, QString::fromUtf8(text));
            EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::None);
        }
        // Get Version asks again; the keyboard answers now.
        sim->clearFaults();
        sim->setVersionText("V2");
        click(*w, kFirmwareGetVersion);
        EXPECT_EQ(w->versionBox->toPlainText(), QStringLiteral("V2"));
    }
}

// Each model has its own required prefix: models 1 and 5 want the ".BLe" name, 4 the same stem
// without it, 2 the "(S)" name with ".BLe", 3 without. The match is case-sensitive and must start
// the name, and fr-FR falls back to the English refusal.
TEST_F(FirmwareWindow, FileNameRuleOfEveryModel) {
    struct Case {
        int model;
        const char* language;
        QString name;
        QString refusal; // empty: accepted
    };
    const Case cases[] = {
        {1, "en-US", QStringLiteral("537RM(XRGB)ZQ.BLe_V1.0.bin"), {}},
        {1, "en-US", QStringLiteral("537RM(XRGB)ZQ_V1.0.bin"),
         QStringLiteral("The firmware does not match,please select 537RM(XRGB)ZQ.BLe")},
        {5, "en-US", QStringLiteral("537RM(XRGB)ZQ.BLe_V1.0.bin"), {}},
        {2, "en-US", QStringLiteral("537RM(S)ZQ.BLe_V2.bin"), {}},
        {2, "zh-CN", QStringLiteral("537RM(S)ZQ_V2.bin"),
         QStringLiteral("固件不匹配，请选择537RM(S)ZQ.BLe")},
        {3, "en-US", QStringLiteral("537RM(S)ZQ_V2.1.bin"), {}},
        {3, "en-US", QStringLiteral("537RM(S)ZQ.BLe_V2.1.bin"),
         QStringLiteral("The firmware does not match,please select 537RM(S)ZQ")},
        {3, "fr-FR", QStringLiteral("new537RM(S)ZQ_V2.1.bin"),
         QStringLiteral("The firmware does not match,please select 537RM(S)ZQ")},
        {3, "en-US", QStringLiteral("537rm(s)zq_V2.1.bin"),
         QStringLiteral("The firmware does not match,please select 537RM(S)ZQ")},
        {4, "en-US", QStringLiteral("537RM(XRGB)ZQ_V3.bin"), {}},
        {4, "zh-CN", QStringLiteral("537RM(XRGB)ZQ.BLe_V3.bin"),
         QStringLiteral("固件不匹配，请选择537RM(XRGB)ZQ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // prepare comes first because it resets the language to English.
        prepare(c.model);
        store->language = c.language;
        auto w = makeWindow();
        const QString earlier = tmp.filePath(QStringLiteral("earlier.bin"));
        // An earlier path in the box shows that a refused choice leaves what was there.
        w->fileBox->setPlainText(earlier);
        dialogs->boxes.clear();
        const QString path = tmp.filePath(c.name);
        open(*w, path);
        EXPECT_EQ(dialogs->fileFilters.back(), QStringLiteral("bin(*.bin)|bin"));
        // fileName keeps the chosen name even when refused; filePath is set only for an accepted
        // one.
        EXPECT_EQ(w->fileName, c.name.toStdU16String());
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(dialogs->boxes.empty());
            EXPECT_EQ(w->fileBox->toPlainText(), path);
            EXPECT_EQ(w->filePath, path.toStdU16String());
            continue;
        }
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, c.refusal);
        // The caption is the model's name.
        EXPECT_EQ(dialogs->boxes[0].caption.toStdU16String(), store->modelName());
        EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Exclamation);
        EXPECT_EQ(w->fileBox->toPlainText(), earlier);
        EXPECT_TRUE(w->filePath.empty());
        // Update refuses the refused name too, in every language alike.
        click(*w, kFirmwareUpdate);
        EXPECT_EQ(lastText(), QStringLiteral("The firmware does not match"));
        EXPECT_FALSE(w->downloading());
    }
}

// With no file chosen, Update refuses in either language and starts nothing.
TEST_F(FirmwareWindow, UpdateBeforeAnyFileDoesNotMatch) {
    for (const char* language : {"zh-CN", "en-US"}) {
        store->language = language;
        auto w = makeWindow();
        click(*w, kFirmwareUpdate);
        ASSERT_FALSE(dialogs->boxes.empty());
        EXPECT_EQ(lastText(), QStringLiteral("The firmware does not match"));
        EXPECT_EQ(dialogs->boxes.back().caption, QStringLiteral("537RM(XRGB)ZQ.BLe"));
        EXPECT_EQ(dialogs->boxes.back().icon, DialogServices::Icon::Exclamation);
        EXPECT_EQ(w->idle, 1);
    }
    // Two windows were set up, each asking for the version once, so at most two reports are
    // written.
    EXPECT_TRUE(sim->writtenReports().size() <= 2u); // the version queries alone
}

// The result arrives as the worker would post it: 1 success, 2 download failure, 3 file not
// opened. Result 3 leaves the window busy (idle 0), an unknown 9 shows nothing and also leaves it
// busy, and fr-FR success shows nothing but frees it.
TEST_F(FirmwareWindow, ResultsInBothLanguages) {
    struct Case {
        int result;
        const char* language;
        QString text; // empty: no message
        int idleAfter;
    };
    const Case cases[] = {
        {1, "en-US", kDownloaded, 1},
        {1, "zh-CN",
         QStringLiteral("固件下载完成。\r\n请勿插拔USB直至三个状态指示灯同时闪烁则固件更新完成，"
                        "请拔下USB重新上电。"),
         1},
        {2, "en-US", QStringLiteral("Firmware download failed."), 1},
        {2, "zh-CN", QStringLiteral("固件下载失败!"), 1},
        {3, "en-US", QStringLiteral("Can't open firmware file"), 0},
        {3, "zh-CN", QStringLiteral("打开固件文件失败"), 0},
        {1, "fr-FR", {}, 1},
        {9, "en-US", {}, 0},
    };
    for (const Case& c : cases) {
        store->language = c.language;
        auto w = makeWindow();
        // Marked busy as during a download, so the case shows whether the result frees it again.
        w->idle = 0;
        dialogs->boxes.clear();
        w->handlePostedMessage(kMsgFinished, static_cast<std::uintptr_t>(c.result), 0);
        SCOPED_TRACE(testing::Message() << c.result << " " << c.language);
        ASSERT_EQ(dialogs->boxes.size(), c.text.isEmpty() ? 0u : 1u);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(dialogs->boxes[0].text, c.text);
            EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::None);
        }
        EXPECT_EQ(w->idle, c.idleAfter);
    }
}

TEST_F(FirmwareWindow, ProgressFillsTheBarFromTheCheckedPicture) {
    auto w = makeWindow();
    const QImage& checked = AppResources::current().image(130);
    ASSERT_FALSE(checked.isNull());
    // The posted value is not the percentage itself: 75 becomes 50.
    w->handlePostedMessage(kMsgProgress, 75, 0);
    EXPECT_EQ(w->percent, 50);
    EXPECT_EQ(w->idle, 0);
    const QImage f = w->renderFrame();
    // 145 of the 290 pixels.
    EXPECT_EQ(f.pixel(40 + 144, 160), checked.pixel(40 + 144, 160));
    EXPECT_NE(f.pixel(40 + 145, 160), checked.pixel(40 + 145, 160));
}

TEST_F(FirmwareWindow, DownloadsAValidFileWithProgressToTheEnd) {
    // intelHexImage(300) gives 300 data records; with the end record that is the 301 checked
    // below.
    const QString path = hexFile(QStringLiteral("537RM(XRGB)ZQ.BLe_V1.14.bin"), intelHexImage(300));
    auto w = makeWindow();
    open(*w, path);
    // Cleared after open so the version query of setUp is not counted.
    sim->clearReportLog();
    // Set before Update so the version read after the download returns the new text.
    sim->setVersionText("V1.14"); // what the keyboard reports once the download is in
    click(*w, kFirmwareUpdate);
    EXPECT_TRUE(w->downloading());
    EXPECT_EQ(w->idle, 0);
    EXPECT_EQ(store->firmwarePath, path.toStdU16String());
    // A second Update while the first runs does nothing.
    click(*w, kFirmwareUpdate);
    click(*w, kFirmwareGetVersion);
    EXPECT_TRUE(dialogs->boxes.empty());
    ASSERT_TRUE(waitFor([&] { return !w->downloading(); }));
    EXPECT_EQ(w->percent, 100);
    EXPECT_EQ(w->idle, 1);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, kDownloaded);
    const auto records = sim->firmwareRecords();
    EXPECT_EQ(records.size(), 301u); // once each, the end record included
    EXPECT_EQ(sim->invalidFirmwareRecords(), 0u);
    // Then the version is asked for once: no write is acknowledged, so the version the
    // keyboard now reports is what the user can check.
    EXPECT_EQ(sim->writtenReports().size(), 302u);
    EXPECT_EQ(w->versionBox->toPlainText(), QStringLiteral("V1.14"));
    // The worker is released once the download has ended.
    EXPECT_FALSE(DeviceWorker::busy());
}

TEST_F(FirmwareWindow, VersionTextShowsControlCharactersVisibly) {
    sim->setVersionText("V1\x1b[2J.13");
    auto w = makeWindow();
    // The escape byte becomes U+FFFD; every other character is kept as sent.
    EXPECT_EQ(w->versionBox->toPlainText(), QStringLiteral("V1\uFFFD[2J.13"));
}

TEST_F(FirmwareWindow, AKeyboardSilentAfterTheDownloadIsNoFailure) {
    auto w = makeWindow();
    w->idle = 0;
    dialogs->boxes.clear();
    // Silent from the next request, so the version re-read after success fails without a box of
    // its own.
    sim->stopAnsweringAfter(0);
    w->handlePostedMessage(kMsgFinished, 1, 0);
    ASSERT_EQ(dialogs->boxes.size(), 1u); // the success message alone
    EXPECT_EQ(dialogs->boxes[0].text, kDownloaded);
}

// Every refused file must leave the log of written reports empty. Damaged files leave the window
// free at 0 percent; files that cannot be opened leave it busy with the bar at 1.
TEST_F(FirmwareWindow, RefusedFilesSendNothing) {
    const std::string image = intelHexImage(3);
    std::string badSum = image;
    badSum[badSum.find("\r\n:") - 1] ^= 1; // the first record's checksum
    const QString prefix = QStringLiteral("537RM(XRGB)ZQ.BLe_");
    struct Case {
        const char* what;
        std::function<QString()> make; // the path of the file, made as the case needs
        QString message;               // the box's text, whole and alone
        QString detail;                // why, below it
        int idleAfter;
        int percentAfter; // the bar of a download that found no file
    };
    const Case cases[] = {
        {"checksum", [&] { return hexFile(prefix + QStringLiteral("sum.bin"), badSum); },
         QStringLiteral("The firmware file is damaged; nothing was sent to the keyboard."),
         QStringLiteral("line 1: checksum mismatch"), 1, 0},
        {"cut short",
         [&] { return hexFile(prefix + QStringLiteral("cut.bin"), image.substr(0, 60)); },
         QStringLiteral("The firmware file is damaged; nothing was sent to the keyboard."),
         QStringLiteral("line 2: the byte count does not match the record's data"), 1, 0},
        {"no end record",
         [&] {
             // One data record with no end record after it.
             return hexFile(prefix + QStringLiteral("noend.bin"),
                            intelHexRecord(0, 0, {1, 2}) + "\r\n");
         },
         QStringLiteral("The firmware file is damaged; nothing was sent to the keyboard."),
         QStringLiteral("no end-of-file record"), 1, 0},
        {"pipe",
         [&] {
             const QString p = tmp.filePath(prefix + QStringLiteral("pipe.bin"));
             // A named pipe: a path that exists but is no regular file.
             EXPECT_EQ(::mkfifo(p.toLocal8Bit().constData(), 0600), 0);
             return p;
         },
         QStringLiteral("Can't open firmware file"), QStringLiteral("not a regular file"), 0, 1},
        {"gone", [&] { return tmp.filePath(prefix + QStringLiteral("gone.bin")); },
         QStringLiteral("Can't open firmware file"), QStringLiteral("No such file or directory"), 0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = makeWindow();
        // make() runs here, so each file is created just before it is chosen.
        open(*w, c.make());
        // Cleared after open so only what Update sends is checked.
        sim->clearReportLog();
        click(*w, kFirmwareUpdate);
        EXPECT_EQ(lastText(), c.message);
        EXPECT_EQ(dialogs->boxes.back().detail, c.detail);
        EXPECT_EQ(w->percent, c.percentAfter);
        EXPECT_FALSE(w->downloading());
        EXPECT_FALSE(DeviceWorker::busy());
        EXPECT_EQ(w->idle, c.idleAfter);
        EXPECT_TRUE(sim->writtenReports().empty());
        EXPECT_TRUE(sim->firmwareRecords().empty());
    }
    // After a file that could not be opened, Update waits for the next accepted file.
    auto w = makeWindow();
    // A file that is gone leaves Update blocked: the second click adds no box.
    open(*w, tmp.filePath(prefix + QStringLiteral("gone.bin")));
    click(*w, kFirmwareUpdate);
    const std::size_t shown = dialogs->boxes.size();
    click(*w, kFirmwareUpdate);
    EXPECT_EQ(dialogs->boxes.size(), shown);
    // Only a newly accepted file lets Update start again.
    open(*w, hexFile(prefix + QStringLiteral("good.bin"), image));
    click(*w, kFirmwareUpdate);
    EXPECT_TRUE(w->downloading());
    ASSERT_TRUE(waitFor([&] { return !w->downloading(); }));
    EXPECT_EQ(lastText(), kDownloaded);
}

TEST_F(FirmwareWindow, ClosingDuringADownloadWaitsForItsEnd) {
    const QString path = hexFile(QStringLiteral("537RM(XRGB)ZQ.BLe_V2.bin"), intelHexImage(200));
    // One millisecond per report keeps the 201-record download running while Cancel and reject are
    // clicked.
    sim->setLatency(std::chrono::microseconds(1000));
    CZT40DialogFirmwareUpdate w(*store, nullptr);
    bool waited = false;
    // Runs inside the modal loop of exec. Cancel only asks to close: the window stays visible
    // while the worker is busy, and reject waits the same way.
    QTimer::singleShot(0, [&] {
        open(w, path);
        click(w, kFirmwareUpdate);
        click(w, kFirmwareCancel);
        waited = w.isVisible() && w.closeRequested() && DeviceWorker::busy();
        w.reject(); // the window manager's close button: the same
    });
    // exec returns only after the download has sent every record and shown its success box; the
    // bar is back at 0.
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(DeviceWorker::busy());
    EXPECT_EQ(sim->firmwareRecords().size(), 201u);
    ASSERT_FALSE(dialogs->boxes.empty());
    EXPECT_EQ(lastText(), kDownloaded);
    EXPECT_EQ(w.idle, 1);
    EXPECT_EQ(w.percent, 0);
}
