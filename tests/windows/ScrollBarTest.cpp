// The skinned scroll bar: its geometry and hit test as plain arithmetic, then the widget
// driven by mouse events and its timers' handlers, painted from a skin of flat cells.

#include "WindowTestSupport.h"

#include "app/shell/CSkinScrollBar.h"

#include <QPainter>

namespace {

// Each case runs scrollBarLayout with a 15-pixel cell. For length 200 each arrow takes 15 pixels,
// which leaves a 170-pixel track. nPage 9 over the 109 values 0..108 gives a thumb of 170 * 9 /
// 109 = 14 pixels. The remaining 156 pixels map positions 0..100, so nPos 50 puts thumbTop at 15 +
// 78. With nMax 1008 the thumb would be about 1.5 pixels, so it is raised to 6.
TEST(ScrollBarGeometry, Table) {
    struct Case {
        const char* what;
        int length;
        SkinScrollInfo info;
        // A trackPos of -1 means no drag, and any other value is laid out in place of nPos. In the
        // "dragged" case 25 of 100 moves the thumb 39 of 156 pixels.
        int trackPos;
        // forHitTest makes a thumb that cannot move fill the whole track, so a press there still
        // grips it. For painting, that thumb is 0 pixels.
        bool forHitTest;
        // All values are pixels, and thumbTop is measured from the start of the bar, so it
        // includes the first arrow.
        int arrow, track, thumb, thumbTop;
    };
    // Cell 15; a list of 100 rows shown 9 at a time keeps nMax = 108.
    const Case cases[] = {
        {"at the top", 200, {0, 108, 9, 0}, -1, false, 15, 170, 14, 15},
        {"in the middle", 200, {0, 108, 9, 50}, -1, false, 15, 170, 14, 15 + 78},
        {"at the end", 200, {0, 108, 9, 100}, -1, false, 15, 170, 14, 15 + 156},
        {"dragged", 200, {0, 108, 9, 0}, 25, false, 15, 170, 14, 15 + 39},
        {"long list: thumb at least 6", 200, {0, 1008, 9, 0}, -1, false, 15, 170, 6, 15},
        {"shorter than two cells", 25, {0, 108, 9, 50}, -1, false, 12, 0, 0, 12},
        {"track under 6 pixels", 35, {0, 108, 9, 50}, -1, false, 15, 5, 0, 17},
        {"page = range: no thumb", 200, {0, 8, 9, 0}, -1, false, 15, 170, 0, 100},
        {"page = range: hit test", 200, {0, 8, 9, 0}, -1, true, 15, 170, 170, 15},
        {"page > range", 200, {0, 3, 9, 0}, -1, false, 15, 170, 0, 100},
        {"page > range: hit test", 200, {0, 3, 9, 0}, -1, true, 15, 170, 170, 15},
        {"empty range", 200, {0, -1, 0, 0}, -1, true, 15, 170, 170, 15},
        {"position past the end", 200, {0, 108, 9, 500}, -1, false, 15, 170, 14, 15 + 156},
    };
    for (const Case& c : cases) {
        const ScrollBarLayout l = scrollBarLayout(c.length, 15, c.info, c.trackPos, c.forHitTest);
        EXPECT_EQ(l.arrow, c.arrow) << c.what;
        EXPECT_EQ(l.track, c.track) << c.what;
        EXPECT_EQ(l.thumb, c.thumb) << c.what;
        EXPECT_EQ(l.thumbTop, c.thumbTop) << c.what;
        // The parts tile the bar without gaps.
        EXPECT_EQ(l.end(kScrollPartLineUp), l.begin(kScrollPartPageUp)) << c.what;
        EXPECT_EQ(l.end(kScrollPartPageUp), l.begin(kScrollPartThumb)) << c.what;
        EXPECT_EQ(l.end(kScrollPartThumb), l.begin(kScrollPartPageDown)) << c.what;
        EXPECT_EQ(l.end(kScrollPartPageDown), l.begin(kScrollPartLineDown)) << c.what;
        // The last part must end exactly at the bar's length, even in the 25-pixel bar whose
        // arrows are only 12 pixels each.
        EXPECT_EQ(l.end(kScrollPartLineDown), c.length) << c.what;
    }
}

// With nPos 50 the thumb spans pixels 93..106. Each boundary is probed on both sides, and pixels
// before 0 or at the length hit nothing.
TEST(ScrollBarGeometry, HitTestOrder) {
    const ScrollBarLayout l = scrollBarLayout(200, 15, {0, 108, 9, 50}, -1, true);
    const std::pair<int, int> cases[] = {
        {-1, kScrollPartNone},      {0, kScrollPartLineUp},     {14, kScrollPartLineUp},
        {15, kScrollPartPageUp},    {92, kScrollPartPageUp},    {93, kScrollPartThumb},
        {106, kScrollPartThumb},    {107, kScrollPartPageDown}, {184, kScrollPartPageDown},
        {185, kScrollPartLineDown}, {199, kScrollPartLineDown}, {200, kScrollPartNone},
    };
    for (auto [v, part] : cases)
        EXPECT_EQ(scrollBarPartAt(l, v), part) << v;

    // A short bar of odd length keeps one pixel of track between its halves.
    const ScrollBarLayout s = scrollBarLayout(25, 15, {0, 108, 9, 0}, -1, true);
    // In the 25-pixel bar each arrow is 12 pixels, so pixel 12 is the lone track pixel and counts
    // as page down.
    EXPECT_EQ(scrollBarPartAt(s, 11), kScrollPartLineUp);
    EXPECT_EQ(scrollBarPartAt(s, 12), kScrollPartPageDown);
    EXPECT_EQ(scrollBarPartAt(s, 13), kScrollPartLineDown);
    // With the whole range in view the track is one motionless thumb.
    const ScrollBarLayout full = scrollBarLayout(200, 15, {0, 8, 9, 0}, -1, true);
    EXPECT_EQ(scrollBarPartAt(full, 15), kScrollPartThumb);
    EXPECT_EQ(scrollBarPartAt(full, 184), kScrollPartThumb);
}

TEST(ScrollBarGeometry, DragIsClampedToTheRange) {
    struct Case {
        const char* what;
        int length;
        SkinScrollInfo info;
        int start, delta, expected;
    };
    const Case cases[] = {
        {"half the room", 200, {0, 108, 9, 0}, 0, 78, 50},
        {"one pixel", 200, {0, 108, 9, 0}, 0, 1, 0},
        {"past the end", 200, {0, 108, 9, 0}, 0, 1000, 100},
        {"past the start", 200, {0, 108, 9, 50}, 50, -1000, 0},
        {"page = range", 200, {0, 8, 9, 0}, 0, 50, 0},
        {"no thumb", 35, {0, 108, 9, 0}, 0, 5, 100},
        {"page > range", 200, {0, 3, 9, 0}, 0, 50, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollBarDragPosition(c.length, 15, c.info, c.start, c.delta), c.expected)
            << c.what;
}

// A skin of flat cells, 10 pixels, so every painted pixel tells where it came from. The
// thumb cells' first and last 3 lines have colours of their own.
constexpr int kCell = 10;
// Red tells the column, green the row, and blue 50 marks an ordinary cell pixel, so a grabbed
// pixel names the exact cell it was painted from.
QRgb cellColour(int col, int row) {
    return qRgb(col * 25, row * 100, 50);
}
// Blue 200 and 250 mark the start and end bands of the thumb cells, which are told apart from
// their middle by blue alone.
QRgb thumbStart(int col, int row) {
    return qRgb(col * 25, row * 100, 200);
}
QRgb thumbEnd(int col, int row) {
    return qRgb(col * 25, row * 100, 250);
}
// The skin is 9 cells across and 3 down. The tests read columns 0 to 3 as the vertical up arrow,
// down arrow, thumb and track, and columns 4 to 7 as their horizontal counterparts. Rows 0, 1 and
// 2 are read as normal, hot and pressed.
QImage flatSkin() {
    QImage img(9 * kCell, 3 * kCell, QImage::Format_RGB32);
    QPainter p(&img);
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 3; ++row) {
            const QRect r(col * kCell, row * kCell, kCell, kCell);
            p.fillRect(r, QColor(cellColour(col, row)));
            if (col == 2) {
                // Column 2 is the vertical thumb, so its ends are horizontal bands. r.bottom() is
                // y + 9, so the end band covers the cell's rows 7 to 9.
                p.fillRect(QRect(r.x(), r.y(), kCell, 3), QColor(thumbStart(col, row)));
                p.fillRect(QRect(r.x(), r.bottom() - 2, kCell, 3), QColor(thumbEnd(col, row)));
            } else if (col == 6) {
                // Column 6 is the horizontal thumb, so its bands run down the cell's first and
                // last 3 columns.
                p.fillRect(QRect(r.x(), r.y(), 3, kCell), QColor(thumbStart(col, row)));
                p.fillRect(QRect(r.right() - 2, r.y(), 3, kCell), QColor(thumbEnd(col, row)));
            }
        }
    }
    return img;
}

// The owner of the editor's lists: moves by one line or one page and keeps the position
// inside nMin .. nMax - nPage + 1.
class ScrollBar : public WindowFixture {
protected:
    // make replaces any earlier bar, so one test can build several in turn. The skin then
    // overrides the 40-pixel thickness set by setGeometry, as SkinSetsTheThickness checks.
    void make(Qt::Orientation o, int length, SkinScrollInfo info) {
        bar = std::make_unique<CSkinScrollBar>(o, nullptr);
        if (o == Qt::Vertical)
            bar->setGeometry(0, 0, 40, length);
        else
            bar->setGeometry(0, 0, length, 40);
        bar->setSkin(flatSkin());
        bar->setScrollInfo(info);
        // The handler records every notification. Unless ownerMoves is false, it then acts as the
        // owner: codes 0 and 1 step one line, 2 and 3 step one page, and any other code takes pos.
        // The result is clamped and written back with only the position flag, so with nMax 108 and
        // nPage 9 the position stops at 100.
        bar->setScrollHandler([this](int code, int pos) {
            codes.push_back({code, pos});
            if (!ownerMoves)
                return;
            SkinScrollInfo s = bar->scrollInfo();
            int p = s.nPos;
            switch (code) {
            case 0:
                --p;
                break;
            case 1:
                ++p;
                break;
            case 2:
                p -= s.nPage;
                break;
            case 3:
                p += s.nPage;
                break;
            default:
                p = pos;
            }
            s.nPos = std::clamp(p, s.nMin, s.nMax - s.nPage + 1);
            bar->setScrollInfo(s, CSkinScrollBar::kInfoPos);
        });
    }
    void mouse(QEvent::Type type, int along) {
        // The pointer sits 5 pixels across the bar, inside its 10-pixel thickness.
        const QPoint p = bar->orientation() == Qt::Vertical ? QPoint(5, along) : QPoint(along, 5);
        sendMouse(bar.get(), type, p);
    }
    // The whole widget is grabbed on each call, so a check sees what the latest events painted.
    QRgb pixel(int along, int across = 5) {
        const QImage img = bar->grab().toImage();
        return bar->orientation() == Qt::Vertical ? img.pixel(across, along)
                                                  : img.pixel(along, across);
    }
    std::vector<int> codesOnly() const {
        std::vector<int> v;
        for (auto [c, p] : codes)
            v.push_back(c);
        return v;
    }

    std::unique_ptr<CSkinScrollBar> bar;
    std::vector<std::pair<int, int>> codes;
    // With ownerMoves false a test sees what the bar does on its own, while the position stays
    // where it was.
    bool ownerMoves = true;
};

} // namespace

TEST_F(ScrollBar, SkinSetsTheThickness) {
    make(Qt::Vertical, 200, {});
    EXPECT_EQ(bar->size(), QSize(kCell, 200));
    EXPECT_EQ(bar->cellSize(), kCell);
    make(Qt::Horizontal, 150, {});
    EXPECT_EQ(bar->size(), QSize(150, kCell));
    EXPECT_EQ(bar->barLength(), 150);
}

// With nPage 1 the last position is 12, equal to nMax. The press sends line down and the owner
// moves to 11. The delay handler starts the repeat and acts at once, reaching 12; the next repeat
// tick sends nothing and stops its timer.
TEST_F(ScrollBar, ArrowRepeatsUntilTheOwnerReachesTheEnd) {
    make(Qt::Vertical, 200, {0, 12, 1, 10});
    mouse(QEvent::MouseButtonPress, 195);
    EXPECT_EQ(codesOnly(), (std::vector<int>{1})); // once at the press
    EXPECT_TRUE(bar->delayTimerActive());
    EXPECT_FALSE(bar->repeatTimerActive());
    bar->delayTimerFired(); // 500 ms later: repeat starts and acts at once
    EXPECT_FALSE(bar->delayTimerActive());
    EXPECT_TRUE(bar->repeatTimerActive());
    EXPECT_TRUE(bar->isRepeating());
    EXPECT_EQ(codesOnly(), (std::vector<int>{1, 1}));
    EXPECT_EQ(bar->scrollInfo().nPos, 12);
    bar->repeatTimerFired(); // nPos = nMax: the repeat ends
    EXPECT_FALSE(bar->repeatTimerActive());
    EXPECT_EQ(codes.size(), 2u);
    mouse(QEvent::MouseButtonRelease, 195);
    EXPECT_EQ(bar->pressedPart(), kScrollPartNone);
    EXPECT_FALSE(bar->isRepeating());

    // Up arrow on a list at its start: one code, then the repeat stops at nMin.
    codes.clear();
    // With ownerMoves false nPos stays at nMin 0. After the press's single line-up code, the delay
    // handler starts no repeat.
    make(Qt::Vertical, 200, {0, 12, 1, 0});
    ownerMoves = false;
    mouse(QEvent::MouseButtonPress, 3);
    bar->delayTimerFired();
    EXPECT_EQ(codesOnly(), (std::vector<int>{0}));
    EXPECT_FALSE(bar->repeatTimerActive());
}

TEST_F(ScrollBar, HeldArrowPausesOutsideAndStopsOnRelease) {
    // The owner's last position is nMax - nPage + 1, never nMax: only the release ends it.
    make(Qt::Vertical, 200, {0, 108, 9, 99});
    // From 99, the press and the two timer ticks each notify, and the owner clamps at 100. Since
    // 100 is below nMax 108, the repeat goes on.
    mouse(QEvent::MouseButtonPress, 195);
    bar->delayTimerFired();
    bar->repeatTimerFired();
    EXPECT_EQ(codesOnly(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(bar->scrollInfo().nPos, 100);
    mouse(QEvent::MouseMove, 100); // off the arrow: paused
    bar->repeatTimerFired();
    // While the pointer is off the pressed arrow, ticks keep the timer running but send nothing.
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_TRUE(bar->repeatTimerActive());
    mouse(QEvent::MouseMove, 192); // back: notifications resume
    bar->repeatTimerFired();
    EXPECT_EQ(codes.size(), 4u);
    mouse(QEvent::MouseButtonRelease, 192);
    EXPECT_FALSE(bar->repeatTimerActive());
    EXPECT_FALSE(bar->delayTimerActive());
    EXPECT_EQ(bar->scrollInfo().nPos, 100);
}

// Each page-down moves the thumb by one page, and the repeat must end once the thumb covers the
// pointer. The loop caps ticks at 50, so a repeat that never stops fails instead of hanging.
TEST_F(ScrollBar, HeldTrackPagesUntilTheThumbReachesThePointer) {
    make(Qt::Vertical, 200, {0, 108, 9, 0});
    const int pointer = 150;
    mouse(QEvent::MouseButtonPress, pointer);
    EXPECT_EQ(codesOnly(), (std::vector<int>{kScrollPageDown}));
    bar->delayTimerFired();
    int ticks = 0;
    while (bar->repeatTimerActive() && ticks < 50) {
        bar->repeatTimerFired();
        ++ticks;
    }
    EXPECT_LT(ticks, 50);
    const ScrollBarLayout l = scrollBarLayout(200, kCell, bar->scrollInfo(), -1, true);
    EXPECT_TRUE(pointer >= l.begin(kScrollPartThumb) && pointer < l.end(kScrollPartThumb));
    for (auto [code, pos] : codes)
        EXPECT_EQ(code, kScrollPageDown);
    // Moving the pointer off the region pauses paging.
    codes.clear();
    mouse(QEvent::MouseButtonRelease, pointer);
    // The pointer leaves the page-up region before the delay fires, so only the press's code is
    // sent.
    mouse(QEvent::MouseButtonPress, 20); // page up
    mouse(QEvent::MouseMove, 196);
    bar->delayTimerFired();
    EXPECT_EQ(codesOnly(), (std::vector<int>{kScrollPageUp}));
}

// The grip is mid-thumb, and pressing it starts a drag without a notification. The first move far
// past the end clamps to 100 and sends a track code. The second move clamps to the same 100 and
// sends nothing.
TEST_F(ScrollBar, DragPastTheEndStopsAtTheLastPosition) {
    make(Qt::Vertical, 200, {0, 108, 9, 0});
    ownerMoves = false; // the bar itself never moves the position
    const ScrollBarLayout l = scrollBarLayout(200, kCell, bar->scrollInfo(), -1, true);
    const int grip = l.thumbTop + l.thumb / 2;
    mouse(QEvent::MouseButtonPress, grip);
    EXPECT_TRUE(bar->isDragging());
    EXPECT_TRUE(codes.empty());
    mouse(QEvent::MouseMove, grip + 1000);
    mouse(QEvent::MouseMove, grip + 2000); // no change, no second notification
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], (std::pair<int, int>{kScrollThumbTrack, 100}));
    EXPECT_EQ(bar->scrollInfo().nTrackPos, 100);
    EXPECT_EQ(bar->scrollInfo().nPos, 0);
    // On release the bar sends the final position and resets nTrackPos to -1. nPos stays 0, since
    // only the owner sets it.
    mouse(QEvent::MouseButtonRelease, grip + 2000);
    EXPECT_EQ(codes.back(), (std::pair<int, int>{kScrollThumbPosition, 100}));
    EXPECT_EQ(bar->scrollInfo().nTrackPos, -1);
    EXPECT_EQ(bar->scrollInfo().nPos, 0);
    EXPECT_FALSE(bar->isDragging());
}

// nMax 8 with nPage 9 makes the hit-test thumb fill the track, so pixel 60 starts a drag. Every
// position clamps to 0, so the move sends nothing and the release sends position 0.
TEST_F(ScrollBar, WholeRangeInViewGripsAnInvisibleThumb) {
    make(Qt::Vertical, 200, {0, 8, 9, 0});
    mouse(QEvent::MouseButtonPress, 60);
    EXPECT_TRUE(bar->isDragging());
    mouse(QEvent::MouseMove, 150);
    mouse(QEvent::MouseButtonRelease, 150);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], (std::pair<int, int>{kScrollThumbPosition, 0}));
}

// The double click lands on the down arrow, yet it sends no notification and starts no delay
// timer.
TEST_F(ScrollBar, DoubleClickIsSwallowed) {
    make(Qt::Vertical, 200, {0, 108, 9, 50});
    mouse(QEvent::MouseButtonDblClick, 195);
    mouse(QEvent::MouseButtonRelease, 195);
    EXPECT_TRUE(codes.empty());
    EXPECT_FALSE(bar->delayTimerActive());
}

// adjustRangeMax changes nMax by delta and clamps nPos without notifying. Removing one row from
// nMax 108 at position 100 lowers the last position to 99. In these cases nMax stops at 8, where
// one 9-row page covers 0..8.
TEST_F(ScrollBar, AdjustRangeKeepsThePositionInside) {
    struct Case {
        SkinScrollInfo before;
        int delta;
        int nMax, nPos;
    };
    const Case cases[] = {
        {{0, 108, 9, 100}, -1, 107, 99}, // the last row went: the view follows
        {{0, 108, 9, 40}, 1, 109, 40},   //
        {{0, 8, 9, 0}, -20, 8, 0},       // below zero: an empty list
        {{0, 9, 9, 1}, -1, 8, 0},        //
    };
    for (const Case& c : cases) {
        make(Qt::Vertical, 200, c.before);
        bar->adjustRangeMax(c.delta);
        const SkinScrollInfo s = bar->scrollInfo();
        EXPECT_EQ(s.nMax, c.nMax) << c.before.nMax << " " << c.delta;
        EXPECT_EQ(s.nPos, c.nPos) << c.before.nMax << " " << c.delta;
        EXPECT_EQ(s.nPage, c.before.nPage);
        EXPECT_TRUE(codes.empty());
    }
}

TEST_F(ScrollBar, InfoFlagsSelectWhatIsCopied) {
    make(Qt::Vertical, 200, {0, 108, 9, 50});
    // Under kInfoPage only nPage is taken from {5, 6, 7, 8}.
    bar->setScrollInfo({5, 6, 7, 8}, CSkinScrollBar::kInfoPage);
    SkinScrollInfo s = bar->scrollInfo();
    EXPECT_EQ(s.nMin, 0);
    EXPECT_EQ(s.nMax, 108);
    EXPECT_EQ(s.nPage, 7);
    EXPECT_EQ(s.nPos, 50);
    // Reading with kInfoPos fills only nPos; the other fields read 0, as nMax and nTrackPos show.
    s = bar->scrollInfo(CSkinScrollBar::kInfoPos);
    EXPECT_EQ(s.nMax, 0);
    EXPECT_EQ(s.nPos, 50);
    EXPECT_EQ(s.nTrackPos, 0); // not asked for
}

// Painting uses the layout without the hit-test rule. The thumb must be longer than 10 pixels so
// that it has two ends and a tiled middle.
TEST_F(ScrollBar, PaintsEveryPartFromItsCell) {
    make(Qt::Vertical, 200, {0, 108, 9, 50});
    const ScrollBarLayout l = scrollBarLayout(200, kCell, bar->scrollInfo(), -1, false);
    ASSERT_GT(l.thumb, 10);
    EXPECT_EQ(pixel(5), cellColour(0, 0));
    EXPECT_EQ(pixel(195), cellColour(1, 0));
    EXPECT_EQ(pixel(l.thumbTop - 1), cellColour(3, 0));
    EXPECT_EQ(pixel(l.thumbTop + l.thumb), cellColour(3, 0));
    // Three slices: ends from the cell's first and last 3 lines, the middle tiled.
    EXPECT_EQ(pixel(l.thumbTop), thumbStart(2, 0));
    EXPECT_EQ(pixel(l.thumbTop + 2), thumbStart(2, 0));
    EXPECT_EQ(pixel(l.thumbTop + l.thumb / 2), cellColour(2, 0));
    EXPECT_EQ(pixel(l.thumbTop + l.thumb - 3), thumbEnd(2, 0));
    EXPECT_EQ(pixel(l.thumbTop + l.thumb - 1), thumbEnd(2, 0));

    // Hover, press and leaving the pressed arrow.
    mouse(QEvent::MouseMove, 195);
    EXPECT_EQ(bar->hotPart(), kScrollPartLineDown);
    EXPECT_EQ(pixel(195), cellColour(1, 1));
    mouse(QEvent::MouseMove, l.thumbTop + 5);
    EXPECT_EQ(pixel(195), cellColour(1, 0));
    EXPECT_EQ(pixel(l.thumbTop + l.thumb / 2), cellColour(2, 1));
    mouse(QEvent::MouseMove, 150);
    EXPECT_EQ(bar->hotPart(), kScrollPartPageDown);
    EXPECT_EQ(pixel(150), cellColour(3, 0)); // the track has no hot look
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar.get(), &leave);
    EXPECT_EQ(bar->hotPart(), kScrollPartNone);

    ownerMoves = false;
    // A pressed arrow draws from row 2 only while the pointer stays on it.
    mouse(QEvent::MouseButtonPress, 195);
    EXPECT_EQ(pixel(195), cellColour(1, 2));
    mouse(QEvent::MouseMove, 150);
    EXPECT_EQ(pixel(195), cellColour(1, 0));
    mouse(QEvent::MouseButtonRelease, 150);

    // While dragged the thumb is drawn pressed at its track position.
    mouse(QEvent::MouseButtonPress, l.thumbTop + 5);
    // The thumb is now drawn from the pressed row at the layout for nTrackPos. nPos, still
    // unchanged because ownerMoves is false, no longer decides where it is drawn.
    mouse(QEvent::MouseMove, l.thumbTop + 25);
    const ScrollBarLayout d =
        scrollBarLayout(200, kCell, bar->scrollInfo(), bar->scrollInfo().nTrackPos, false);
    EXPECT_GT(d.thumbTop, l.thumbTop);
    EXPECT_EQ(pixel(d.thumbTop + d.thumb / 2), cellColour(2, 2));
    EXPECT_EQ(pixel(l.thumbTop + 1), cellColour(3, 0)); // the old place is track again
}

TEST_F(ScrollBar, ShortAndHorizontalBars) {
    // Shorter than two cells: each arrow takes half, stretched; no track, no thumb.
    make(Qt::Vertical, 14, {0, 108, 9, 0});
    // A 14-pixel bar gives each arrow 7 pixels, so pixel 2 shows the up arrow cell and pixel 11
    // the down arrow cell.
    EXPECT_EQ(pixel(2), cellColour(0, 0));
    EXPECT_EQ(pixel(11), cellColour(1, 0));

    // A horizontal bar draws from columns 4 to 7, and the thumb's start band runs across its first
    // columns.
    make(Qt::Horizontal, 200, {0, 108, 9, 50});
    const ScrollBarLayout l = scrollBarLayout(200, kCell, bar->scrollInfo(), -1, false);
    EXPECT_EQ(pixel(5), cellColour(4, 0));
    EXPECT_EQ(pixel(195), cellColour(5, 0));
    EXPECT_EQ(pixel(l.thumbTop), thumbStart(6, 0));
    EXPECT_EQ(pixel(l.thumbTop + l.thumb / 2), cellColour(6, 0));
    EXPECT_EQ(pixel(l.thumbTop - 1), cellColour(7, 0));
    // The right arrow at 195 sends line down and the left arrow at 2 sends line up, in that order.
    mouse(QEvent::MouseButtonPress, 195);
    mouse(QEvent::MouseButtonRelease, 195);
    mouse(QEvent::MouseButtonPress, 2);
    EXPECT_EQ(codesOnly(), (std::vector<int>{kScrollLineDown, kScrollLineUp}));
}

// At 1.5, scaledSkin turns 10-pixel cells into 15-pixel ones but keeps the thumb ends 3 pixels
// thick. The vertical thumb keeps its end colours in rows 0..2 and 12..14. The horizontal thumb at
// x 90 keeps its start band at x 91 and its end band at x 103, read in row 1, which spans y
// 15..29.
TEST(ScrollBarSkin, ScalingKeepsTheThumbEnds) {
    const QImage skin = flatSkin();
    const QImage s = CSkinScrollBar::scaledSkin(skin, 1.5f);
    ASSERT_EQ(s.size(), QSize(9 * 15, 3 * 15));
    EXPECT_EQ(s.pixel(7, 7), cellColour(0, 0));
    EXPECT_EQ(s.pixel(5 * 15 + 7, 2 * 15 + 7), cellColour(5, 2));
    const int x = 2 * 15 + 7;
    for (int y : {0, 1, 2})
        EXPECT_EQ(s.pixel(x, y), thumbStart(2, 0)) << y;
    EXPECT_EQ(s.pixel(x, 7), cellColour(2, 0));
    for (int y : {12, 13, 14})
        EXPECT_EQ(s.pixel(x, y), thumbEnd(2, 0)) << y;
    const int hx = 6 * 15;
    EXPECT_EQ(s.pixel(hx + 1, 22), thumbStart(6, 1));
    EXPECT_EQ(s.pixel(hx + 13, 22), thumbEnd(6, 1));
    // Scale 1 leaves the skin as it is.
    EXPECT_EQ(CSkinScrollBar::scaledSkin(skin, 1.0f), skin);
}
