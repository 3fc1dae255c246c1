/*
 * A modal on-screen keyboard that lets the user pick one key or a combination and stores the pick
 * as device key codes. setUp fills the records, checks the preselected key in single mode and
 * builds the read-only pick box. A released click is held for kSingleClickWaitMs so that a double
 * click can take its place. A single click toggles a key and updates pickedCode, or pickedCodes
 * and pickedCount. In single mode a double click picks the key under the pointer and accepts. The
 * two timers and the doublePending and awaitingRelease flags order these steps.
 */
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/SkinImageIds.h"
#include "app/windows/virtualkeyboard/VirtualRecords.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

// The timers are created here rather than in setUp, so done and clickPending work even on a window
// that was never set up.
ZT40DialogVirtual::ZT40DialogVirtual(ConfigStore& s, QWidget* owner)
    : SkinWindow(owner, kVirtualRecordCount, QColor(0, 0, 255)), store(s) {
    setModal(true);
    clickTimer = new QTimer(this);
    clickTimer->setSingleShot(true);
    clickTimer->setInterval(kSingleClickWaitMs);
    connect(clickTimer, &QTimer::timeout, this, [this] { singleClickWaitEnded(); });
    doubleTimer = new QTimer(this);
    doubleTimer->setSingleShot(true);
    doubleTimer->setInterval(kDoubleClickWaitMs);
    connect(doubleTimer, &QTimer::timeout, this, [this] { doubleClickWaitEnded(); });
}

ZT40DialogVirtual::~ZT40DialogVirtual() = default;

float ZT40DialogVirtual::skinScale() const {
    return store.scale > 0 ? store.scale : 1.0f;
}

std::string ZT40DialogVirtual::skinLanguage() const {
    return store.language;
}

// Searches only records with key ids, so a command record never matches. Codes with no row, such
// as 0 or 75..77, return nullptr.
SkinButton* ZT40DialogVirtual::keyRecord(int code) {
    for (SkinButton& b : buttons)
        if (b.id >= kVirtualFirstKey && b.id <= kVirtualLastKey && b.key == code)
            return &b;
    return nullptr;
}

void ZT40DialogVirtual::setUp() {
    if (setUpDone)
        return;
    setUpDone = true;
    const AppResources& res = AppResources::current();
    const SkinImageTriple ids = virtualKeyboardImageIds();
    setImages(res.image(ids.background), res.image(ids.hover), res.image(ids.checked));
    placeWindow(QSize(kVirtualDesignWidth, kVirtualDesignHeight));
    centreOver(parentWidget());
    setWindowTitle(QString::fromUtf16(store.isChinese() ? u"虚拟键盘" : u"Virtual Keyboard"));

    fillVirtualRecords(buttons.data());
    // In mode 2 the store's previous combination is wiped and no key starts checked.
    if (pickMode == 2) {
        // A combination is always picked from scratch.
        for (int& c : store.pickedCodes)
            c = 0;
        store.pickedCount = 0;
    } else if (SkinButton* b = keyRecord(store.pickedCode)) {
        b->checked = 1;
    }

    const float s = skinScale();
    // Truncates the result. At scale 1.5, for example, the box's left edge 20 becomes 30 and its
    // width 500 becomes 750.
    auto scaled = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
    pickBox = new QPlainTextEdit(this);
    pickBox->setObjectName(QStringLiteral("pickBox"));
    pickBox->setProperty("controlId", kVirtualPickBoxId);
    styleReadOnlyTextBox(pickBox);
    const int left = scaled(kVirtualPickBoxRect.left);
    const int top = scaled(kVirtualPickBoxRect.top);
    pickBox->setGeometry(logicalRect({left, top, left + scaled(kVirtualPickBoxRect.width()),
                                      top + scaled(kVirtualPickBoxRect.height())}));
    // From scale 3.5 on the index passes the table's end; such screens get its largest font.
    pickBox->setFont(childFont(scaled(15)));
    // One line: a long combination scrolls so that the latest key stays in sight.
    pickBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The line sits in the middle of the box.
    const int line = QFontMetrics(pickBox->font()).lineSpacing();
    // Centres one line vertically, with a margin of at least 2. For example, a box 32 high with a
    // line spacing of 18 gets a margin of (32-18)/2-1 = 6.
    pickBox->document()->setDocumentMargin(std::max(2, (pickBox->height() - line) / 2 - 1));
    pickBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pickBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pickBox->setMouseTracking(false);

    scaleButtons();
    // Runs after the box exists, so it shows the starting pick at once.
    refreshPickBox();
}

int ZT40DialogVirtual::exec() {
    setUp();
    return QDialog::exec();
}

// A timer firing after close could otherwise run a click or accept a double click on a dialog that
// has already ended.
void ZT40DialogVirtual::done(int result) {
    // Nothing that was waiting may act on a closed window.
    clickTimer->stop();
    doubleTimer->stop();
    doublePending = false;
    awaitingRelease = false;
    QDialog::done(result);
}

// Outside mode 2 an unknown language gives empty text. In mode 2 the prefix and first name are
// missing, but names 2..6 are still joined with "+". With a count of 0, the text still names
// pickedCodes[0].
std::u16string ZT40DialogVirtual::pickText(const ConfigStore& st, int mode) {
    const bool zh = st.language == "zh-CN";
    const bool en = st.language == "en-US";
    std::u16string text;
    if (mode != 2) {
        if (zh)
            text = u"单键：" + st.hwName(st.pickedCode);
        else if (en)
            text = u"Single:" + st.hwName(st.pickedCode);
        return text;
    }
    if (zh)
        text = u"组合键：" + st.hwName(st.pickedCodes[0]);
    else if (en)
        text = u"Combo:" + st.hwName(st.pickedCodes[0]);
    const int count = std::min(st.pickedCount, 6);
    for (int i = 1; i < count; ++i)
        text += u"+" + st.hwName(st.pickedCodes[i]);
    return text;
}

void ZT40DialogVirtual::refreshPickBox() {
    if (!pickBox)
        return;
    std::u16string text = pickText(store, pickMode);
    // beforePaint calls this on every paint. Skipping unchanged text avoids resetting the box and
    // its scroll on each repaint.
    if (text == shownText)
        return;
    shownText = std::move(text);
    pickBox->setPlainText(QString::fromStdU16String(shownText));
    // Scrolling to the end keeps the latest key in sight on a one-line box that does not wrap.
    pickBox->horizontalScrollBar()->setValue(pickBox->horizontalScrollBar()->maximum());
}

bool ZT40DialogVirtual::clickPending() const {
    return clickTimer->isActive();
}

// Typical double click: the first release starts clickTimer, and the double click stops it,
// dropping that click. The second release starts clickTimer again and clears awaitingRelease. When
// clickTimer fires, singleClickWaitEnded toggles the key under the pointer and then
// finishDoubleClick accepts the key.
void ZT40DialogVirtual::onLeftButtonUp(QPoint p) {
    // A click still waiting when the next release comes has waited long enough.
    if (clickTimer->isActive())
        singleClickWaitEnded();
    clickPoint = p;
    clickTimer->start();
    if (doublePending && awaitingRelease) {
        // The double click goes on once this release has been handled.
        awaitingRelease = false;
        doubleTimer->stop();
    }
}

void ZT40DialogVirtual::singleClickWaitEnded() {
    clickTimer->stop();
    runClick(clickPoint);
    if (doublePending && !awaitingRelease)
        finishDoubleClick();
}

void ZT40DialogVirtual::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        doubleClickAt(toWindowPixels(e->position()));
    SkinWindow::mouseDoubleClickEvent(e);
}

void ZT40DialogVirtual::doubleClickAt(QPoint p) {
    // The release before the double click does nothing more.
    clickTimer->stop();
    // In mode 2 the first click of the pair has just been dropped, so a double click toggles the
    // key only once, through the second release.
    if (pickMode == 2)
        return;
    doublePending = true;
    awaitingRelease = true;
    doublePoint = p;
    doubleTimer->start();
}

// Reached when no release came within kDoubleClickWaitMs; the double click then finishes without
// its single click.
void ZT40DialogVirtual::doubleClickWaitEnded() {
    doubleTimer->stop();
    if (!doublePending || !awaitingRelease)
        return; // the release came and finishes the double click
    awaitingRelease = false;
    finishDoubleClick();
}

void ZT40DialogVirtual::finishDoubleClick() {
    doublePending = false;
    const int i = recordAt(buttons.data(), buttons.size(), doublePoint.x(), doublePoint.y());
    // A double click outside a key record clears the pending state but leaves the window open.
    if (i < 0 || buttons[i].id < kVirtualFirstKey || buttons[i].id > kVirtualLastKey)
        return;
    store.pickedCode = buttons[i].key;
    done(QDialog::Accepted);
}

void ZT40DialogVirtual::runClick(QPoint p) {
    const int i = recordAt(buttons.data(), buttons.size(), p.x(), p.y());
    if (i < 0)
        return;
    SkinButton& b = buttons[i];
    if (b.id >= kVirtualFirstKey && b.id <= kVirtualLastKey) {
        // In mode 1, clicking the checked key makes keyRecord return that same record and clear
        // it, so pickedCode becomes 0. Clicking another key checks it, unchecks the old one and
        // sets pickedCode to the new key.
        b.checked = b.checked ? 0 : 1;
        if (pickMode != 2) {
            // At most one key is checked; clicking the checked key clears the pick.
            if (SkinButton* previous = keyRecord(store.pickedCode))
                previous->checked = 0;
            store.pickedCode = b.checked ? b.key : 0;
        } else if (b.checked) {
            // The limit matches the six slots of pickedCodes.
            if (store.pickedCount >= 6)
                b.checked = 0; // a seventh key changes nothing
            else
                store.pickedCodes[store.pickedCount++] = b.key;
        } else if (store.pickedCount > 0) {
            // Removes the key and shifts the later codes left. For example, codes [29, 30, 31]
            // with count 3 become [29, 31, 0] with count 2 when 30 is unchecked. A key not in the
            // list changes nothing.
            int* codes = store.pickedCodes;
            const int count = std::min(store.pickedCount, 6);
            for (int j = 0; j < count; ++j) {
                if (codes[j] != b.key)
                    continue;
                for (int k = j; k < 5; ++k)
                    codes[k] = codes[k + 1];
                codes[5] = 0;
                store.pickedCount = count - 1;
                break;
            }
        }
        refreshPickBox();
        update();
        return;
    }
    // Records that are neither keys nor these three commands do nothing on a click.
    if (b.id == kVirtualOk)
        done(QDialog::Accepted);
    else if (b.id == kVirtualClose || b.id == kVirtualCancel)
        done(QDialog::Rejected);
}
