// Reading and writing whole files: byte-order marks, encodings, the result log, and saves
// that fail safely.

#include "app/profile/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Files.h"
#include "TempDir.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

// Looks for record anywhere in the log, so the start of a record is enough for a match.
bool logHas(const std::u16string& log, std::u16string_view record) {
    return log.find(record) != std::u16string::npos;
}

// One read case: bytes is the file content, text is the expected decoding, bom is the byte-order
// flag loadFile should report, logged holds records or their starts that must appear, and
// notLogged holds ones that must not.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::u16string text;
    int bom;
    std::vector<std::u16string> logged;    // records (or their beginnings) expected
    std::vector<std::u16string> notLogged; // events that must not appear
};

class LoadFileTest : public testing::TestWithParam<ReadCase> {};

TEST_P(LoadFileTest, DecodesByMarkDeclarationOrTest) {
    const ReadCase& c = GetParam();
    TempDir dir;
    fs::path file = dir.path() / "in.xml";
    writeFile(file, c.bytes);
    // The text starts non-empty, so a match shows loadFile replaced it.
    std::u16string text = u"old";
    std::u16string log;
    // Flags start with a byte-order bit and kIgnoreCase set. Afterwards they must equal the
    // detected byte-order bit plus kIgnoreCase, so loadFile replaces only the byte-order bits.
    int flags = XmlDocument::kBomUtf16BE | XmlDocument::kIgnoreCase;
    ASSERT_TRUE(XmlDocument::loadFile(file, text, flags, log));
    EXPECT_EQ(text, c.text) << narrow(text);
    EXPECT_EQ(flags, c.bom | XmlDocument::kIgnoreCase);
    for (const auto& r : c.logged)
        EXPECT_TRUE(logHas(log, r)) << narrow(r) << " in " << narrow(log);
    for (const auto& r : c.notLogged)
        EXPECT_FALSE(logHas(log, r)) << narrow(r) << " in " << narrow(log);
}

// A byte-order mark decides the encoding first. Without one, a file starting with '<' is read as
// declared, or as UTF-8 when nothing usable is declared, with no validity test, so an invalid byte
// becomes U+FFFD. A file with another start is tested: valid UTF-8 is read as UTF-8, and anything
// else, including a cut-off sequence, is read as GB18030. An odd trailing byte of UTF-16 is
// dropped and logged, and null characters are removed and counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFileTest,
    testing::Values(ReadCase{"Utf8Bom",
                             "\xEF\xBB\xBF<a>\xE4\xB8\xAD</a>",
                             u"<a>\u4e2d</a>",
                             XmlDocument::kBomUtf8,
                             {u"<bom encoding=\"UTF-8\"/>", u"<read encoding=\"UTF-8\""},
                             {u"utf8_detection"}},
                    ReadCase{"Utf16LittleEndian",
                             std::string("\xFF\xFE<\0a\0>\0\x2d\x4e<\0/\0a\0>\0", 18),
                             u"<a>\u4e2d</a>",
                             XmlDocument::kBomUtf16LE,
                             {u"<bom encoding=\"UTF-16LE\"/>",
                              u"<read encoding=\"UTF-16LE\" length=\"8\"/>"},
                             {u"endian_swap"}},
                    ReadCase{"Utf16BigEndian",
                             std::string("\xFE\xFF\0<\0a\0>\x4e\x2d\0<\0/\0a\0>", 18),
                             u"<a>\u4e2d</a>",
                             XmlDocument::kBomUtf16BE,
                             {u"<bom encoding=\"UTF-16BE\"/>", u"<endian_swap"},
                             {}},
                    ReadCase{"Utf16OddLength",
                             std::string("\xFF\xFE<\0a\0/\0>\0X", 11),
                             u"<a/>",
                             XmlDocument::kBomUtf16LE,
                             {u"<truncation_error"},
                             {}},
                    ReadCase{"Utf16Nulls",
                             std::string("\xFF\xFE<\0\0\0a\0/\0>\0", 12),
                             u"<a/>",
                             XmlDocument::kBomUtf16LE,
                             {u"<nulls_removed count=\"1\"/>"},
                             {}},
                    ReadCase{"LtWithoutDeclarationIsUtf8Untested",
                             "<a>\xE4\xB8\xAD</a>",
                             u"<a>\u4e2d</a>",
                             0,
                             {u"<read encoding=\"UTF-8\" length=\"10\"/>"},
                             {u"utf8_detection", u"bom"}},
                    ReadCase{"InvalidUtf8AfterLtIsStillUtf8",
                             "<a>\xFF</a>",
                             u"<a>\uFFFD</a>",
                             0,
                             {u"<read encoding=\"UTF-8\""},
                             {u"utf8_detection"}},
                    ReadCase{"OtherStartValidUtf8",
                             " <a>\xE4\xB8\xAD</a>",
                             u" <a>\u4e2d</a>",
                             0,
                             {u"<utf8_detection encoding=\"UTF-8\"/>"},
                             {}},
                    // "中文" in the Chinese ANSI code page, which is not valid UTF-8.
                    ReadCase{"OtherStartInvalidUtf8IsAnsi",
                             " <a>\xD6\xD0\xCE\xC4</a>",
                             u" <a>\u4e2d\u6587</a>",
                             0,
                             {u"<utf8_detection encoding=\"GB18030\"/>"},
                             {}},
                    ReadCase{"CutOffSequenceIsNotUtf8",
                             "x\xE4\xB8",
                             u"x\u6d93",
                             0,
                             {u"<utf8_detection encoding=\"GB18030\"/>"},
                             {}},
                    ReadCase{"DeclaredLatin1",
                             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xE9\"/>",
                             u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\u00e9\"/>",
                             0,
                             {u"<read encoding=\"ISO-8859-1\""},
                             {u"utf8_detection"}},
                    ReadCase{"DeclaredNameIsCaseBlind",
                             "<?xml version='1.0' encoding='windows-1252'?><a>\x80</a>",
                             u"<?xml version='1.0' encoding='windows-1252'?><a>\u20ac</a>",
                             0,
                             {u"<read encoding=\"CP1252\""},
                             {}},
                    ReadCase{"UnknownDeclarationFallsBackToUtf8",
                             "<?xml version=\"1.0\" encoding=\"x-nonsense\"?><a/>",
                             u"<?xml version=\"1.0\" encoding=\"x-nonsense\"?><a/>",
                             0,
                             {u"<read encoding=\"UTF-8\""},
                             {}},
                    ReadCase{"HtmlMetaCharset",
                             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=ISO-8859-1\"><title>\xE9",
                             u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             u"charset=ISO-8859-1\"><title>\u00e9",
                             0,
                             {u"<read encoding=\"ISO-8859-1\""},
                             {}},
                    ReadCase{"NullBytesRemoved",
                             std::string("<a\0/>", 5),
                             u"<a/>",
                             0,
                             {u"<nulls_removed count=\"1\"/>"},
                             {}},
                    ReadCase{"EmptyFile", "", u"", 0, {u"<read"}, {}}),
    [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST(XmlFileTest, MissingFileIsAFileError) {
    TempDir dir;
    // text keeps "keep" only so that a failed load has something it could overwrite; the checks
    // look at the return value and the log.
    std::u16string text = u"keep", log;
    int flags = 0;
    EXPECT_FALSE(XmlDocument::loadFile(dir.path() / "none.xml", text, flags, log));
    // The record carries the system error message and its number.
    EXPECT_TRUE(logHas(log, u"<file_error msg=\"No such file or directory\" n=\"2\"/>"))
        << narrow(log);
    // A folder opens as no file either.
    EXPECT_FALSE(XmlDocument::loadFile(dir.path(), text, flags, log)); // a folder
    EXPECT_TRUE(logHas(log, u"<file_error"));
}

// One write case: flags go in, bytes is the exact file content expected, and loss says whether a
// conversion_loss record must be logged.
struct WriteCase {
    const char* name;
    std::u16string text;
    int flags;
    std::string bytes;
    bool loss;
};

class SaveFileTest : public testing::TestWithParam<WriteCase> {};

TEST_P(SaveFileTest, EncodesAsDeclaredAndReadsBack) {
    const WriteCase& c = GetParam();
    TempDir dir;
    fs::path file = dir.path() / "out.xml";
    int flags = c.flags;
    std::u16string log;
    ASSERT_TRUE(XmlDocument::saveFile(file, c.text, flags, log)) << narrow(log);
    EXPECT_EQ(readFile(file), c.bytes);
    EXPECT_EQ(logHas(log, u"<conversion_loss"), c.loss) << narrow(log);
    EXPECT_TRUE(logHas(log, u"<write "));
    // Only a lossless save is read back: it must give the same text and the same byte-order flags,
    // masked with kBomFlags.
    if (!c.loss) {
        std::u16string back, log2;
        int f = 0;
        ASSERT_TRUE(XmlDocument::loadFile(file, back, f, log2));
        EXPECT_EQ(back, c.text);
        EXPECT_EQ(f, c.flags & XmlDocument::kBomFlags);
    }
}

// The declared encoding picks the converter, and no declaration means UTF-8. A mark is written
// only when its flag is set. Characters the target cannot hold, including a lone surrogate in
// UTF-8, become '?' and are logged as a conversion loss.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFileTest,
    testing::Values(
        WriteCase{
            "Utf8NoMark", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a t=\"\u4e2d\"/>\r\n", 0,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a t=\"\xE4\xB8\xAD\"/>\r\n", false},
        WriteCase{"NothingDeclaredIsUtf8", u"<a>\u00e9</a>", 0, "<a>\xC3\xA9</a>", false},
        WriteCase{"Utf8MarkOnRequest", u"<a/>", XmlDocument::kBomUtf8, "\xEF\xBB\xBF<a/>", false},
        WriteCase{"Utf16LittleEndianMark", u"<a>\u4e2d</a>", XmlDocument::kBomUtf16LE,
                  std::string("\xFF\xFE<\0a\0>\0\x2d\x4e<\0/\0a\0>\0", 18), false},
        WriteCase{"Utf16BigEndianMark", u"<a/>", XmlDocument::kBomUtf16BE,
                  std::string("\xFE\xFF\0<\0a\0/\0>", 10), false},
        WriteCase{"Latin1LosesWhatItCannotHold",
                  u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00e9\u4e2d</a>", 0,
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9?</a>", true},
        WriteCase{"LoneSurrogateInUtf8", std::u16string(u"<a>") + char16_t(0xD800) + u"</a>", 0,
                  "<a>?</a>", true}),
    [](const testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

TEST(XmlFileTest, SaveReplacesTheFileKeepingItsPermissionsAndLeavesNoTemporaries) {
    TempDir dir;
    fs::path file = dir.path() / "p.xml";
    // The existing file has mode 0640, so the check after the save shows that mode is kept.
    writeFile(file, "old contents");
    ::chmod(file.c_str(), 0640);
    int flags = 0;
    std::u16string log;
    ASSERT_TRUE(XmlDocument::saveFile(file, u"<new/>", flags, log));
    EXPECT_EQ(readFile(file), "<new/>");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The directory holds one entry, so nothing besides the saved file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(XmlFileTest, SaveThroughASymbolicLinkReplacesTheTarget) {
    TempDir dir;
    fs::path target = dir.path() / "real.xml";
    fs::path link = dir.path() / "link.xml";
    writeFile(target, "old");
    fs::create_symlink("real.xml", link);
    int flags = 0;
    std::u16string log;
    ASSERT_TRUE(XmlDocument::saveFile(link, u"<new/>", flags, log));
    // The link is still a link after the save, and the new content is in its target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "<new/>");
}

TEST(XmlFileTest, FailedSavesAreReportedAndDestroyNothing) {
    TempDir dir;
    int flags = 0;
    std::u16string log;
    EXPECT_FALSE(
        XmlDocument::saveFile(dir.path() / "no" / "such" / "dir.xml", u"<a/>", flags, log));
    EXPECT_TRUE(logHas(log, u"<file_error msg=\"No such file or directory\""));
    fs::create_directory(dir.path() / "sub");
    // A save onto an existing directory fails and leaves the directory in place; the count of one
    // shows nothing else was created.
    EXPECT_FALSE(XmlDocument::saveFile(dir.path() / "sub", u"<a/>", flags, log));
    EXPECT_TRUE(fs::is_directory(dir.path() / "sub"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(XmlFileTest, AppendModeAppends) {
    TempDir dir;
    fs::path file = dir.path() / "log.xml";
    // With kAppendFile each save adds its bytes after the existing ones, with nothing between
    // them.
    int flags = XmlDocument::kAppendFile;
    std::u16string log;
    ASSERT_TRUE(XmlDocument::saveFile(file, u"<a/>", flags, log));
    ASSERT_TRUE(XmlDocument::saveFile(file, u"<b/>", flags, log));
    EXPECT_EQ(readFile(file), "<a/><b/>");
}

TEST(XmlFileTest, EncodingNamesMapToConverters) {
    // Names are matched ignoring case. UTF-16 and UTF-32 without a stated byte order map to their
    // little-endian converters, and GB2312 maps to GB18030. Unknown names, and names with a
    // non-ASCII character, give an empty string.
    EXPECT_EQ(XmlDocument::codePageForName(u"UTF-8"), "UTF-8");
    EXPECT_EQ(XmlDocument::codePageForName(u"utf-16"), "UTF-16LE");
    EXPECT_EQ(XmlDocument::codePageForName(u"UTF-16BE"), "UTF-16BE");
    EXPECT_EQ(XmlDocument::codePageForName(u"UTF-32"), "UTF-32LE");
    EXPECT_EQ(XmlDocument::codePageForName(u"GB2312"), "GB18030");
    EXPECT_EQ(XmlDocument::codePageForName(u"nonsense"), "");
    EXPECT_EQ(XmlDocument::codePageForName(u"utf-8\u00e9"), "");
}

// --- a document reading and writing its own files -------------------------------------------

// What loadFile decodes is what a document reads into itself, whichever way the engine
// takes (UTF-8 as it stands, or through the converter).
TEST(XmlFileTest, ADocumentReadsAFileAsLoadFileDecodesIt) {
    // Each byte string is wrapped in "<a>…</a>" below, so it is read as UTF-8 without the validity
    // test.
    const std::pair<std::string, std::u16string> utf8[] = {
        // Well-formed: the first and last of every length, and the characters near the
        // surrogates and the end of the plane.
        {"\x7F\xC2\x80\xDF\xBF", u"\u007f\u0080\u07ff"},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80", u"\u0800\ud7ff\ue000"},
        {"\xEF\xBF\xBD\xEF\xBF\xBE\xEF\xBF\xBF", u"\ufffd\ufffe\uffff"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010ffff"},
        // Ill-formed: every byte of it becomes U+FFFD.
        {"\xC0\x80", u"\ufffd\ufffd"},
        {"\xE0\x80\xAF", u"\ufffd\ufffd\ufffd"},
        {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd"}, // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"\xF8\x88\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd\ufffd"},
        {"\xE4\xB8x\xC3", u"\ufffd\ufffdx\ufffd"},
    };
    std::vector<std::pair<std::string, std::u16string>> cases;
    for (const auto& [bytes, text] : utf8)
        cases.push_back({"<a>" + bytes + "</a>", u"<a>" + text + u"</a>"});
    // A big-endian UTF-16 file with a surrogate pair and a lone high surrogate, which stays in the
    // text as it is.
    cases.push_back({std::string("\xFE\xFF\0<\xD8\x3D\xDE\x00\xD8\x00\0x\0>", 14),
                     u"<\U0001F600" + std::u16string(1, char16_t(0xD800)) + u"x>"});
    cases.push_back({"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xE9\"/>",
                     u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\u00e9\"/>"});
    cases.push_back({" <a>\xD6\xD0\xCE\xC4</a>", u" <a>\u4e2d\u6587</a>"});
    TempDir dir;
    fs::path file = dir.path() / "in.xml";
    // The same file is read both with the static loadFile and by a document. The text and flags
    // must agree, and so must the element starts of the document and of a plain parse of the
    // decoded text.
    for (const auto& [bytes, text] : cases) {
        writeFile(file, bytes);
        std::u16string decoded, log;
        int flags = 0;
        ASSERT_TRUE(XmlDocument::loadFile(file, decoded, flags, log));
        EXPECT_EQ(decoded, text) << narrow(text);
        XmlDocument doc;
        ASSERT_TRUE(doc.loadFile(file));
        EXPECT_EQ(doc.text(), text) << narrow(text);
        EXPECT_EQ(doc.flags(), flags);
        // And the parse is that of the decoded text.
        XmlDocument parsed;
        parsed.loadText(decoded);
        ASSERT_EQ(doc.elementCount(), parsed.elementCount());
        for (int i = 1; i < int(doc.elementCount()); ++i)
            EXPECT_EQ(doc.element(i).start, parsed.element(i).start);
    }
    // A document with kReadFile set refuses loadFile, and a missing file fails too.
    EXPECT_FALSE(XmlDocument(XmlDocument::kReadFile).loadFile(file));
    EXPECT_FALSE(XmlDocument().loadFile(dir.path() / "missing.xml"));
}

// A document writes the bytes saveFile writes for its text.
TEST(XmlFileTest, ADocumentWritesItsTextAsSaveFileDoes) {
    // Covers UTF-8 with and without a declaration, each byte-order mark, a declared encoding that
    // loses characters, and lone surrogates in UTF-8.
    const std::pair<std::u16string, int> cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a t=\"\u4e2d\U0001F600\"/>\r\n", 0},
        {u"<a/>", XmlDocument::kBomUtf8},
        {u"<a>\u4e2d</a>", XmlDocument::kBomUtf16LE},
        {u"<a/>", XmlDocument::kBomUtf16BE},
        {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00e9\u4e2d</a>", 0},
        {u"<a>" + std::u16string(1, char16_t(0xDC00)) + u"x" + char16_t(0xD800) + u"</a>", 0},
    };
    TempDir dir;
    for (const auto& [text, flags] : cases) {
        int f = flags;
        std::u16string log;
        // The static save with these flags gives the bytes that the document's own save must
        // match.
        ASSERT_TRUE(XmlDocument::saveFile(dir.path() / "a.xml", text, f, log));
        XmlDocument doc(flags);
        doc.loadText(text);
        ASSERT_TRUE(doc.saveFile(dir.path() / "b.xml"));
        EXPECT_EQ(readFile(dir.path() / "b.xml"), readFile(dir.path() / "a.xml")) << narrow(text);
        // The document logs a conversion loss exactly when the static save does.
        EXPECT_EQ(logHas(doc.result(), u"<conversion_loss"), logHas(log, u"<conversion_loss"));
    }
    XmlDocument doc;
    doc.loadText(u"<a/>");
    // A document's failed save returns false and logs a file error in its own result.
    EXPECT_FALSE(doc.saveFile(dir.path() / "no" / "such.xml"));
    EXPECT_TRUE(logHas(doc.result(), u"<file_error"));
}

} // namespace
