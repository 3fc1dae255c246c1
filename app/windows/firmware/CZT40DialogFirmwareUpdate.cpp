#include "app/windows/firmware/CZT40DialogFirmwareUpdate.h"

#include "app/config/ConfigStore.h"
#include "app/config/ModelTable.h"
#include "app/config/VisibleText.h"
#include "app/shell/AppResources.h"
#include "app/shell/DeviceWorker.h"
#include "app/shell/DialogServices.h"
#include "app/shell/SkinImageIds.h"
#include "app/windows/firmware/FirmwareRecords.h"
#include "library/firmware/FirmwareFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

// The window's result codes, carried by message 1128.
constexpr int kDownloaded = 1;
constexpr int kDownloadFailed = 2;
constexpr int kCannotOpen = 3;

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CZT40DialogFirmwareUpdate::CZT40DialogFirmwareUpdate(ConfigStore& s, QWidget* owner)
    : SkinWindow(owner, kFirmwareRecordCount, QColor(255, 0, 0)), store(s) {
    setModal(true);
}

CZT40DialogFirmwareUpdate::~CZT40DialogFirmwareUpdate() {
    if (closing)
        QGuiApplication::restoreOverrideCursor();
}

float CZT40DialogFirmwareUpdate::skinScale() const {
    return store.scale > 0 ? store.scale : 1.0f;
}

std::string CZT40DialogFirmwareUpdate::skinLanguage() const {
    return store.language;
}

std::u16string CZT40DialogFirmwareUpdate::requiredPrefix(int deviceType) {
    return std::u16string(modelInfo(deviceType).firmwarePrefix);
}

void CZT40DialogFirmwareUpdate::setUp() {
    if (setUpDone)
        return;
    setUpDone = true;
    const AppResources& res = AppResources::current();
    const std::vector<int> ids = firmwareWindowImageIds();
    setImages(res.image(ids[0]), res.image(ids[1]), res.image(ids[2]));
    placeWindow(QSize(kFirmwareDesignWidth, kFirmwareDesignHeight));
    centreOver(parentWidget());
    setWindowTitle(QString::fromUtf16(store.isChinese() ? u"键盘固件升级" : u"Firmware Update"));
    fillFirmwareRecords(buttons.data());
    scaleButtons();
    idle = 1;
    percent = 0;
    store.notifyWnd = handle();

    const float s = skinScale();
    auto scaled = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
    // Beyond the font table's end (scales above 3.8) the boxes take its largest font.
    const QFont font = childFont(scaled(kFirmwareBoxFontSize));
    auto makeBox = [&](int controlId, const SkinRect& r, const char* name) {
        auto* box = new QPlainTextEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setProperty("controlId", controlId);
        styleReadOnlyTextBox(box);
        box->setGeometry(
            logicalRect({scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom)}));
        box->setFont(font);
        // One line that scrolls sideways, so a long path shows its end: the file's name.
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int line = QFontMetrics(font).lineSpacing();
        box->document()->setDocumentMargin(std::max(0, (box->height() - line) / 2));
        box->setMouseTracking(false);
        // Read-only: Tab moves on.
        box->setTabChangesFocus(true);
        return box;
    };
    versionBox = makeBox(kFirmwareVersionBoxId, kFirmwareVersionBoxRect, "versionBox");
    fileBox = makeBox(kFirmwareFileBoxId, kFirmwareFileBoxRect, "fileBox");
    // What a screen reader calls the boxes.
    const bool zh = store.isChinese();
    versionBox->setAccessibleName(QString::fromUtf16(zh ? u"固件版本" : u"Firmware version"));
    fileBox->setAccessibleName(QString::fromUtf16(zh ? u"载入文件" : u"File"));

    readVersion();
}

int CZT40DialogFirmwareUpdate::exec() {
    setUp();
    QDialog::exec();
    return QDialog::Rejected;
}

QString CZT40DialogFirmwareUpdate::resultText(const char16_t* zh, const char16_t* en) const {
    if (store.language == "zh-CN")
        return QString::fromUtf16(zh);
    if (store.language == "en-US")
        return QString::fromUtf16(en);
    return {};
}

void CZT40DialogFirmwareUpdate::showPlain(const QString& text, const QString& detail) {
    if (text.isEmpty())
        return;
    dialogServices().messageBox(this, text, QString::fromStdU16String(store.modelName()),
                                DialogServices::Buttons::Ok, DialogServices::Icon::None, detail);
}

void CZT40DialogFirmwareUpdate::showWarning(const QString& text, const QString& detail) {
    dialogServices().messageBox(this, text, QString::fromStdU16String(store.modelName()),
                                DialogServices::Buttons::Ok, DialogServices::Icon::Exclamation,
                                detail);
}

void CZT40DialogFirmwareUpdate::onCommand(int id) {
    if (closing)
        return; // the window only waits for its download to end
    switch (id) {
    case kFirmwareGetVersion:
        readVersion();
        break;
    case kFirmwareOpen:
        openFile();
        break;
    case kFirmwareUpdate:
        startDownload();
        break;
    case kFirmwareClose:
    case kFirmwareCancel:
        closeWindow();
        break;
    default:
        break;
    }
}

void CZT40DialogFirmwareUpdate::readVersion(bool reportFailure) {
    // The download holds the keyboard; its version waits until the download is over.
    if (running)
        return;
    char16_t text[64] = {};
    if (store.device.ReadKeyboardVersion(text)) {
        // The keyboard's text is shown as it is, control characters made visible.
        versionBox->setPlainText(QString::fromStdU16String(visibleText(text)));
        return;
    }
    if (reportFailure)
        showPlain(
            resultText(u"读取键盘版本失败", u"Failed on reading keyboard version infomation"));
}

void CZT40DialogFirmwareUpdate::openFile() {
    const QString path =
        dialogServices().openFileName(this, QStringLiteral("bin(*.bin)"), QStringLiteral("bin"));
    if (!path.isEmpty())
        chooseFile(path);
}

void CZT40DialogFirmwareUpdate::chooseFile(const QString& path) {
    fileName = QFileInfo(path).fileName().toStdU16String();
    const std::u16string prefix = requiredPrefix(store.deviceType);
    if (fileName.starts_with(prefix)) {
        filePath = path.toStdU16String();
        fileBox->setPlainText(QDir::toNativeSeparators(path));
        fileBox->setToolTip(QDir::toNativeSeparators(path));
        fileBox->horizontalScrollBar()->setValue(fileBox->horizontalScrollBar()->maximum());
        idle = 1;
        return;
    }
    // The name is kept, so that Update refuses it as well; the accepted file stays.
    const QString model = QString::fromStdU16String(store.modelName());
    showWarning(store.isChinese()
                    ? QStringLiteral("固件不匹配，请选择") + model
                    : QStringLiteral("The firmware does not match,please select ") + model);
}

void CZT40DialogFirmwareUpdate::startDownload() {
    const std::u16string prefix = requiredPrefix(store.deviceType);
    if (!fileName.starts_with(prefix)) {
        showWarning(QStringLiteral("The firmware does not match"));
        return;
    }
    if (!idle || running)
        return; // a download runs, or the last file could not be opened

    // Nothing reaches the keyboard from a file that is not a whole, sound image for this
    // model: the check reads the file once, and exactly what it checked is sent.
    FirmwareCheck check =
        checkFirmwareFile(filePath, QString::fromStdU16String(prefix).toStdString());
    if (!check.ok()) {
        const QString reason = fromUtf8(firmwareFaultReason(check).in(store.language));
        if (check.fileUnreadable()) {
            // As when the download finds it cannot open the file: Update waits for Open.
            idle = 0;
            percent = 1;
            repaint();
            showPlain(resultText(u"打开固件文件失败", u"Can't open firmware file"), reason);
        } else if (check.fault == FirmwareFault::WrongModel) {
            showWarning(QStringLiteral("The firmware does not match"));
        } else {
            showWarning(store.isChinese()
                            ? QStringLiteral("固件文件已损坏，未向键盘发送任何数据。")
                            : QStringLiteral("The firmware file is damaged; nothing was sent to "
                                             "the keyboard."),
                        reason);
        }
        return;
    }

    idle = 0;
    store.firmwarePath = filePath;
    // The window's handle is taken now: if the window is gone by the end, its messages are
    // dropped instead of reaching another window.
    const bool started = DeviceWorker::start([st = &store, text = std::move(check.text),
                                              window = handle()]() mutable {
        // The download reads up to the NUL behind the text.
        std::vector<char> data(text.begin(), text.end());
        data.push_back('\0');
        const bool ok =
            st->device.WriteFirmwareToKeyboard(data.data(), static_cast<int>(text.size()), window);
        DeviceWorker::afterTransfer();
        postMessage(window, kMsgFinished, ok ? kDownloaded : kDownloadFailed, 0);
    });
    if (!started) {
        idle = 1; // another transfer still holds the keyboard; try again later
        return;
    }
    running = true;
    percent = 1;
    update();
}

void CZT40DialogFirmwareUpdate::handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t) {
    if (msg == kMsgProgress) {
        percent = static_cast<int>(static_cast<long long>(w) * 100 / 150);
        idle = 0;
        const float s = skinScale();
        auto scaled = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
        SkinWindow::update(
            logicalRect({scaled(kFirmwareBarRect.left), scaled(kFirmwareBarRect.top),
                         scaled(kFirmwareBarRect.right), scaled(kFirmwareBarRect.bottom)}));
        return;
    }
    if (msg != kMsgFinished)
        return;
    if (running) {
        // The worker has posted its last message; what is left of it ends at once.
        DeviceWorker::waitIdle();
        running = false;
    }
    switch (static_cast<int>(w)) {
    case kDownloaded:
        idle = 1;
        showPlain(resultText(u"固件下载完成。\r\n请勿插拔USB直至三个状态指示灯同时闪烁则固件更新完"
                             u"成，请拔下USB重新上电。",
                             u"The Firmware is downloaded successfully.\r\nPlease keep the USB "
                             u"plug in until three indicator lights flash simultaneously.\r\nThen "
                             u"firmware updated completely,pleased unplug the USB and plug in."));
        // Firmware records are never acknowledged: the version the keyboard now reports is
        // the one confirmation that can be shown. A keyboard busy restarting may not answer;
        // that is no failure of the download.
        readVersion(false);
        break;
    case kDownloadFailed:
        idle = 1;
        showPlain(resultText(u"固件下载失败!", u"Firmware download failed."));
        break;
    case kCannotOpen:
        showPlain(resultText(u"打开固件文件失败", u"Can't open firmware file"));
        break;
    default:
        break;
    }
    if (closing && !running)
        closeWindow();
}

void CZT40DialogFirmwareUpdate::closeWindow() {
    if (running) {
        // The window stays until the download has ended and its result was shown.
        if (!closing) {
            closing = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        return;
    }
    if (closing) {
        closing = false;
        QGuiApplication::restoreOverrideCursor();
    }
    idle = 1;
    percent = 0;
    done(QDialog::Rejected);
}

void CZT40DialogFirmwareUpdate::reject() {
    closeWindow();
}

void CZT40DialogFirmwareUpdate::paintExtras(QPainter& p) {
    const QImage& checked = AppResources::current().image(firmwareWindowImageIds()[2]);
    if (checked.isNull() || percent <= 0)
        return;
    const int w =
        static_cast<int>(static_cast<long long>(percent) * kFirmwareBarRect.width() / 100);
    const QRect r(kFirmwareBarRect.left, kFirmwareBarRect.top, w, kFirmwareBarRect.height());
    p.drawImage(r.topLeft(), checked, r);
}
