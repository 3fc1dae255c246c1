#pragma once

// Shared pieces of the window tests: dialogs answered by a script, a store wired to a
// fresh simulated keyboard, and helpers to click records.

#include "SimulatedKeyboard.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/Desktop.h"
#include "app/shell/DeviceWorker.h"
#include "app/shell/DialogServices.h"
#include "app/shell/SkinButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPoint>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Readable failure messages for Qt strings.
void PrintTo(const QString& s, std::ostream* os);

// Gives a static (a window runner, a hook) a value until the end of the scope and then puts
// back what it held, however the scope is left: a failed assertion returns from the test at
// once, and the next test must not open windows through a runner it never installed.
//     const auto editor = scopedAssign(CZT40Dlg::runKeyEditor, runKeyMapSettings);
template <typename T, typename U> [[nodiscard]] auto scopedAssign(T& slot, U&& value) {
    return qScopeGuard([&slot, saved = std::exchange(slot, std::forward<U>(value))]() mutable {
        slot = std::move(saved);
    });
}

// Delivers a left-button mouse event at a client point of w, as the window system would.
void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton);

class ScriptedDialogs : public DialogServices {
public:
    struct Box {
        QString text;
        QString caption;
        Buttons buttons;
        Icon icon;
        QString detail;
    };
    std::vector<Box> boxes;
    std::deque<int> answers;          // for Yes/No boxes; an empty script answers No
    std::deque<QString> files;        // for file dialogs; an empty script cancels
    std::vector<QString> fileDialogs; // "save" / "open" in order
    std::vector<QString> fileFilters; // the filter and default suffix of each, "filter|suffix"
    std::vector<QStringList> menus;
    int menuAnswer = -1;
    std::vector<QString> opened;
    std::deque<QColor> colours;       // for the colour chooser; an empty script cancels
    std::vector<QColor> colourStarts; // the colour each chooser started from

    int messageBox(QWidget*, const QString& text, const QString& caption, Buttons buttons,
                   Icon icon, const QString& detail) override;
    QString saveFileName(QWidget*, const QString&, const QString&) override;
    QString openFileName(QWidget*, const QString&, const QString&) override;
    int popupMenu(QWidget*, const QStringList& items, const QPoint&) override;
    void openWithDesktop(const QString& path) override;
    QColor chooseColour(QWidget*, const QColor& initial) override;

private:
    QString nextFile();
};

// A desktop the test chooses: by default no notification area, no window manager, a
// small screen (display scale 1.0) with room for every window, and no composition,
// whatever machine the tests run on.
class FakeDesktop : public Desktop {
public:
    bool tray = false;
    bool windowManager = false;
    int screenHeight = 600;
    QSize freeArea; // empty: nothing to fit
    bool composes = false;
    bool hasNotificationArea() const override { return tray; }
    bool hasWindowManager() const override { return windowManager; }
    int screenHeightInDevicePixels() const override { return screenHeight; }
    QSize availableSizeInDevicePixels() const override { return freeArea; }
    bool composesWindows() const override { return composes; }
};

// A store on a fresh simulated keyboard, name tables filled, pictures loaded.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override { setUpKeyboard(1); }
    void TearDown() override;

    void setUpKeyboard(int model);

    // Runs the event loop until cond holds or ms have passed.
    template <typename Cond> static bool waitFor(Cond cond, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    static QPoint centre(const SkinButton& b) {
        return QPoint((b.rect.left + b.rect.right) / 2, (b.rect.top + b.rect.bottom) / 2);
    }

    std::shared_ptr<SimulatorBackend> sim;
    std::unique_ptr<ConfigStore> store;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<FakeDesktop> fakeDesktop;
    QTemporaryDir tmp;
};
