/*
 * Drives downloadFirmware against the simulated keyboard through the Firmware fixture, which opens
 * a CZT40Util and hands over text with an explicit length. Each test then inspects what the
 * simulator recorded: the reports written, the records it decoded and whether each was valid, and
 * the progress values posted to the log. Together they pin down how the text is split into lines,
 * where a download stops or fails, how hex pairs become report bytes, and how progress advances.
 */
#include "IntelHexBuilders.h"
#include "SimulatedKeyboardTest.h"

#include "library/firmware/FirmwareDownload.h"

#include <string>

namespace {

class Firmware : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        util = openKeyboard();
        ASSERT_TRUE(util);
    }
    // A NUL is appended so the buffer is terminated, but the length passed leaves it out; the
    // window defaults to 9.
    bool download(std::string text, WindowHandle window = 9) {
        text.push_back('\0');
        return downloadFirmware(*util, text.data(), static_cast<int>(text.size() - 1), window);
    }
    std::unique_ptr<CZT40Util> util;
    MessageLog log;
};

TEST_F(Firmware, ThreeHundredRecordsWithProgress) {
    // The same 300-record image with CR LF, CR alone and LF alone; simulator memory, report log
    // and message log are reset for each pass.
    for (const char* end : {"\r\n", "\r", "\n"}) {
        sim->resetMemory();
        sim->clearReportLog();
        log.clear();
        ASSERT_TRUE(download(intelHexImage(299, end)));
        const auto records = sim->firmwareRecords();
        ASSERT_EQ(records.size(), 300u);
        EXPECT_EQ(sim->invalidFirmwareRecords(), 0u);
        // The last record is the end record, decoded from its hex digits without the colon.
        EXPECT_EQ(records.back().bytes, (Bytes{0x00, 0x00, 0x00, 0x01, 0xFF}));
        const auto progress = log.params(kMsgProgress);
        ASSERT_FALSE(progress.empty());
        for (std::size_t i = 1; i < progress.size(); ++i)
            EXPECT_GT(progress[i], progress[i - 1]);
        EXPECT_GT(progress.front(), 0u);
        // Progress ends at 150 and rises strictly, so 300 lines take one step per two lines.
        EXPECT_EQ(progress.back(), 150u);
        EXPECT_EQ(progress.size(), 150u); // 300 lines: every other line moves it by one
    }
}

TEST_F(Firmware, OneHundredFiftyLinesMoveByOne) {
    // 149 data records plus the end record make 150 lines, so each line moves progress by one,
    // from 1 to 150.
    ASSERT_TRUE(download(intelHexImage(149)));
    const auto progress = log.params(kMsgProgress);
    ASSERT_EQ(progress.size(), 150u);
    for (std::size_t i = 0; i < 150; ++i)
        EXPECT_EQ(progress[i], i + 1);
}

TEST_F(Firmware, RecordBecomesOneReportBody) {
    ASSERT_TRUE(download(":10010000214601360121470136007EFE09D2190140\r\n"));
    const auto sent = sim->writtenReports();
    ASSERT_EQ(sent.size(), 1u);
    // Body byte 1 holds the colon (0x3A); the 21 decoded bytes (count, two address bytes, type, 16
    // data bytes, checksum) start at byte 2, and the rest of the 64 stay zero.
    Bytes expected(64, 0);
    expected[1] = 0x3A;
    const Bytes data = {0x10, 0x01, 0x00, 0x00, 0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47,
                        0x01, 0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01, 0x40};
    std::copy(data.begin(), data.end(), expected.begin() + 2);
    EXPECT_EQ(bodyOf(sent[0]), expected);
    EXPECT_EQ(sent[0][0], 0);
}

struct LineCase {
    const char* name;
    std::string text;
    bool result;
    std::size_t reports;
};

class FirmwareLines : public Firmware, public ::testing::WithParamInterface<LineCase> {};

// c.result is the return value and c.reports the number of reports written before the download
// stopped.
TEST_P(FirmwareLines, SendsUpToWhereTheTextEnds) {
    const auto& c = GetParam();
    EXPECT_EQ(download(c.text), c.result) << c.name;
    EXPECT_EQ(sim->writtenReports().size(), c.reports) << c.name;
}

// The cases show that a text holding any CR is split at CR, with a lone LF kept inside the
// following line, while a text without CR is split at LF; an empty line ends the download with
// success; a line not starting with a colon fails; 998 digits after the colon pass and 1000 fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, FirmwareLines,
    ::testing::Values(
        LineCase{"blank line ends with success", ":00000001FF\r\n\r\n:00000001FF\r\n", true, 1},
        LineCase{"space before a record", ":00000001FF\r\n :00000001FF\r\n", false, 1},
        LineCase{"no colon first", "00000001FF\r\n", false, 0},
        LineCase{"empty text", "", false, 0},
        LineCase{"last line without line end", ":00000001FF\r\n:00000001FF", true, 2},
        LineCase{"no line end at all", ":00000001FF", true, 1},
        LineCase{"odd digit count", ":0000000", true, 1},
        LineCase{"line too long", ":" + std::string(1000, '0') + "\r\n", false, 0},
        LineCase{"longest line", ":" + std::string(998, '0') + "\r\n", true, 1},
        LineCase{"a lone LF after CR LF belongs to the next line", ":00\r\n\n:00\r\n", false, 1},
        LineCase{"CR alone ends lines", ":00\r:00\r:00000001FF\r", true, 3},
        LineCase{"LF inside a CR text is part of the line", ":00\n11\r\n:00\r\n", true, 2},
        LineCase{"LF line ends in a text without CR", ":00\n:00\n:00000001FF\n", true, 3},
        LineCase{"an empty LF line in a text without CR", ":00\n\n:00\n", true, 1}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so everything else becomes
        // '_'; the unsigned char cast keeps isalnum defined for bytes above 127.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(Firmware, ConvertsPairsLeniently) {
    // Non-hex characters count as 0; a trailing single digit is a high nibble; more than
    // 62 bytes are cut.
    ASSERT_TRUE(download(":zz1Ga5F" + std::string(200, 'e') + "\r\n"));
    // Pairs: "zz" gives 0x00, "1G" 0x10, "a5" 0xA5, "Fe" 0xFE; the 'e's fill up to byte 63, the
    // 62nd decoded byte, and the rest is cut.
    const auto b = bodyOf(sim->writtenReports().at(0));
    EXPECT_EQ(b[2], 0x00);
    EXPECT_EQ(b[3], 0x10);
    EXPECT_EQ(b[4], 0xA5);
    EXPECT_EQ(b[5], 0xFE);
    EXPECT_EQ(b[63], 0xEE);
    sim->clearReportLog();
    // ":123" decodes to 0x12 and then the lone '3' as 0x30.
    ASSERT_TRUE(download(":123\r\n"));
    EXPECT_EQ(bodyOf(sim->writtenReports().at(0))[3], 0x30);
    // An LF that starts a pair ends the conversion of its line.
    sim->clearReportLog();
    // The text has a CR, so the LF is inside the line; it stops conversion after 0x11 0x22 and
    // leaves byte 4 zero.
    ASSERT_TRUE(download(":1122\n33\r\n"));
    const auto c = bodyOf(sim->writtenReports().at(0));
    EXPECT_EQ(c[2], 0x11);
    EXPECT_EQ(c[3], 0x22);
    EXPECT_EQ(c[4], 0x00);
}

TEST_F(Firmware, RefusedInputSendsNothing) {
    char text[] = ":00000001FF\r\n";
    // A null text or a zero length returns false before any report is written.
    EXPECT_FALSE(downloadFirmware(*util, nullptr, 10, 1));
    EXPECT_FALSE(downloadFirmware(*util, text, 0, 1));
    EXPECT_TRUE(sim->writtenReports().empty());
    // The length bounds the text too.
    EXPECT_TRUE(downloadFirmware(*util, text, 5, 1));
    EXPECT_EQ(bodyOf(sim->writtenReports().at(0))[3], 0x00);
    EXPECT_EQ(bodyOf(sim->writtenReports().at(0))[4], 0x00);
}

TEST_F(Firmware, FailedWriteEndsWithFalse) {
    // The simulator fails writes after the tenth, so exactly ten records arrive and the download
    // returns false.
    sim->unplugAfter(10);
    EXPECT_FALSE(download(intelHexImage(299)));
    EXPECT_EQ(sim->firmwareRecords().size(), 10u);
}

TEST_F(Firmware, DamagedRecordsAreSentAndSeenAsDamaged) {
    // The download passes records through unchecked: the bad checksum and the record claiming 255
    // bytes are sent, only the simulator marks them invalid, and progress still takes one step per
    // line.
    ASSERT_TRUE(download(":0400000001020304F3\r\n:FF00\r\n:00000001FF\r\n"));
    const auto records = sim->firmwareRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(records[0].valid); // checksum off by one
    EXPECT_FALSE(records[1].valid); // claims 255 bytes
    EXPECT_TRUE(records[2].valid);
    EXPECT_TRUE(log.params(kMsgProgress).size() == 3u);
}

} // namespace
