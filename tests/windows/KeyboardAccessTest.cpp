// Every skinned window without a mouse: the Tab order over the records and child widgets,
// the arrow keys inside a group, Return and Space through the click path, the focus ring,
// the keys a capture or an in-place editor keeps as data, the exit questions that can be
// called off, F1, the start language, and what a screen reader sees through Qt's
// accessibility interfaces.

#include "KeyEditorFixture.h"
#include "MainWindowFixture.h"
#include "StoreBuilders.h"

#include "app/shell/KeyboardGrab.h"
#include "app/shell/SkinFocus.h"
#include "app/shell/StartLanguage.h"
#include "app/windows/backlight/CZT40DialogBkLightMultiSelect.h"
#include "app/windows/backlight/CZT40DialogBkLightSettings.h"
#include "app/windows/firmware/CZT40DialogFirmwareUpdate.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <map>

namespace {

// --- helpers over the accessible tree ---

QAccessibleInterface* accessibleOf(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        if (c && c->text(QAccessible::Name) == name)
            return c;
    }
    return nullptr;
}

bool presses(QAccessibleInterface* c) {
    QAccessibleActionInterface* a = c ? c->actionInterface() : nullptr;
    return a && a->actionNames().contains(QAccessibleActionInterface::pressAction());
}

void press(QAccessibleInterface* c) {
    ASSERT_TRUE(presses(c));
    c->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press runs from the event loop, so a reader's call never waits on a modal window.
    QCoreApplication::processEvents();
}

int idOfFocus(SkinWindow& w) {
    const int i = w.focusedRecord();
    return i < 0 ? -1 : w.buttons[static_cast<std::size_t>(i)].id;
}

void key(SkinWindow& w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w.windowHandle(), k, mods);
}

void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    QElapsedTimer t;
    t.start();
    while (!w.isActiveWindow() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(w.isActiveWindow());
}

// Whether the accent colour shows in a few pixels left of a record (the ring's place).
bool ringBeside(const QImage& frame, const SkinRect& r) {
    const int y = (r.top + r.bottom) / 2;
    for (int x = r.left - 5; x < r.left; ++x)
        if (x >= 0 && frame.pixelColor(x, y) == QColor(kSkinAccent.r, kSkinAccent.g, kSkinAccent.b))
            return true;
    return false;
}

class KeyboardAccess : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        store->language = "en-US";
        makeWindow();
    }
};

} // namespace

// --- the order and the groups, on plain rectangles ---

TEST(SkinFocus, ReadingOrderGoesLineByLineAndLeftToRightWithinALine) {
    // A line whose places start a little lower than its first one, a tall place on the
    // left of the next line, a place whose centre lies below the first line.
    const std::vector<SkinRect> places = {
        {300, 92, 400, 128},  // 0: line 1
        {10, 80, 60, 135},    // 1: line 1, starts it (topmost)
        {150, 100, 250, 125}, // 2: line 1
        {10, 168, 60, 460},   // 3: line 2 (tall)
        {100, 130, 200, 200}, // 4: centre 165, below line 1: line 2 starts with it
        {500, 20, 520, 50},   // 5: alone on top
    };
    EXPECT_EQ(readingOrder(places), (std::vector<std::size_t>{5, 1, 2, 0, 4, 3}));
    EXPECT_TRUE(readingOrder({}).empty());
}

TEST(SkinFocus, ArrowsGoToTheNearestPlaceBesideFirst) {
    // Part of a keyboard: ~ 1 / Tab Q W / Caps A, and a key far to the right.
    const std::vector<SkinRect> keys = {
        {124, 226, 170, 273}, // 0 ~
        {170, 226, 216, 273}, // 1 1
        {124, 273, 193, 320}, // 2 Tab
        {193, 273, 239, 320}, // 3 Q
        {239, 273, 285, 320}, // 4 W
        {124, 320, 210, 367}, // 5 Caps
        {210, 320, 256, 367}, // 6 A
        {900, 150, 946, 197}, // 7 far up right
    };
    const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5, 6, 7};
    struct Case {
        std::size_t from;
        FocusDirection d;
        int to;
    };
    const Case cases[] = {
        {2, FocusDirection::Up, 0},
        {2, FocusDirection::Right, 3},
        {2, FocusDirection::Down, 5},
        {3, FocusDirection::Left, 2},
        {3, FocusDirection::Up, 1},
        {6, FocusDirection::Up, 3},
        {2, FocusDirection::Left, -1},
        {5, FocusDirection::Down, -1},
        {0, FocusDirection::Up, -1},
        // The far key is not beside W.
        {4, FocusDirection::Right, -1},
        {7, FocusDirection::Left, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestInDirection(keys, c.from, all, c.d), c.to)
            << "from " << c.from << " direction " << static_cast<int>(c.d);
}

TEST(StartLanguage, TheFirstVariableSetDecides) {
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "zh-CN"},
        {nullptr, nullptr, nullptr, "C", "zh-CN"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "zh-CN"},
        {nullptr, "POSIX", nullptr, "en_US.UTF-8", "zh-CN"},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "en-US"},
        {nullptr, nullptr, nullptr, "de_DE@euro", "en-US"},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", "zh-CN"},
        {"", "", nullptr, "fr_FR.UTF-8", "en-US"}, // empty counts as not set
        {"zh_CN:en_US", "en_US.UTF-8", nullptr, "en_US.UTF-8", "zh-CN"},
        {"en_GB:zh_CN", nullptr, nullptr, "zh_CN.UTF-8", "en-US"},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", nullptr, "zh-CN"},
        {nullptr, nullptr, "ja_JP.UTF-8", "zh_CN.UTF-8", "en-US"},
    };
    for (const Case& c : cases) {
        const std::map<std::string, const char*> env = {{"LANGUAGE", c.language},
                                                        {"LC_ALL", c.all},
                                                        {"LC_MESSAGES", c.messages},
                                                        {"LANG", c.lang}};
        const std::string got = startLanguage([&](const char* name) { return env.at(name); });
        EXPECT_EQ(got, c.expected)
            << (c.language ? c.language : "-") << " " << (c.all ? c.all : "-") << " "
            << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// --- the main window ---

TEST_F(KeyboardAccess, TabGoesInReadingOrderOverCommandsTheKeysAndTheChildWidgets) {
    showActive(*dlg);
    EXPECT_EQ(idOfFocus(*dlg), kCmdWriteKeys); // the first focus
    EXPECT_EQ(QApplication::focusWidget(), dlg.get());

    // Stops after WriteKeys; 0 stands for a child widget (named below).
    const int order[] = {kCmdBacklight,
                         kCmdReadAll,
                         kCmdFirmware,
                         kCmdReadCounters,
                         kCmdLanguage,
                         kCmdLayer,
                         100 /* Esc: the keys are one stop */,
                         0,
                         0,
                         0,
                         kCmdHide,
                         kCmdHelp,
                         kCmdExit,
                         kCmdSaveProfile,
                         kCmdOpenProfile,
                         kCmdReset,
                         kCmdWriteKeys};
    QWidget* const widgets[] = {dlg->heatmapSwitch(), dlg->statisticsBox(), dlg->verifySwitch()};
    std::size_t widget = 0;
    for (int id : order) {
        key(*dlg, Qt::Key_Tab);
        if (id == 0) {
            EXPECT_EQ(QApplication::focusWidget(), widgets[widget++])
                << QApplication::focusWidget()->objectName().toStdString() << " "
                << idOfFocus(*dlg);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), dlg.get()) << id;
            EXPECT_EQ(idOfFocus(*dlg), id);
        }
    }
    key(*dlg, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(idOfFocus(*dlg), kCmdReset);
    // Backwards across a widget.
    key(*dlg, Qt::Key_Tab);
    key(*dlg, Qt::Key_Tab); // Backlight
    for (int i = 0; i < 7; ++i)
        key(*dlg, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg->heatmapSwitch());
    key(*dlg, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(idOfFocus(*dlg), 100);
}

TEST_F(KeyboardAccess, ArrowsMoveOverTheKeysAndTheGroupRemembersWhereItWas) {
    showActive(*dlg);
    for (int i = 0; i < 7; ++i)
        key(*dlg, Qt::Key_Tab);
    ASSERT_EQ(idOfFocus(*dlg), 99 + 1); // Esc
    key(*dlg, Qt::Key_Down);
    EXPECT_EQ(idOfFocus(*dlg), 99 + 14); // ~
    key(*dlg, Qt::Key_Down);
    EXPECT_EQ(idOfFocus(*dlg), 99 + 28); // Tab
    key(*dlg, Qt::Key_Right);
    EXPECT_EQ(idOfFocus(*dlg), 99 + 29); // Q
    key(*dlg, Qt::Key_Left);
    key(*dlg, Qt::Key_Left); // nothing left of Tab
    EXPECT_EQ(idOfFocus(*dlg), 99 + 28);
    // Arrows on a command outside a group move nothing.
    key(*dlg, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(idOfFocus(*dlg), kCmdLayer);
    key(*dlg, Qt::Key_Left);
    EXPECT_EQ(idOfFocus(*dlg), kCmdLayer);
    key(*dlg, Qt::Key_Tab);
    EXPECT_EQ(idOfFocus(*dlg), 99 + 28);
}

TEST_F(KeyboardAccess, ReturnAndSpaceActThroughTheClickPath) {
    int editedKey = 0;
    const auto editor = scopedAssign(CZT40Dlg::runKeyEditor, [&](QWidget*, ConfigStore& s) {
        editedKey = s.currentKey;
        return int(QDialog::Accepted);
    });
    showActive(*dlg);
    for (int i = 0; i < 6; ++i)
        key(*dlg, Qt::Key_Tab);
    ASSERT_EQ(idOfFocus(*dlg), kCmdLayer);
    key(*dlg, Qt::Key_Return);
    EXPECT_EQ(store->currentLayer, 1);
    key(*dlg, Qt::Key_Space);
    EXPECT_EQ(store->currentLayer, 0);
    key(*dlg, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(store->currentLayer, 1);
    // The guard after the open-file dialog holds keys off as it holds off clicks.
    store->clickGuard = 1;
    key(*dlg, Qt::Key_Return);
    EXPECT_EQ(store->currentLayer, 1);
    store->clickGuard = 0;

    key(*dlg, Qt::Key_Tab);
    key(*dlg, Qt::Key_Right); // F1
    key(*dlg, Qt::Key_Return);
    EXPECT_EQ(editedKey, 2);
    EXPECT_EQ(store->configNotWritten, 1);
    EXPECT_TRUE(dialogs->opened.empty());
}

TEST_F(KeyboardAccess, F1OpensTheHelpAsTheQuestionMarkDoes) {
    showActive(*dlg);
    key(*dlg, Qt::Key_F1);
    click(kCmdHelp);
    ASSERT_EQ(dialogs->opened.size(), 2u);
    EXPECT_EQ(dialogs->opened[0], dialogs->opened[1]);
    // Also with the focus in a child widget.
    dlg->statisticsBox()->setFocus();
    key(*dlg, Qt::Key_F1);
    EXPECT_EQ(dialogs->opened.size(), 3u);
}

TEST_F(KeyboardAccess, TheRingShowsWhereTheFocusIsOnEveryBackground) {
    showActive(*dlg);
    const SkinRect write = dlg->record(kCmdWriteKeys)->rect;
    EXPECT_TRUE(ringBeside(dlg->renderFrame(), write));
    // On a key of the keyboard picture, at another scale, in its own place only.
    for (int i = 0; i < 7; ++i)
        key(*dlg, Qt::Key_Tab);
    const QImage onKey = dlg->renderFrame();
    EXPECT_TRUE(ringBeside(onKey, dlg->record(100)->rect));
    EXPECT_FALSE(ringBeside(onKey, write));
    // Another window is the active one: no ring.
    QWidget other;
    showActive(other);
    EXPECT_FALSE(ringBeside(dlg->renderFrame(), dlg->record(100)->rect));
    showActive(*dlg);
    EXPECT_TRUE(ringBeside(dlg->renderFrame(), dlg->record(100)->rect));
    // A child widget has the focus: no ring on the skin.
    key(*dlg, Qt::Key_Tab);
    EXPECT_FALSE(ringBeside(dlg->renderFrame(), dlg->record(100)->rect));
    // The ring's colours: the accent between two dark lines, so it shows on a light key.
    QImage white(40, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter p(&white);
    paintFocusRing(p, {10, 10, 30, 30});
    p.end();
    const QColor accent(kSkinAccent.r, kSkinAccent.g, kSkinAccent.b);
    const QColor dark(0, 0, 0);
    const QColor across[] = {dark, accent, accent, dark}; // x = 6..9, left of the record
    for (int x = 6; x <= 9; ++x)
        EXPECT_EQ(white.pixelColor(x, 20), across[x - 6]) << x;
    EXPECT_EQ(white.pixelColor(10, 20), QColor(Qt::white)); // the record stays as it is
}

TEST_F(KeyboardAccess, TheExitQuestionsCanBeCalledOff) {
    struct Case {
        int unwritten;
        std::deque<int> answers;
        std::size_t questions;
        bool exits;
    };
    const Case cases[] = {
        {1, {DialogServices::Cancel}, 1, false},
        {1, {DialogServices::No}, 1, false},
        {1, {DialogServices::Yes, DialogServices::Cancel}, 2, false},
        {0, {DialogServices::Cancel}, 1, false},
        {0, {DialogServices::No}, 1, true},
        {1, {DialogServices::Yes, DialogServices::No}, 2, true},
    };
    for (const Case& c : cases) {
        makeWindow();
        store->configNotWritten = c.unwritten;
        dialogs->boxes.clear();
        dialogs->answers = c.answers;
        showActive(*dlg);
        key(*dlg, Qt::Key_Escape); // as the exit mark
        EXPECT_EQ(dialogs->boxes.size(), c.questions);
        for (const ScriptedDialogs::Box& b : dialogs->boxes)
            EXPECT_EQ(b.buttons, DialogServices::Buttons::YesNoCancel);
        EXPECT_EQ(dlg->isVisible(), !c.exits) << c.unwritten << " " << c.answers.size();
        EXPECT_TRUE(dialogs->fileDialogs.empty()); // nothing saved
        EXPECT_EQ(store->configNotWritten, c.unwritten);
    }
}

TEST_F(KeyboardAccess, TheQtQuestionBoxAnswersCancelForEscape) {
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Escape);
    });
    setDialogServices(nullptr);
    const int answer = dialogServices().messageBox(
        nullptr, QStringLiteral("?"), QStringLiteral("c"), DialogServices::Buttons::YesNoCancel,
        DialogServices::Icon::Question);
    setDialogServices(dialogs);
    EXPECT_EQ(answer, DialogServices::Cancel);
}

TEST_F(KeyboardAccess, TheLanguageSwitchFollowsTheStartLanguage) {
    EXPECT_EQ(dlg->record(kCmdLanguage)->checked, 1); // started in English
    click(kCmdLanguage);
    EXPECT_EQ(store->language, "zh-CN");
    store->language = "zh-CN";
    makeWindow();
    EXPECT_EQ(dlg->record(kCmdLanguage)->checked, 0);
}

// --- what a screen reader sees ---

TEST_F(KeyboardAccess, TheMainWindowShowsItsCommandsAndKeysToAReader) {
    store->keyMode[5][0] = 2; // F4: a combination
    store->keyLists[5][0].setOrAppend(20000, u"LCTRL");
    store->keyLists[5][0].setOrAppend(20000, u"C");
    QAccessibleInterface* w = accessibleOf(dlg.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->role(), QAccessible::Dialog);

    int buttons = 0;
    for (int i = 0; i < w->childCount(); ++i) {
        QAccessibleInterface* c = w->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(w->indexOfChild(c), i);
        EXPECT_EQ(c->parent(), w);
        if (c->role() == QAccessible::Button || c->role() == QAccessible::CheckBox) {
            ++buttons;
            EXPECT_FALSE(c->text(QAccessible::Name).isEmpty()) << i;
            if (!c->object()) // a record, not one of Qt's check boxes
                EXPECT_TRUE(presses(c)) << c->text(QAccessible::Name).toStdString();
        }
    }
    EXPECT_EQ(buttons, 13 + 108 + 2); // commands, keys, the two switches

    struct Named {
        const char* name;
        QAccessible::Role role;
    };
    const Named named[] = {{"WriteKeys", QAccessible::Button},
                           {"LightSet", QAccessible::Button},
                           {"Help", QAccessible::Button},
                           {"Hide", QAccessible::Button},
                           {"Exit", QAccessible::Button},
                           {"简体中文", QAccessible::Button},
                           {"Fn layer", QAccessible::CheckBox},
                           {"Combo", QAccessible::StaticText},
                           {"F4, Combo LCTRL | C", QAccessible::Button},
                           {"A, Single A", QAccessible::Button},
                           {"Statistics", QAccessible::EditableText}};
    for (const Named& n : named) {
        QAccessibleInterface* c = childNamed(w, QString::fromUtf8(n.name));
        ASSERT_NE(c, nullptr) << n.name;
        EXPECT_EQ(c->role(), n.role) << n.name;
    }
    // The labels of commands are not read twice.
    EXPECT_EQ(childNamed(w, QStringLiteral("TopLayer"))->role(), QAccessible::StaticText);
    int writeKeys = 0;
    for (int i = 0; i < w->childCount(); ++i)
        writeKeys += w->child(i)->text(QAccessible::Name) == QStringLiteral("WriteKeys");
    EXPECT_EQ(writeKeys, 1);

    // States: checked, focused; names follow the layer and the language.
    QAccessibleInterface* layer = childNamed(w, QStringLiteral("Fn layer"));
    EXPECT_TRUE(layer->state().checkable);
    EXPECT_FALSE(layer->state().checked);
    press(layer);
    EXPECT_TRUE(layer->state().checked);
    EXPECT_EQ(childNamed(w, QStringLiteral("F4, Combo LCTRL | C")), nullptr); // the Fn layer's
    EXPECT_EQ(w->child(w->indexOfChild(childNamed(w, QStringLiteral("Fn layer"))) + 1)
                  ->text(QAccessible::Name)
                  .left(4),
              QStringLiteral("Esc,"));
    showActive(*dlg);
    QAccessibleInterface* write = childNamed(w, QStringLiteral("WriteKeys"));
    EXPECT_TRUE(write->state().focused);
    EXPECT_FALSE(layer->state().focused);
    EXPECT_EQ(w->focusChild(), write);
    click(kCmdLanguage);
    dlg->renderFrame(); // the repaint that follows the switch
    EXPECT_NE(childNamed(w, QStringLiteral("帮助")), nullptr);
    EXPECT_EQ(write->text(QAccessible::Name), QStringLiteral("写入按键"));
    QAccessibleInterface* stats = childNamed(w, QStringLiteral("统计信息"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->object(), dlg->statisticsBox());
}

TEST_F(KeyboardAccess, APressOfAReaderGoesThroughTheClickPath) {
    std::vector<int> edited;
    const auto editor = scopedAssign(CZT40Dlg::runKeyEditor, [&](QWidget*, ConfigStore& s) {
        edited.push_back(s.currentKey);
        return int(QDialog::Rejected);
    });
    QAccessibleInterface* w = accessibleOf(dlg.get());
    press(childNamed(w, QStringLiteral("A, Single A")));
    EXPECT_EQ(edited, std::vector<int>{43});
    store->clickGuard = 1; // held off like a click
    press(childNamed(w, QStringLiteral("A, Single A")));
    EXPECT_EQ(edited.size(), 1u);
}

TEST_F(KeyboardAccess, EveryOtherWindowNamesEveryControl) {
    store->language = "zh-CN";
    auto check = [](SkinWindow& w, const char* window, std::initializer_list<const char*> names) {
        QAccessibleInterface* a = accessibleOf(&w);
        ASSERT_NE(a, nullptr) << window;
        int controls = 0;
        for (int i = 0; i < a->childCount(); ++i) {
            QAccessibleInterface* c = a->child(i);
            if (c->role() != QAccessible::Button)
                continue;
            ++controls;
            EXPECT_FALSE(c->text(QAccessible::Name).isEmpty()) << window << " " << i;
        }
        EXPECT_GT(controls, 0) << window;
        for (const char* n : names)
            EXPECT_NE(childNamed(a, QString::fromUtf8(n)), nullptr) << window << " " << n;
    };
    CZT40DialogBkLightSettings light(*store, nullptr);
    light.setUp();
    check(light, "backlight", {"关闭", "写入背光", "多键设置", "W"});
    std::memcpy(store->lightScratch, light.colours, sizeof light.colours);
    CZT40DialogBkLightMultiSelect multi(*store, nullptr);
    multi.setUp();
    check(multi, "multi-key", {"关闭", "设置"});
    CZT40DialogFirmwareUpdate firmware(*store, nullptr);
    firmware.setUp();
    check(firmware, "firmware",
          {"关闭", "获取固件版本", "打开", "更新", "取消", "固件版本", "载入文件"});
    ZT40DialogVirtual picker(*store, nullptr);
    picker.pickMode = 1;
    picker.setUp();
    check(picker, "virtual keyboard", {});
}

// --- the key editor ---

namespace {
class KeyEditorAccess : public KeyEditor {};
} // namespace

TEST_F(KeyEditorAccess, TheCategoriesAreTabsAndTheFirstFocusIsTheShownCategorysFirstControl) {
    auto d = open(43);
    showActive(*d);
    EXPECT_EQ(idOfFocus(*d), kEditorSingleMode);
    key(*d, Qt::Key_Right);
    EXPECT_EQ(idOfFocus(*d), kEditorComboMode); // the two modes are a group

    QAccessibleInterface* w = accessibleOf(d.get());
    QAccessibleInterface* macro = childNamed(w, QStringLiteral("Macro"));
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->role(), QAccessible::PageTab);
    EXPECT_FALSE(macro->state().selected);
    EXPECT_TRUE(childNamed(w, QStringLiteral("Single/Com"))->state().selected);
    for (const char* n : {"OK", "Cancel", "Close", "Default", "Clear", "Key Settings"})
        EXPECT_NE(childNamed(w, QString::fromUtf8(n)), nullptr) << n;
    EXPECT_GE(w->indexOfChild(accessibleOf(d->comboBox)), 0);
    EXPECT_EQ(accessibleOf(d->comboBox)->text(QAccessible::Name), QStringLiteral("Record List"));
    EXPECT_EQ(childNamed(w, QStringLiteral("Single"))->role(), QAccessible::RadioButton);
    EXPECT_TRUE(childNamed(w, QStringLiteral("Single"))->state().checked);

    // Into the tabs from the back, over to Macro, Return: the click waits for a double
    // click first, as a click does.
    key(*d, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(idOfFocus(*d), kEditorFirstTab) << idOfFocus(*d); // the shown category's tab
    key(*d, Qt::Key_Right);
    EXPECT_EQ(idOfFocus(*d), kEditorFirstTab + 1);
    key(*d, Qt::Key_Return);
    EXPECT_TRUE(d->clickPending());
    d->clickWaitEnded();
    EXPECT_EQ(d->category, kCategoryMacro);
    EXPECT_TRUE(macro->state().selected);
    EXPECT_EQ(childNamed(w, QStringLiteral("Single")), nullptr); // out of play now
    // The edits are named by the labels beside them, in the window's language.
    EXPECT_GE(w->indexOfChild(accessibleOf(d->cyclesEdit)), 0);
    EXPECT_EQ(accessibleOf(d->cyclesEdit)->text(QAccessible::Name), QStringLiteral("Times Play"));
    EXPECT_EQ(accessibleOf(d->delayEdit)->text(QAccessible::Name), QStringLiteral("Auto delay"));
    // The macro category's edit and list rows are named or left out; its first control.
    key(*d, Qt::Key_Tab);
    EXPECT_NE(idOfFocus(*d), kEditorFirstTab + 1);
    EXPECT_GE(idOfFocus(*d), 200);
    EXPECT_LT(idOfFocus(*d), 300);
}

TEST_F(KeyEditorAccess, TheCodeGridIsOneStopWithArrowsAndACheckedChoice) {
    auto d = open(43);
    showActive(*d);
    // From an edit of the Macro category that goes away with it, the focus comes back to
    // the records: the grid's first code.
    click(*d, kEditorFirstTab + 1);
    d->cyclesEdit->setFocus();
    ASSERT_TRUE(d->cyclesEdit->hasFocus());
    click(*d, kEditorFirstTab + 3); // Multimedia
    EXPECT_EQ(QApplication::focusWidget(), d.get());
    ASSERT_EQ(idOfFocus(*d), kEditorFirstMedia);
    // Arrows move in the grid.
    key(*d, Qt::Key_Right);
    EXPECT_EQ(idOfFocus(*d), kEditorFirstMedia + 1);
    key(*d, Qt::Key_Down);
    EXPECT_EQ(idOfFocus(*d), kEditorFirstMedia + 9);
    key(*d, Qt::Key_Space);
    d->clickWaitEnded();
    QAccessibleInterface* w = accessibleOf(d.get());
    QAccessibleInterface* chosen = nullptr;
    for (int i = 0; i < w->childCount(); ++i)
        if (w->child(i)->role() == QAccessible::RadioButton && w->child(i)->state().checked)
            chosen = w->child(i);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->state().focused, true);
    EXPECT_EQ(d->multimediaCode, d->record(kEditorFirstMedia + 9)->action);
}

TEST_F(KeyEditorAccess, ACaptureAndTheInPlaceEditorKeepTabReturnAndTheArrowsAsData) {
    store->macroLibrary = makeLibrary({{u"m", {}}}, 9);
    store->macroLibrary.children[0].IsAutoInterval = true;
    KeyboardGrabRegistration registration;
    auto d = open(43);
    showActive(*d);
    click(*d, kEditorFirstTab + 1);
    d->focusRecord(d->findButton(kEditorRecordMacro));
    key(*d, Qt::Key_Return);
    d->clickWaitEnded();
    ASSERT_TRUE(d->recorder().capturing());
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Down, Qt::Key_Space})
        key(*d, k);
    QCoreApplication::sendPostedEvents(nullptr, PostedMessageEvent::eventType());
    EXPECT_EQ(idOfFocus(*d), kEditorRecordMacro); // nothing moved
    EXPECT_TRUE(d->recorder().capturing());       // nothing pressed
    EXPECT_EQ(d->workMacro.items.size(), 8u);     // four keys, down and up
    // A reader's press ends the capture like the click it stands for.
    QAccessibleInterface* record = childNamed(accessibleOf(d.get()), QStringLiteral("Record"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->state().checked);
    press(record);
    d->clickWaitEnded();
    EXPECT_FALSE(d->recorder().capturing());

    // The in-place editor of a new entry: Tab and the arrows stay in it.
    click(*d, kEditorMacroNew);
    ASSERT_TRUE(d->editingInPlace);
    ASSERT_TRUE(d->inPlaceEdit->hasFocus());
    const int before = d->focusedRecord();
    QTest::keyClick(d->inPlaceEdit, Qt::Key_Tab);
    QTest::keyClick(d->inPlaceEdit, Qt::Key_Down);
    EXPECT_TRUE(d->inPlaceEdit->hasFocus());
    EXPECT_TRUE(d->editingInPlace);
    EXPECT_EQ(d->focusedRecord(), before);
    QTest::keyClick(d->inPlaceEdit, Qt::Key_Return); // commits, as before
    EXPECT_FALSE(d->editingInPlace);
}
