// The progress window: percent rules, modes, cancel, and the one-operation-at-a-time
// rule after a cancel.

#include "WindowTestSupport.h"

#include "app/windows/progress/CZT40DialogProgress.h"
#include "app/windows/progress/ProgressRecords.h"

#include <QTimer>

namespace {
// The store starts at scale 1, in Chinese, on defaults, with the simulated device opened so that
// workers can talk to it.
class ProgressWindow : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        store->scale = 1.0f;
        store->language = "zh-CN";
        store->resetToDefaults();
        ASSERT_TRUE(store->device.__createDev());
    }
    // A label can share an id with a button, so the button is preferred and a label is returned
    // only when no button has the id.
    SkinButton* record(CZT40DialogProgress& w, int id) {
        for (SkinButton& b : w.buttons)
            if (b.id == id && !b.isLabel)
                return &b;
        for (SkinButton& b : w.buttons)
            if (b.id == id)
                return &b;
        return nullptr;
    }
};
} // namespace

// The expected percents match integer step * 2 / 3 for modes 1 and 3 (215 * 2 / 3 = 143, 1 * 2 / 3
// = 0) and step * 4 / 3 for modes 2, 4, 5 and 6 (150 * 4 / 3 = 200).
TEST_F(ProgressWindow, PercentRulesByMode) {
    struct Case {
        int mode;
        int step;
        int percent;
    };
    const Case cases[] = {{1, 75, 50},   {1, 150, 100}, {1, 215, 143}, {3, 1, 0},
                          {5, 150, 200}, {4, 150, 200}, {6, 75, 100},  {2, 150, 200}};
    for (const Case& c : cases) {
        CZT40DialogProgress w(*store, nullptr);
        w.mode = CZT40DialogProgress::kWaitForCancel; // no worker: steps come from the test
        ASSERT_TRUE(w.setUp());
        // setUp starts the bar at 1 percent.
        EXPECT_EQ(w.percent, 1);
        w.mode = c.mode;
        // Delivers one progress step the way a worker's posted message would.
        w.handlePostedMessage(kMsgProgress, c.step, 0);
        EXPECT_EQ(w.percent, c.percent) << "mode " << c.mode << " step " << c.step;
    }
}

// The filled part of the bar is copied from the checked picture, image 141, over a track that
// starts at x = 40.
TEST_F(ProgressWindow, BarGrowsFromTheCheckedPicture) {
    CZT40DialogProgress w(*store, nullptr);
    w.mode = CZT40DialogProgress::kWaitForCancel;
    ASSERT_TRUE(w.setUp());
    const QImage& checked = AppResources::current().image(141);
    ASSERT_FALSE(checked.isNull());
    w.percent = 50; // 145 pixels of the 290-pixel track
    QImage f = w.renderFrame();
    // At 50 percent the bar ends at 40 + 145 = 185, so x = 140 is filled and x = 240 is not.
    EXPECT_EQ(f.pixel(40 + 100, 160), checked.pixel(40 + 100, 160));
    EXPECT_NE(f.pixel(40 + 200, 160), checked.pixel(40 + 200, 160));
    w.percent = 200; // beyond the track: the copy just runs on, clipped by the canvas
    f = w.renderFrame();
    // At 200 percent x = 320 is still copied from the checked picture.
    EXPECT_EQ(f.pixel(40 + 280, 160), checked.pixel(40 + 280, 160));
}

// An unknown mode is cancelled at once, before any worker starts.
TEST_F(ProgressWindow, UnknownModeEndsAtOnceWithCancel) {
    CZT40DialogProgress w(*store, nullptr);
    w.mode = 7;
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_FALSE(w.workerStarted());
    EXPECT_FALSE(DeviceWorker::busy());
}

// A finished read ends with Accepted at 200 percent, and the store has the counts and the window's
// handle as the target for notifications.
TEST_F(ProgressWindow, FinishedOperationEndsWithOk) {
    sim->pressKey(9, 4);
    CZT40DialogProgress w(*store, nullptr);
    w.mode = CZT40DialogProgress::kReadCounters;
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_TRUE(w.operationSucceeded());
    EXPECT_EQ(w.percent, 200);
    EXPECT_EQ(store->pressCounts[9], 4);
    EXPECT_EQ(store->notifyWnd, w.handle());
}

// Clicks on the title and warning labels leave the window open; Cancel ends it with Rejected and
// sets percent to 0.
TEST_F(ProgressWindow, CancelAndLabelClicks) {
    CZT40DialogProgress w(*store, nullptr);
    w.mode = CZT40DialogProgress::kWaitForCancel;
    QTimer::singleShot(0, [&] {
        w.clickAt(centre(*record(w, kProgressTitle)));   // labels do nothing
        w.clickAt(centre(*record(w, kProgressWarning))); //
        EXPECT_TRUE(w.isVisible());
        w.clickAt(centre(*record(w, kProgressCancel)));
    });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_EQ(w.percent, 0);
    // The close mark cancels too.
    CZT40DialogProgress w2(*store, nullptr);
    w2.mode = CZT40DialogProgress::kWaitForCancel;
    QTimer::singleShot(0, [&] { w2.clickAt(centre(*record(w2, kProgressClose))); });
    EXPECT_EQ(w2.exec(), QDialog::Rejected);
}

// The first window's handle is kept so the test can check that it is unregistered once that window
// is gone.
TEST_F(ProgressWindow, AfterACancelTheNextOperationWaitsForTheEarlierWorker) {
    DeviceWorker::setPauseScale(0.3); // the no-operation mode pauses 300 ms
    WindowHandle first = 0;
    {
        CZT40DialogProgress w(*store, nullptr);
        w.mode = CZT40DialogProgress::kNoOperation;
        first = w.handle();
        QTimer::singleShot(0, [&] { w.reject(); });
        EXPECT_EQ(w.exec(), QDialog::Rejected);
        EXPECT_TRUE(w.workerStarted());
    }
    // The cancelled worker is still running and will post to a window that is gone.
    EXPECT_TRUE(DeviceWorker::busy());
    EXPECT_FALSE(MessageBridge::isRegistered(first));

    CZT40DialogProgress next(*store, nullptr);
    next.mode = CZT40DialogProgress::kReadCounters;
    bool waited = false;
    // On the first turn of the event loop the new window has not started its worker while the old
    // one is still busy.
    QTimer::singleShot(0, [&] { waited = !next.workerStarted() && DeviceWorker::busy(); });
    EXPECT_EQ(next.exec(), QDialog::Accepted);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(next.workerStarted());
    // The earlier worker's late 1128 did not end this window early: its counters were read.
    EXPECT_EQ(next.percent, 200);
}

// Each read mode runs both cancelled and to the end; only a read that finishes may change the
// store.
TEST_F(ProgressWindow, ACancelledReadLeavesTheStoreAsItWas) {
    // The keyboard holds counts and factory assignments; the store holds other values.
    sim->pressKey(9, 4);
    DeviceWorker::setPauseScale(0.2); // each read runs on after the cancel
    const int modes[] = {CZT40DialogProgress::kReadAll, CZT40DialogProgress::kReadCounters,
                         CZT40DialogProgress::kReadLight};
    for (int mode : modes) {
        for (bool cancel : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " cancel " << cancel);
            store->keyMode[29][0] = 5;
            store->lightTable[5][1] = 77;
            store->invalidateCounters();
            CZT40DialogProgress w(*store, nullptr);
            w.mode = mode;
            if (cancel)
                QTimer::singleShot(0, [&] { w.reject(); });
            EXPECT_EQ(w.exec(), cancel ? QDialog::Rejected : QDialog::Accepted);
            DeviceWorker::waitIdle();
            QCoreApplication::processEvents();
            // Read All changes keys and light, Read Light only light, and Read Counters only the
            // counts.
            const bool keys = !cancel && mode == CZT40DialogProgress::kReadAll;
            const bool light = !cancel && mode != CZT40DialogProgress::kReadCounters;
            const bool counts = !cancel && mode == CZT40DialogProgress::kReadCounters;
            EXPECT_EQ(store->keyMode[29][0], keys ? 1 : 5);
            EXPECT_EQ(store->lightTable[5][1] == 77, !light);
            EXPECT_EQ(store->pressCounts[9], counts ? 4 : static_cast<int>(0xC8C8C8C8));
        }
    }
}
