#include "app/windows/progress/CZT40DialogProgress.h"

#include "app/config/ConfigStore.h"
#include "app/shell/AppResources.h"
#include "app/shell/DeviceWorker.h"
#include "app/shell/DialogServices.h"
#include "app/shell/SkinImageIds.h"
#include "app/windows/progress/ProgressRecords.h"

#include <QPainter>
#include <QTimer>

CZT40DialogProgress::CZT40DialogProgress(ConfigStore& s, QWidget* owner)
    : SkinWindow(owner, kProgressRecordCount, QColor(255, 0, 0)), store(s) {
    setModal(true);
}

CZT40DialogProgress::~CZT40DialogProgress() = default;

float CZT40DialogProgress::skinScale() const {
    return store.scale > 0 ? store.scale : 1.0f;
}

std::string CZT40DialogProgress::skinLanguage() const {
    return store.language;
}

bool CZT40DialogProgress::setUp() {
    if (setUpDone)
        return true;
    const bool known = (mode >= 1 && mode <= 6) || mode == kWaitForCancel;
    if (!known)
        return false;
    setUpDone = true;
    const AppResources& res = AppResources::current();
    const SkinImageTriple ids = progressWindowImageIds();
    setImages(res.image(ids.background), res.image(ids.hover), res.image(ids.checked));
    placeWindow(QSize(kProgressDesignWidth, kProgressDesignHeight));
    centreOver(parentWidget());
    fillProgressRecords(buttons.data());
    scaleButtons();
    percent = 1;
    store.notifyWnd = handle();
    if (mode != kWaitForCancel)
        startWorkerWhenFree();
    return true;
}

int CZT40DialogProgress::exec() {
    if (!setUp())
        return QDialog::Rejected;
    const int r = QDialog::exec();
    if (r != QDialog::Accepted && started && (mode == kWriteKeys || mode == kWriteLight)) {
        // The transfer goes on without the window; the keyboard may hold some of it.
        const bool zh = store.isChinese();
        dialogServices().messageBox(
            parentWidget(),
            zh ? QStringLiteral(
                     "写入已取消。部分设置可能已写入键盘，请再次写入以确保键盘与软件一致。")
               : QStringLiteral("Writing was cancelled. Part of the settings may already have "
                                "reached the keyboard: write again so that the keyboard matches "
                                "what you see."),
            QString::fromStdU16String(store.modelName()), DialogServices::Buttons::Ok,
            DialogServices::Icon::Exclamation);
    }
    return r;
}

void CZT40DialogProgress::startWorkerWhenFree() {
    // An operation whose window was cancelled may still be talking to the keyboard; this
    // one starts as soon as it has ended.
    readout = std::make_shared<ConfigStore::Readout>();
    readout->verifyKeys = verifyWrite && mode == kWriteKeys;
    if (DeviceWorker::start([m = mode, st = &store, r = readout, w = handle()] {
            runOperation(m, st, r.get(), w);
        })) {
        started = true;
        if (waitTimer)
            waitTimer->stop();
        return;
    }
    if (!waitTimer) {
        waitTimer = new QTimer(this);
        waitTimer->setInterval(20);
        connect(waitTimer, &QTimer::timeout, this, [this] { startWorkerWhenFree(); });
    }
    waitTimer->start();
}

void CZT40DialogProgress::runOperation(int mode, ConfigStore* store, ConfigStore::Readout* readout,
                                       WindowHandle window) {
    // The window handle is taken when the operation starts: a later window that sets
    // notifyWnd must never receive this operation's messages. Reads fill only the readout,
    // so a cancelled read never reaches the store.
    bool ok = true;
    switch (mode) {
    case kWriteKeys:
        ok = readout && readout->verifyKeys
                 ? store->sendKeysAndVerify(window, readout->keyDifferences)
                 : store->sendKeysToKeyboard(window);
        DeviceWorker::afterTransfer();
        DeviceWorker::pause(1000);
        break;
    case kReadAll:
        ok = store->readKeysInto(*readout, window);
        DeviceWorker::pause(2000);
        ok = store->readLightInto(*readout) && ok;
        DeviceWorker::afterTransfer();
        break;
    case kWriteLight:
        ok = store->sendLightToKeyboard();
        DeviceWorker::afterTransfer();
        postMessage(window, kMsgProgress, 150, 0);
        DeviceWorker::pause(1000);
        break;
    case kReadCounters:
        ok = store->readCountersInto(*readout);
        DeviceWorker::afterTransfer();
        postMessage(window, kMsgProgress, 150, 0);
        DeviceWorker::pause(1000);
        break;
    case kReadLight:
        ok = store->readLightInto(*readout);
        DeviceWorker::afterTransfer();
        postMessage(window, kMsgProgress, 150, 0);
        DeviceWorker::pause(1000);
        break;
    case kNoOperation:
        postMessage(window, kMsgProgress, 150, 0);
        DeviceWorker::pause(1000);
        break;
    default:
        break;
    }
    postMessage(window, kMsgFinished, ok ? 1 : 0, 0);
}

void CZT40DialogProgress::handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t) {
    if (cancelled)
        return;
    if (msg == kMsgProgress) {
        const int k = (mode == kWriteKeys || mode == kReadAll) ? 100 : 200;
        percent = static_cast<int>(static_cast<long long>(w) * k / 150);
        update();
    } else if (msg == kMsgFinished) {
        succeeded = w != 0;
        // The worker has posted its last message and no longer touches the readout. A read
        // that failed in any part changes nothing: the user is told it failed, and half of
        // "read all" next to the old other half would pass for the keyboard's contents.
        if (readout && succeeded) {
            store.takeReadout(*readout);
            differences = readout->keyDifferences;
        }
        done(QDialog::Accepted);
    }
}

void CZT40DialogProgress::cancel() {
    percent = 0;
    if (waitTimer)
        waitTimer->stop();
    // What the worker reads from now on is not wanted, nor is its end.
    readout.reset();
    cancelled = true;
    done(QDialog::Rejected);
}

void CZT40DialogProgress::reject() {
    cancel();
}

void CZT40DialogProgress::onCommand(int id) {
    if (id == kProgressClose || id == kProgressCancel)
        cancel();
}

void CZT40DialogProgress::paintExtras(QPainter& p) {
    const QImage& checked = AppResources::current().image(progressWindowImageIds().checked);
    if (checked.isNull() || percent <= 0)
        return;
    // Beyond 100 % the fill simply runs on to the edge of the picture.
    const int w = static_cast<int>(static_cast<long long>(percent) * kProgressBarWidth / 100);
    const QRect r(kProgressBarLeft, kProgressBarTop, w, kProgressBarHeight);
    p.drawImage(r.topLeft(), checked, r);
}
