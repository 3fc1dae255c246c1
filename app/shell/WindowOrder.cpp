/*
 * Works around window managers that let a blocked window rise above its modal dialog or that
 * ignore minimising, each time by checking the window's state afterwards and correcting it.
 */
#include "app/shell/WindowOrder.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

void keepModalWindowsOnTop() {
    // Later calls do nothing, so the connection is made once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* focus) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!focus || !modal || !modal->windowHandle() || focus == modal->windowHandle())
            return;
        // A window of the modal one itself (a menu, a message box it opened) is fine.
        for (const QWindow* w = focus; w; w = w->transientParent())
            if (w == modal->windowHandle())
                return;
        QPointer<QWidget> target = modal;
        // Runs on a later turn of the event loop; the QPointer skips a modal window that was
        // closed meanwhile.
        QTimer::singleShot(0, modal, [target] {
            if (!target || !target->isVisible())
                return;
            target->raise();
            target->activateWindow();
        });
    });
}

void minimiseWindow(QWidget* window) {
    window->showMinimized();
    QPointer<QWidget> w = window;
    // If the window is still minimised yet exposed after kMinimiseAnswerMs, the request was
    // ignored.
    QTimer::singleShot(kMinimiseAnswerMs, window, [w] {
        if (!w || !w->isMinimized() || !w->windowHandle() || !w->windowHandle()->isExposed())
            return;
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->update();
    });
}
