#pragma once

// Two things the program asks of the window manager that not every one of them does:
// keeping a modal window above the window it blocks, and minimising.

class QWidget;

// From now on, when the window manager brings a window forward that a modal window blocks
// (a click on it raises it on compositors that do not keep dialogs above their owner, such
// as sway), the modal window is brought forward again and given the focus.
void keepModalWindowsOnTop();

// Minimises the window. A window manager may ignore the request (sway has no minimised
// state): the window is then still on screen, so it is told it is not minimised and is
// drawn again, rather than left showing the last picture before the request.
void minimiseWindow(QWidget* window);

// How long the window manager has to take a minimised window off the screen.
constexpr int kMinimiseAnswerMs = 400;
