#pragma once

// The key editor as the window tests open and click it.

#include "WindowTestSupport.h"

#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <memory>
#include <vector>

// Everything of two lists, children and view fields included.
inline bool sameList(const ListRecord& a, const ListRecord& b) {
    if (a.SizeOfView != b.SizeOfView || a.ViewStartAt != b.ViewStartAt ||
        a.CursorPos != b.CursorPos || a.items != b.items || !a.sameDefinition(b) ||
        a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!sameList(a.children[i], b.children[i]))
            return false;
    return true;
}

class KeyEditor : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        store->scale = 1.0f;
        store->language = "en-US";
        store->resetToDefaults();
    }
    std::unique_ptr<CZT40DialogKeyMapSettings> open(int key, int layer = 0) {
        store->currentKey = key;
        store->currentLayer = layer;
        auto d = std::make_unique<CZT40DialogKeyMapSettings>(*store, nullptr);
        d->setUp();
        return d;
    }
    // A click as the user makes it: released, and no double click within the guard.
    static void click(CZT40DialogKeyMapSettings& d, int id) {
        const SkinButton* b = d.record(id);
        ASSERT_NE(b, nullptr) << id;
        d.clickAt(centre(*b));
        ASSERT_TRUE(d.clickPending());
        d.clickWaitEnded();
    }
    // A caption as the next frame shows it.
    static std::u16string shown(CZT40DialogKeyMapSettings& d, int id) {
        d.renderFrame();
        return d.record(id)->text("en-US");
    }
    static bool checked(CZT40DialogKeyMapSettings& d, int id) {
        d.renderFrame();
        return d.record(id)->checked != 0;
    }
    static void pressEnter(QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    // Types a name into the open in-place editor and presses Enter.
    static void typeName(CZT40DialogKeyMapSettings& d, const QString& name) {
        ASSERT_TRUE(d.editingInPlace);
        d.inPlaceEdit->setText(name);
        pressEnter(d.inPlaceEdit);
        ASSERT_FALSE(d.editingInPlace);
    }
    static std::vector<std::u16string> names(const ListRecord& lib) { return lib.items; }
};
