#pragma once

// The multi-key colour window: the keys with their colour frames; a click selects or
// deselects a key, Set Color asks for the colour and ends the window with OK. It talks to
// its opener only through the store: the selection in lightSelected, the colours to draw
// in lightScratch, the chosen colour in pickRed, pickGreen and pickBlue.

#include "app/shell/SkinWindow.h"
#include "app/windows/backlight/BacklightRecords.h"

class ConfigStore;

class CZT40DialogBkLightMultiSelect : public SkinWindow {
public:
    CZT40DialogBkLightMultiSelect(ConfigStore& store, QWidget* owner);
    ~CZT40DialogBkLightMultiSelect() override;

    // The colours drawn, copied from the store's lightScratch at set-up.
    int colours[109][3] = {};

    // Set-up, then the modal run. Accepted once a colour was chosen, else Rejected.
    int exec() override;
    // Set-up without the modal run (tests, screenshots). Runs once.
    void setUp();

protected:
    float skinScale() const override;
    std::string skinLanguage() const override;
    void onCommand(int id) override;
    void paintExtras(QPainter& p) override;
    bool showsHoverPicture(const SkinButton& b) const override { return b.id < kLightFirstKey; }
    SkinMark markOf(const SkinButton& b) const override {
        return !b.isLabel && b.id == kMultiClose ? SkinMark::Close : SkinMark::None;
    }

private:
    ConfigStore& store;
    bool setUpDone = false;
};
