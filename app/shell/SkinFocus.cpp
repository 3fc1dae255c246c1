/*
 * Keyboard focus over a skinned window's records, with the geometry helpers it needs. focusIndex
 * names the focused record. Records with a key form one group that counts as a single Tab stop,
 * and groupFocus remembers the member last focused in each group so Tab returns to it. focusStops
 * merges focusable records (one per group) with tab-focusable child widgets and puts them in
 * reading order. Arrow keys move within a group by nearestInDirection, and Enter, Space or a
 * reader's Press go through activateRecord, which clicks the record's centre. keepFocusInPlay runs
 * before the stops are consulted, and focus changes repaint the ring's area and tell the screen
 * reader.
 */
#include "app/shell/SkinFocus.h"

#include "app/shell/SkinAccessible.h"
#include "app/shell/SkinWindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <limits>

// Names for mark-only buttons without a caption. None gives an empty string, so recordName goes on
// to the label.
std::u16string skinMarkName(SkinMark mark, bool chinese) {
    switch (mark) {
    case SkinMark::Help:
        return chinese ? u"帮助" : u"Help";
    case SkinMark::Hide:
        return chinese ? u"隐藏" : u"Hide";
    case SkinMark::Exit:
        return chinese ? u"退出" : u"Exit";
    case SkinMark::Close:
        return chinese ? u"关闭" : u"Close";
    case SkinMark::None:
        break;
    }
    return {};
}

// Takes the topmost untaken place (leftmost on ties) as the head of a line. Every untaken place
// whose vertical centre lies within the head's top..bottom joins it, and the line is sorted left
// to right. Example: A{top 0, bottom 20, left 50} and B{top 4, bottom 16, left 10}: B's doubled
// centre 20 is within [0,40), so the line reads B, A.
std::vector<std::size_t> readingOrder(const std::vector<SkinRect>& places) {
    std::vector<std::size_t> byTop(places.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        byTop[i] = i;
    std::stable_sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) {
        return places[a].top != places[b].top ? places[a].top < places[b].top
                                              : places[a].left < places[b].left;
    });
    // Keeps a place from joining two lines or heading a second one.
    std::vector<bool> taken(places.size(), false);
    std::vector<std::size_t> order;
    order.reserve(places.size());
    for (std::size_t head : byTop) {
        if (taken[head])
            continue;
        const SkinRect& first = places[head];
        std::vector<std::size_t> line;
        for (std::size_t i : byTop) {
            if (taken[i])
                continue;
            // Twice the centre, so odd heights need no rounding.
            const int centre2 = places[i].top + places[i].bottom;
            // The head joins even when it has zero height, since its own centre would then fall
            // outside [top, bottom).
            if (i == head || (centre2 >= 2 * first.top && centre2 < 2 * first.bottom)) {
                line.push_back(i);
                taken[i] = true;
            }
        }
        // Stable, so equal lefts keep their top-first order.
        std::stable_sort(line.begin(), line.end(), [&](std::size_t a, std::size_t b) {
            return places[a].left < places[b].left;
        });
        order.insert(order.end(), line.begin(), line.end());
    }
    return order;
}

// Returns an index into places, or -1. Cost weighs distance along the direction four times the
// offset across it. Example in doubled units: along 40 and across 10 cost 170, which beats along
// 30 and across 60 at 180.
int nearestInDirection(const std::vector<SkinRect>& places, std::size_t from,
                       const std::vector<std::size_t>& candidates, FocusDirection direction) {
    const SkinRect& a = places[from];
    const bool horizontal = direction == FocusDirection::Left || direction == FocusDirection::Right;
    // Centres doubled: exact for odd sizes.
    const long long ax = a.left + a.right;
    const long long ay = a.top + a.bottom;
    int best = -1;
    long long bestCost = std::numeric_limits<long long>::max();
    for (std::size_t i : candidates) {
        if (i == from)
            continue;
        const SkinRect& b = places[i];
        const long long bx = b.left + b.right;
        const long long by = b.top + b.bottom;
        long long along = 0;
        switch (direction) {
        case FocusDirection::Left:
            along = ax - bx;
            break;
        case FocusDirection::Right:
            along = bx - ax;
            break;
        case FocusDirection::Up:
            along = ay - by;
            break;
        case FocusDirection::Down:
            along = by - ay;
            break;
        }
        // Only what lies beside (overlapping across the direction): Left from the first
        // key of a row goes nowhere rather than up a row.
        const bool beside = horizontal ? (b.top < a.bottom && a.top < b.bottom)
                                       : (b.left < a.right && a.left < b.right);
        // Places level with or behind the start are never chosen.
        if (along <= 0 || !beside)
            continue;
        const long long across = horizontal ? std::llabs(by - ay) : std::llabs(bx - ax);
        const long long cost = along * 4 + across;
        if (cost < bestCost) {
            bestCost = cost;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Two one-pixel black frames hold a two-pixel accent line between them, so the ring shows on light
// and dark skins alike. save and restore leave the caller's pen, brush and hints as they were.
void paintFocusRing(QPainter& p, const SkinRect& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // Outside the record, so the control itself stays as it is.
    const QRect ring(r.left - 2, r.top - 2, r.width() + 4, r.height() + 4);
    QPen dark(QColor(0, 0, 0), 1);
    dark.setJoinStyle(Qt::MiterJoin);
    p.setPen(dark);
    p.drawRect(ring.adjusted(-2, -2, 1, 1));
    p.drawRect(ring.adjusted(1, 1, -2, -2));
    QPen accent(QColor(kSkinAccent.r, kSkinAccent.g, kSkinAccent.b), 2);
    accent.setJoinStyle(Qt::MiterJoin);
    p.setPen(accent);
    p.drawRect(ring.adjusted(0, 0, -1, -1));
    p.restore();
}

// --- the skinned window's keyboard focus ---

bool SkinWindow::recordFocusable(std::size_t index) const {
    // Any index, stale or out of range, is simply not focusable.
    if (index >= buttons.size())
        return false;
    const SkinButton& b = buttons[index];
    if (!b.hitArea() || !recordInPlay(b))
        return false;
    // An empty row of a list shows nothing to act on.
    return !(b.isListText && b.text(skinLanguage()).empty());
}

bool SkinWindow::recordFocusShown() const {
    // Only in the active window: a window under a modal one or behind another shows none.
    return focusIndex >= 0 && focusWidget() == this && isActiveWindow() &&
           recordFocusable(static_cast<std::size_t>(focusIndex));
}

int SkinWindow::focusGroup(const SkinButton& b) const {
    // Every hit area with a key of 1 or more shares group 1; 0 means a stop of its own.
    return b.key >= 1 && !b.isLabel ? 1 : 0;
}

SkinRole SkinWindow::recordRole(const SkinButton& b) const {
    return b.isLabel ? SkinRole::StaticText : SkinRole::Button;
}

const SkinButton* SkinWindow::labelOf(const SkinButton& b) const {
    // Labels are in design pixels, so the record's rectangle is converted before the overlap test.
    const DesignArea a = toDesignArea(b.rect, skinScale());
    const SkinRect area{a.x, a.y, a.x + a.width, a.y + a.height};
    const SkinButton* best = nullptr;
    long long bestOverlap = 0;
    for (const SkinButton& l : buttons) {
        if (!l.isLabel || !recordShown(l))
            continue;
        const long long w = std::min(area.right, l.rect.right) - std::max(area.left, l.rect.left);
        const long long h = std::min(area.bottom, l.rect.bottom) - std::max(area.top, l.rect.top);
        // A label names the area it mostly lies on, not one it only touches (a title
        // that runs under a close mark).
        const long long labelArea =
            static_cast<long long>(l.rect.width()) * std::max(0, l.rect.height());
        // The label must have at least half its area on the record, and the largest overlap wins.
        // Example: label 100x20 = 2000; an overlap of 60x20 = 1200 passes, since 2400 >= 2000,
        // while 40x20 = 800 fails.
        if (w > 0 && h > 0 && 2 * w * h >= labelArea && w * h > bestOverlap) {
            bestOverlap = w * h;
            best = &l;
        }
    }
    return best;
}

std::u16string SkinWindow::recordName(const SkinButton& b) const {
    // Order: the record's own caption, then a mark's name, then the text of the label lying on it.
    // Labels only ever use their own caption.
    const std::string language = skinLanguage();
    // The default caption of an unused slot names nothing.
    std::u16string name = b.text(language);
    if (!name.empty())
        return name;
    if (!b.isLabel) {
        const SkinMark mark = markOf(b);
        if (mark != SkinMark::None)
            return skinMarkName(mark, language == "zh-CN");
        if (const SkinButton* label = labelOf(b))
            return label->text(language);
    }
    return {};
}

// A group's stop carries entryOfGroup's member but sits at the first member's rectangle. Widget
// geometry is scaled by pixelRatio into window pixels, with right and bottom made exclusive, so
// widgets and records sort in one space.
std::vector<SkinWindow::FocusStop> SkinWindow::focusStops() const {
    struct Entry {
        FocusStop stop;
        SkinRect place;
    };
    std::vector<Entry> entries;
    std::map<int, std::size_t> groups; // group -> its entry
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!recordFocusable(i))
            continue;
        const int group = focusGroup(buttons[i]);
        if (group != 0) {
            if (groups.count(group))
                continue; // the group is one stop, placed where its first member is
            groups[group] = entries.size();
            entries.push_back({{entryOfGroup(group), nullptr}, buttons[i].rect});
            continue;
        }
        entries.push_back({{static_cast<int>(i), nullptr}, buttons[i].rect});
    }
    const qreal ratio = pixelRatio();
    // Only visible, enabled child widgets that take Tab focus.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        const QRect g = w->geometry();
        entries.push_back({{-1, w},
                           {static_cast<int>(g.left() * ratio), static_cast<int>(g.top() * ratio),
                            static_cast<int>((g.right() + 1) * ratio),
                            static_cast<int>((g.bottom() + 1) * ratio)}});
    }
    std::vector<SkinRect> places;
    places.reserve(entries.size());
    for (const Entry& e : entries)
        places.push_back(e.place);
    std::vector<FocusStop> stops;
    stops.reserve(entries.size());
    for (std::size_t i : readingOrder(places))
        stops.push_back(entries[i].stop);
    return stops;
}

int SkinWindow::entryOfGroup(int group) const {
    // The member that had the focus last, else the chosen one, else the first.
    const auto remembered = groupFocus.find(group);
    // The remembered member counts only while it is still focusable and still in this group.
    if (remembered != groupFocus.end() &&
        recordFocusable(static_cast<std::size_t>(remembered->second)) &&
        focusGroup(buttons[static_cast<std::size_t>(remembered->second)]) == group)
        return remembered->second;
    int first = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!recordFocusable(i) || focusGroup(buttons[i]) != group)
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        const SkinRole role = recordRole(buttons[i]);
        // A checked page tab or radio button goes before the first member.
        if (recordChecked(buttons[i]) &&
            (role == SkinRole::PageTab || role == SkinRole::RadioButton))
            return static_cast<int>(i);
    }
    return first;
}

void SkinWindow::focusRecord(int index) {
    // -1 clears the focus; an index that is not focusable is ignored and the focus stays where it
    // was.
    if (index >= 0 && !recordFocusable(static_cast<std::size_t>(index)))
        return;
    const bool moved = index != focusIndex;
    // The old ring is repainted away before focusIndex moves.
    if (focusIndex >= 0)
        update(
            logicalRect(buttons[static_cast<std::size_t>(focusIndex)].rect).adjusted(-8, -8, 8, 8));
    focusIndex = index;
    if (index < 0)
        return;
    const SkinButton& b = buttons[static_cast<std::size_t>(index)];
    // Remembered so Tab back into the group lands here.
    if (const int group = focusGroup(b))
        groupFocus[group] = index;
    update(logicalRect(b.rect).adjusted(-8, -8, 8, 8));
    if (focusWidget() != this)
        setFocus(Qt::TabFocusReason); // focusInEvent tells the screen reader
    else if (moved && hasFocus())
        notifySkinRecordFocus(this, index);
}

void SkinWindow::activateRecord(int index) {
    // The click goes through clickAt, the same path as the mouse. Example: left 10, right 31 gives
    // x 20.
    if (index < 0 || !recordFocusable(static_cast<std::size_t>(index)))
        return;
    const SkinButton& b = buttons[static_cast<std::size_t>(index)];
    const bool wasChecked = recordChecked(b);
    const SkinRect r = b.rect;
    clickAt(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    // A switch that flipped is told at once; a click that waits (for a double click)
    // repaints, and the reader asks again.
    if (static_cast<std::size_t>(index) < buttons.size() &&
        recordChecked(buttons[static_cast<std::size_t>(index)]) != wasChecked)
        notifySkinRecordState(this, index);
}

// False when nothing is focused or the focused record has no group. Otherwise true, even when no
// member lies that way. places holds only the group's members, and indexOf maps a member back to
// its record.
bool SkinWindow::moveFocusInGroup(FocusDirection direction) {
    if (focusIndex < 0)
        return false;
    const int group = focusGroup(buttons[static_cast<std::size_t>(focusIndex)]);
    if (group == 0)
        return false;
    std::vector<SkinRect> places;
    std::vector<std::size_t> candidates;
    std::vector<int> indexOf;
    std::size_t from = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!recordFocusable(i) || focusGroup(buttons[i]) != group)
            continue;
        if (static_cast<int>(i) == focusIndex)
            from = places.size();
        candidates.push_back(places.size());
        places.push_back(buttons[i].rect);
        indexOf.push_back(static_cast<int>(i));
    }
    const int next = nearestInDirection(places, from, candidates, direction);
    if (next >= 0)
        focusRecord(indexOf[static_cast<std::size_t>(next)]);
    return true;
}

bool SkinWindow::focusNextPrevChild(bool next) {
    // Tab is what the user records or types now.
    if (keysAreData())
        return true;
    QWidget* current = focusWidget();
    // Makes focusIndex name a focusable record before it is matched against the stops.
    if (current == this)
        keepFocusInPlay();
    const std::vector<FocusStop> stops = focusStops();
    if (stops.empty())
        return false;
    int at = -1;
    // A widget stop matches the focused widget or one inside it. A record stop matches the focused
    // record or any member of its group, since the group's stop may carry another member.
    for (std::size_t i = 0; i < stops.size() && at < 0; ++i) {
        const FocusStop& s = stops[i];
        if (s.widget && (s.widget == current || s.widget->isAncestorOf(current)))
            at = static_cast<int>(i);
        else if (!s.widget && current == this && focusIndex >= 0 &&
                 (s.record == focusIndex ||
                  (focusGroup(buttons[static_cast<std::size_t>(s.record)]) != 0 &&
                   focusGroup(buttons[static_cast<std::size_t>(s.record)]) ==
                       focusGroup(buttons[static_cast<std::size_t>(focusIndex)]))))
            at = static_cast<int>(i);
    }
    if (at < 0 && current && current != this && isAncestorOf(current)) {
        // A child widget that is going away (hidden with the category it belongs to)
        // hands the focus back to the window's records, not to whatever comes first.
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const int n = static_cast<int>(stops.size());
    // Wraps both ways. Example: n 5, at 0, going back: ((0 - 1) % 5 + 5) % 5 = 4. With no match,
    // Tab starts at the first stop and Backtab at the last.
    const int target = at < 0 ? (next ? 0 : n - 1) : ((at + (next ? 1 : -1)) % n + n) % n;
    const FocusStop& s = stops[static_cast<std::size_t>(target)];
    if (s.widget) {
        s.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
        focusRecord(s.record);
        if (focusWidget() != this)
            setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    return true;
}

// Only fixes focusIndex; repainting and telling the reader are left to the callers.
void SkinWindow::keepFocusInPlay() {
    if (focusIndex >= 0 && recordFocusable(static_cast<std::size_t>(focusIndex)))
        return;
    int first = firstFocus();
    if (first < 0 || !recordFocusable(static_cast<std::size_t>(first))) {
        // The first record in reading order, passing over the marks (close, hide, help):
        // no window should start on its close mark.
        first = -1;
        for (const FocusStop& s : focusStops()) {
            if (s.widget)
                continue;
            if (first < 0)
                first = s.record;
            if (markOf(buttons[static_cast<std::size_t>(s.record)]) == SkinMark::None) {
                first = s.record;
                break;
            }
        }
    }
    // Stays -1 when the window has no focusable record.
    focusIndex = first;
    if (first >= 0)
        if (const int group = focusGroup(buttons[static_cast<std::size_t>(first)]))
            groupFocus[group] = first;
}

void SkinWindow::focusInEvent(QFocusEvent* e) {
    // The ring is drawn and the reader told only after the focus has been put on a record in play.
    keepFocusInPlay();
    if (focusIndex >= 0) {
        update(
            logicalRect(buttons[static_cast<std::size_t>(focusIndex)].rect).adjusted(-8, -8, 8, 8));
        notifySkinRecordFocus(this, focusIndex);
    }
    QDialog::focusInEvent(e);
}

void SkinWindow::focusOutEvent(QFocusEvent* e) {
    // Repaints so the ring goes away.
    if (focusIndex >= 0)
        update(
            logicalRect(buttons[static_cast<std::size_t>(focusIndex)].rect).adjusted(-8, -8, 8, 8));
    QDialog::focusOutEvent(e);
}

void SkinWindow::keyPressEvent(QKeyEvent* e) {
    // The keypad flag is masked so keypad Enter and arrows count as unmodified.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (!keysAreData() && mods == Qt::NoModifier) {
        // The help key does what the help mark does, wherever the focus is.
        if (e->key() == Qt::Key_F1) {
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                // With no focusable help mark, F1 goes on to the normal handling.
                if (markOf(buttons[i]) == SkinMark::Help && recordFocusable(i)) {
                    activateRecord(static_cast<int>(i));
                    return;
                }
            }
        }
        if (focusWidget() == this)
            keepFocusInPlay();
        if (focusWidget() == this && focusIndex >= 0) {
            switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                // Auto-repeat is swallowed, so holding the key gives a single click.
                if (!e->isAutoRepeat())
                    activateRecord(focusIndex);
                return;
            case Qt::Key_Left:
                moveFocusInGroup(FocusDirection::Left);
                return;
            case Qt::Key_Right:
                moveFocusInGroup(FocusDirection::Right);
                return;
            case Qt::Key_Up:
                moveFocusInGroup(FocusDirection::Up);
                return;
            case Qt::Key_Down:
                moveFocusInGroup(FocusDirection::Down);
                return;
            default:
                break;
            }
        }
    }
    // Every other key goes to QDialog, which handles Escape and the like.
    QDialog::keyPressEvent(e);
}

void SkinWindow::showEvent(QShowEvent* e) {
    // Without this the window system would hand the focus to the first child widget; the
    // window's own first record comes first.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(e);
}
