// The statistics text in both languages.

#include "StoreBuilders.h"
#include "WindowTestSupport.h"

#include "app/windows/main/StatisticsView.h"

namespace {
class Statistics : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Resets the store after the base setup so every test starts from its defaults; the key
        // assignments expected below are read from that state.
        store->resetToDefaults();
    }
};
} // namespace

TEST_F(Statistics, BeforeAnyCounterRead) {
    store->deviceType = 3;
    store->language = "en-US";
    // A counter of -1 means no counts were read, so the text stops right after the "Counter: "
    // caption.
    EXPECT_EQ(statisticsText(*store, -1),
              u"537RM(S)ZQ Programming Software [Ver 1.1.3]\r\n\r\nHighest:       Lowest:      "
              u"\r\n\r\nCounter: ");
    // Counts not read: nothing after the counter caption, the assignments follow.
    EXPECT_EQ(statisticsKeyDetails(*store, 30),
              u"\r\n\r\nTop layer Key: Single W\r\n\r\nFn layer Key: Not set \r\n");
    store->language = "zh-CN";
    // The Chinese layout differs: one line break before the counter caption instead of two.
    EXPECT_EQ(statisticsText(*store, -1), u"537RM(S)ZQ 编程软件 [版本 1.1.3]\r\n\r\n高频键：      "
                                          u"低频键：     \r\n敲击次数：");
}

TEST_F(Statistics, CountsAndNamesInBothLanguages) {
    // Zeroing every count from 1 to 108 leaves only the counts set below, so keys 50 and 60 tie at
    // 4.
    for (int k = 1; k <= 108; ++k)
        store->pressCounts[k] = 0;
    store->pressCounts[50] = 4;
    store->pressCounts[60] = 4;
    store->mostPressedKey = 50;
    store->leastPressedKey = 50;
    store->deviceType = 2;
    store->language = "en-US";
    EXPECT_EQ(statisticsText(*store, 50),
              u"537RM(S)ZQ.BLe Programming Software [Ver 1.1.3]\r\n\r\nHighest: K  Lowest: K "
              u"\r\n\r\nCounter: 4\r\n\r\nTop layer Key: Single K\r\n\r\nFn layer Key: Not set "
              u"\r\n");
    store->language = "zh-CN";
    store->keyMode[1][0] = 0;
    // Key 1 has count 0, so the details start with "0"; keyMode[1][0] = 0 shows the top layer as
    // not set.
    EXPECT_EQ(statisticsKeyDetails(*store, 1),
              u"0\r\n\r\n顶层键：未设置 \r\n\r\nFN组合键：操控键 " + store->keyDisplayText(1, 1) +
                  u"\r\n");
    store->deviceType = 4;
    // Device type 4 gives a 13-character model name, followed by a space.
    EXPECT_EQ(statisticsHeader(*store).substr(0, 13), u"537RM(XRGB)ZQ");
    EXPECT_EQ(statisticsHeader(*store).substr(13, 1), u" ");
}

TEST_F(Statistics, OtherLanguageGivesNoText) {
    store->language = "de-DE";
    EXPECT_EQ(statisticsHeader(*store), u"");
    store->pressCounts[7] = 12;
    EXPECT_EQ(statisticsKeyDetails(*store, 7), u"12");
    // Codes 0 and 109 lie outside 1..108 and give empty text, while key 7 gives only its count.
    EXPECT_EQ(statisticsKeyDetails(*store, 0), u"");
    EXPECT_EQ(statisticsKeyDetails(*store, 109), u"");
}

TEST_F(Statistics, ControlCharactersOfNamesAreShownAsPlaceholders) {
    store->language = "en-US";
    assignList(*store, 30, 0, 2,
               {u"A\x1b[31m", u"\u202e"
                              u"B\u0007"});
    // ESC, U+202E and BEL each become U+FFFD, and the two names are joined by " | ".
    EXPECT_EQ(statisticsKeyDetails(*store, 30), u"\r\n\r\nTop layer Key: Combo A\uFFFD[31m | \uFFFD"
                                                u"B\uFFFD\r\n\r\nFn layer "
                                                u"Key: Not set \r\n");
}
