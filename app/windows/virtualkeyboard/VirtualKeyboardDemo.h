#pragma once

// A way to try the virtual keyboard on its own (QORVANT --virtual-keyboard[=MODE]): a
// click on a key of the main window opens the picker instead of the key editor, and the
// pick is printed instead of assigned.

class ConfigStore;
class QWidget;

// Runs the picker in mode 1 or 2 for the store's currentKey over owner; mode 1 starts
// from the key's single-key code on the current layer. Prints an accepted pick in English
// on standard output. Always answers Rejected: nothing was assigned.
int runVirtualKeyboardDemo(QWidget* owner, ConfigStore& store, int mode);
