/*
 * Exposes a skinned window to Qt's accessibility framework. A factory, registered once, gives
 * every SkinWindow a window-level interface. That interface lists the records a reader should see,
 * followed by the visible direct child widgets. Each record gets a small interface, made when
 * first asked for and registered with QAccessible, and its id is kept so later queries reuse it.
 * Records answer name, role, state and screen rectangle by asking the window. Their Focus and
 * Press actions go back into focusRecord and activateRecord. The two notify functions find a
 * record's interface through the window's interface and post focus or state events for it.
 */
#include "app/shell/SkinAccessible.h"

#include "app/shell/SkinWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

QAccessible::Role qtRole(SkinRole role) {
    switch (role) {
    case SkinRole::Button:
        return QAccessible::Button;
    case SkinRole::Toggle:
        // Qt has no role for a checkable push button, so state() marks a Toggle as checkable, and
        // as pressed while it is checked.
        return QAccessible::Button; // a push button that is checkable
    case SkinRole::CheckBox:
        return QAccessible::CheckBox;
    case SkinRole::RadioButton:
        return QAccessible::RadioButton;
    case SkinRole::PageTab:
        return QAccessible::PageTab;
    case SkinRole::ListItem:
        return QAccessible::ListItem;
    case SkinRole::StaticText:
        return QAccessible::StaticText;
    }
    return QAccessible::Button;
}

// Stands for one entry of win->buttons by its index and owns nothing. The QPointer turns null when
// the window is destroyed, and from then on every query gives an empty or invalid answer. It is
// deleted through its registered id by SkinWindowAccessible.
class SkinRecordAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SkinRecordAccessible(SkinWindow* w, int index) : win(w), index(index) {}

    bool isValid() const override {
        // Checked on every call: the index stays fixed while the window's buttons may change, and
        // a slot that becomes unused makes the record invalid.
        return win && index >= 0 && static_cast<std::size_t>(index) < win->buttons.size() &&
               win->buttons[static_cast<std::size_t>(index)].used();
    }
    // No QObject stands behind a record, so the window's indexOfChild matches records by
    // recordIndex instead of by object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return win ? win->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return win ? QAccessible::queryAccessibleInterface(win.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        // Only the name is answered; descriptions, values and help text stay empty.
        if (!isValid() || t != QAccessible::Name)
            return {};
        return QString::fromStdU16String(win->recordName(record()));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // Window pixels to Qt's logical pixels, then to the screen.
        const SkinRect& r = record().rect;
        SkinRect windowRect = r;
        // Label rectangles are in design pixels, so they are scaled by designScale; other records
        // are already in window pixels. Example: label left 100, designScale 1.5 gives 150 window
        // pixels; with a device pixel ratio of 2 that is logical x 75, before mapToGlobal.
        if (record().isLabel) {
            const float s = win->designScale();
            windowRect = {static_cast<int>(r.left * s), static_cast<int>(r.top * s),
                          static_cast<int>(r.right * s), static_cast<int>(r.bottom * s)};
        }
        // A ratio of zero or less is treated as 1, so the division below cannot go by zero.
        const qreal ratio = win->devicePixelRatioF() > 0 ? win->devicePixelRatioF() : 1.0;
        const QPoint topLeft(static_cast<int>(windowRect.left / ratio),
                             static_cast<int>(windowRect.top / ratio));
        const QSize size(static_cast<int>(windowRect.width() / ratio),
                         static_cast<int>(windowRect.height() / ratio));
        return QRect(win->mapToGlobal(topLeft), size);
    }

    QAccessible::Role role() const override {
        return isValid() ? qtRole(win->recordRole(record())) : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const SkinButton& b = record();
        if (!win->recordShown(b) || !win->isVisible())
            s.invisible = true;
        // A label reports only whether it is invisible: it has no focus, check or selection state.
        if (b.isLabel)
            return s;
        s.focusable = win->recordFocusable(static_cast<std::size_t>(index));
        // Only when the window itself holds the keyboard focus; a focused child widget leaves
        // every record unfocused.
        s.focused = win->focusedRecord() == index && win->hasFocus();
        switch (win->recordRole(b)) {
        case SkinRole::Toggle:
            s.checkable = true;
            s.checked = win->recordChecked(b);
            s.pressed = win->recordChecked(b);
            break;
        case SkinRole::CheckBox:
        case SkinRole::RadioButton:
            s.checkable = true;
            s.checked = win->recordChecked(b);
            break;
        case SkinRole::PageTab:
        case SkinRole::ListItem:
            s.selectable = true;
            s.selected = win->recordChecked(b);
            break;
        default:
            break;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // Labels get no action interface, so readers offer no Press or focus action on static
        // text.
        if (t == QAccessible::ActionInterface && isValid() && !record().isLabel)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == setFocusAction()) {
            // focusRecord ignores an index that is not focusable, leaving the focus where it was.
            win->focusRecord(index);
        } else if (name == pressAction()) {
            // Later, from the window's own event loop: a press may open a modal window,
            // and the screen reader's call must not wait for that window to close.
            QPointer<SkinWindow> w = win;
            const int i = index;
            // The QPointer is copied into the call, so a window destroyed before the timer fires
            // turns the press into nothing.
            QTimer::singleShot(0, w.data(), [w, i] {
                if (w)
                    w->activateRecord(i);
            });
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Lets the window's indexOfChild find this record among its shown records.
    int recordIndex() const { return index; }

private:
    // Valid only after isValid() has passed, as every caller here checks first.
    const SkinButton& record() const { return win->buttons[static_cast<std::size_t>(index)]; }

    QPointer<SkinWindow> win;
    int index;
};

// The window is reported as a Dialog. Its children are shownRecords first, then the visible direct
// child widgets, so a child index beyond the records counts into the widget list. It owns the
// record interfaces through their registered ids.
class SkinWindowAccessible final : public QAccessibleWidget {
public:
    explicit SkinWindowAccessible(SkinWindow* w) : QAccessibleWidget(w, QAccessible::Dialog) {}
    ~SkinWindowAccessible() override {
        // Deleting the registered ids destroys the record interfaces made by recordInterface.
        for (QAccessible::Id id : std::as_const(recordIds))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        // Refreshed on each query, so the count follows the records that come into or go out of
        // play.
        refresh();
        return static_cast<int>(shownRecords.size() + widgets().size());
    }

    QAccessibleInterface* child(int i) const override {
        refresh();
        if (i < 0)
            return nullptr;
        const auto n = static_cast<std::size_t>(i);
        if (n < shownRecords.size())
            return recordInterface(shownRecords[n]);
        const QList<QWidget*> children = widgets();
        // Example: with 5 shown records, child 7 is widget 2.
        const qsizetype w = static_cast<qsizetype>(n - shownRecords.size());
        return w < children.size() ? QAccessible::queryAccessibleInterface(children[w]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        refresh();
        // Record interfaces have no object to compare, so they are told apart by type and matched
        // by their record index.
        if (const auto* r = dynamic_cast<const SkinRecordAccessible*>(child)) {
            for (std::size_t i = 0; i < shownRecords.size(); ++i)
                if (shownRecords[i] == r->recordIndex())
                    return static_cast<int>(i);
            return -1;
        }
        const QList<QWidget*> children = widgets();
        for (qsizetype i = 0; i < children.size(); ++i)
            if (children[i] == child->object())
                return static_cast<int>(shownRecords.size() + static_cast<std::size_t>(i));
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0, n = childCount(); i < n; ++i) {
            QAccessibleInterface* c = child(i);
            // Static texts are passed over, so a label drawn on a button gives the button. Records
            // come before widgets, and the first hit in child order wins.
            if (c && c->role() != QAccessible::StaticText && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

    // A record when the window itself holds the focus, else the focused descendant widget.
    QAccessibleInterface* focusChild() const override {
        SkinWindow* w = skin();
        if (!w)
            return nullptr;
        if (w->focusWidget() == w && w->focusedRecord() >= 0)
            return recordInterface(w->focusedRecord());
        if (QWidget* f = w->focusWidget(); f && f != w && w->isAncestorOf(f))
            return QAccessible::queryAccessibleInterface(f);
        return nullptr;
    }

    // Reuses the cached id while Qt still has its interface; otherwise a new interface is made and
    // registered, replacing a stale id. An index with no used record still gets an interface,
    // which then reports itself invalid.
    QAccessibleInterface* recordInterface(int index) const {
        const auto found = recordIds.constFind(index);
        if (found != recordIds.constEnd())
            if (QAccessibleInterface* iface = QAccessible::accessibleInterface(*found))
                return iface;
        auto* iface = new SkinRecordAccessible(skin(), index);
        recordIds.insert(index, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

private:
    SkinWindow* skin() const { return static_cast<SkinWindow*>(widget()); }

    QList<QWidget*> widgets() const {
        QList<QWidget*> shown;
        // Only direct children that would show with the window; separate top-level windows are
        // left out. Naming each box is a side effect of listing it.
        for (QWidget* c : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isWindow() || !c->isVisibleTo(widget()))
                continue;
            nameFromLabel(c);
            shown.append(c);
        }
        return shown;
    }

    // A text box the window left unnamed takes the text of the label beside it: on its
    // left on the same line, else just above it (the key editor's edits and its
    // combination box). Named again as the language changes.
    void nameFromLabel(QWidget* c) const {
        // Holds the name this code set. A name that differs from it was set by the window and is
        // kept.
        static const char* const kNamedHere = "skinLabelName";
        if (!c->accessibleName().isEmpty() &&
            c->property(kNamedHere).toString() != c->accessibleName())
            return; // named by its window
        if (!qobject_cast<QLineEdit*>(c) && !qobject_cast<QPlainTextEdit*>(c))
            return;
        SkinWindow* w = skin();
        const float s = w->designScale();
        const qreal ratio = w->devicePixelRatioF() > 0 ? w->devicePixelRatioF() : 1.0;
        const QRect g = c->geometry();
        // The box in design pixels, as the labels are.
        const double left = g.left() * ratio / s, top = g.top() * ratio / s;
        const double bottom = (g.bottom() + 1) * ratio / s;
        const double centre = (top + bottom) / 2;
        const SkinButton* best = nullptr;
        double bestGap = 1e9;
        for (const SkinButton& b : w->buttons) {
            if (!b.isLabel || !w->recordShown(b) || !b.showCaption)
                continue;
            double gap = 1e9;
            // The label's band covers the box's vertical centre, and its right edge ends at most 2
            // pixels past the box's left.
            if (b.rect.top <= centre && centre < b.rect.bottom && b.rect.right <= left + 2)
                gap = left - b.rect.right; // on the left, same line
            else if (b.rect.bottom <= top + 2 && b.rect.left <= left + 4 && left < b.rect.right)
                gap = 1000 + (top - b.rect.bottom); // above; a label on the left comes first
            // Above gaps start at 1000, so any left label within 1000 pixels wins. The 1060 bound
            // keeps only labels within 60 design pixels above. Example: a left label 30 away (gap
            // 30) beats one 10 above (gap 1010).
            if (gap < bestGap && gap < 1060) {
                bestGap = gap;
                best = &b;
            }
        }
        const QString name =
            best ? QString::fromStdU16String(w->recordName(*best)).trimmed() : QString();
        // Written only when the name changes, so repeated queries leave the box alone.
        if (name != c->accessibleName()) {
            c->setProperty(kNamedHere, name);
            c->setAccessibleName(name);
        }
    }

    // The records a reader is shown: every hit area that is a keyboard stop, and every
    // label with a text of its own that names no hit area. Worked out again only when the
    // records in play change (a category is shown, a list row fills).
    void refresh() const {
        SkinWindow* w = skin();
        // 0 not in play, 1 focusable hit area, 2 shown label with a caption.
        std::vector<unsigned char> flags(w->buttons.size(), 0);
        for (std::size_t i = 0; i < w->buttons.size(); ++i) {
            const SkinButton& b = w->buttons[i];
            if (!w->recordShown(b))
                continue;
            if (b.isLabel)
                flags[i] = b.showCaption ? 2 : 0;
            else
                flags[i] = w->recordFocusable(i) ? 1 : 0;
        }
        // The list is rebuilt only when these flags change; otherwise the last list stands.
        if (flags == lastFlags)
            return;
        lastFlags = flags;
        // A label that names a focusable record is left out: recordName already gives that record
        // the label's text through labelOf.
        std::vector<bool> naming(w->buttons.size(), false);
        for (std::size_t i = 0; i < w->buttons.size(); ++i)
            if (flags[i] == 1)
                if (const SkinButton* label = w->labelOf(w->buttons[i]))
                    naming[static_cast<std::size_t>(label - w->buttons.data())] = true;
        shownRecords.clear();
        for (std::size_t i = 0; i < w->buttons.size(); ++i) {
            if (flags[i] == 1 ||
                (flags[i] == 2 && !naming[i] && !w->recordName(w->buttons[i]).empty()))
                shownRecords.push_back(static_cast<int>(i));
        }
    }

    // Mutable because the Qt overrides that fill these are const.
    mutable std::vector<unsigned char> lastFlags;
    mutable std::vector<int> shownRecords;
    // Record index to Qt's id for its interface.
    mutable QHash<int, QAccessible::Id> recordIds;
};

QAccessibleInterface* skinFactory(const QString&, QObject* object) {
    // Matched by type rather than by class name, so subclasses of SkinWindow are covered. Other
    // objects get nullptr, which leaves them to other factories.
    if (auto* w = dynamic_cast<SkinWindow*>(object))
        return new SkinWindowAccessible(w);
    return nullptr;
}

} // namespace

void installSkinAccessibility() {
    // A function-local static initialises once, even across threads, so later calls from each new
    // window do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(skinFactory);
        return true;
    }();
    (void)installed;
}

namespace {

// The accessible object of a record of a window; nullptr when there is none (no reader
// asked yet, or no such record).
QAccessibleInterface* recordAccessible(SkinWindow* window, int index) {
    // Asking for the window's interface runs the factory above, and recordInterface may make the
    // record's interface on the spot.
    if (!window || index < 0)
        return nullptr;
    auto* iface =
        dynamic_cast<SkinWindowAccessible*>(QAccessible::queryAccessibleInterface(window));
    return iface ? iface->recordInterface(index) : nullptr;
}

} // namespace

void notifySkinRecordFocus(SkinWindow* window, int index) {
    QAccessibleInterface* record = recordAccessible(window, index);
    // With no interface there is no reader event.
    if (!record)
        return;
    QAccessibleEvent focus(record, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void notifySkinRecordState(SkinWindow* window, int index) {
    QAccessibleInterface* record = recordAccessible(window, index);
    if (!record)
        return;
    // These bits mark which states may have changed; the reader then asks the record's state()
    // again.
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    changed.pressed = true;
    QAccessibleStateChangeEvent event(record, changed);
    QAccessible::updateAccessibility(&event);
}
