#pragma once

// What a screen reader sees of a skinned window: the window is a dialog whose children are
// its records in play (buttons, toggles, check boxes, radio buttons, page tabs, list items
// and the labels that name no control) followed by its real child widgets. A record is
// named in the window's language, tells its checked and focused states and has a Press
// action that goes through the window's click path.

class SkinWindow;

// Installs the accessibility factory of the skinned windows (once; every window calls it
// when it is created).
void installSkinAccessibility();

// Tells the screen reader that a record (an index) of the window has the keyboard focus.
void notifySkinRecordFocus(SkinWindow* window, int index);

// Tells the screen reader that a record's checked or selected state may have changed.
void notifySkinRecordState(SkinWindow* window, int index);
