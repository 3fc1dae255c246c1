// End to end: the program on the simulated keyboard with a state file loads a profile, has
// a key changed in the key editor (a code chosen, a macro recorded from typed keys) or
// colours keys in the backlight window, and writes to the keyboard; the command-line tool
// then reads the same keyboard memory back.

#include "StoreBuilders.h"
#include "WindowTestSupport.h"

#include "app/shell/KeyboardGrab.h"
#include "app/shell/SimulatedKeyboard.h"
#include "app/windows/backlight/BacklightRecords.h"
#include "app/windows/backlight/CZT40DialogBkLightSettings.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"
#include "simulator/SimulatorSession.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

// A profile with a few assignments that differ from the factory ones.
void writeSampleProfile(const QString& path) {
    auto s = makeStore(1);
    assignList(*s, 29, 0, 2, {u"LCTRL", u"C"});
    assignList(*s, 31, 1, 4, {u"W"}).Delay = 100;
    ASSERT_TRUE(s->saveProfile(path.toStdU16String()));
}

// What `qorvantctl --simulate --state F read` finds on the keyboard, as a store; nullptr
// when the reading failed.
std::unique_ptr<ConfigStore> readWithTheTool(const QString& state, const QString& readBack) {
#ifdef QORVANTCTL_PATH
    QProcess ctl;
    ctl.start(QStringLiteral(QORVANTCTL_PATH),
              {QStringLiteral("--simulate"), QStringLiteral("--state"), state,
               QStringLiteral("read"), readBack});
    if (!ctl.waitForFinished(30000) || ctl.exitCode() != 0) {
        ADD_FAILURE() << ctl.readAllStandardError().toStdString();
        return nullptr;
    }
    auto fromTool = makeStore(1);
    if (!fromTool->loadProfile(readBack.toStdU16String()))
        return nullptr;
    return fromTool;
#else
    // Without the tool: the saved keyboard memory itself, read with the program's own code.
    auto again = std::make_shared<SimulatorBackend>(1);
    if (!again->loadState(state.toStdString()))
        return nullptr;
    setHidBackend(again);
    auto fresh = makeStore(1);
    if (!fresh->device.__createDev() || !fresh->readKeysFromKeyboard(0) ||
        !fresh->readLightFromKeyboard())
        return nullptr;
    return fresh;
#endif
}

void expectSampleAssignments(const ConfigStore& s) {
    EXPECT_EQ(s.keyMode[29][0], 2);
    ASSERT_EQ(s.keyLists[29][0].items.size(), 2u);
    EXPECT_EQ(s.keyMode[31][1], 4);
    EXPECT_EQ(s.keyLists[31][1].Delay, 100);
}

// What QORVANT --simulate --state F does at start. The program takes away the hook that
// saves the state after each transfer when it ends; the guard returned does so when the
// test ends, however it ends.
[[nodiscard]] auto startSimulated(const QString& state,
                                  std::shared_ptr<SimulatorSession>& program) {
    StartOptions o;
    o.simulate = true;
    o.statePath = state.toStdString();
    EXPECT_TRUE(installSimulatedKeyboard(o, program));
    return qScopeGuard([] { DeviceWorker::setAfterTransfer(nullptr); });
}

} // namespace

TEST_F(WindowFixture, ProgramWritesLoadedProfileAndTheToolReadsItBack) {
    const QString profile = tmp.filePath(QStringLiteral("sample.pro"));
    const QString state = tmp.filePath(QStringLiteral("keyboard.state"));
    writeSampleProfile(profile);

    std::shared_ptr<SimulatorSession> program;
    const auto saving = startSimulated(state, program);
    store->deviceType = store->device.DetectDeviceType();
    {
        CZT40Dlg dlg(*store);
        ASSERT_TRUE(dlg.setUp());
        dialogs->files = {profile};
        dlg.clickAt(centre(*dlg.record(kCmdOpenProfile)));
        ASSERT_TRUE(waitFor([&] { return store->clickGuard == 0; }, 2000));
        dlg.clickAt(centre(*dlg.record(kCmdWriteKeys)));
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("OK!!"));
    }
    ASSERT_TRUE(QFile::exists(state)); // saved after the transfer

    const auto fromTool = readWithTheTool(state, tmp.filePath(QStringLiteral("read.pro")));
    ASSERT_TRUE(fromTool);
    expectSampleAssignments(*fromTool);
}

TEST_F(WindowFixture, ColoursSetInTheBacklightWindowAreReadBackByTheTool) {
    const QString state = tmp.filePath(QStringLiteral("keyboard.state"));
    std::shared_ptr<SimulatorSession> program;
    const auto saving = startSimulated(state, program);
    store->deviceType = store->device.DetectDeviceType();
    store->scale = 1.0f;
    store->language = "en-US";
    ASSERT_TRUE(store->device.__createDev());
    const std::pair<int, QColor> keys[] = {
        {1, QColor(255, 0, 0)}, {54, QColor(0, 128, 255)}, {108, QColor(12, 34, 56)}};
    {
        CZT40DialogBkLightSettings window(*store, nullptr);
        window.setUp();
        for (const auto& [key, colour] : keys) {
            dialogs->colours = {colour};
            window.clickAt(centre(*window.hitRecord(kLightFirstKey - 1 + key)));
        }
        window.clickAt(centre(*window.hitRecord(kLightWrite)));
        EXPECT_EQ(window.result(), QDialog::Accepted);
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("OK!"));
    }

    const auto fromTool = readWithTheTool(state, tmp.filePath(QStringLiteral("light.pro")));
    ASSERT_TRUE(fromTool);
    for (int key = 1; key <= 108; ++key) {
        QColor expected(0, 0, 0);
        for (const auto& [k, colour] : keys)
            if (k == key)
                expected = colour;
        const int* e = fromTool->lightTable[key];
        EXPECT_EQ(QColor(e[0], e[1], e[2]), expected) << key;
    }
}

TEST_F(WindowFixture, DamagedStateFileIsRefused) {
    const QString state = tmp.filePath(QStringLiteral("bad.state"));
    QFile f(state);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QORVANT-SIM-STATE 1\nmodel 9\n");
    f.close();
    StartOptions o;
    o.simulate = true;
    o.statePath = state.toStdString();
    std::shared_ptr<SimulatorSession> program;
    EXPECT_FALSE(installSimulatedKeyboard(o, program));
    QFile check(state);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("QORVANT-SIM-STATE 1\nmodel 9\n")); // untouched
}

TEST_F(WindowFixture, AKeyChangedInTheEditorReachesTheKeyboard) {
    const QString state = tmp.filePath(QStringLiteral("keyboard.state"));
    std::shared_ptr<SimulatorSession> program;
    const auto saving = startSimulated(state, program);
    store->deviceType = store->device.DetectDeviceType();
    constexpr int kKey = 50; // "K", a single key by default
    {
        // As the program installs it.
        const auto editorRunner = scopedAssign(CZT40Dlg::runKeyEditor, runKeyMapSettings);
        CZT40Dlg dlg(*store);
        ASSERT_TRUE(dlg.setUp());
        store->language = "en-US";
        bool edited = false;
        // The editor runs modally over the main window: Multimedia, Volume Up, OK.
        QTimer::singleShot(0, [&] {
            auto* editor =
                dynamic_cast<CZT40DialogKeyMapSettings*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->category, 1);
            for (int id : {kEditorFirstTab + 3, 407, int(kEditorOk)}) {
                editor->clickAt(centre(*editor->record(id)));
                editor->clickWaitEnded();
            }
            edited = true;
        });
        const SkinButton& key = *dlg.record(99 + kKey);
        dlg.clickAt(centre(key));
        ASSERT_TRUE(edited);
        EXPECT_EQ(store->keyMode[kKey][0], 5);
        EXPECT_EQ(store->keyHwCode[kKey][0], 113);
        EXPECT_EQ(store->configNotWritten, 1);
        // The key carries the multimedia mark at its bottom centre.
        const QImage frame = dlg.renderFrame();
        const QPoint mark((key.rect.left + key.rect.right) / 2, key.rect.bottom - 2);
        EXPECT_EQ(frame.pixel(mark), qRgb(255, 0, 255));

        dlg.clickAt(centre(*dlg.record(kCmdWriteKeys)));
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("OK!!"));
        EXPECT_EQ(store->configNotWritten, 0);
    }
    const auto fromTool = readWithTheTool(state, tmp.filePath(QStringLiteral("read.pro")));
    ASSERT_TRUE(fromTool);
    EXPECT_EQ(fromTool->keyMode[kKey][0], 5);
    EXPECT_EQ(fromTool->keyHwCode[kKey][0], 113);
    EXPECT_EQ(fromTool->keyDisplayText(kKey, 0), u"VolumeUp");
}

TEST_F(WindowFixture, AMacroRecordedInTheEditorReachesTheKeyboard) {
    const QString state = tmp.filePath(QStringLiteral("keyboard.state"));
    std::shared_ptr<SimulatorSession> program;
    const auto saving = startSimulated(state, program);
    store->deviceType = store->device.DetectDeviceType();
    constexpr int kKey = 50;
    KeyboardGrabRegistration keystrokes; // as the program registers it
    {
        const auto editorRunner = scopedAssign(CZT40Dlg::runKeyEditor, runKeyMapSettings);
        CZT40Dlg dlg(*store);
        ASSERT_TRUE(dlg.setUp());
        store->language = "en-US";
        store->macroLibrary = makeLibrary({{u"typed", {}}}, 9); // recordings go into an entry
        bool recorded = false;
        // In the editor: Macro, Record, A and B typed 100 and 150 ms apart, Stop, OK.
        QTimer::singleShot(0, [&] {
            auto* editor =
                dynamic_cast<CZT40DialogKeyMapSettings*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            std::int64_t now = 1000000000;
            editor->recorder().setClock([&now] { return now; });
            auto clickOn = [&](int id) {
                editor->clickAt(centre(*editor->record(id)));
                editor->clickWaitEnded();
            };
            clickOn(kEditorFirstTab + 1);
            clickOn(kEditorRecordMacro);
            const std::pair<int, Qt::Key> typed[] = {
                {0, Qt::Key_A}, {100, Qt::Key_A}, {250, Qt::Key_B}, {400, Qt::Key_B}};
            bool press = true;
            for (const auto& [ms, key] : typed) {
                now = 1000000000 + std::int64_t{ms} * 1000000;
                if (press)
                    QTest::keyPress(editor->windowHandle(), key);
                else
                    QTest::keyRelease(editor->windowHandle(), key);
                press = !press;
                QCoreApplication::sendPostedEvents(nullptr, PostedMessageEvent::eventType());
            }
            clickOn(kEditorRecordMacro);
            clickOn(kEditorOk);
            recorded = true;
        });
        dlg.clickAt(centre(*dlg.record(99 + kKey)));
        ASSERT_TRUE(recorded);
        EXPECT_EQ(store->keyMode[kKey][0], 3);
        EXPECT_EQ(store->keyLists[kKey][0].items,
                  (std::vector<std::u16string>{u"A Down", u"<100 ms>", u"A UP", u"<150 ms>",
                                               u"B Down", u"<150 ms>", u"B UP", u"<50 ms>"}));
        dlg.clickAt(centre(*dlg.record(kCmdWriteKeys)));
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("OK!!"));
    }
    const auto fromTool = readWithTheTool(state, tmp.filePath(QStringLiteral("read.pro")));
    ASSERT_TRUE(fromTool);
    EXPECT_EQ(fromTool->keyMode[kKey][0], 3);
    const ListRecord& macro = fromTool->keyLists[kKey][0];
    EXPECT_FALSE(macro.IsAutoInterval);
    // The keyboard keeps device key codes and the delay after each key.
    EXPECT_EQ(macro.items, (std::vector<std::u16string>{u"A", u"<100 ms>", u"A", u"<150 ms>", u"B",
                                                        u"<150 ms>", u"B"}));
}
