#include "app/shell/SkinWindow.h"

#include "app/config/VisibleText.h"
#include "app/shell/AppResources.h"
#include "app/shell/Desktop.h"
#include "app/shell/SkinAccessible.h"
#include "app/shell/TranslucentFrame.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

SkinWindow::SkinWindow(QWidget* parent, std::size_t recordCount, QColor key)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), buttons(recordCount), colourKey(key) {
    windowHandleId = MessageBridge::registerWindow(this);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The records take the keyboard focus through the window (Tab, not a click, so a click
    // on the skin leaves a text box its focus); screen readers see them through its
    // accessible object.
    setFocusPolicy(Qt::TabFocus);
    installSkinAccessibility();
}

SkinWindow::~SkinWindow() {
    MessageBridge::unregisterWindow(windowHandleId);
}

void SkinWindow::setImages(const QImage& background, const QImage& hoverImage,
                           const QImage& checkedImage) {
    backgroundImage = background;
    hoverImageSet = hoverImage;
    checkedImageSet = checkedImage;
}

void SkinWindow::placeWindow(QSize designFallback) {
    canvasSize = backgroundImage.isNull() ? designFallback : backgroundImage.size();
    const float s = skinScale();
    const int w = static_cast<int>(s * static_cast<float>(canvasSize.width()));
    const int h = static_cast<int>(s * static_cast<float>(canvasSize.height()));
    framePixelSize = QSize(w, h);
    // Sizes and the centring are worked out in device pixels, then handed to Qt in its
    // logical pixels.
    const qreal ratio = pixelRatio();
    QRect screen(0, 0, 1920, 1080);
    if (QScreen* sc = QGuiApplication::primaryScreen())
        screen = sc->geometry();
    const float screenWidth = static_cast<float>(toDevicePixels(screen.width(), ratio));
    const float screenHeight = static_cast<float>(toDevicePixels(screen.height(), ratio));
    const int left =
        static_cast<int>((screenWidth - s * static_cast<float>(canvasSize.width())) * 0.5f);
    const int top =
        static_cast<int>((screenHeight - s * static_cast<float>(canvasSize.height())) * 0.5f);
    // The skin has one size; the window has no sizing style of its own.
    setFixedSize(static_cast<int>(std::ceil(w / ratio)), static_cast<int>(std::ceil(h / ratio)));
    QPoint at(screen.left() + static_cast<int>(left / ratio),
              screen.top() + static_cast<int>(top / ratio));
    // Centred on the screen, but never under a panel or beyond the free area's edges
    // where the window fits in it.
    if (const QRect free = desktop().availableArea(); !free.isEmpty()) {
        at.setX(std::max(free.left(), std::min(at.x(), free.right() + 1 - width())));
        at.setY(std::max(free.top(), std::min(at.y(), free.bottom() + 1 - height())));
    }
    move(at);
    // Where windows are composed, the colour key becomes transparent pixels (a shape alone
    // is not drawn there: Wayland ignores it for the picture, Xwayland shows black);
    // the window must know before it first appears.
    if (!testAttribute(Qt::WA_WState_Created))
        setAttribute(Qt::WA_TranslucentBackground, desktop().composesWindows());
    applyColourKeyMask();
}

void SkinWindow::centreOver(const QWidget* owner) {
    if (!owner)
        return;
    const QRect o = owner->frameGeometry();
    move(o.left() + (o.width() - width()) / 2, o.top() + (o.height() - height()) / 2);
}

void SkinWindow::applyColourKeyMask() {
    if (backgroundImage.isNull()) {
        shapeRegion = QRegion();
        clearMask();
        return;
    }
    // Pixels in the key colour are cut out of the window; the mask follows the stretch.
    // (In a QBitmap region the set bits are the kept pixels; MaskInColor sets the others.)
    const QImage mask = backgroundImage.createMaskFromColor(colourKey.rgb(), Qt::MaskInColor);
    auto regionAt = [&mask](QSize size) {
        if (size == mask.size())
            return QRegion(QBitmap::fromImage(mask));
        return QRegion(
            QBitmap::fromImage(mask.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    };
    shapeRegion = regionAt(framePixelSize);
    // The offscreen platform cannot shape windows and says so on every call.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        setMask(pixelRatio() == 1.0 ? shapeRegion : regionAt(size()));
}

qreal SkinWindow::pixelRatio() const {
    const qreal r = devicePixelRatioF();
    return r > 0 ? r : 1.0;
}

QRect SkinWindow::logicalRect(const SkinRect& r) const {
    const qreal ratio = pixelRatio();
    const int left = static_cast<int>(std::floor(r.left / ratio));
    const int top = static_cast<int>(std::floor(r.top / ratio));
    const int right = static_cast<int>(std::ceil(r.right / ratio));
    const int bottom = static_cast<int>(std::ceil(r.bottom / ratio));
    return QRect(left, top, right - left, bottom - top);
}

QFont SkinWindow::childFont(int index) const {
    QFont f = AppResources::current().font(index);
    const qreal ratio = pixelRatio();
    if (ratio != 1.0 && f.pixelSize() > 0)
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() / ratio))));
    return f;
}

QPoint SkinWindow::toWindowPixels(QPointF p) const {
    const qreal ratio = pixelRatio();
    return QPoint(static_cast<int>(std::floor(p.x() * ratio)),
                  static_cast<int>(std::floor(p.y() * ratio)));
}

void SkinWindow::scaleButtons() {
    scaleRecords(buttons.data(), buttons.size(), skinScale());
}

HitZone SkinWindow::hitTest(QPoint p) {
    lastMouse = p;
    std::vector<std::size_t> changed;
    const QSize client = framePixelSize.isEmpty() ? size() : framePixelSize;
    const HitZone zone = hitTestRecords(buttons.data(), buttons.size(), p.x(), p.y(),
                                        client.width(), client.height(), &changed,
                                        [this](const SkinButton& b) { return recordInPlay(b); });
    for (std::size_t i : changed)
        update(logicalRect(buttons[i].rect));
    return zone;
}

int SkinWindow::commandAt(QPoint p) const {
    return dispatchCommand(buttons.data(), buttons.size(), p.x(), p.y(),
                           [this](const SkinButton& b) { return recordInPlay(b); });
}

SkinButton* SkinWindow::hitRecord(int id) {
    for (SkinButton& b : buttons)
        if (b.id == id && b.hitArea())
            return &b;
    return nullptr;
}

void SkinWindow::clickAt(QPoint p) {
    onLeftButtonUp(p);
}

void SkinWindow::onLeftButtonUp(QPoint p) {
    onCommand(commandAt(p));
}

void SkinWindow::mouseMoveEvent(QMouseEvent* e) {
    hitTest(toWindowPixels(e->position()));
    QDialog::mouseMoveEvent(e);
}

void SkinWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const HitZone zone = hitTest(toWindowPixels(e->position()));
        QWindow* w = windowHandle();
        if (w) {
            switch (zone) {
            case HitZone::Caption:
                w->startSystemMove();
                break;
            case HitZone::Right:
                w->startSystemResize(Qt::RightEdge);
                break;
            case HitZone::Bottom:
                w->startSystemResize(Qt::BottomEdge);
                break;
            case HitZone::BottomRight:
                w->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
                break;
            case HitZone::Client:
                break;
            }
        }
    }
    QDialog::mousePressEvent(e);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        onLeftButtonUp(toWindowPixels(e->position()));
    QDialog::mouseReleaseEvent(e);
}

void SkinWindow::leaveEvent(QEvent* e) {
    // The pointer left the window: nothing is under it any more.
    hitTest(QPoint(-1, -1));
    lastMouse = QPoint(-1, -1);
    update();
    QDialog::leaveEvent(e);
}

int SkinWindow::labelAlignment(const SkinButton& label) const {
    // The value 4 (vertical centring) only matters for single lines and is not used.
    switch (label.textFormat & 3) {
    case 0:
        return Qt::AlignLeft;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

void SkinWindow::drawCanvas(QPainter& p) {
    const float s = skinScale();
    if (!backgroundImage.isNull())
        p.drawImage(0, 0, backgroundImage);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const SkinButton& b = buttons[i];
        if (!b.used() || !recordInPlay(b))
            continue;
        if (!b.isLabel) {
            const QImage* source = nullptr;
            if (b.checked)
                source = &checkedImageSet;
            else if (b.rect.contains(lastMouse.x(), lastMouse.y()) && showsHoverPicture(b))
                source = &hoverImageSet;
            if (source && !source->isNull()) {
                const DesignArea a = toDesignArea(b.rect, s);
                const QRect r(a.x, a.y, a.width, a.height);
                p.drawImage(r.topLeft(), *source, r);
            }
        }
        if (b.isLabel || b.isListText)
            drawCaption(p, b);
        afterRecordPainted(p, i);
    }
    paintExtras(p);
    if (recordFocusShown()) {
        const DesignArea a = toDesignArea(buttons[static_cast<std::size_t>(focusIndex)].rect, s);
        paintFocusRing(p, {a.x, a.y, a.x + a.width, a.y + a.height});
    }
}

void SkinWindow::drawCaption(QPainter& p, const SkinButton& b) {
    if (!b.showCaption)
        return;
    // A list row shows names that came from a profile: whatever they hold is drawn visibly.
    QString text = QString::fromStdU16String(b.isListText ? visibleText(b.text(skinLanguage()))
                                                          : b.text(skinLanguage()));
    if (text.isEmpty())
        return;
    QRect r(b.rect.left, b.rect.top, b.rect.width(), b.rect.height());
    if (!b.isLabel) {
        const DesignArea a = toDesignArea(b.rect, skinScale());
        r = QRect(a.x, a.y, a.width, a.height);
    }
    const QFont& font = AppResources::current().font(b.fontSize);
    int flags = labelAlignment(b) | Qt::AlignTop;
    if (!text.contains(QLatin1Char('\n'))) {
        flags |= Qt::TextSingleLine;
        // A name typed by the user or a long key name may be wider than its place.
        const QFontMetrics fm(font);
        if (fm.horizontalAdvance(text) > r.width())
            text = fm.elidedText(text, Qt::ElideRight, r.width());
    }
    const SkinColor c = b.checked ? b.checkedTextColor : b.textColor;
    p.setPen(QColor(c.r, c.g, c.b));
    p.setFont(font);
    p.drawText(r, flags, text);
}

QImage SkinWindow::renderCanvas() {
    beforePaint();
    QImage canvas(canvasSize.isEmpty() ? QSize(1, 1) : canvasSize, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawCanvas(p);
    return canvas;
}

QImage SkinWindow::stretchCanvas(const QImage& canvas, QSize size, QRgb key) {
    if (canvas.size() == size || canvas.isNull())
        return canvas;
    // Smooth stretching mixes each window pixel from its neighbours in the canvas, up to
    // one canvas pixel away (two when shrinking a little); two rings of key pixels around
    // the body take the body's colour first.
    QImage bled = canvas.convertToFormat(QImage::Format_RGB32);
    const int w = bled.width();
    const int h = bled.height();
    key &= 0xFFFFFF;
    for (int ring = 0; ring < 2; ++ring) {
        const QImage before = bled;
        for (int y = 0; y < h; ++y) {
            const QRgb* above =
                y > 0 ? reinterpret_cast<const QRgb*>(before.constScanLine(y - 1)) : nullptr;
            const QRgb* row = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const QRgb* below =
                y + 1 < h ? reinterpret_cast<const QRgb*>(before.constScanLine(y + 1)) : nullptr;
            QRgb* out = reinterpret_cast<QRgb*>(bled.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if ((row[x] & 0xFFFFFF) != key)
                    continue;
                const QRgb* candidates[] = {x > 0 ? &row[x - 1] : nullptr,
                                            x + 1 < w ? &row[x + 1] : nullptr,
                                            above ? &above[x] : nullptr,
                                            below ? &below[x] : nullptr,
                                            above && x > 0 ? &above[x - 1] : nullptr,
                                            above && x + 1 < w ? &above[x + 1] : nullptr,
                                            below && x > 0 ? &below[x - 1] : nullptr,
                                            below && x + 1 < w ? &below[x + 1] : nullptr};
                for (const QRgb* c : candidates) {
                    if (c && (*c & 0xFFFFFF) != key) {
                        out[x] = *c;
                        break;
                    }
                }
            }
        }
    }
    return bled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage SkinWindow::renderFrame() {
    const QImage canvas = renderCanvas();
    const QSize target = framePixelSize.isEmpty() ? canvas.size() : framePixelSize;
    return stretchCanvas(canvas, target, colourKey.rgb());
}

QImage SkinWindow::screenshot() {
    QImage shot = grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (shapeRegion.isEmpty())
        return shot;
    QImage cut(shot.size(), QImage::Format_ARGB32);
    cut.fill(Qt::transparent);
    QPainter p(&cut);
    p.setClipRegion(shapeRegion);
    p.drawImage(0, 0, shot);
    return cut;
}

void SkinWindow::paintEvent(QPaintEvent*) {
    // The frame has the window's size in device pixels and goes on screen one to one.
    const bool translucent = testAttribute(Qt::WA_TranslucentBackground);
    QImage frame = translucent
                       ? translucentFrame(renderCanvas(), windowPixelSize(), colourKey.rgb())
                       : renderFrame();
    frame.setDevicePixelRatio(pixelRatio());
    QPainter out(this);
    // The transparent pixels replace what was there, they are not laid over it.
    if (translucent)
        out.setCompositionMode(QPainter::CompositionMode_Source);
    out.drawImage(QPoint(0, 0), frame);
}

void SkinWindow::styleReadOnlyTextBox(QPlainTextEdit* box) {
    box->setReadOnly(true);
    box->setFrameStyle(0);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setCursorWidth(0);
    QPalette pal = box->palette();
    pal.setBrush(QPalette::Base, AppResources::current().darkBrush().style() == Qt::NoBrush
                                     ? QBrush(QColor(20, 20, 20))
                                     : AppResources::current().darkBrush());
    pal.setColor(QPalette::Text, QColor(255, 111, 0));
    pal.setColor(QPalette::Window, QColor(20, 20, 20));
    box->setPalette(pal);
    box->setAutoFillBackground(true);
    // A light desktop scroll bar would break the dark skin.
    box->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: rgb(20,20,20); width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgb(70,76,88); border-radius: 4px;"
        " min-height: 24px; }"
        "QScrollBar::handle:vertical:hover { background: rgb(255,111,0); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}
