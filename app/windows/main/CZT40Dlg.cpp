/*
 * Runs the program's main skinned window: setUp connects to the keyboard once, then builds the
 * keyboard picture, a statistics box, two switches and a notification-area icon, and every
 * left-button release on a record becomes a command in runCommand. Commands read and write the
 * shared ConfigStore, which the device worker and the progress window also use, so each click
 * first waits until the worker is idle. The key editor, backlight and firmware windows are reached
 * through the static runner hooks, and each is skipped while its hook is unset. exec runs its own
 * event loop, which keeps going while the window is hidden and ends only when done() is called by
 * the exit command, the tray menu or a lost keyboard.
 */
#include "app/windows/main/CZT40Dlg.h"

#include "app/config/ConfigStore.h"
#include "app/config/ModelTable.h"
#include "app/config/VisibleText.h"
#include "app/profile/ProfileFile.h"
#include "app/shell/AppResources.h"
#include "app/shell/Desktop.h"
#include "app/shell/DeviceWorker.h"
#include "app/shell/DialogServices.h"
#include "app/shell/SkinImageIds.h"
#include "app/shell/WindowOrder.h"
#include "app/windows/backlight/BacklightRecords.h"
#include "app/windows/firmware/FirmwareRecords.h"
#include "app/windows/keyeditor/KeyEditorRecords.h"
#include "app/windows/main/Heatmap.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/main/StatisticsView.h"
#include "app/windows/progress/CZT40DialogProgress.h"
#include "app/windows/progress/ProgressRecords.h"
#include "app/windows/virtualkeyboard/VirtualRecords.h"
#include "library/interface/KeyboardAccess.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

// Hooks that run the other windows over the same store; for the key editor an Accepted result
// marks the configuration as not yet written.
CZT40Dlg::WindowRunner CZT40Dlg::runKeyEditor;
CZT40Dlg::WindowRunner CZT40Dlg::runBacklight;
CZT40Dlg::WindowRunner CZT40Dlg::runFirmware;

namespace {
// The filter and default suffix shared by the profile save and open dialogs.
const QString kProfileFilter = QStringLiteral("pro(*.pro);;All Files(*.*)");
const QString kProfileSuffix = QStringLiteral("pro");
} // namespace

// Nothing is shown, connected or created here: the tray icon, statistics box and switches all wait
// for setUp.
CZT40Dlg::CZT40Dlg(ConfigStore& s, QWidget* parent)
    : SkinWindow(parent, kMainRecordCount, QColor(0, 0, 255)), store(s) {}

// Takes the icon off the notification area when the window goes, since it may still be shown there
// after a hide to tray.
CZT40Dlg::~CZT40Dlg() {
    if (tray)
        tray->hide();
}

// Falls back to 1 while store.scale is not yet set (zero or negative), for example before setUp
// computes it.
float CZT40Dlg::skinScale() const {
    return store.scale > 0 ? store.scale : 1.0f;
}

std::string CZT40Dlg::skinLanguage() const {
    return store.language;
}

// Both texts are UTF-16 literals; the store's language decides which one is shown.
QString CZT40Dlg::tr2(const char16_t* zh, const char16_t* en) const {
    return QString::fromUtf16(store.isChinese() ? zh : en);
}

QString CZT40Dlg::modelCaption() const {
    return QString::fromStdU16String(store.modelName());
}

// Linear search by command id that returns the first match; callers must check for nullptr, since
// a device type may lack a record.
SkinButton* CZT40Dlg::record(int id) {
    for (SkinButton& b : buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

bool CZT40Dlg::trayIconVisible() const {
    return tray && tray->isVisible();
}

// Runs only once: later calls return the first outcome, and setUpFailed also makes bringBack give
// up. Each failure shows its box and leaves the window unbuilt.
bool CZT40Dlg::setUp() {
    if (setUpDone)
        return !setUpFailed;
    setUpDone = true;
    const QString appName = QCoreApplication::applicationName();
    DialogServices& dialogs = dialogServices();
    // Qt's own buttons and dialogs speak the program's language from the first box on.
    setStandardDialogLanguage(store.language);
    // Without a device object nothing else is built.
    if (!store.device.__createDev()) {
        dialogs.messageBox(this, QStringLiteral("Keyboard is not connected!"), appName,
                           DialogServices::Buttons::Ok, DialogServices::Icon::Exclamation);
        setUpFailed = true;
        return false;
    }
    // A zeroed buffer of 64 UTF-16 units; a failed read means the device exists but could not be
    // used.
    char16_t version[64] = {};
    if (!store.device.ReadKeyboardVersion(version)) {
        // When this user may not open the keyboard (not another program's doing), the box
        // keeps its text and says under it what gives access.
        const QString detail =
            store.device.keyboardAccessDenied()
                ? text(keyboardAccessProblem()) + QStringLiteral("\n\n") + text(keyboardAccessFix())
                : QString();
        dialogs.messageBox(this, QStringLiteral("Keyboard has be occupied!"), appName,
                           DialogServices::Buttons::Ok, DialogServices::Icon::Exclamation, detail);
        setUpFailed = true;
        return false;
    }

    const AppResources& res = AppResources::current();
    appIcon = res.icon();
    setWindowIcon(appIcon);
    setWindowTitle(QStringLiteral("QORVANT"));

    // Every window shares the one scale, so it must let the widest and the tallest of them
    // fit the free part of the screen (a small screen, or a desktop scaled so far that
    // little is left in device pixels).
    const int widest = std::max({kMainDesignWidth, kBacklightDesignWidth, kMultiColourDesignWidth,
                                 kVirtualDesignWidth, kKeyEditorDesignWidth, kProgressDesignWidth,
                                 kFirmwareDesignWidth});
    // Each of the seven windows is counted in both directions, because one scale serves them all.
    const int tallest = std::max(
        {kMainDesignHeight, kBacklightDesignHeight, kMultiColourDesignHeight, kVirtualDesignHeight,
         kKeyEditorDesignHeight, kProgressDesignHeight, kFirmwareDesignHeight});
    // The scale starts from the screen height and is then fitted so the widest and tallest designs
    // still fit the free area; everything below is sized with it.
    const QSize freeArea = desktop().availableSizeInDevicePixels();
    store.scale = fitScaleToArea(scaleForScreenHeight(desktop().screenHeightInDevicePixels()),
                                 widest, tallest, freeArea.width(), freeArea.height());
    // The three skin images depend on the device type.
    const SkinImageTriple ids = mainWindowImageIds(store.deviceType);
    setImages(res.image(ids.background), res.image(ids.hover), res.image(ids.checked));
    placeWindow(QSize(kMainDesignWidth, kMainDesignHeight));

    // The records are filled first and scaled after, so scaleButtons works with the scale just
    // computed.
    fillMainRecords(buttons.data(), store.deviceType);
    scaleButtons();
    // The language switch is checked while the window speaks English, whichever language
    // the program started in.
    if (SkinButton* language = hitRecord(kCmdLanguage))
        language->checked = store.isChinese() ? 0 : 1;

    // A fresh start shows layer 0 with default assignments, has nothing unwritten, and accepts
    // clicks at once.
    store.currentLayer = 0;
    store.resetToDefaults();
    store.configNotWritten = 0;
    store.clickGuard = 0;

    // A QSystemTrayIcon stays hidden until show(), which only hideToTray calls; the tooltip is cut
    // to 127 characters.
    tray = new QSystemTrayIcon(appIcon, this);
    tray->setToolTip(modelCaption().left(127));
    // Activations are turned into the same codes handlePostedMessage passes on, so trayMessage
    // handles both paths alike.
    connect(tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::DoubleClick:
                // Many Linux panels deliver a single click only; it restores as well.
                case QSystemTrayIcon::Trigger:
                    trayMessage(kTrayIconId, kTrayLeftDoubleClick);
                    break;
                case QSystemTrayIcon::Context:
                    trayMessage(kTrayIconId, kTrayRightButtonUp);
                    break;
                default:
                    break;
                }
            });

    const float s = store.scale;
    // Truncates toward zero: at s = 1.5 a design value of 100 becomes 150, and 13 at s = 1.25
    // becomes 16.
    auto scaled = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
    statsBox = new QPlainTextEdit(this);
    statsBox->setObjectName(QStringLiteral("statsBox"));
    styleReadOnlyTextBox(statsBox);
    // The design rectangle is scaled to window pixels first, then converted to Qt's logical
    // pixels.
    statsBox->setGeometry(logicalRect({scaled(kStatsBoxRect.left), scaled(kStatsBoxRect.top),
                                       scaled(kStatsBoxRect.right), scaled(kStatsBoxRect.bottom)}));
    // Very tall screens ask for more than the table holds; they get its largest font.
    statsBox->setFont(childFont(static_cast<int>(13.0f * s)));
    statsBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    statsBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hovering the box is hovering no key.
    statsBox->setMouseTracking(false);
    // Tab moves on from the box (it is read-only), and a screen reader reads it.
    statsBox->setTabChangesFocus(true);
    statsBox->setFocusPolicy(Qt::StrongFocus);

    makeSwitches();

    // Only indexes 2..8 get colours; afterRecordPainted draws marks for modes 2..8 alone, so the
    // remaining entries stay default and are never painted.
    markColors = {};
    markColors[2] = QColor(255, 255, 0);
    markColors[3] = QColor(0, 255, 0);
    markColors[4] = QColor(128, 128, 0);
    markColors[5] = QColor(255, 0, 255);
    markColors[6] = QColor(10, 10, 255);
    markColors[7] = QColor(0, 255, 255);
    markColors[8] = QColor(255, 0, 0);

    // Fills the box before the window first shows.
    refreshStatistics();
    return true;
}

// A failed setUp returns Accepted without ever showing the window.
int CZT40Dlg::exec() {
    if (!setUp())
        return QDialog::Accepted;
    // Our own loop instead of QDialog::exec, so hiding in the notification area does not
    // end the run.
    setResult(0);
    show();
    QEventLoop loop;
    const auto conn = connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // The loop runs only when the window actually came up; the finished signal from done() quits
    // it, and the connection is removed afterwards.
    if (isVisible() || isMinimized())
        loop.exec(QEventLoop::DialogExec);
    disconnect(conn);
    return result();
}

// Hit-tests the last mouse position; only records with ids from kCmdFirstKey upward count as keys,
// so any other record or a miss gives -1.
int CZT40Dlg::hoveredKey() const {
    const int i = recordAt(buttons.data(), buttons.size(), lastMouse.x(), lastMouse.y());
    if (i < 0 || buttons[i].id < kCmdFirstKey)
        return -1;
    return buttons[i].key;
}

// The first focus goes to the WriteKeys record, skipping a label with the same id; -1 when none
// exists.
int CZT40Dlg::firstFocus() const {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == kCmdWriteKeys && !buttons[i].isLabel)
            return static_cast<int>(i);
    return -1;
}

SkinMark CZT40Dlg::markOf(const SkinButton& b) const {
    // Labels switch on 0, which is no command, so they never get a mark.
    switch (b.isLabel ? 0 : b.id) {
    case kCmdHelp:
        return SkinMark::Help;
    case kCmdHide:
        return SkinMark::Hide;
    case kCmdExit:
        return SkinMark::Exit;
    default:
        return SkinMark::None;
    }
}

// The Fn layer record toggles when clicked, so it is given the check-box role; every other record
// keeps the base role.
SkinRole CZT40Dlg::recordRole(const SkinButton& b) const {
    if (!b.isLabel && b.id == kCmdLayer)
        return SkinRole::CheckBox;
    return SkinWindow::recordRole(b);
}

std::u16string CZT40Dlg::recordName(const SkinButton& b) const {
    if (b.isLabel)
        return SkinWindow::recordName(b);
    if (b.id == kCmdLayer)
        return store.isChinese() ? u"Fn组合层" : u"Fn layer";
    // For keys 1..108 the name also holds the assignment on the layer shown; any currentLayer
    // other than 1 counts as layer 0.
    if (b.key >= 1 && b.key <= 108) {
        const int layer = store.currentLayer == 1 ? 1 : 0;
        // Item names come from profiles and may hold anything.
        return b.text(store.language) + u", " +
               visibleText(store.describeAssignment(store.assignment(b.key, layer), false));
    }
    return SkinWindow::recordName(b);
}

// The text depends on the key under the mouse, so it is rebuilt on every frame; the comparison
// below leaves the box untouched when nothing changed.
void CZT40Dlg::refreshStatistics() {
    // Reads never write the store from the worker (they are taken when they end), so the
    // store can be shown at any time.
    std::u16string text = statisticsText(store, hoveredKey());
    if (text == statsText)
        return;
    statsText = std::move(text);
    if (!statsBox)
        return;
    // For example "a\r\nb\r\n" becomes "a\nb\n" and then "a\nb".
    QString shown =
        QString::fromStdU16String(statsText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The closing line break would only add an empty line, and with it a scroll bar.
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    statsBox->setPlainText(shown);
}

// Runs before each frame: copies the modes of the layer shown for keys 0..108, checks each key
// record whose mode is above 0, and refreshes the switch names and statistics.
void CZT40Dlg::prepareFrame() {
    const int layer = store.currentLayer == 1 ? 1 : 0;
    for (int k = 0; k <= 108; ++k)
        shownMode[k] = store.keyMode[k][layer];
    for (SkinButton& b : buttons) {
        if (b.used() && !b.isLabel && b.key >= 1 && b.key <= 108)
            b.checked = shownMode[b.key] > 0 ? 1 : 0;
    }
    // Records 77 and 78 follow the layer switch: 78 is checked together with it, and 77 is checked
    // when it is not.
    const SkinButton* layerSwitch = record(kCmdLayer);
    const bool fnShown = layerSwitch && layerSwitch->checked;
    if (SkinButton* top = record(77))
        top->checked = fnShown ? 0 : 1;
    if (SkinButton* fn = record(78))
        fn->checked = fnShown ? 1 : 0;
    nameSwitches();
    refreshStatistics();
}

// Builds the two switches below the picture; setUp calls this after the statistics box exists,
// which nameSwitches relies on.
void CZT40Dlg::makeSwitches() {
    const float s = store.scale;
    auto scaled = [s](const SkinRect& r) {
        auto v = [s](int x) { return static_cast<int>(static_cast<float>(x) * s); };
        return SkinRect{v(r.left), v(r.top), v(r.right), v(r.bottom)};
    };
    // A style sheet measures in Qt's logical pixels: on a desktop that scales by a
    // device-pixel ratio the box keeps its size in window pixels only when divided by it.
    const qreal ratio = pixelRatio();
    // Example: at s = 1.5 and a ratio of 2, the 21-pixel box becomes lround(10.5) = 11 logical
    // pixels; a result is never below 1.
    auto logical = [ratio](float windowPixels) {
        return std::max(1, static_cast<int>(std::lround(windowPixels / ratio)));
    };
    const int box = logical(14.0f * s);
    // A box in the colours of the skin: grey frame, orange when on.
    const QString style =
        QStringLiteral("QCheckBox { color: rgb(200, 200, 200); background: transparent; "
                       "spacing: %1px; } "
                       "QCheckBox::indicator { width: %2px; height: %2px; border: %3px solid "
                       "rgb(150, 150, 150); border-radius: %3px; background: rgb(40, 42, 46); } "
                       "QCheckBox::indicator:checked { background: rgb(255, 128, 0); } "
                       "QCheckBox::indicator:hover { border-color: rgb(230, 230, 230); } "
                       "QCheckBox:focus { color: rgb(255, 111, 0); } "
                       "QCheckBox::indicator:focus { border-color: rgb(255, 111, 0); }")
            .arg(logical(6.0f * s))
            .arg(box)
            .arg(logical(std::max(1.0f, std::floor(s))));
    // Each switch gets the same style and a 13-point font scaled like the statistics box, and
    // starts in the state of the field it controls.
    auto make = [&](const char* name, const SkinRect& rect, bool on) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setStyleSheet(style);
        c->setFont(childFont(static_cast<int>(13.0f * s)));
        c->setGeometry(logicalRect(scaled(rect)));
        c->setChecked(on);
        // In the Tab order with the records; the focus shows on the box in the skin's accent.
        c->setFocusPolicy(Qt::StrongFocus);
        return c;
    };
    heatmapToggle = make("heatmapSwitch", kHeatmapToggleRect, showHeatmap);
    verifyToggle = make("verifySwitch", kVerifyToggleRect, verifyAfterWrite);
    // The heatmap switch repaints because it changes what the picture shows; the verify switch
    // only sets the flag that the next WriteKeys reads.
    connect(heatmapToggle, &QCheckBox::toggled, this, [this](bool on) {
        showHeatmap = on;
        update();
    });
    connect(verifyToggle, &QCheckBox::toggled, this, [this](bool on) { verifyAfterWrite = on; });
    nameSwitches();
}

// Called from prepareFrame on every frame, so texts and tooltips are set only when the language
// changed; before makeSwitches runs there is nothing to name.
void CZT40Dlg::nameSwitches() {
    if (!heatmapToggle)
        return;
    // statsBox is built in setUp before the switches, so it exists whenever heatmapToggle does.
    statsBox->setAccessibleName(tr2(u"统计信息", u"Statistics"));
    const QString heat = tr2(u"按键热度图", u"Key heatmap");
    const QString verify = tr2(u"写入按键后读回校验", u"Verify after WriteKeys");
    if (heatmapToggle->text() != heat) {
        heatmapToggle->setText(heat);
        heatmapToggle->setToolTip(tr2(u"以键盘自身记录的敲击次数为按键着色（冷→热）",
                                      u"Colour the keys by the press counts the keyboard "
                                      u"keeps (cold to hot)"));
    }
    if (verifyToggle->text() != verify) {
        verifyToggle->setText(verify);
        verifyToggle->setToolTip(
            tr2(u"写入后从键盘读回全部按键，并指出与写入不同的按键",
                u"Read every key back after writing and name the keys that differ"));
    }
}

// Gives up as soon as any key from 1 to 108 has a negative count, leaving *highest untouched;
// counts of 3, 0 and 7 give 7.
bool CZT40Dlg::pressCountsKnown(int* highest) const {
    int most = 0;
    for (int k = 1; k <= 108; ++k) {
        if (store.pressCounts[k] < 0)
            return false;
        most = std::max(most, store.pressCounts[k]);
    }
    *highest = most;
    return true;
}

// Polls every 20 ms while user input is held back; waitingForWorker makes onLeftButtonUp drop any
// click that the nested loop would otherwise deliver.
void CZT40Dlg::waitForWorker() {
    // Commands read and write the store, which a cancelled operation may still be using.
    if (!DeviceWorker::busy())
        return;
    waitingForWorker = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (!DeviceWorker::busy())
            loop.quit();
    });
    poll.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QGuiApplication::restoreOverrideCursor();
    waitingForWorker = false;
}

// Record rectangles are in window pixels and are divided by the scale to reach paint coordinates;
// only key records 1..108 are painted.
void CZT40Dlg::afterRecordPainted(QPainter& p, std::size_t index) {
    const SkinButton& b = buttons[index];
    if (b.isLabel || b.key < 1 || b.key > 108)
        return;
    const float s = skinScale();
    if (showHeatmap) {
        // The counts take the place of the assignment marks.
        int highest = 0;
        // When any count is unknown the key gets neither heat nor its assignment mark.
        if (pressCountsKnown(&highest)) {
            const auto v = [s](int x) { return static_cast<int>(static_cast<float>(x) / s); };
            const QRect key(QPoint(v(b.rect.left), v(b.rect.top)),
                            QPoint(v(b.rect.right) - 1, v(b.rect.bottom) - 1));
            paintKeyHeat(p, key, store.pressCounts[b.key], HeatScale(highest),
                         AppResources::current().font(10));
        }
        return;
    }
    // Only modes 2..8 get a mark, coloured by markColors at that mode.
    const int m = shownMode[b.key];
    if (m <= 1 || m > 8)
        return;
    // The bar is centred along the bottom edge, about 14 wide and 4 tall. Example: left 150, right
    // 300, bottom 90 at s = 1.5 gives w = 100 and h2 = 43, so x runs from 143 to 157 and y from 56
    // to 60; an odd width gives 15.
    const int w = static_cast<int>(static_cast<float>(b.rect.right - b.rect.left) / s);
    const int h2 = (w - 14) / 2;
    const int left = static_cast<int>(static_cast<float>(b.rect.left) / s + static_cast<float>(h2));
    const int right =
        static_cast<int>(static_cast<float>(b.rect.right) / s - static_cast<float>(h2));
    const int bottom = static_cast<int>(static_cast<float>(b.rect.bottom) / s);
    const int top = static_cast<int>(static_cast<float>(b.rect.bottom) / s - 4.0f);
    p.fillRect(QRect(left, top, right - left, bottom - top), markColors[m]);
}

// Draws the heatmap legend only in heatmap mode; otherwise the skin's own legend stays visible.
void CZT40Dlg::paintExtras(QPainter& p) {
    if (!showHeatmap)
        return;
    // The legend of the counts covers the legend of the assignment marks, in the colour of
    // the picture just beside it.
    const QRect row(QPoint(kLegendRowRect.left, kLegendRowRect.top),
                    QPoint(kLegendRowRect.right - 1, kLegendRowRect.bottom - 1));
    // The ground colour is sampled 3 pixels left of the row at its middle height when painting
    // onto an image that holds that point; otherwise a dark default is used.
    QColor ground(28, 30, 34);
    if (const auto* canvas = dynamic_cast<const QImage*>(p.device());
        canvas && canvas->rect().contains(row.left() - 3, row.center().y()))
        ground = canvas->pixelColor(row.left() - 3, row.center().y());
    p.fillRect(row, ground);
    int highest = 0;
    // With counts unknown the legend gets no scale (nullptr).
    const bool known = pressCountsKnown(&highest);
    const HeatScale scale(highest);
    const AppResources& res = AppResources::current();
    paintHeatLegend(p, row.adjusted(10, 0, -5, 0), known ? &scale : nullptr, store.isChinese(),
                    res.font(13), res.font(11));
}

// A minimised window shows only the 32x32 icon, centred, rather than the skin.
void CZT40Dlg::paintEvent(QPaintEvent* e) {
    if (isMinimized()) {
        QPainter p(this);
        const QPixmap pm = appIcon.pixmap(32, 32);
        p.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
        return;
    }
    SkinWindow::paintEvent(e);
}

// Clicks are dropped during the 500 ms guard after opening a profile and while waiting for the
// worker; a miss passes -1 as both id and index.
void CZT40Dlg::onLeftButtonUp(QPoint p) {
    if (store.clickGuard || waitingForWorker)
        return;
    waitForWorker();
    const int i = recordAt(buttons.data(), buttons.size(), p.x(), p.y());
    runCommand(i < 0 ? -1 : buttons[i].id, i);
}

// The guard timer fires once and clears the guard; the retry timer keeps firing every 100 ms until
// the worker is idle, then checks the device again.
void CZT40Dlg::timerEvent(QTimerEvent* e) {
    if (e->timerId() == guardTimerId) {
        store.clickGuard = 0;
        killTimer(guardTimerId);
        guardTimerId = 0;
        return;
    }
    if (e->timerId() == deviceRetryTimerId) {
        if (!DeviceWorker::busy()) {
            killTimer(deviceRetryTimerId);
            deviceRetryTimerId = 0;
            deviceChanged();
        }
        return;
    }
    SkinWindow::timerEvent(e);
}

// Verification is requested only when a differences vector is given, and only then are the
// differences copied back; the success flag is always written.
int CZT40Dlg::runProgress(int mode, bool* succeeded, std::vector<KeyDifference>* differences) {
    CZT40DialogProgress progress(store, this);
    progress.mode = mode;
    progress.verifyWrite = differences != nullptr;
    const int r = progress.exec();
    *succeeded = progress.operationSucceeded();
    if (differences)
        *differences = progress.writeDifferences();
    return r;
}

void CZT40Dlg::showWriteDifferences(const std::vector<KeyDifference>& differences) {
    // Enough lines to see what went wrong without a box taller than the screen.
    constexpr std::size_t kShownLines = 12;
    const bool zh = store.isChinese();
    QString text = zh ? QStringLiteral("写入后读回校验：键盘中有 %1 个按键与写入的不同：")
                            .arg(differences.size())
                      : QStringLiteral("Verify after writing: the keyboard holds %1 key "
                                       "setting(s) other than written:")
                            .arg(differences.size());
    for (std::size_t i = 0; i < differences.size() && i < kShownLines; ++i)
        text += QStringLiteral("\n") +
                QString::fromStdU16String(visibleText(store.describeDifference(differences[i])));
    if (differences.size() > kShownLines)
        text += zh ? QStringLiteral("\n…… 另有 %1 个").arg(differences.size() - kShownLines)
                   : QStringLiteral("\n... and %1 more").arg(differences.size() - kShownLines);
    text += zh ? QStringLiteral("\n\n请再次写入；如仍不同，键盘可能不支持这些设置。")
               : QStringLiteral("\n\nWrite again; if they still differ, the keyboard may not "
                                "support these settings.");
    dialogServices().messageBox(this, text, modelCaption(), DialogServices::Buttons::Ok,
                                DialogServices::Icon::Exclamation);
}

void CZT40Dlg::showOk() {
    const QString caption =
        QString::fromStdU16String(std::u16string(modelInfo(store.deviceType).confirmationCaption));
    dialogServices().messageBox(this, QStringLiteral("OK!!"), caption, DialogServices::Buttons::Ok,
                                DialogServices::Icon::Information);
}

void CZT40Dlg::showTransferFailed() {
    dialogServices().messageBox(this,
                                tr2(u"键盘读写失败，请检查键盘连接！",
                                    u"The keyboard transfer failed. Check the connection!"),
                                modelCaption(), DialogServices::Buttons::Ok,
                                DialogServices::Icon::Error);
}

namespace {
// A file name as the program shows it: whatever it holds, nothing in it is hidden.
QString shownFileName(const QString& path) {
    // Converts to native separators first, then passes the result through visibleText, so
    // characters that would not show are made visible.
    return QString::fromStdU16String(visibleText(QDir::toNativeSeparators(path).toStdU16String()));
}
} // namespace

QString CZT40Dlg::text(const TextPair& pair) const {
    return QString::fromStdString(pair.in(store.language));
}

// Returns false only when writing the file failed; a cancelled dialog counts as success, so
// exitCommand goes on without saving.
bool CZT40Dlg::saveProfileAs() {
    const QString path = dialogServices().saveFileName(this, kProfileFilter, kProfileSuffix);
    if (path.isEmpty())
        return true; // nothing chosen, nothing lost
    const FileResult saved = saveProfileFile(store, path.toStdU16String());
    if (saved.ok())
        return true;
    dialogServices().messageBox(
        this,
        tr2(u"配置文件保存失败！", u"The configuration file could not be saved!") +
            QStringLiteral("\n") + shownFileName(path) + QStringLiteral("\n") +
            text(fileFaultReason(saved)),
        modelCaption(), DialogServices::Buttons::Ok, DialogServices::Icon::Error);
    return false;
}

void CZT40Dlg::openProfile() {
    DialogServices& dialogs = dialogServices();
    const QString path = dialogs.openFileName(this, kProfileFilter, kProfileSuffix);
    if (path.isEmpty())
        return;
    // The report tells apart a failed load from one whose values were clamped.
    const ProfileLoad report = loadProfileFile(store, path.toStdU16String());
    if (!report.ok()) {
        // The configuration on screen is unchanged, whatever was wrong with the file.
        const QString why = text(profileLoadReason(report));
        dialogs.messageBox(
            this,
            store.isChinese()
                ? QStringLiteral("无法加载配置文件“%1”：%2。当前配置未改变。")
                      .arg(shownFileName(path), why)
                : QStringLiteral("The profile \"%1\" cannot be loaded: %2. The configuration "
                                 "was not changed.")
                      .arg(shownFileName(path), why),
            modelCaption(), DialogServices::Buttons::Ok, DialogServices::Icon::Error);
    } else if (!report.clamps.empty()) {
        // What the keyboard will receive is not what the file says: one message for all.
        dialogs.messageBox(this, text(profileClampSummary(report)), modelCaption(),
                           DialogServices::Buttons::Ok, DialogServices::Icon::Exclamation);
    }
}

// Shared by the exit button, Escape and the window's close button.
void CZT40Dlg::exitCommand() {
    DialogServices& dialogs = dialogServices();
    // Either question can be called off (Cancel, Escape): the program goes on as it was.
    if (store.configNotWritten &&
        dialogs.messageBox(this,
                           tr2(u"配置未写入，是否继续退出??",
                               u"Configuration don't be writted,continue to exit??"),
                           modelCaption(), DialogServices::Buttons::YesNoCancel,
                           DialogServices::Icon::Question) != DialogServices::Yes)
        return;
    const int save = dialogs.messageBox(
        this, tr2(u"是否保存按键配置文件??", u"Save configuration file of key??"), modelCaption(),
        DialogServices::Buttons::YesNoCancel, DialogServices::Icon::Question);
    // In the second question, Yes saves first, No exits without saving, and anything else stays.
    if (save != DialogServices::Yes && save != DialogServices::No)
        return;
    if (save == DialogServices::Yes) {
        // A failed save keeps the window open so the configuration is not lost.
        const bool saved = saveProfileAs();
        update();
        if (!saved)
            return;
    }
    // The icon is hidden before done() ends the loop in exec, so it does not stay in the
    // notification area.
    if (tray)
        tray->hide();
    QDialog::done(QDialog::Accepted);
}

// Three cases: the tray icon when there is a notification area, minimising when there is a window
// manager, and otherwise a box while the window stays.
void CZT40Dlg::hideToTray() {
    const Desktop& d = desktop();
    if (tray && d.hasNotificationArea()) {
        tray->show();
        hide();
    } else if (d.hasWindowManager()) {
        // No notification area on this desktop: minimise, so the window manager can give
        // the window back (and starting the program again does too).
        minimiseWindow(this);
    } else {
        // Nobody could give a hidden or minimised window back: it stays where it is.
        dialogServices().messageBox(
            this,
            tr2(u"此桌面没有通知区域，也没有能恢复最小化窗口的窗口管理器，因此窗口保持打开。",
                u"This desktop has no notification area and no window manager that could "
                u"bring a minimised window back, so the window stays open."),
            modelCaption(), DialogServices::Buttons::Ok, DialogServices::Icon::Information);
    }
}

// Also reached from the tray icon, which may be clicked before or after a failed setUp.
void CZT40Dlg::bringBack() {
    if (!setUpDone || setUpFailed)
        return; // not on screen yet, or never will be
    showNormal();
    raise();
    activateWindow();
    if (tray)
        tray->hide();
}

// Returns 1 for any icon other than ours and 0 otherwise.
int CZT40Dlg::trayMessage(std::uintptr_t iconId, std::intptr_t mouseMessage) {
    if (iconId != kTrayIconId)
        return 1;
    if (mouseMessage == kTrayLeftDoubleClick) {
        bringBack();
    } else if (mouseMessage == kTrayRightButtonUp) {
        // Only "zh-CN" and "en-US" get an item; with any other language the menu is empty and its
        // result is ignored.
        QStringList items;
        if (store.language == "zh-CN")
            items << QStringLiteral("关闭");
        else if (store.language == "en-US")
            items << QStringLiteral("Exit");
        const int chosen = dialogServices().popupMenu(this, items, QCursor::pos());
        if (chosen == 0 && !items.isEmpty()) {
            // The menu's exit ends the run at once: no questions, the icon stays as it is.
            QDialog::done(QDialog::Rejected);
        }
    }
    return 0;
}

// Only the tray message is handled; all other posted messages are dropped.
void CZT40Dlg::handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t l) {
    if (msg == kMsgTrayIcon)
        trayMessage(w, l);
}

// Asks for a retry only once while the worker is busy; after that, timerEvent calls back here when
// the worker is idle.
void CZT40Dlg::deviceChanged() {
    if (DeviceWorker::busy()) {
        // The keyboard is in use by a transfer; look again once it has ended.
        if (!deviceRetryTimerId)
            deviceRetryTimerId = startTimer(100);
        return;
    }
    // A device still found changes nothing; otherwise the run ends with Rejected after a box.
    if (store.device.DetectDevice())
        return;
    dialogServices().messageBox(this, QStringLiteral("Keyboard is not connected"),
                                QCoreApplication::applicationName(), DialogServices::Buttons::Ok,
                                DialogServices::Icon::Exclamation);
    if (tray)
        tray->hide();
    QDialog::done(QDialog::Rejected);
}

void CZT40Dlg::reject() {
    // Escape asks the same questions as the exit button.
    exitCommand();
}

// The close is always ignored here; the window goes only when exitCommand calls done().
void CZT40Dlg::closeEvent(QCloseEvent* e) {
    e->ignore();
    exitCommand();
}

void CZT40Dlg::runCommand(int id, int recordIndex) {
    DialogServices& dialogs = dialogServices();
    switch (id) {
    // A checked switch means English is shown, so clicking it switches to Chinese and unchecks it;
    // Qt's standard dialogs follow the same language.
    case kCmdLanguage: {
        SkinButton& b = buttons[recordIndex];
        if (b.checked) {
            store.language = "zh-CN";
            b.checked = 0;
        } else {
            store.language = "en-US";
            b.checked = 1;
        }
        setStandardDialogLanguage(store.language);
        update();
        break;
    }
    case kCmdReadCounters: {
        bool ok = true;
        // Results are reported only when the progress window ended with Accepted; otherwise
        // nothing is shown.
        if (runProgress(CZT40DialogProgress::kReadCounters, &ok) == QDialog::Accepted) {
            if (ok)
                showOk();
            else
                showTransferFailed();
        }
        update();
        break;
    }
    case kCmdHelp:
        dialogs.openWithDesktop(AppResources::helpPagePath());
        break;
    case kCmdHide:
        hideToTray();
        break;
    case kCmdExit:
        exitCommand();
        break;
    case kCmdSaveProfile:
        saveProfileAs();
        update();
        break;
    case kCmdOpenProfile: {
        openProfile();
        update();
        // The dialog's closing click must not reach the keyboard picture.
        store.clickGuard = 1;
        // Restarting the timer measures the 500 ms from the latest open.
        if (guardTimerId)
            killTimer(guardTimerId);
        guardTimerId = startTimer(500);
        break;
    }
    case kCmdReset:
        store.resetToDefaults();
        update();
        break;
    case kCmdWriteKeys: {
        bool ok = true;
        std::vector<KeyDifference> differences;
        // configNotWritten is cleared only after a successful write with no differences read back.
        if (runProgress(CZT40DialogProgress::kWriteKeys, &ok,
                        verifyAfterWrite ? &differences : nullptr) == QDialog::Accepted) {
            if (!ok) {
                showTransferFailed();
            } else if (!differences.empty()) {
                // The keyboard does not hold what the user sees: still unwritten.
                showWriteDifferences(differences);
            } else {
                store.configNotWritten = 0;
                showOk();
            }
        }
        break;
    }
    case kCmdBacklight:
        if (runBacklight)
            runBacklight(this, store);
        break;
    case kCmdReadAll: {
        bool ok = true;
        if (runProgress(CZT40DialogProgress::kReadAll, &ok) == QDialog::Accepted) {
            if (ok)
                showOk();
            else
                showTransferFailed();
        }
        update();
        break;
    }
    case kCmdFirmware:
        if (runFirmware)
            runFirmware(this, store);
        break;
    case kCmdLayer: {
        SkinButton& b = buttons[recordIndex];
        // Toggles the layer between 0 and 1 and keeps the switch's check in step with it.
        store.currentLayer = 1 - store.currentLayer;
        b.checked = b.checked ? 0 : 1;
        update();
        break;
    }
    default:
        // The editor opens on the clicked record's key; an Accepted editor marks the configuration
        // as unwritten, and the picture repaints either way.
        if (id >= kCmdFirstKey && id <= kCmdLastKey && recordIndex >= 0) {
            store.currentKey = buttons[recordIndex].key;
            if (runKeyEditor && runKeyEditor(this, store) == QDialog::Accepted)
                store.configNotWritten = 1;
            update();
        }
        break;
    }
}
