#pragma once

// The small window shown while the program looks for the keyboard at start-up: without it
// a missing keyboard means about twelve seconds with nothing on the screen.

#include <QWidget>

class QLabel;

class DetectionWindow : public QWidget {
public:
    DetectionWindow();
    // The detection call about to be made, of how many at most.
    void setAttempt(int attempt, int of);
    QString text() const;

private:
    QLabel* label;
};
