#pragma once

// The modal progress window: shows a warning and a bar while one device operation runs
// on the worker thread, and ends with OK when the operation has finished or with cancel
// when the user cancels.

#include "app/shell/SkinWindow.h"
#include "app/windows/progress/ProgressRecords.h"

#include "app/config/ConfigStore.h"

#include <memory>
#include <vector>

class QTimer;

class CZT40DialogProgress : public SkinWindow {
public:
    enum Mode {
        kWriteKeys = 1,
        kNoOperation = 2,
        kReadAll = 3,
        kWriteLight = 4,
        kReadCounters = 5,
        kReadLight = 6,
        kWaitForCancel = 20000,
    };

    CZT40DialogProgress(ConfigStore& store, QWidget* owner);
    ~CZT40DialogProgress() override;

    int mode = 0;
    int percent = 1;
    // With kWriteKeys: read the keys back after writing and compare (set before exec).
    bool verifyWrite = false;
    // After a verified write that ended with OK: the keys the keyboard holds otherwise.
    const std::vector<KeyDifference>& writeDifferences() const { return differences; }

    // Set-up, then the modal run. Accepted when the operation finished, Rejected when it
    // was cancelled or the mode is unknown. A cancelled write tells the user that part of
    // it may already be on the keyboard.
    int exec() override;
    // Set-up without the modal run (tests). false: the mode is unknown.
    bool setUp();

    // Whether the operation's keyboard transfers succeeded (meaningful after OK).
    bool operationSucceeded() const { return succeeded; }
    // True once the worker of this window has been started (it may wait for an earlier
    // operation to end first).
    bool workerStarted() const { return started; }

    void handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t l) override;
    void reject() override;

    // The worker body of a mode; posts its progress and its end to window. What a read
    // brings goes into readout only; the window takes it into the store when the
    // operation ends without a cancel.
    static void runOperation(int mode, ConfigStore* store, ConfigStore::Readout* readout,
                             WindowHandle window);

protected:
    float skinScale() const override;
    std::string skinLanguage() const override;
    void onCommand(int id) override;
    void paintExtras(QPainter& p) override;
    int labelAlignment(const SkinButton&) const override { return Qt::AlignHCenter; }
    SkinMark markOf(const SkinButton& b) const override {
        return !b.isLabel && b.id == kProgressClose ? SkinMark::Close : SkinMark::None;
    }

private:
    void startWorkerWhenFree();
    void cancel();

    ConfigStore& store;
    QTimer* waitTimer = nullptr;
    // Filled by this window's worker; dropped unread when the window is cancelled.
    std::shared_ptr<ConfigStore::Readout> readout;
    bool setUpDone = false;
    bool cancelled = false;
    bool started = false;
    bool succeeded = true;
    std::vector<KeyDifference> differences;
};
