/*
 * A frameless, always-on-top window with one centred label that start-up code updates before each
 * detection call; each update resizes the window to the new text and centres it on the primary
 * screen.
 */
#include "app/shell/DetectionWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

DetectionWindow::DetectionWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("detectionWindow"));
    setWindowTitle(QStringLiteral("QORVANT"));
    // The selector names the window's object name, so the border and dark background apply to it
    // and not to its label.
    setStyleSheet(QStringLiteral("QWidget#detectionWindow { background: rgb(28,30,36);"
                                 " border: 1px solid rgb(70,76,88); }"
                                 "QLabel { color: rgb(216,220,227); }"));
    label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->addWidget(label);
    // Without this attribute a plain QWidget subclass does not paint its style-sheet background.
    setAttribute(Qt::WA_StyledBackground);
}

void DetectionWindow::setAttempt(int attempt, int of) {
    // The program starts in Chinese; the English line is for everyone else, as the
    // language cannot be switched yet.
    label->setText(QStringLiteral("正在查找键盘……（第 %1 次，共 %2 次）\n"
                                  "Looking for the keyboard… (attempt %1 of %2)")
                       .arg(attempt)
                       .arg(of));
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString DetectionWindow::text() const {
    return label->text();
}
