/*
 * Implements the window-test doubles and fixture. ScriptedDialogs records every dialog request in
 * its vectors and answers from the front of its queues, falling back to No or to an empty
 * (cancelled) result when a queue runs dry. WindowFixture installs a simulated keyboard, a fresh
 * store, the scripted dialogs and a fake desktop, and TearDown removes them in roughly the reverse
 * order.
 */
#include "WindowTestSupport.h"

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button) {
    // A press keeps the button held, while a release or a move reports no held buttons; a move
    // also names no button, so it is never a drag.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(p), QPointF(p), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

int ScriptedDialogs::messageBox(QWidget*, const QString& text, const QString& caption,
                                Buttons buttons, Icon icon, const QString& detail) {
    boxes.push_back({text, caption, buttons, icon, detail});
    // Boxes that offer only Ok take no scripted answer, so the answers line up with the Yes/No
    // questions alone.
    if (buttons == Buttons::Ok)
        return Ok;
    if (answers.empty())
        return No;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& filter, const QString& suffix) {
    fileDialogs.push_back(QStringLiteral("save"));
    // For example, filter "Profiles (*.pro)" with suffix "pro" is recorded as "Profiles
    // (*.pro)|pro".
    fileFilters.push_back(filter + QLatin1Char('|') + suffix);
    return nextFile();
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& filter, const QString& suffix) {
    fileDialogs.push_back(QStringLiteral("open"));
    fileFilters.push_back(filter + QLatin1Char('|') + suffix);
    return nextFile();
}

int ScriptedDialogs::popupMenu(QWidget*, const QStringList& items, const QPoint&) {
    menus.push_back(items);
    // Every menu gets the same answer, which is -1 unless the test sets it.
    return menuAnswer;
}

void ScriptedDialogs::openWithDesktop(const QString& path) {
    opened.push_back(path);
}

QColor ScriptedDialogs::chooseColour(QWidget*, const QColor& initial) {
    colourStarts.push_back(initial);
    if (colours.empty())
        return {};
    const QColor c = colours.front();
    colours.pop_front();
    return c;
}

QString ScriptedDialogs::nextFile() {
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}

void WindowFixture::setUpKeyboard(int model) {
    // Lets the worker finish before the simulator and store it might be using are replaced.
    DeviceWorker::waitIdle();
    sim = installSimulator(model);
    store = std::make_unique<ConfigStore>();
    store->initNameTables();
    store->deviceType = store->device.DetectDeviceType();
    AppResources::current().loadPictures(store->deviceType, AppResources::defaultPackDir());
    AppResources::current().createDrawingObjects();
    dialogs = std::make_shared<ScriptedDialogs>();
    setDialogServices(dialogs);
    fakeDesktop = std::make_shared<FakeDesktop>();
    setDesktop(fakeDesktop);
    DeviceWorker::setPauseScale(0);
}

void WindowFixture::TearDown() {
    DeviceWorker::waitIdle();
    // Delivers events still queued while the scripted dialogs and fake desktop are installed,
    // before they are unhooked.
    QCoreApplication::processEvents();
    setDialogServices(nullptr);
    setDesktop(nullptr);
    DeviceWorker::setPauseScale(1);
    store.reset();
    // The HID backend is cleared last, after the store that used it has been destroyed.
    setHidBackend(nullptr);
}
