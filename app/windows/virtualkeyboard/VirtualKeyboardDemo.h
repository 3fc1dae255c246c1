#pragma once

// A way to try the virtual keyboard before the key editor exists around it
// (QORVANT --virtual-keyboard[=MODE]): a click on a key of the main window opens the
// picker the way the editor will, and the pick is printed instead of assigned.

class ConfigStore;
class QWidget;

// Runs the picker in mode 1 or 2 for the store's currentKey over owner; mode 1 starts
// from the key's single-key code on the current layer. Prints an accepted pick in English
// on standard output. Always answers Rejected: nothing was assigned.
int runVirtualKeyboardDemo(QWidget* owner, ConfigStore& store, int mode);
