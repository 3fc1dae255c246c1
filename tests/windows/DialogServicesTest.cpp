// The standard dialogs as the program shows them: where message boxes appear, that their
// captions have room, which folder the file dialogs start in, the colour chooser, and how
// popup menus group their entries.

#include "WindowTestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace {
// Uses the available geometry, which leaves out panels, so the centre is that of the free area.
QPoint screenCentre() {
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}
} // namespace

TEST(MessageBoxes, AppearCentredOnTheScreenWhileTheMainWindowIsNotShownYet) {
    QWidget notShownYet; // the main window during its set-up
    // Checks both with no parent and with a parent that has never been shown; either way the box
    // must centre on the screen.
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), &notShownYet}) {
        const auto box = makeMessageBox(parent, QStringLiteral("Keyboard is not connected!"),
                                        QStringLiteral("QORVANT"), DialogServices::Buttons::Ok,
                                        DialogServices::Icon::Exclamation);
        box->show();
        QCoreApplication::processEvents();
        // Allows 4 pixels in total, across both axes, for rounding and the frame.
        const QPoint offset = box->frameGeometry().center() - screenCentre();
        EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
        // The Exclamation icon shows as QMessageBox::Warning.
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        box->hide();
    }
}

TEST(MessageBoxes, LeaveRoomForTheWholeCaption) {
    // The bold application font stands for the title bar's font when measuring the caption.
    QFont title = QApplication::font();
    title.setBold(true);
    for (const QString& caption :
         {QStringLiteral("537RM(XRGB)ZQ.BLe"), QStringLiteral("537RM(S)ZQ.Ble")}) {
        const auto box =
            makeMessageBox(nullptr, QStringLiteral("OK!!"), caption, DialogServices::Buttons::Ok,
                           DialogServices::Icon::Information);
        box->show();
        QCoreApplication::processEvents();
        // The caption, the window icon and the title bar's three buttons.
        EXPECT_GE(box->width(), QFontMetrics(title).horizontalAdvance(caption) + 120)
            << caption.toStdString();
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        box->hide();
    }
}

// What to do goes under the box's text, which stays as it is; the commands in it stay on
// one line each, to be read and copied whole.
TEST(MessageBoxes, KeepTheDetailsCommandsOnOneLine) {
    // The four leading spaces are part of the line, so the width check below measures the indented
    // command.
    const QString command =
        QStringLiteral("    sudo udevadm control --reload-rules && sudo udevadm trigger");
    const QString detail = QStringLiteral("Install the rule and apply it:\n") + command +
                           QStringLiteral("\nThen try again.");
    const auto box = makeMessageBox(nullptr, QStringLiteral("Keyboard has be occupied!"),
                                    QStringLiteral("QORVANT"), DialogServices::Buttons::Ok,
                                    DialogServices::Icon::Exclamation, detail);
    box->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box->text(), QStringLiteral("Keyboard has be occupied!"));
    EXPECT_EQ(box->informativeText(), detail);
    // Finds the informative label by the object name Qt gives it inside QMessageBox.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    // If the label is at least as wide as the command, the command does not wrap.
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(command));
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    box->hide();
}

TEST(FileDialogs, StartInTheDocumentsFolderThenInTheFolderLastUsed) {
    setDialogServices(nullptr); // the real dialogs
    // The temporary folder is removed when the test ends.
    QTemporaryDir folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the Documents location is not a directory.
    const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    const auto fresh =
        makeFileDialog(nullptr, QStringLiteral("pro(*.pro)"), QStringLiteral("pro"), false);
    EXPECT_EQ(fresh->directory().absolutePath(), QDir(first).absolutePath());
    EXPECT_NE(fresh->directory().absolutePath(), QCoreApplication::applicationDirPath());

    // Choose a file in another folder in a real save dialog.
    const QString chosen = folder.filePath(QStringLiteral("mine"));
    // saveFileName blocks in the dialog's own event loop, so the answer is queued with a zero
    // timer and runs once the dialog is the active modal widget. A failing ASSERT here leaves only
    // the lambda.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->selectFile(chosen);
        QMetaObject::invokeMethod(d, "accept");
    });
    // The default suffix is appended: choosing "mine" returns "mine.pro".
    EXPECT_EQ(
        dialogServices().saveFileName(nullptr, QStringLiteral("pro(*.pro)"), QStringLiteral("pro")),
        chosen + QStringLiteral(".pro"));
    // Both the save and the open dialog must now start in the folder of the file chosen above.
    for (bool save : {true, false}) {
        const auto next =
            makeFileDialog(nullptr, QStringLiteral("pro(*.pro)"), QStringLiteral("pro"), save);
        EXPECT_EQ(next->directory().absolutePath(), QDir(folder.path()).absolutePath());
    }
}

TEST(MessageBoxes, BreakWindowsLineEndsAsLines) {
    const auto box =
        makeMessageBox(nullptr, QStringLiteral("first\r\nsecond"), QStringLiteral("QORVANT"),
                       DialogServices::Buttons::Ok, DialogServices::Icon::None);
    // "first\r\nsecond" keeps two lines, with the carriage return dropped.
    EXPECT_EQ(box->text(), QStringLiteral("first\nsecond"));
}

TEST(ColourChooser, StartsFromTheGivenColourAndTellsACancel) {
    setDialogServices(nullptr); // the real chooser
    // Once accepted and once rejected; in both cases the dialog is first set to a different
    // colour.
    for (bool confirm : {true, false}) {
        QColor started;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // Captured before the change, to check that the chooser opened on the colour passed
            // in.
            started = d->currentColor();
            d->setCurrentColor(QColor(12, 200, 7));
            QMetaObject::invokeMethod(d, confirm ? "accept" : "reject");
        });
        const QColor chosen = dialogServices().chooseColour(nullptr, QColor(90, 80, 70));
        EXPECT_EQ(started, QColor(90, 80, 70));
        // A cancel returns a default QColor, not the colour the dialog was showing.
        EXPECT_EQ(chosen, confirm ? QColor(12, 200, 7) : QColor());
    }
}

TEST(PopupMenus, EntriesWithASubmenuNameShareOneSubmenu) {
    setDialogServices(nullptr);
    // The mark separates a submenu name from the entry's own text; entries with the same name
    // before it go into one submenu.
    const QChar mark = DialogServices::kSubmenuMark;
    const QStringList items = {QStringLiteral("Left") + mark + QStringLiteral("Press"),
                               QStringLiteral("Left") + mark + QStringLiteral("Click"),
                               QStringLiteral("Wheel") + mark + QStringLiteral("Up"),
                               QStringLiteral("Delete")};
    QStringList seen;
    int chosenData = -1;
    // popupMenu blocks while the menu is open, so it is inspected and closed from a queued call.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) {
            seen << a->text();
            if (a->menu())
                for (QAction* entry : a->menu()->actions())
                    seen << QStringLiteral("  ") + entry->text();
        }
        // Top-level actions are Left, Wheel and Delete, so actions()[1] is Wheel and its first
        // entry is Up, which is items[2] and so carries data 2.
        chosenData = menu->actions()[1]->menu()->actions()[0]->data().toInt();
        menu->close();
    });
    // Closing the menu without choosing answers -1.
    EXPECT_EQ(dialogServices().popupMenu(nullptr, items, screenCentre()), -1); // dismissed
    EXPECT_EQ(seen, (QStringList{"Left", "  Press", "  Click", "Wheel", "  Up", "Delete"}));
    EXPECT_EQ(chosenData, 2); // an entry answers with its place in the list
}
