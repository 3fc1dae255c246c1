#pragma once

// The base of every skinned window: a borderless dialog whose whole surface is drawn
// from its pictures and whose buttons, key areas and labels are SkinButton records.
// It shapes the window from the colour key, tracks hover by hit test, drags the window
// by any free spot, offers 6-pixel sizing strips on the right and bottom, dispatches
// clicks and paints into a design-pixel canvas stretched by the display scale.
//
// Window pixels (record rectangles, hit tests, frames) are device pixels: on a screen
// whose desktop scales by a device-pixel ratio, the window is that many times smaller in
// Qt's logical pixels and its frame is put on screen one to one, so it stays sharp.

#include "app/shell/SkinButton.h"
#include "app/shell/SkinFocus.h"
#include "app/shell/SkinGeometry.h"
#include "app/shell/WindowMessages.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include <map>
#include <string>
#include <vector>

class QPainter;
class QPlainTextEdit;

class SkinWindow : public QDialog, public MessageTarget {
public:
    SkinWindow(QWidget* parent, std::size_t recordCount, QColor colourKey);
    ~SkinWindow() override;

    // The window's handle for posted messages; valid until the window is destroyed.
    WindowHandle handle() const { return windowHandleId; }

    std::vector<SkinButton> buttons;
    // Last client mouse position seen by the hit test; (-1, -1) when the mouse is away.
    QPoint lastMouse{-1, -1};

    // What the pointer is over at a client point (window pixels); updates hover flags and
    // repaints the records whose flag changed.
    HitZone hitTest(QPoint clientPoint);
    // The command of a click at a client point (-1: none).
    int commandAt(QPoint clientPoint) const;
    // The record that takes the clicks for an id: a button or key area, never the label
    // with the same id; nullptr when there is none.
    SkinButton* hitRecord(int id);
    // Runs a left-button release at a client point, as a click would.
    void clickAt(QPoint clientPoint);

    // The finished frame in window pixels, as it is put on screen.
    QImage renderFrame();
    // The window's size in window pixels.
    QSize windowPixelSize() const { return framePixelSize; }

    // The window's outline from the colour key, in window pixels (empty: the whole
    // rectangle).
    const QRegion& shape() const { return shapeRegion; }
    // The window as it looks on screen, with what the colour key cuts away transparent.
    QImage screenshot();

    // Stretches a design-pixel canvas to size. Pixels of the colour key next to the
    // outline first take the colour of the body beside them, so smoothing never blends
    // the key into the edge of the window.
    static QImage stretchCanvas(const QImage& canvas, QSize size, QRgb colourKey);

    // Standard colours of a read-only text box: orange text on the dark brush, no caret.
    static void styleReadOnlyTextBox(QPlainTextEdit* box);

    void handlePostedMessage(unsigned, std::uintptr_t, std::intptr_t) override {}

    // --- the keyboard and screen readers (SkinFocus.cpp, SkinAccessible.cpp) ---
    // The record with the keyboard focus (an index into buttons), -1 when none. It holds the
    // window's focus only while the window itself, not a child widget, has the focus.
    int focusedRecord() const { return focusIndex; }
    // Whether the focus ring is drawn: the window is the active one and has the focus
    // itself, on a record.
    bool recordFocusShown() const;
    // Gives a record (an index) the keyboard focus, and the window the focus with it.
    void focusRecord(int index);
    // Acts on a record as a click on its centre does, through the same path.
    void activateRecord(int index);
    // A record that is used and in play now.
    bool recordShown(const SkinButton& b) const { return b.used() && recordInPlay(b); }
    // Window pixels per design pixel.
    float designScale() const { return skinScale(); }
    // A stop of the keyboard now: a hit area in play, not an empty list row.
    bool recordFocusable(std::size_t index) const;
    // The keyboard's stops in Tab order: a record index (a group by the member that takes
    // the focus when it is entered) or a child widget.
    struct FocusStop {
        int record = -1;
        QWidget* widget = nullptr;
    };
    std::vector<FocusStop> focusStops() const;
    // The label record a hit area belongs to: the one in play whose rectangle overlaps the
    // area most; nullptr when none does.
    const SkinButton* labelOf(const SkinButton& b) const;
    virtual SkinRole recordRole(const SkinButton& b) const;
    // The record's name in the current language: its caption, else its label's, else a
    // mark's own name.
    virtual std::u16string recordName(const SkinButton& b) const;
    virtual SkinMark markOf(const SkinButton&) const { return SkinMark::None; }
    // The checked (toggle, check box, radio button) or selected (tab, list row) state a
    // reader tells; the record's checked flag by default.
    virtual bool recordChecked(const SkinButton& b) const { return b.checked != 0; }
    // Records of one group (not 0) are one Tab stop; the arrow keys move between them. The
    // key areas of a keyboard picture are a group by default.
    virtual int focusGroup(const SkinButton& b) const;
    // While true (a capture runs, an in-place editor is open) Tab, Return, Space and the
    // arrows are not taken for moving or pressing.
    virtual bool keysAreData() const { return false; }
    // The language the window shows its texts in ("zh-CN" or "en-US").
    std::string language() const { return skinLanguage(); }

protected:
    // The record that takes the focus first (an index; -1: the first stop that is not a
    // mark).
    virtual int firstFocus() const { return -1; }
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;

    virtual float skinScale() const = 0;
    virtual std::string skinLanguage() const = 0;
    // A left-button release; by default the first hit record's id goes to onCommand.
    virtual void onLeftButtonUp(QPoint clientPoint);
    virtual void onCommand(int) {}
    // Called after a record's state picture or label text is drawn.
    virtual void afterRecordPainted(QPainter&, std::size_t) {}
    // Window-specific drawing after all records.
    virtual void paintExtras(QPainter&) {}
    // Brings record states up to date before a frame is drawn.
    virtual void beforePaint() {}
    virtual int labelAlignment(const SkinButton& label) const;
    // Whether a record takes part in hit tests, clicks and painting now. A window that
    // shows one page of its records at a time leaves the others out.
    virtual bool recordInPlay(const SkinButton&) const { return true; }
    // Whether a record under the mouse is drawn from the hover picture (every hit area by
    // default; some windows keep their key areas as they are).
    virtual bool showsHoverPicture(const SkinButton&) const { return true; }

    // Images borrowed from the application; any of them may be empty.
    void setImages(const QImage& background, const QImage& hoverImage, const QImage& checkedImage);
    // Sizes the window from the background picture (or designFallback when it is
    // missing), centres it on the screen and shapes it from the colour key.
    void placeWindow(QSize designFallback);
    // Centres the window again over another window.
    void centreOver(const QWidget* owner);
    // Multiplies the rectangle of every record that is not a label.
    void scaleButtons();

    QSize designSize() const { return canvasSize; }

    // Device pixels per logical pixel of the window's screen.
    qreal pixelRatio() const;
    // A rectangle in window pixels as Qt's logical widget coordinates (for child widgets).
    QRect logicalRect(const SkinRect& r) const;
    // Font i of the application's table (character height i window pixels) for a child
    // widget, which Qt sizes in logical pixels.
    QFont childFont(int index) const;
    // A point of a mouse event in window pixels.
    QPoint toWindowPixels(QPointF logical) const;

    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

    void drawCanvas(QPainter& canvas);
    QImage renderCanvas();
    // Draws a record's caption: a label in its design rectangle, a list row in its own
    // rectangle brought back to design pixels. Single lines that do not fit end in "...";
    // a caption with line breaks is set line by line.
    void drawCaption(QPainter& p, const SkinButton& b);

private:
    void applyColourKeyMask();

    WindowHandle windowHandleId = 0;
    QColor colourKey;
    QSize framePixelSize;
    QImage backgroundImage;
    QImage hoverImageSet;
    QImage checkedImageSet;
    QSize canvasSize;
    QRegion shapeRegion;
    int focusIndex = -1;
    // The member of each focus group that had the focus last.
    std::map<int, int> groupFocus;
    bool moveFocusInGroup(FocusDirection direction);
    int entryOfGroup(int group) const;
    // A focus on a record that left play (another category shown) goes to the first one.
    void keepFocusInPlay();
};
