// The main window's records, commands, questions and device handling, driven by clicks
// with every dialog answered from a script.

#include "Files.h"
#include "MainWindowFixture.h"
#include "StoreBuilders.h"

#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/progress/CZT40DialogProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Every test here starts with a main window already set up on the fixture's store, so a test that
// needs another store or keyboard first destroys dlg and builds its own window. profile() turns a
// bare file name into a path inside the test's temporary folder.
class MainWindow : public MainWindowFixture {
protected:
    // makeWindow builds the window on *store, so it runs only after the base set-up has made the
    // store.
    void SetUp() override {
        MainWindowFixture::SetUp();
        makeWindow();
    }
    QString profile(const char* name) { return tmp.filePath(QString::fromLatin1(name)); }
};

} // namespace

// fillMainRecords fills the record table of one layout, selected by 1 for the general layout and 3
// for the compact one; both vectors are sized kMainRecordCount, so a layout that uses fewer
// records leaves the rest unmatched by these ids.
TEST_F(MainWindow, RecordsOfBothLayouts) {
    std::vector<SkinButton> general(kMainRecordCount), compact(kMainRecordCount);
    fillMainRecords(general.data(), 1);
    fillMainRecords(compact.data(), 3);
    // Linear search that returns the first record with the id, or nullptr when the layout has
    // none.
    auto find = [](std::vector<SkinButton>& v, int id) -> SkinButton* {
        for (SkinButton& b : v)
            if (b.id == id)
                return &b;
        return nullptr;
    };
    ASSERT_NE(find(general, kCmdBacklight), nullptr);
    // The compact layout has no backlight command and no record 74; the commands it keeps move
    // left, so Language sits at 750 instead of 855.
    EXPECT_EQ(find(compact, kCmdBacklight), nullptr);
    EXPECT_EQ(find(compact, 74), nullptr);
    EXPECT_EQ(find(compact, kCmdReadAll)->rect, (SkinRect{435, 92, 535, 128}));
    EXPECT_EQ(find(compact, kCmdLanguage)->rect, (SkinRect{750, 92, 845, 128}));
    EXPECT_EQ(find(general, kCmdLanguage)->rect, (SkinRect{855, 92, 950, 128}));
    EXPECT_EQ(find(compact, 67)->rect, (SkinRect{650, 101, 735, 130}));

    // Records with key >= 1 are keyboard keys; the general layout has 108 of them, and the rest
    // are commands and labels.
    int keys = 0;
    for (const SkinButton& b : general)
        keys += b.key >= 1 ? 1 : 0;
    EXPECT_EQ(keys, 108);
    // A key record's id is 99 plus the key number, so id 121 is key 22, whose rect is 536 - 491 =
    // 45 wide; key 70 at id 169 is 295 wide.
    EXPECT_EQ(find(general, 99 + 22)->rect, (SkinRect{491, 226, 536, 273})); // 45 wide
    EXPECT_EQ(find(general, 99 + 70)->rect, (SkinRect{292, 414, 587, 461}));
    EXPECT_EQ(find(general, 99 + 98)->rect, (SkinRect{1060, 272, 1106, 319}));
    // tip is a map read per language, while text() picks the caption for a language; key 73 shows
    // a different word in each.
    EXPECT_EQ(find(general, 99 + 73)->tip.at("en-US"), u"RightApp");
    EXPECT_EQ(find(general, 99 + 73)->text("zh-CN"), u"LMenu");
    EXPECT_EQ(find(general, 65)->text("zh-CN"), u"English");
    EXPECT_EQ(find(general, 78)->checkedTextColor, (SkinColor{0, 255, 0}));
}

// The window's setUp resets the store: Chinese, top layer, nothing unwritten, and every key on
// mode 1.
TEST_F(MainWindow, SetUpResetsTheStoreAndStartsInChinese) {
    EXPECT_EQ(store->language, "zh-CN");
    EXPECT_EQ(store->currentLayer, 0);
    EXPECT_EQ(store->configNotWritten, 0);
    EXPECT_EQ(store->keyMode[1][0], 1);
    EXPECT_FLOAT_EQ(store->scale, 1.0f); // the offscreen screen is small
    EXPECT_TRUE(dialogs->boxes.empty());
    // At scale 1 the window takes the skin's full size.
    EXPECT_EQ(dlg->size(), QSize(1240, 670));
}

// The fixture's window is destroyed first because the store it was built on is replaced on the
// next line.
TEST_F(MainWindow, SetUpFailsWithoutKeyboard) {
    dlg.reset();
    store = std::make_unique<ConfigStore>(); // a keyboard never opened
    store->initNameTables();
    sim->setPlugged(false);
    CZT40Dlg lost(*store);
    EXPECT_FALSE(lost.setUp());
    // A window whose setUp failed ends its run at once when executed.
    EXPECT_EQ(lost.exec(), QDialog::Accepted); // ends at once
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("Keyboard is not connected!"));
    EXPECT_EQ(dialogs->boxes[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Exclamation);
}

// The keyboard is there, but its node refuses this user (no udev rule).
struct DeniedKeyboard : HidBackend {
    // Offers exactly one keyboard path, so the window finds a keyboard to open.
    bool enumerate(std::vector<std::string>& paths) override {
        paths = {"\\\\?\\hid#vid_0483&pid_502c&mi_01#/dev/hidraw1"};
        return true;
    }
    // Opening fails, and accessDenied then tells the window that the node exists but this user may
    // not open it, which is not the same case as a missing keyboard.
    std::unique_ptr<HidDevice> open(const std::string&) override { return nullptr; }
    bool accessDenied(const std::string&) override { return true; }
};

// The described box stays as it is; what is wrong and the commands that give access go
// under it, in the program's language.
TEST_F(MainWindow, KeyboardThisUserMayNotOpenIsToldWithTheFix) {
    // The fixture's window goes before its store and backend are swapped.
    dlg.reset();
    setHidBackend(std::make_shared<DeniedKeyboard>());
    const struct {
        const char* language;
        const char* problem;
    } cases[] = {{"zh-CN", "无权打开"}, {"en-US", "may not open it"}};
    // Each language gets a fresh store, and the box list is cleared, so boxes[0] is always this
    // case's box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        store = std::make_unique<ConfigStore>();
        store->initNameTables();
        store->language = c.language;
        dialogs->boxes.clear();
        CZT40Dlg denied(*store);
        EXPECT_FALSE(denied.setUp());
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        const ScriptedDialogs::Box& box = dialogs->boxes[0];
        // The main text is the same in both languages; only detail changes, and it carries the
        // localised problem and both udev commands.
        EXPECT_EQ(box.text, QStringLiteral("Keyboard has be occupied!"));
        EXPECT_EQ(box.caption, QCoreApplication::applicationName());
        EXPECT_EQ(box.icon, DialogServices::Icon::Exclamation);
        EXPECT_TRUE(box.detail.contains(QString::fromUtf8(c.problem))) << box.detail.toStdString();
        EXPECT_TRUE(box.detail.contains(
            QStringLiteral("sudo install -m 644 dist/70-qorvant.rules /etc/udev/rules.d/")));
        EXPECT_TRUE(box.detail.contains(
            QStringLiteral("sudo udevadm control --reload-rules && sudo udevadm trigger")));
    }
}

// Each Language click toggles between zh-CN and en-US, and the Language record is drawn checked
// while English is on.
TEST_F(MainWindow, LanguageAndLayerSwitches) {
    click(kCmdLanguage);
    EXPECT_EQ(store->language, "en-US");
    EXPECT_EQ(dlg->record(kCmdLanguage)->checked, 1);
    click(kCmdLanguage);
    EXPECT_EQ(store->language, "zh-CN");

    // On the Fn layer only keys with an Fn assignment are drawn checked.
    dlg->renderFrame();
    // Key W (key 30, record 129) has an assignment on the top layer; records 77 and 78 show which
    // layer is active, 77 for the top layer.
    EXPECT_EQ(dlg->record(99 + 30)->checked, 1); // "W" on the top layer
    EXPECT_EQ(dlg->record(77)->checked, 1);
    // Kept so the end of the test can prove that the layer switch left W's Fn slot untouched.
    const int before = store->keyMode[30][1];
    click(kCmdLayer);
    // Layer 1 is the Fn layer; renderFrame updates the checked marks from it.
    EXPECT_EQ(store->currentLayer, 1);
    dlg->renderFrame();
    EXPECT_EQ(dlg->record(99 + 30)->checked, 0); // no Fn assignment
    EXPECT_EQ(dlg->record(99 + 1)->checked, 1);  // Esc has one
    EXPECT_EQ(dlg->record(77)->checked, 0);
    EXPECT_EQ(dlg->record(78)->checked, 1);
    EXPECT_EQ(store->keyMode[30][1], before); // switching changes no assignment
}

// Mode 2 draws a yellow bar under the key, while mode 1 only checks the key and draws no bar.
TEST_F(MainWindow, AssignmentMarksFollowTheMode) {
    store->keyMode[29][0] = 2; // combination: yellow
    store->keyMode[30][0] = 1; // single: checked, no mark
    QImage frame = dlg->renderFrame();
    const SkinButton& q = *dlg->record(99 + 29);
    // Bar 14 wide, 4 high, at the bottom centre of the key.
    const int w = q.rect.right - q.rect.left;
    // Horizontal offset of the bar inside the key: for a 45-wide key, (45 - 14) / 2 = 15, so the
    // bar covers left+15 to left+28, left+22 lies on it and left+13 lies just outside it; bottom-2
    // falls inside the 4-pixel height.
    const int h2 = (w - 14) / 2;
    EXPECT_EQ(frame.pixel(q.rect.left + h2 + 7, q.rect.bottom - 2), qRgb(255, 255, 0));
    EXPECT_NE(frame.pixel(q.rect.left + h2 - 2, q.rect.bottom - 2), qRgb(255, 255, 0));
    // The same offset h2 is used for W, taking the two keys to be the same width.
    const SkinButton& wk = *dlg->record(99 + 30);
    const QRgb under = frame.pixel(wk.rect.left + h2 + 7, wk.rect.bottom - 2);
    // markColors may hold invalid entries, which are skipped; no valid mark colour may show under
    // a mode-1 key.
    for (const QColor& c : dlg->markColors) {
        if (c.isValid()) {
            EXPECT_NE(under, c.rgb());
        }
    }
}

// dialogs->files scripts the path that the next file dialog returns.
TEST_F(MainWindow, SaveAndOpenProfiles) {
    const QString file = profile("a.pro");
    store->keyMode[5][0] = 0;
    dialogs->files = {file};
    // A successful save shows no box.
    click(kCmdSaveProfile);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(dialogs->boxes.empty());

    // Reset puts every key back on mode 1, so the loaded value 0 can be told apart.
    click(kCmdReset);
    EXPECT_EQ(store->keyMode[5][0], 1);
    dialogs->files = {file};
    click(kCmdOpenProfile);
    EXPECT_EQ(store->keyMode[5][0], 0);
    EXPECT_EQ(store->configNotWritten, 0); // loading is not an edit
    // Opening a profile raises the click guard.
    EXPECT_EQ(store->clickGuard, 1);
}

// The profile is a relative symlink to a private file in the same folder, so the save has to write
// through the link and keep the target's 0600 mode.
TEST_F(MainWindow, SaveKeepsALinkedPrivateProfileAndNeverHalfOfIt) {
    namespace fs = std::filesystem;
    const fs::path real = profile("mine.pro").toStdString();
    const QString link = profile("link.pro");
    writeFile(real, "previous profile");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real.filename(), link.toStdString());

    dialogs->files = {link};
    click(kCmdSaveProfile);
    EXPECT_TRUE(dialogs->boxes.empty());
    // The link is still a link afterwards, so the save wrote into its target rather than replacing
    // it.
    EXPECT_TRUE(fs::is_symlink(link.toStdString()));
    // The target now holds the profile, which contains the model's caption string.
    EXPECT_NE(readFile(real).find("<537RM(XRGB)ZQ.BLe>"), std::string::npos);
    EXPECT_EQ(fileMode(real), 0600u);

    // A disk that fills up half-way: the user is told, the old profile stays whole.
    writeFile(real, "previous profile");
    dialogs->files = {link};
    {
        // The limit holds only inside this block, so the file size is unrestricted again when the
        // checks below run.
        FileSizeLimit small(4096);
        click(kCmdSaveProfile);
    }
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    // The error text starts with the save-failed message and ends with the system's error text.
    EXPECT_TRUE(dialogs->boxes[0].text.startsWith(QStringLiteral("配置文件保存失败！")));
    EXPECT_TRUE(dialogs->boxes[0].text.endsWith(QStringLiteral("\nFile too large")));
    EXPECT_EQ(readFile(real), "previous profile");
    // No temporary file is left beside the profile.
    EXPECT_EQ(folderEntries(real.parent_path()).size(), 2u) << "mine.pro and link.pro only";
    EXPECT_EQ(fileMode(real), 0600u);
}

// The folder does not exist, so the save fails and the message shows the path with native
// separators plus the system error text.
TEST_F(MainWindow, FailedSaveIsReported) {
    dialogs->files = {profile("missing-folder/a.pro")};
    click(kCmdSaveProfile);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text,
              QStringLiteral("配置文件保存失败！\n%1\nNo such file or directory")
                  .arg(QDir::toNativeSeparators(profile("missing-folder/a.pro"))));
    // Boxes are captioned with the model's name.
    EXPECT_EQ(dialogs->boxes[0].caption, QStringLiteral("537RM(XRGB)ZQ.BLe"));
}

// The open dialog is cancelled because no file is scripted.
TEST_F(MainWindow, ClicksAreIgnoredForHalfASecondAfterTheOpenDialog) {
    click(kCmdOpenProfile); // cancelled: the guard is set all the same
    EXPECT_EQ(store->clickGuard, 1);
    // Ignored while the guard is up, so the language stays Chinese.
    click(kCmdLanguage);
    EXPECT_EQ(store->language, "zh-CN");
    // Waits up to 2000 ms for the guard to drop, after which clicks count again.
    ASSERT_TRUE(waitFor([&] { return store->clickGuard == 0; }, 2000));
    click(kCmdLanguage);
    EXPECT_EQ(store->language, "en-US");
}

// Reset restores default assignments but leaves configNotWritten as it found it.
TEST_F(MainWindow, ResetKeepsTheUnwrittenFlag) {
    store->configNotWritten = 1;
    store->keyMode[3][0] = 4;
    click(kCmdReset);
    EXPECT_EQ(store->keyMode[3][0], 1);
    EXPECT_EQ(store->configNotWritten, 1);
}

// setOrAppend builds key 29's combination from two entries, LCTRL and C, in order.
TEST_F(MainWindow, WriteKeysSendsTheConfigurationAndClearsTheFlag) {
    store->keyMode[29][0] = 2;
    store->keyLists[29][0].setOrAppend(20000, u"LCTRL");
    store->keyLists[29][0].setOrAppend(20000, u"C");
    store->configNotWritten = 1;
    // Clearing the log leaves writtenReports with this write only.
    sim->clearReportLog();
    click(kCmdWriteKeys);
    EXPECT_EQ(store->configNotWritten, 0);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("OK!!"));
    EXPECT_EQ(dialogs->boxes[0].caption, QStringLiteral("537RM(XRGB)ZQ.BLe"));
    EXPECT_FALSE(sim->writtenReports().empty());

    // Read back into a reset store: the combination comes back from the keyboard.
    click(kCmdReset);
    EXPECT_EQ(store->keyMode[29][0], 1);
    // Read All fills the store from the keyboard, bringing back mode 2 and both entries.
    click(kCmdReadAll);
    EXPECT_EQ(store->keyMode[29][0], 2);
    ASSERT_EQ(store->keyLists[29][0].items.size(), 2u);
    // back() because the write's box is still first in the list.
    EXPECT_EQ(dialogs->boxes.back().text, QStringLiteral("OK!!"));
}

// The keyboard is made to drop out during the write; the flag stays set and the one box is not the
// success text.
TEST_F(MainWindow, FailedWriteIsNotReportedAsSuccess) {
    store->configNotWritten = 1;
    sim->unplugAfter(3);
    click(kCmdWriteKeys);
    EXPECT_EQ(store->configNotWritten, 1);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_NE(dialogs->boxes[0].text, QStringLiteral("OK!!"));
}

// A non-default mode and light value make any change by a failed read show in the snapshot.
TEST_F(MainWindow, GarbledAnswersAreFailedTransfersThatChangeNothing) {
    store->keyMode[29][0] = 5;
    store->lightTable[5][1] = 77;
    sim->pressKey(9, 4);
    sim->setStoredRecord(4, shortMacroRecord(1, 5)); // met by garbled macro lengths
    // Each hostile mode garbles some answers; the flags on each effect say whether key data, light
    // data or counters are hit.
    for (const HostileEffect& effect : kHostileEffects) {
        SCOPED_TRACE(static_cast<int>(effect.mode));
        sim->setHostile(effect.mode);
        // Read All is garbled when the mode hits keys or light; Read Counters only when it hits
        // counters.
        const std::pair<int, bool> commands[] = {{kCmdReadAll, effect.keys || effect.light},
                                                 {kCmdReadCounters, effect.counters}};
        for (const auto& [command, garbled] : commands) {
            dialogs->boxes.clear();
            const std::string before = storeSnapshot(*store);
            click(command);
            ASSERT_EQ(dialogs->boxes.size(), 1u);
            // An ungarbled command only has to end with one box.
            if (!garbled)
                continue;
            EXPECT_EQ(dialogs->boxes[0].text,
                      QStringLiteral("键盘读写失败，请检查键盘连接！")); // the transfer failed
            EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Error);
            // A failed transfer must leave every stored value as it was.
            EXPECT_TRUE(storeSnapshot(*store) == before);
        }
        store->invalidateCounters(); // as before the next mode
    }
}

// Keys 1 and 2 tie on 5 presses and the most-pressed key is 1, the lower number; key 3, with 3
// presses, is the least pressed.
TEST_F(MainWindow, ReadCountersNamesMostAndLeastPressed) {
    sim->pressKey(1, 5);
    sim->pressKey(2, 5);
    sim->pressKey(3, 3);
    click(kCmdReadCounters);
    EXPECT_EQ(store->mostPressedKey, 1);
    EXPECT_EQ(store->leastPressedKey, 3);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("OK!!"));
    EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Information);
    dlg->renderFrame(); // the statistics follow at the next repaint
    // The statistics line names key 1 as Esc and key 3 as F2.
    EXPECT_TRUE(dlg->statisticsShown().find(u"高频键：Esc  低频键：F2 ") != std::u16string::npos);
}

// Model 2 uses a different caption spelling and has no backlight command.
TEST_F(MainWindow, OkCaptionSpellingOfModelTwo) {
    dlg.reset();
    setUpKeyboard(2);
    makeWindow();
    click(kCmdReadCounters);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].caption, QStringLiteral("537RM(S)ZQ.Ble"));
    EXPECT_EQ(dlg->record(kCmdBacklight), nullptr);
}

// With unwritten changes, Exit asks first; the answer No keeps the window open and no save dialog
// is opened.
TEST_F(MainWindow, ExitWithUnwrittenChangesAnsweredNoStays) {
    store->configNotWritten = 1;
    dialogs->answers = {DialogServices::No};
    dlg->show();
    click(kCmdExit);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("配置未写入，是否继续退出??"));
    EXPECT_TRUE(dialogs->fileDialogs.empty());
}

// singleShot(0) makes the click run inside exec's event loop; answering Yes to the save question
// saves to the scripted file, and the run then ends with Accepted.
TEST_F(MainWindow, ExitAsksToSaveThenEnds) {
    click(kCmdLanguage); // English questions
    dialogs->answers = {DialogServices::Yes};
    dialogs->files = {profile("exit.pro")};
    QTimer::singleShot(0, [&] { click(kCmdExit); });
    EXPECT_EQ(dlg->exec(), QDialog::Accepted);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("Save configuration file of key??"));
    EXPECT_TRUE(QFile::exists(profile("exit.pro")));
}

// The second box is the save error, shown after the question; the window stays open.
TEST_F(MainWindow, ExitStaysWhenTheSaveFails) {
    dialogs->answers = {DialogServices::Yes};
    dialogs->files = {profile("no/such/dir/exit.pro")};
    dlg->show();
    click(kCmdExit);
    EXPECT_TRUE(dlg->isVisible()); // the configuration is not lost
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[1].icon, DialogServices::Icon::Error);
}

// Exiting from the tray menu ends the run with Rejected and asks nothing, even with unwritten
// changes.
TEST_F(MainWindow, TrayMenuExitSkipsTheQuestions) {
    store->configNotWritten = 1;
    dialogs->menuAnswer = 0;
    QTimer::singleShot(0, [&] {
        // trayMessage returns 1 for a message that is not for the window's icon (127) and 0 when
        // it handles it (128); menuAnswer 0 picks the menu's only item.
        EXPECT_EQ(dlg->trayMessage(127, CZT40Dlg::kTrayRightButtonUp), 1); // not our icon
        EXPECT_EQ(dlg->trayMessage(128, CZT40Dlg::kTrayRightButtonUp), 0);
    });
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    ASSERT_EQ(dialogs->menus.size(), 1u);
    EXPECT_EQ(dialogs->menus[0], QStringList{QStringLiteral("关闭")});
    EXPECT_TRUE(dialogs->boxes.empty());
}

// Whether Hide hides, minimises or refuses depends on whether the fake desktop has a tray and a
// window manager.
TEST_F(MainWindow, HideNeverStrandsTheWindow) {
    struct Case {
        bool tray;
        bool windowManager;
        bool hidden;    // gone from the screen, icon in the notification area
        bool minimised; // left to the window manager
    };
    const Case cases[] = {
        {true, true, true, false},
        {true, false, true, false},
        {false, true, false, true},
        // Nobody could give the window back: it stays, and the user is told why.
        {false, false, false, false},
    };
    // Each case runs its own exec; the lambda refers to c, which stays valid because exec returns
    // before the loop moves on.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "tray " << c.tray << " window manager " << c.windowManager);
        fakeDesktop->tray = c.tray;
        fakeDesktop->windowManager = c.windowManager;
        dialogs->boxes.clear();
        QTimer::singleShot(0, [&] {
            click(kCmdHide);
            EXPECT_EQ(!dlg->isVisible(), c.hidden);
            EXPECT_EQ(dlg->trayIconVisible(), c.hidden);
            EXPECT_EQ(dlg->isMinimized(), c.minimised);
            // A box is shown only when the window could neither hide nor minimise.
            EXPECT_EQ(dialogs->boxes.size(), !c.hidden && !c.minimised ? 1u : 0u);
            // The tray icon's double click, or a second start of the program.
            if (c.hidden)
                dlg->trayMessage(128, CZT40Dlg::kTrayLeftDoubleClick);
            else
                dlg->bringBack();
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_FALSE(dlg->isMinimized());
            EXPECT_FALSE(dlg->trayIconVisible());
            // Nothing is unwritten, so Exit asks no question and ends the run with Accepted.
            click(kCmdExit);
        });
        EXPECT_EQ(dlg->exec(), QDialog::Accepted); // the run went on until the exit
    }
}

// A read cancelled part-way must not overwrite the user's unsaved edits, and the next write must
// send those edits.
TEST_F(MainWindow, CancelledReadLeavesTheStoreAndTheNextWriteSendsWhatTheUserSaw) {
    // The user's unwritten edit; the keyboard still holds its factory assignment.
    store->keyMode[29][0] = 2;
    store->keyLists[29][0].setOrAppend(20000, u"LCTRL");
    store->keyLists[29][0].setOrAppend(20000, u"C");
    store->lightTable[5][0] = 77;
    store->configNotWritten = 1;
    // Slowing the worker keeps the read running after the progress window is cancelled.
    DeviceWorker::setPauseScale(0.2); // the read goes on for a while after the cancel
    // Rejects whatever modal dialog is active once the event loop turns, which is the progress
    // window opened by the click.
    QTimer::singleShot(0, [] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            w->reject();
    });
    click(kCmdReadAll);
    EXPECT_TRUE(dialogs->boxes.empty()); // no "OK!!"
    // Waits for the cancelled worker, then delivers any messages it posted late, so a late result
    // would have a chance to reach the store.
    DeviceWorker::waitIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->keyMode[29][0], 2);
    EXPECT_EQ(store->keyLists[29][0].items.size(), 2u);
    EXPECT_EQ(store->lightTable[5][0], 77);

    // Back to full speed so the write finishes.
    DeviceWorker::setPauseScale(0);
    click(kCmdWriteKeys);
    // A second store reads the keyboard directly to check what the write sent.
    auto keyboard = makeStore(1);
    ASSERT_TRUE(keyboard->device.__createDev());
    ASSERT_TRUE(keyboard->readKeysFromKeyboard(0));
    EXPECT_EQ(keyboard->keyMode[29][0], 2);
}

// A write cancelled part-way keeps the unwritten flag and warns that part of the data may have
// reached the keyboard.
TEST_F(MainWindow, CancelledWriteSaysPartMayHaveReachedTheKeyboard) {
    store->configNotWritten = 1;
    DeviceWorker::setPauseScale(0.2);
    QTimer::singleShot(0, [] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            w->reject();
    });
    click(kCmdWriteKeys);
    EXPECT_EQ(store->configNotWritten, 1);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("部分")))
        << dialogs->boxes[0].text.toStdString();
    EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Exclamation);
}

// Builds a question box and both file dialogs, and collects their Yes/No button texts and window
// titles.
TEST_F(MainWindow, StandardDialogsSpeakTheProgramLanguage) {
    auto texts = [] {
        const auto box =
            makeMessageBox(nullptr, QStringLiteral("?"), QStringLiteral("c"),
                           DialogServices::Buttons::YesNo, DialogServices::Icon::Question);
        const auto save =
            makeFileDialog(nullptr, QStringLiteral("pro(*.pro)"), QStringLiteral("pro"), true);
        const auto open =
            makeFileDialog(nullptr, QStringLiteral("pro(*.pro)"), QStringLiteral("pro"), false);
        return QStringList{box->button(QMessageBox::Yes)->text(),
                           box->button(QMessageBox::No)->text(), save->windowTitle(),
                           open->windowTitle()};
    };
    // The program starts in Chinese.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"),
                                    QStringLiteral("另存为"), QStringLiteral("打开")}));
    // After switching to English the same dialogs show English texts, and switching back restores
    // Chinese.
    click(kCmdLanguage);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"),
                                    QStringLiteral("Save As"), QStringLiteral("Open")}));
    click(kCmdLanguage);
    EXPECT_EQ(texts()[0], QStringLiteral("是(&Y)"));
}

// A saved profile supplies the bytes for the truncated case; every bad file has to produce one
// error box and leave the store unchanged.
TEST_F(MainWindow, AProfileThatCannotBeLoadedSaysWhyAndChangesNothing) {
    const QString good = profile("good.pro");
    dialogs->files = {good};
    click(kCmdSaveProfile);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray full = f.readAll();
    f.close();
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile out(profile(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return profile(name);
    };
    const QString huge = write("huge.pro", QByteArray("<?xml version=\"1.0\"?>\r\n"));
    // Extends the file to 300 << 20 bytes (300 MiB) without writing data, which is over the 256
    // MiB limit.
    std::filesystem::resize_file(huge.toStdString(), std::uintmax_t(300) << 20); // sparse
    // Each entry pairs a file with the reason expected inside the message.
    const std::pair<QString, QString> files[] = {
        {write("truncated.pro", full.left(full.size() * 2 / 3)),
         QStringLiteral("配置文件不完整（可能被截断）：文件在 <CurrentSettings> 内部结束")},
        {write("damaged.pro", QByteArray("<?xml version=\"1.0\"?>\r\n<<<\x01\x02 not a profile")),
         QStringLiteral("不是有效的配置文件")},
        {write("empty.pro", QByteArray()), QStringLiteral("不是有效的配置文件")},
        {profile("missing.pro"), QStringLiteral("无法读取配置文件：No such file or directory")},
        // refused without waiting for a writer
        {profile("pipe.pro"), QStringLiteral("无法读取配置文件：不是普通文件")},
        {huge, QStringLiteral("无法读取配置文件：超过 256 MiB 的上限")},
        // a file name that would hide part of itself shows every character
        {write("a\x1b[8mhidden.pro", QByteArray()), QStringLiteral("不是有效的配置文件")},
    };
    // The pipe is made after the table because profile() only builds the path; opening it must be
    // refused, not left waiting for a writer.
    ASSERT_EQ(::mkfifo(profile("pipe.pro").toLocal8Bit().constData(), 0600), 0);
    Deadline deadline(60);
    // A non-default value, so a partial load would show in the snapshot.
    store->keyMode[5][0] = 3;
    const std::string before = storeSnapshot(*store);
    for (const auto& [file, reason] : files) {
        dialogs->boxes.clear();
        dialogs->files = {file};
        // Each open raises the click guard, so the guard is cleared before every click.
        store->clickGuard = 0;
        click(kCmdOpenProfile);
        ASSERT_EQ(dialogs->boxes.size(), 1u) << file.toStdString();
        const QString& text = dialogs->boxes[0].text;
        // The message shows the ESC character of the crafted name as U+FFFD, so it cannot hide the
        // rest of the name.
        const QString shown = QDir::toNativeSeparators(file).replace(QChar(0x1b), QChar(0xFFFD));
        EXPECT_EQ(text,
                  QStringLiteral("无法加载配置文件“%1”：%2。当前配置未改变。").arg(shown, reason));
        EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Error);
        EXPECT_TRUE(storeSnapshot(*store) == before) << file.toStdString(); // nothing taken
    }
    // In English the same truncated profile gives the English wording of the reason.
    store->clickGuard = 0;
    click(kCmdLanguage);
    dialogs->boxes.clear();
    dialogs->files = {files[0].first};
    store->clickGuard = 0;
    click(kCmdOpenProfile);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text,
              QStringLiteral("The profile \"%1\" cannot be loaded: not a complete profile (cut "
                             "short?): the file ends inside <CurrentSettings>. The configuration "
                             "was not changed.")
                  .arg(QDir::toNativeSeparators(files[0].first)));
}

// Edits a saved profile so that one value is out of range and one key code is negative.
TEST_F(MainWindow, ClampedNumbersOfALoadedProfileAreSummedUpOnce) {
    const QString file = profile("wild.pro");
    dialogs->files = {file};
    click(kCmdSaveProfile);
    std::string text = readFile(file.toStdString());
    const std::string area = "<AREA ID=\"3\" Red=\"0\"";
    ASSERT_NE(text.find(area), std::string::npos);
    text.replace(text.find(area), area.size(), "<AREA ID=\"3\" Red=\"999\"");
    const std::string key = "<KEY ID=\"9\" Level=\"0\" Mode=\"1\" HWCode=\"9\"";
    ASSERT_NE(text.find(key), std::string::npos);
    // HWCode -7 replaces key 9's code, a value the loader keeps rather than clamping.
    text.replace(text.find(key), key.size(), "<KEY ID=\"9\" Level=\"0\" Mode=\"1\" HWCode=\"-7\"");
    writeFile(file.toStdString(), text);

    dialogs->boxes.clear();
    dialogs->files = {file};
    store->clickGuard = 0;
    click(kCmdOpenProfile);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    // The profile still loads, with one warning box that sums up the clamped values.
    EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Exclamation);
    const QString& summary = dialogs->boxes[0].text;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("配置文件已载入。其中 1 个数值超出范围")))
        << summary.toStdString();
    // Red 999 is outside 0..255 and becomes 255.
    EXPECT_TRUE(summary.contains(QStringLiteral("：Red=999 超出 0..255，改用 255")));
    EXPECT_EQ(store->lightTable[3][0], 255);
    EXPECT_EQ(store->keyHwCode[9][0], -7); // "no key": the store's own value, kept
}

// Help opens QORVANT.html beside the program, and the file has to exist.
TEST_F(MainWindow, HelpOpensThePageBesideTheProgram) {
    click(kCmdHelp);
    ASSERT_EQ(dialogs->opened.size(), 1u);
    EXPECT_TRUE(dialogs->opened[0].endsWith(QStringLiteral("/QORVANT.html")));
    EXPECT_TRUE(QFile::exists(dialogs->opened[0]));
}

// deviceChanged ends the run with Rejected only when the keyboard is really gone, after showing
// one box.
TEST_F(MainWindow, KeyboardRemovalEndsTheProgram) {
    QTimer::singleShot(0, [&] {
        dlg->deviceChanged(); // still there: nothing happens
        EXPECT_TRUE(dialogs->boxes.empty());
        sim->setPlugged(false);
        dlg->deviceChanged();
    });
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("Keyboard is not connected"));
}

TEST_F(MainWindow, KeyAreaRunsTheEditorAndMarksUnwrittenChanges) {
    int runs = 0;
    {
        const auto editor = scopedAssign(CZT40Dlg::runKeyEditor, [&](QWidget*, ConfigStore& s) {
            ++runs;
            s.keyMode[s.currentKey][s.currentLayer] = 3;
            return int(QDialog::Accepted);
        });
        click(99 + 50);
    }
    EXPECT_EQ(runs, 1);
    // The click on record 149 selected key 50 before the editor ran.
    EXPECT_EQ(store->currentKey, 50);
    EXPECT_EQ(store->configNotWritten, 1);
    EXPECT_EQ(store->keyMode[50][0], 3);
    // Without an editor the click does nothing.
    store->configNotWritten = 0;
    // Once the hook is restored, a key click runs no editor and marks nothing unwritten.
    click(99 + 51);
    EXPECT_EQ(store->configNotWritten, 0);
}

// A progress window running the no-operation mode is cancelled, so its worker goes on in the
// background.
TEST_F(MainWindow, CommandsWaitWhileACancelledOperationStillRuns) {
    DeviceWorker::setPauseScale(0.3);
    {
        CZT40DialogProgress w(*store, dlg.get());
        w.mode = CZT40DialogProgress::kNoOperation;
        QTimer::singleShot(0, [&] { w.reject(); });
        EXPECT_EQ(w.exec(), QDialog::Rejected);
    }
    ASSERT_TRUE(DeviceWorker::busy());
    store->keyMode[3][0] = 4;
    // Reset waits for that worker, so busy() is false afterwards and the reset has taken effect.
    click(kCmdReset); // runs only once the earlier worker is done with the store
    EXPECT_FALSE(DeviceWorker::busy());
    EXPECT_EQ(store->keyMode[3][0], 1);
}
