#pragma once

// The main window as the window tests open and click it.

#include "WindowTestSupport.h"

#include "app/windows/main/CZT40Dlg.h"

#include <memory>

class MainWindowFixture : public WindowFixture {
protected:
    void TearDown() override {
        dlg.reset();
        WindowFixture::TearDown();
    }
    // A main window on the store as it stands.
    void makeWindow() {
        dlg = std::make_unique<CZT40Dlg>(*store);
        ASSERT_TRUE(dlg->setUp());
    }
    void click(int id) {
        SkinButton* b = dlg->record(id);
        ASSERT_NE(b, nullptr) << id;
        dlg->clickAt(centre(*b));
    }

    std::unique_ptr<CZT40Dlg> dlg;
};
