/*
 * Draws and drives a scroll bar from a skin of square cells, nine columns by three rows, where row
 * 0 is the normal look, row 1 the hot look and row 2 the pressed look, and the vertical bar's
 * cells start at column 0 and the horizontal bar's at column 4. The free functions work from a
 * SkinScrollInfo alone: scrollBarLayout places arrows, page areas and thumb along the bar,
 * scrollBarPartAt hit-tests a coordinate against that layout, and scrollBarDragPosition turns a
 * drag distance into a position. CSkinScrollBar never changes nPos itself; it reports presses,
 * repeats and drags through notify, and the owner answers with setScrollInfo. During a thumb drag
 * trackPos replaces nPos for drawing and goes back to -1 on release.
 */
#include "app/shell/CSkinScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// The thumb's ends are this many pixel lines of its cell; the lines between are tiled.
constexpr int kThumbEnd = 3;
// Tracks shorter than this get no thumb, and no thumb is ever drawn shorter.
constexpr int kMinThumb = 6;

// The thumb's length is page × track / range, kept between kMinThumb and the track: track 100,
// range 400 and page 50 give 12; page 10 gives 2, raised to 6.
int thumbLength(int track, long long range, int page, long long den, bool forHitTest) {
    if (track < kMinThumb)
        return 0;
    // The hit-test layout keeps a thumb here so a press on the track still finds one.
    if (den <= 0 && !forHitTest)
        return 0; // everything is in view: nothing to show
    if (range <= 0)
        return track;
    // The product is formed in unsigned 64 bits so page × track cannot overflow an int; a negative
    // page counts as 0.
    const unsigned long long t = static_cast<unsigned long long>(std::max(page, 0)) *
                                 static_cast<unsigned>(track) /
                                 static_cast<unsigned long long>(range);
    // A page larger than the range would give a thumb longer than its track.
    return static_cast<int>(std::clamp<unsigned long long>(t, kMinThumb, track));
}

// Copies what flags name of range, page and position.
void copyInfo(const SkinScrollInfo& from, SkinScrollInfo& to, unsigned flags) {
    if (flags & CSkinScrollBar::kInfoRange) {
        to.nMin = from.nMin;
        to.nMax = from.nMax;
    }
    if (flags & CSkinScrollBar::kInfoPage)
        to.nPage = from.nPage;
    if (flags & CSkinScrollBar::kInfoPos)
        to.nPos = from.nPos;
}

// With nMin 0, nMax 99 and nPage 10 this gives 90, the span of positions the thumb's travel is
// divided by; zero or less when the page covers the range. Computed in long long so extreme int
// values cannot overflow.
long long denominator(const SkinScrollInfo& info) {
    return static_cast<long long>(info.nMax) - info.nMin - info.nPage + 1;
}

} // namespace

// The parts follow each other in the order line-up arrow, page-up, thumb, page-down, line-down
// arrow, each ending where the next begins, so they cover 0..length without gaps; an unknown part
// gives the empty span 0..0.
int ScrollBarLayout::begin(int part) const {
    switch (part) {
    case kScrollPartLineUp:
        return 0;
    case kScrollPartPageUp:
        return arrow;
    case kScrollPartThumb:
        return thumbTop;
    case kScrollPartPageDown:
        return thumbTop + thumb;
    case kScrollPartLineDown:
        return length - arrow;
    default:
        return 0;
    }
}

int ScrollBarLayout::end(int part) const {
    switch (part) {
    case kScrollPartLineUp:
        return arrow;
    case kScrollPartPageUp:
        return thumbTop;
    case kScrollPartThumb:
        return thumbTop + thumb;
    case kScrollPartPageDown:
        return length - arrow;
    case kScrollPartLineDown:
        return length;
    default:
        return 0;
    }
}

// Example: length 140, cell 20, nMin 0, nMax 399, nPage 50, nPos 100 give track 100, thumb 12,
// room 88, offset 100 × 88 / 351 = 25, so the thumb starts at 45.
ScrollBarLayout scrollBarLayout(int length, int cell, const SkinScrollInfo& info, int trackPos,
                                bool forHitTest) {
    ScrollBarLayout l;
    l.length = length;
    l.cell = cell;
    // trackPos -1 means no drag is going on; otherwise the dragged position is drawn in place of
    // nPos.
    const long long pos = trackPos != -1 ? trackPos : info.nPos;
    l.track = std::max(0, length - 2 * cell);
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    const long long den = denominator(info);
    l.thumb = thumbLength(l.track, range, info.nPage, den, forHitTest);
    // A bar shorter than two cells has no track: the arrows share it.
    l.arrow = l.track == 0 ? length / 2 : cell;
    const long long room = l.track - l.thumb;
    // With nothing to scroll the thumb, when the hit-test layout gives one, sits in the middle of
    // its room.
    long long offset = den > 0 ? pos * room / den : room / 2;
    // A position outside the range must not push the thumb over the arrows.
    offset = std::clamp(offset, 0LL, std::max(room, 0LL));
    l.thumbTop = l.arrow + static_cast<int>(offset);
    return l;
}

// Negative coordinates, coordinates at or past the end and zero-length parts (begin equals end)
// all give kScrollPartNone.
int scrollBarPartAt(const ScrollBarLayout& l, int along) {
    if (along < 0)
        return kScrollPartNone;
    for (int part : {kScrollPartLineUp, kScrollPartPageUp, kScrollPartThumb, kScrollPartPageDown,
                     kScrollPartLineDown}) {
        if (along >= l.begin(part) && along < l.end(part))
            return part;
    }
    return kScrollPartNone;
}

int scrollBarDragPosition(int length, int cell, const SkinScrollInfo& info, int startPos,
                          int delta) {
    // The hit-test layout is used so the thumb has a length even when the page covers the range.
    const ScrollBarLayout l = scrollBarLayout(length, cell, info, -1, true);
    const long long den = denominator(info);
    const long long room = l.track - l.thumb;
    long long v = startPos;
    // Pixels are scaled by den / room: den 351, room 88 and a drag of 22 pixels move 22 × 351 / 88
    // = 87 positions. With no room the position stays at startPos before clamping.
    if (room > 0)
        v += static_cast<long long>(delta) * den / room;
    // The upper limit first, so that a range smaller than a page never yields a position
    // below nMin.
    if (v > den)
        v = den;
    if (v < info.nMin)
        v = info.nMin;
    return static_cast<int>(v);
}

// Mouse tracking lets moves without a button update the hot part; both timers are children of the
// bar and go with it.
CSkinScrollBar::CSkinScrollBar(Qt::Orientation o, QWidget* parent) : QWidget(parent), orient(o) {
    setMouseTracking(true);
    delayTimer = new QTimer(this);
    delayTimer->setInterval(kDelayMs);
    connect(delayTimer, &QTimer::timeout, this, [this] { delayTimerFired(); });
    repeatTimer = new QTimer(this);
    repeatTimer->setInterval(kRepeatMs);
    connect(repeatTimer, &QTimer::timeout, this, [this] { repeatTimerFired(); });
}

CSkinScrollBar::~CSkinScrollBar() = default;

void CSkinScrollBar::setSkin(const QImage& skin) {
    skinBitmap = skin;
    // Each cell is a ninth of the skin's width, the same cell that scaledSkin and the drawing code
    // cut out.
    cell = skin.width() / 9;
    // The bar is exactly one cell thick; its corner and length stay.
    if (orient == Qt::Vertical)
        resize(cell, height());
    else
        resize(width(), cell);
    update();
}

// Only the fields named in flags change, and nothing is clamped here; scrollBarLayout keeps the
// thumb inside its track whatever nPos holds.
bool CSkinScrollBar::setScrollInfo(const SkinScrollInfo& in, unsigned flags, bool redraw) {
    copyInfo(in, info, flags);
    if (redraw)
        update();
    return true;
}

SkinScrollInfo CSkinScrollBar::scrollInfo(unsigned flags) const {
    SkinScrollInfo out;
    copyInfo(info, out, flags);
    // The drag position is -1 once a drag has ended.
    if (flags & kInfoTrackPos)
        out.nTrackPos = trackPos;
    return out;
}

// Moves nMax by delta, saturating at the int limits, then pulls nPos back inside: nMin 0, nPage
// 10, nMax 99, nPos 90 and delta -20 give nMax 79 and nPos 70. A negative nMax is replaced by
// nPage - 1.
void CSkinScrollBar::adjustRangeMax(int delta) {
    SkinScrollInfo s = scrollInfo();
    const long long max = static_cast<long long>(s.nMax) + delta;
    s.nMax = static_cast<int>(std::clamp<long long>(max, INT_MIN, INT_MAX));
    if (s.nMax < 0)
        s.nMax = s.nPage - 1;
    const long long last = static_cast<long long>(s.nMax) - s.nMin - s.nPage + 1;
    if (s.nPos > last)
        s.nPos = static_cast<int>(last);
    // Checked after the upper limit so nMin wins when the range is smaller than a page.
    if (s.nPos < s.nMin)
        s.nPos = s.nMin;
    setScrollInfo(s, kInfoRange | kInfoPage | kInfoPos, true);
}

// Resizes each cell from c to n pixels: a skin 180 wide with scale 1.5 has cells of 20 growing to
// 30, giving a 270 × 90 image.
QImage CSkinScrollBar::scaledSkin(const QImage& skin, float scale) {
    const int c = skin.width() / 9;
    const int n = static_cast<int>(static_cast<float>(c) * scale);
    // An unchanged size returns the skin itself; a skin narrower than nine pixels or a scale
    // giving no pixels returns a null image.
    if (c <= 0 || n <= 0 || n == c)
        return n <= 0 ? QImage() : skin;
    QImage out(9 * n, 3 * n, skin.format());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 3; ++row) {
            const QRect src(col * c, row * c, c, c);
            const QRect dst(col * n, row * n, n, n);
            // Columns 2 and 6 hold the thumbs, at firstColumn + 2 for the vertical and horizontal
            // bar.
            const bool thumb = col == 2 || col == 6;
            // Cells too small for two 3-line ends are scaled as a whole.
            if (!thumb || c <= 2 * kThumbEnd || n <= 2 * kThumbEnd) {
                p.drawImage(dst, skin, src);
                continue;
            }
            // The ends keep their 3 lines, so the bar's three-slice drawing still finds
            // them; only the middle is stretched along.
            const int e = kThumbEnd;
            // Column 2 is the vertical thumb, whose ends are its top and bottom lines; column 6 is
            // the horizontal one, whose ends are its left and right columns.
            if (col == 2) {
                p.drawImage(QRect(dst.x(), dst.y(), n, e), skin, QRect(src.x(), src.y(), c, e));
                p.drawImage(QRect(dst.x(), dst.y() + e, n, n - 2 * e), skin,
                            QRect(src.x(), src.y() + e, c, c - 2 * e));
                p.drawImage(QRect(dst.x(), dst.y() + n - e, n, e), skin,
                            QRect(src.x(), src.y() + c - e, c, e));
            } else {
                p.drawImage(QRect(dst.x(), dst.y(), e, n), skin, QRect(src.x(), src.y(), e, c));
                p.drawImage(QRect(dst.x() + e, dst.y(), n - 2 * e, n), skin,
                            QRect(src.x() + e, src.y(), c - 2 * e, c));
                p.drawImage(QRect(dst.x() + n - e, dst.y(), e, n), skin,
                            QRect(src.x() + c - e, src.y(), e, c));
            }
        }
    }
    return out;
}

bool CSkinScrollBar::delayTimerActive() const {
    return delayTimer->isActive();
}

bool CSkinScrollBar::repeatTimerActive() const {
    return repeatTimer->isActive();
}

int CSkinScrollBar::alongOf(QPoint p) const {
    return orient == Qt::Vertical ? p.y() : p.x();
}

int CSkinScrollBar::barLength() const {
    return orient == Qt::Vertical ? height() : width();
}

ScrollBarLayout CSkinScrollBar::layout(bool forHitTest) const {
    return scrollBarLayout(barLength(), cell, info, trackPos, forHitTest);
}

QRect CSkinScrollBar::partRect(const ScrollBarLayout& l, int part) const {
    const int a = l.begin(part);
    const int n = std::max(0, l.end(part) - a);
    // Reversed spans are cut to zero length, so such a part draws nothing and contains no point.
    return orient == Qt::Vertical ? QRect(0, a, cell, n) : QRect(a, 0, n, cell);
}

QRect CSkinScrollBar::cellSource(int column, int row) const {
    return QRect(column * cell, row * cell, cell, cell);
}

void CSkinScrollBar::send(int code, int pos) {
    // Only the thumb codes carry a position. mousePressEvent sends the part itself as the code, so
    // part values double as notification codes.
    if (notify)
        notify(code, code == kScrollThumbPosition || code == kScrollThumbTrack ? pos : 0);
}

void CSkinScrollBar::setHot(int part) {
    // Repaints only when the hot part really changes.
    if (part == hot)
        return;
    hot = part;
    update();
}

void CSkinScrollBar::stopTimers() {
    delayTimer->stop();
    repeatTimer->stop();
}

void CSkinScrollBar::paintEvent(QPaintEvent*) {
    if (skinBitmap.isNull() || cell <= 0)
        return;
    QPainter p(this);
    const bool vertical = orient == Qt::Vertical;
    const int firstColumn = vertical ? 0 : 4;
    // Drawing uses the layout without a hit-test thumb, so a page that covers the range shows no
    // thumb.
    const ScrollBarLayout l = layout(false);
    const bool idle = pressed == kScrollPartNone && !dragging;

    // A piece of a cell: `len` lines from line `from` along the bar.
    auto slice = [&](int column, int row, int from, int len) {
        const QRect c = cellSource(column, row);
        return vertical ? QRect(c.x(), c.y() + from, cell, len)
                        : QRect(c.x() + from, c.y(), len, cell);
    };
    auto target = [&](int from, int len) {
        return vertical ? QRect(0, from, cell, len) : QRect(from, 0, len, cell);
    };
    auto tile = [&](int column, int row, int from, int to, int first, int lines) {
        for (int a = from; a < to; a += lines) {
            const int n = std::min(lines, to - a);
            p.drawImage(target(a, n).topLeft(), skinBitmap, slice(column, row, first, n));
        }
    };

    for (int part : {kScrollPartLineUp, kScrollPartLineDown}) {
        const QRect r = partRect(l, part);
        if (r.isEmpty())
            continue;
        int row = 0;
        // Pressed look only while the pointer is still on the pressed arrow; the hot look only
        // while nothing is pressed or dragged.
        if (pressed == part && !pointerOutside)
            row = 2;
        else if (idle && hot == part)
            row = 1;
        // Each arrow's cell is found at firstColumn + its part value.
        const QRect src = cellSource(firstColumn + part, row);
        if (r.size() == src.size())
            p.drawImage(r.topLeft(), skinBitmap, src);
        else
            p.drawImage(r, skinBitmap, src); // a short bar squeezes its arrows
    }
    // Page areas are tiled with cell-long slices of the normal row; they have no hot or pressed
    // look.
    for (int part : {kScrollPartPageUp, kScrollPartPageDown})
        tile(firstColumn + 3, 0, l.begin(part), l.end(part), 0, cell);

    // No thumb when the page covers the range or the track is under 6 pixels.
    if (l.thumb <= 0)
        return;
    const int row = dragging ? 2 : (idle && hot == kScrollPartThumb ? 1 : 0);
    const int column = firstColumn + 2;
    const int top = l.thumbTop;
    const int t = l.thumb;
    // A cell of 6 or fewer lines has no room for two fixed ends, so the whole cell is stretched
    // over the thumb.
    if (cell <= 2 * kThumbEnd) {
        p.drawImage(target(top, t), skinBitmap, cellSource(column, row));
        return;
    }
    // Ends keep 3 lines and the middle is tiled: cell 20 and thumb 50 give ends at 0..3 and 47..50
    // and a middle of 44 lines drawn as slices of 14, 14, 14 and 2.
    p.drawImage(target(top, kThumbEnd).topLeft(), skinBitmap, slice(column, row, 0, kThumbEnd));
    tile(column, row, top + kThumbEnd, top + t - kThumbEnd, kThumbEnd, cell - 2 * kThumbEnd);
    p.drawImage(target(top + t - kThumbEnd, kThumbEnd).topLeft(), skinBitmap,
                slice(column, row, cell - kThumbEnd, kThumbEnd));
}

void CSkinScrollBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    pointer = e->position().toPoint();
    // The hit-test layout keeps the thumb pressable even when the page covers the range.
    const int part = scrollBarPartAt(layout(true), alongOf(pointer));
    // A thumb press starts a drag without notifying; trackPos starts at nPos and dragStart keeps
    // the press point.
    if (part == kScrollPartThumb) {
        dragging = true;
        dragStart = pointer;
        trackPos = dragStartPos = info.nPos;
        update();
        return;
    }
    if (part == kScrollPartNone)
        return;
    // Any other part notifies once at once, then the delay timer waits kDelayMs before repeating
    // begins.
    pressed = part;
    send(part, 0);
    delayTimer->start();
    pointerOutside = false;
    update();
}

void CSkinScrollBar::mouseMoveEvent(QMouseEvent* e) {
    pointer = e->position().toPoint();
    if (dragging) {
        // The distance is always measured from the press point, not the last move, so rounding
        // never adds up over many moves.
        const int delta = alongOf(pointer) - alongOf(dragStart);
        const int v = scrollBarDragPosition(barLength(), cell, info, dragStartPos, delta);
        // Notifies only when the position really changes.
        if (v == trackPos)
            return;
        trackPos = v;
        update();
        send(kScrollThumbTrack, trackPos);
        return;
    }
    if (pressed != kScrollPartNone) {
        // Leaving the pressed part only switches its look and pauses repeating; the press stays
        // until release.
        const bool outside = !partRect(layout(true), pressed).contains(pointer);
        if (outside != pointerOutside) {
            pointerOutside = outside;
            update();
        }
        return;
    }
    setHot(rect().contains(pointer) ? scrollBarPartAt(layout(true), alongOf(pointer))
                                    : kScrollPartNone);
}

void CSkinScrollBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    pointer = e->position().toPoint();
    if (dragging) {
        dragging = false;
        // The final position is reported once, on release, with kScrollThumbPosition.
        send(kScrollThumbPosition, trackPos);
        trackPos = -1;
        // The thumb comes back at nPos, hot when the pointer is over it.
        hot = rect().contains(pointer) ? scrollBarPartAt(layout(true), alongOf(pointer))
                                       : kScrollPartNone;
        update();
        return;
    }
    if (pressed != kScrollPartNone) {
        stopTimers();
        repeating = false;
        pressed = kScrollPartNone;
        pointerOutside = false;
        // The next move decides the hover look afresh.
        hot = kScrollPartNone;
        update();
    }
}

void CSkinScrollBar::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click does nothing.
    e->accept();
}

void CSkinScrollBar::leaveEvent(QEvent* e) {
    // While a press or drag is on, the hot part is left as it is.
    if (!dragging && pressed == kScrollPartNone)
        setHot(kScrollPartNone);
    QWidget::leaveEvent(e);
}

void CSkinScrollBar::delayTimerFired() {
    delayTimer->stop();
    if (pressed == kScrollPartNone)
        return;
    repeating = true;
    repeatTimer->start();
    // Fires once at once, so the second step follows after kDelayMs rather than kDelayMs +
    // kRepeatMs.
    repeatTimerFired();
}

void CSkinScrollBar::repeatTimerFired() {
    if (pressed == kScrollPartNone) {
        repeatTimer->stop();
        return;
    }
    if (pointerOutside)
        return; // paused until the pointer is back on the part
    // Every check reads the current info, so the repeats see progress only after the notify
    // handler has passed the new position back through setScrollInfo.
    switch (pressed) {
    case kScrollPartLineUp:
        // At nMin another line-up step would do nothing, so repeating ends.
        if (info.nPos == info.nMin)
            repeatTimer->stop();
        else
            send(kScrollLineUp, 0);
        break;
    case kScrollPartLineDown:
        if (info.nPos == info.nMax)
            repeatTimer->stop();
        else
            send(kScrollLineDown, 0);
        break;
    default: {
        // Paging stops once the thumb has reached the pointer.
        const ScrollBarLayout l = layout(true);
        const int a = alongOf(pointer);
        // The pointer's coordinate is compared with the thumb's span in the current layout, so
        // repeating ends on the press point once the owner has moved the thumb under it.
        if (a >= l.begin(kScrollPartThumb) && a < l.end(kScrollPartThumb))
            repeatTimer->stop();
        else
            send(pressed, 0);
        break;
    }
    }
}
