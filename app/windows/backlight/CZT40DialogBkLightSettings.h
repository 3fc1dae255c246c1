#pragma once

// The backlight settings window: the keyboard picture with a frame in every key's colour.
// A click on a key chooses its colour; Set All gives every key one colour, Multi Key one
// colour to a selection of keys (CZT40DialogBkLightMultiSelect), Default turns every key
// dark. Read and Write exchange the colours with the keyboard through the progress window.
//
// The window edits a copy of the store's lightTable: OK and Write put it into the store,
// Cancel drops it. Read puts the keyboard's colours into the store and into the copy.

#include "app/shell/SkinWindow.h"
#include "app/windows/backlight/BacklightRecords.h"

class ConfigStore;

class CZT40DialogBkLightSettings : public SkinWindow {
public:
    CZT40DialogBkLightSettings(ConfigStore& store, QWidget* owner);
    ~CZT40DialogBkLightSettings() override;

    // The working colour table: red, green, blue of key index 1..108; entry 0 belongs to no
    // key but is carried along.
    int colours[109][3] = {};

    // Set-up, then the modal run. Accepted after OK and Write, Rejected after Cancel.
    int exec() override;
    // Set-up without the modal run (tests, screenshots). Runs once.
    void setUp();

    // The two-pixel frame around every key area in its colour, on a design-pixel canvas.
    // Entry 0 has no key area and is never drawn.
    static void paintColourFrames(QPainter& p, const SkinButton* keyAreas, float scale,
                                  const int (*colours)[3]);

protected:
    float skinScale() const override;
    std::string skinLanguage() const override;
    void onCommand(int id) override;
    void paintExtras(QPainter& p) override;
    bool showsHoverPicture(const SkinButton& b) const override { return b.id < kLightFirstKey; }
    SkinMark markOf(const SkinButton& b) const override {
        return !b.isLabel && b.id == kLightClose ? SkinMark::Close : SkinMark::None;
    }

private:
    void chooseKeyColour(int key);
    void setAll();
    void multiKey();
    void readFromKeyboard();
    void writeToKeyboard();
    void showMessage(const QString& text, bool failed);

    ConfigStore& store;
    bool setUpDone = false;
};
