// The check that stands before a firmware download: the file, its name and its Intel HEX
// text, and why a file is refused.

#include "Files.h"
#include "IntelHexBuilders.h"
#include "TempDir.h"

#include "library/firmware/FirmwareFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// A complete image: two data records, an extended address record and the end record.
const std::string kGoodHex = ":10010000214601360121470136007EFE09D2190140\r\n"
                             ":100110002146017E17C20001FF5F16002148011928\r\n"
                             ":020000040000FA\r\n"
                             ":00000001FF\r\n";

} // namespace

// Each variant rebuilds kGoodHex with other line ends or padding, and every one must come back as
// exactly kGoodHex, so the check both accepts the text and rewrites it.
TEST(IntelHexCheck, AcceptsCompleteImagesWhateverTheLineEnds) {
    std::string crOnly, lfOnly, withBlanks;
    // crOnly drops every LF and lfOnly every CR, giving the same four records with CR or LF line
    // ends alone.
    for (char c : kGoodHex) {
        if (c != '\n')
            crOnly += c;
        if (c != '\r')
            lfOnly += c;
    }
    // The first record is 43 characters, so substr(0, 44) ends on its CR and substr(44) starts
    // with its LF; the result holds a leading empty line, a CR CR LF, an LF LF pair and two empty
    // lines at the end.
    withBlanks = "\r\n" + kGoodHex.substr(0, 44) + "\r\n\r\n" + kGoodHex.substr(44) + "\n\n";
    // Files from Windows tools: lines padded with blanks, and a Ctrl-Z end mark or any
    // trailer after the end-of-file record.
    std::string padded;
    // Each CR becomes space, tab, space, CR, so every line carries whitespace after its checksum.
    for (char c : kGoodHex)
        padded += c == '\r' ? std::string(" \t \r") : std::string(1, c);
    const std::string ctrlZ = kGoodHex + "\x1A";
    const std::string trailer = kGoodHex + "not a record\r\n:FF\r\n";
    for (const std::string& text : {kGoodHex, crOnly, lfOnly, withBlanks, padded, ctrlZ, trailer}) {
        FirmwareCheck check = checkIntelHex(text);
        ASSERT_TRUE(check.ok()) << firmwareFaultReason(check).en;
        // Four records in every variant: blank lines, the Ctrl-Z and the trailer after the end
        // record are not counted.
        EXPECT_EQ(check.records, 4u);
        // What the download gets: one CR LF per record and nothing else.
        EXPECT_EQ(check.text, kGoodHex);
    }
    // Lowercase digits pass and stay lowercase in the output; the last line, which has no line
    // end, gains a CR LF.
    FirmwareCheck lower = checkIntelHex(":10010000214601360121470136007efe09d2190140\n:00000001FF");
    ASSERT_TRUE(lower.ok()) << firmwareFaultReason(lower).en;
    EXPECT_EQ(lower.text, ":10010000214601360121470136007efe09d2190140\r\n:00000001FF\r\n");
}

TEST(IntelHexCheck, RefusesBrokenImagesNamingLineAndReason) {
    struct Case {
        std::string text;
        FirmwareFault fault;
        std::size_t line;
        std::string reason;
    };
    const std::string eof = ":00000001FF\r\n";
    // ":0F..." claims 15 data bytes but carries 16; ":000000FF" decodes to four bytes, too few for
    // count, address, type and checksum; a colon must be the very first character, since leading
    // bytes are not skipped though trailing blanks are; and text after the end record on its own
    // line is read as part of that record, unlike the lines that follow it.
    const Case cases[] = {
        {"", FirmwareFault::NoRecords, 0, "no records"},
        {"\r\n\r\n", FirmwareFault::NoRecords, 0, "no records"},
        {":10010000214601360121470136007EFE09D2190140\r\n", FirmwareFault::NoEndRecord, 0,
         "no end-of-file"},
        {":10010000214601360121470136007EFE09D2190141\r\n" + eof, FirmwareFault::ChecksumMismatch,
         1, "line 1: checksum"},
        {":10010000214601360121470136007EFE09D219014\r\n" + eof, FirmwareFault::OddDigitCount, 1,
         "odd"},
        {":1001000021460136012147013600ZZFE09D2190140\r\n" + eof, FirmwareFault::NotHexDigit, 1,
         "hexadecimal"},
        {" :00000001FF\r\n", FirmwareFault::NotARecord, 1, "':'"},
        {"\xEF\xBB\xBF:00000001FF\r\n", FirmwareFault::NotARecord, 1, "':'"},
        {":0F010000214601360121470136007EFE09D2190141\r\n" + eof, FirmwareFault::ByteCountMismatch,
         1, "byte count"},
        {":000000FF\r\n" + eof, FirmwareFault::RecordTooShort, 1, "too short"},
        {":00000006FA\r\n" + eof, FirmwareFault::UnknownRecordType, 1, "record type 6"},
        {":01000001AA54\r\n", FirmwareFault::EndRecordWithData, 1, "carries data"},
        {":020000040000FA\r\n:00000001FF trailing\r\n", FirmwareFault::NotHexDigit, 2,
         "hexadecimal"},
    };
    for (const auto& c : cases) {
        FirmwareCheck check = checkIntelHex(c.text);
        const TextPair reason = firmwareFaultReason(check);
        EXPECT_EQ(check.fault, c.fault) << c.text << " -> " << reason.en;
        EXPECT_TRUE(check.notIntelHex()) << c.text;
        EXPECT_EQ(check.line, c.line) << c.text << " -> " << reason.en;
        EXPECT_NE(reason.en.find(c.reason), std::string::npos) << c.text << " -> " << reason.en;
        EXPECT_FALSE(reason.zh.empty());
    }
    // Pins the exact Chinese wording for the missing-colon fault, line number included.
    EXPECT_EQ(firmwareFaultReason(checkIntelHex(" :00000001FF\r\n")).zh,
              "第 1 行：该行不是以 ':' 开头");

    // 57 data bytes (62 record bytes) fit the keyboard's report; 58 would arrive cut short.
    auto record = [](int dataBytes) {
        return intelHexRecord(0, 0, std::vector<std::uint8_t>(static_cast<std::size_t>(dataBytes)));
    };
    EXPECT_TRUE(checkIntelHex(record(57) + "\r\n" + eof).ok());
    FirmwareCheck tooLong = checkIntelHex(record(58) + "\r\n" + eof);
    EXPECT_EQ(tooLong.fault, FirmwareFault::RecordTooLong);
    EXPECT_EQ(firmwareFaultReason(tooLong).en,
              "line 1: the record has 63 bytes, more than the 62 the keyboard takes");
}

// Only the last path component is matched, byte for byte and case-sensitive, and it must include
// the prefix's trailing underscore.
TEST(FirmwareFileCheck, TheNameMustBeginWithThePrefix) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const std::string prefix = "537RM(S)ZQ_";
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"537RM(S)ZQ_V1.2.bin", true},      {"folder/537RM(S)ZQ_V1.2.bin", true},
        {"537RM(S)ZQ.BLe_V1.2.bin", false}, {"x537RM(S)ZQ_V1.2.bin", false},
        {"537rm(s)zq_V1.2.bin", false},     {"537RM(S)ZQ", false},
    };
    for (const auto& c : cases) {
        // Every case gets a valid image, so a refusal can come only from the name.
        writeFile(dir / c.name, intelHexImage(2));
        const FirmwareCheck check = checkFirmwareFile(dir / c.name, prefix);
        EXPECT_EQ(check.ok(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(check.fault, FirmwareFault::WrongModel) << c.name;
            EXPECT_EQ(firmwareFaultReason(check).en,
                      "the file name must begin with \"537RM(S)ZQ_\"");
        }
    }
    // A folder named like a firmware file does not make its files one.
    std::filesystem::create_directory(dir / "537RM(S)ZQ_dir");
    // The directory name starts with the prefix but other.bin does not, so the file is refused as
    // WrongModel.
    writeFile(dir / "537RM(S)ZQ_dir" / "other.bin", intelHexImage(2));
    EXPECT_EQ(checkFirmwareFile(dir / "537RM(S)ZQ_dir" / "other.bin", prefix).fault,
              FirmwareFault::WrongModel);

    const FirmwareCheck good = checkFirmwareFile(dir / "537RM(S)ZQ_V1.2.bin", prefix);
    // intelHexImage(2) yields three records here, and its text comes back unchanged, so the
    // builder's output is already in the form the check emits.
    EXPECT_EQ(good.records, 3u);
    EXPECT_EQ(good.text, intelHexImage(2));
}

// The cases fix an order: open failure, then not a regular file, then size, then name, and only
// then the text; a missing file with a wrong name still reports CannotOpen.
TEST(FirmwareFileCheck, FilesThatCannotBeFirmwareAreRefusedFirst) {
    TempDir dir;
    const std::string prefix = "537RM(S)ZQ_";
    // A FIFO carrying the prefix, so only its file type can refuse it.
    ASSERT_EQ(::mkfifo((dir / "537RM(S)ZQ_pipe.bin").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "537RM(S)ZQ_folder.bin");
    // One byte beyond the limit, without writing 16 MiB.
    writeFile(dir / "537RM(S)ZQ_big.bin", intelHexImage(1));
    // resize_file extends the file past kMaxFirmwareFileBytes without writing its bytes; the name
    // is valid, so TooLarge must be found by size alone.
    std::filesystem::resize_file(dir / "537RM(S)ZQ_big.bin", kMaxFirmwareFileBytes + 1);
    // Fails both the name and the text; the expected WrongModel shows that the name is judged
    // first.
    writeFile(dir / "wrong-name-bad-text.bin", "not hex");

    struct Case {
        std::filesystem::path file;
        FirmwareFault fault;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "537RM(S)ZQ_missing.bin", FirmwareFault::CannotOpen, "No such file or directory"},
        {dir / "wrong-name-missing.bin", FirmwareFault::CannotOpen, "No such file or directory"},
        {dir / "537RM(S)ZQ_folder.bin", FirmwareFault::CannotOpen, "Is a directory"},
        {"/dev/zero", FirmwareFault::NotRegularFile, "not a regular file"},
        {dir / "537RM(S)ZQ_pipe.bin", FirmwareFault::NotRegularFile, "not a regular file"},
        {dir / "537RM(S)ZQ_big.bin", FirmwareFault::TooLarge, "16 MiB"},
        // The name is judged before the text.
        {dir / "wrong-name-bad-text.bin", FirmwareFault::WrongModel, "must begin with"},
    };
    for (const auto& c : cases) {
        const FirmwareCheck check = checkFirmwareFile(c.file, prefix);
        const TextPair reason = firmwareFaultReason(check);
        EXPECT_EQ(check.fault, c.fault) << c.file << " -> " << reason.en;
        // fileUnreadable() is true for every file-level fault in this table and false for a wrong
        // name.
        EXPECT_EQ(check.fileUnreadable(), c.fault != FirmwareFault::WrongModel) << c.file;
        EXPECT_NE(reason.en.find(c.reason), std::string::npos) << c.file << " -> " << reason.en;
        EXPECT_FALSE(reason.zh.empty()) << c.file;
    }
}
