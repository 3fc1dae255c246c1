#pragma once

// A scroll bar drawn entirely from one skin picture, for the lists of the key assignment
// editor. Towards its owner it behaves like the platform's scroll bar: the owner sets
// range, page and position and is told what the user asked for; the bar paints arrows,
// track and thumb itself and does its own hit testing, hover look, thumb dragging and
// auto-repeat.
//
// Owner's side, all of it:
//   - setSkin(picture): a grid of 9 x 3 square cells (see below); the bar takes the
//     cell size as its thickness. On a scaled window pass scaledSkin(picture, scale).
//   - setScrollInfo(info, flags): range (nMin, nMax), page (nPage) and position (nPos).
//     The formulas assume nMin 0 and nMax - nMin + 1 >= nPage, as lists keep them with
//     nMax = item count + nPage - 1.
//   - scrollInfo(): the state, with nTrackPos = the thumb's place during a drag (-1
//     otherwise).
//   - adjustRangeMax(delta): after rows were added or removed.
//   - setScrollHandler(f): f(code, trackPos) is called synchronously with a ScrollCode;
//     trackPos is meaningful for kThumbPosition and kThumbTrack (0 otherwise). The bar
//     never moves its own position: the handler answers by setting nPos.
//
// Skin layout: columns 0..3 serve vertical bars (up arrow, down arrow, thumb, track),
// columns 4..7 horizontal ones (left arrow, right arrow, thumb, track); rows 0 normal,
// 1 hot, 2 pressed. Column 8 is not used. The thumb is drawn in three slices: its cell's
// first 3 and last 3 pixel lines as ends, the lines between tiled along the thumb.

#include <QImage>
#include <QWidget>

#include <functional>

class QTimer;

struct SkinScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
    int nTrackPos = 0; // filled by scrollInfo(); ignored by setScrollInfo()
};

// Parts of a bar; their numbers are also the codes sent for them.
enum SkinScrollPart : int {
    kScrollPartNone = -1,
    kScrollPartLineUp = 0,
    kScrollPartLineDown = 1,
    kScrollPartPageUp = 2,
    kScrollPartPageDown = 3,
    kScrollPartThumb = 5,
};

enum ScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4, // end of a drag
    kScrollThumbTrack = 5,    // during a drag
};

// Where the parts lie along a bar (for a horizontal bar read x for y). Every part spans
// 0..cell across the bar.
struct ScrollBarLayout {
    int length = 0;
    int cell = 0;
    int track = 0;    // the room between the arrows
    int arrow = 0;    // each arrow's length
    int thumb = 0;    // 0: no thumb
    int thumbTop = 0; // where the thumb begins
    // [begin, end) of a part along the bar; an empty interval for kScrollPartNone.
    int begin(int part) const;
    int end(int part) const;
};

// The layout for the state at trackPos (-1: at nPos). For painting, a page as large as
// the range leaves no thumb; forHitTest keeps the thumb then, filling the track, so a
// click there grips a thumb that cannot move.
ScrollBarLayout scrollBarLayout(int length, int cell, const SkinScrollInfo& info, int trackPos,
                                bool forHitTest);
// The part at a point `along` the bar of a hit-test layout: tested in the order line up,
// page up, thumb, page down, line down; kScrollPartNone before the bar or past its end.
int scrollBarPartAt(const ScrollBarLayout& hitLayout, int along);
// The thumb's position after dragging it `delta` pixels from where it was at startPos,
// limited to nMin .. nMax - nMin - nPage + 1.
int scrollBarDragPosition(int length, int cell, const SkinScrollInfo& info, int startPos,
                          int delta);

class CSkinScrollBar : public QWidget {
public:
    static constexpr int kDelayMs = 500;  // held part: first repeat after this
    static constexpr int kRepeatMs = 100; // then one notification per tick
    enum InfoFlag : unsigned {
        kInfoRange = 0x1,
        kInfoPage = 0x2,
        kInfoPos = 0x4,
        kInfoTrackPos = 0x10,
        kInfoAll = kInfoRange | kInfoPage | kInfoPos | kInfoTrackPos,
    };
    using ScrollHandler = std::function<void(int code, int trackPos)>;

    CSkinScrollBar(Qt::Orientation orientation, QWidget* parent);
    ~CSkinScrollBar() override;

    Qt::Orientation orientation() const { return orient; }
    void setScrollHandler(ScrollHandler handler) { notify = std::move(handler); }

    // The picture is shared, not copied. Without a skin nothing is drawn.
    void setSkin(const QImage& skin);
    // Copies the parts of info that flags name; redraw repaints at once. Returns true.
    bool setScrollInfo(const SkinScrollInfo& info, unsigned flags = kInfoAll, bool redraw = true);
    // The parts flags name; the others stay 0.
    SkinScrollInfo scrollInfo(unsigned flags = kInfoAll) const;
    // nMax += delta (nPage - 1 when that goes below 0), position kept inside the range.
    void adjustRangeMax(int delta);

    // A skin for a window drawn at scale: every cell trunc(cell x scale) pixels, the
    // thumb's 3-line ends kept as they are.
    static QImage scaledSkin(const QImage& skin, float scale);

    // State, for owners that want it and for tests.
    int cellSize() const { return cell; }
    int barLength() const;
    int hotPart() const { return hot; }
    int pressedPart() const { return pressed; }
    bool isDragging() const { return dragging; }
    bool isRepeating() const { return repeating; }
    bool delayTimerActive() const;
    bool repeatTimerActive() const;
    // The timers' handlers; tests may call them instead of waiting.
    void delayTimerFired();
    void repeatTimerFired();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int alongOf(QPoint p) const;
    ScrollBarLayout layout(bool forHitTest) const;
    QRect partRect(const ScrollBarLayout& l, int part) const;
    QRect cellSource(int column, int row) const;
    void send(int code, int pos);
    void setHot(int part);
    void stopTimers();

    Qt::Orientation orient;
    QImage skinBitmap;
    int cell = 0;
    SkinScrollInfo info;
    int trackPos = -1;
    bool dragging = false;
    QPoint dragStart;
    int dragStartPos = 0;
    int pressed = kScrollPartNone;
    bool repeating = false;
    int hot = kScrollPartNone;
    bool pointerOutside = false;
    QPoint pointer{-1, -1};
    QTimer* delayTimer = nullptr;
    QTimer* repeatTimer = nullptr;
    ScrollHandler notify;
};
