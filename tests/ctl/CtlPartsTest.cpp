// The command-line tool's own pieces: argument parsing, the progress bar and the trace
// line format. The commands themselves are tested end to end in CtlEndToEndTest.

#include "CommandLine.h"
#include "Progress.h"
#include "Text.h"
#include "TraceBackend.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace qorvantctl;

namespace {

// Puts the program name in front, because parseCommandLine expects a full argv with the program
// name first, as the direct calls in HelpTextTest show.
ParseResult parse(std::vector<std::string> args) {
    args.insert(args.begin(), "qorvantctl");
    return parseCommandLine(args);
}

} // namespace

// Both "--name=value" and "--name value" are accepted before the command, and every word after the
// command lands in options.args.
TEST(CtlCommandLine, AcceptsTheContractForms) {
    auto r = parse(
        {"--simulate=3", "--state", "s.txt", "--trace=t.log", "--lang", "zh-CN", "write", "p.pro"});
    ASSERT_TRUE(r.ok) << r.error.en;
    EXPECT_TRUE(r.options.simulate);
    EXPECT_EQ(r.options.model, 3);
    EXPECT_TRUE(r.options.modelGiven);
    EXPECT_EQ(r.options.statePath->string(), "s.txt");
    EXPECT_EQ(r.options.tracePath->string(), "t.log");
    EXPECT_EQ(r.options.language, "zh-CN");
    EXPECT_EQ(r.options.command, "write");
    EXPECT_EQ(r.options.args, std::vector<std::string>{"p.pro"});

    // A bare --simulate keeps model 1 but leaves modelGiven false, so the parser records whether
    // the user chose the model; language falls back to en-US.
    auto plain = parse({"--simulate", "sim-press", "5", "3"});
    ASSERT_TRUE(plain.ok) << plain.error.en;
    EXPECT_EQ(plain.options.model, 1);
    EXPECT_FALSE(plain.options.modelGiven);
    EXPECT_EQ(plain.options.language, "en-US");
    EXPECT_EQ(plain.options.args, (std::vector<std::string>{"5", "3"}));

    // Options after the command, and "--" before a file name that looks like an option.
    auto late = parse({"show", "--lang=zh-CN", "--", "--odd.pro"});
    ASSERT_TRUE(late.ok) << late.error.en;
    EXPECT_EQ(late.options.language, "zh-CN");
    EXPECT_EQ(late.options.args, std::vector<std::string>{"--odd.pro"});

    // --help is accepted without any command; only the help flag is checked here.
    EXPECT_TRUE(parse({"--help"}).options.help);
}

// Each case pairs a bad command line with a word the English error must contain, so the message
// names the piece at fault instead of a generic complaint.
TEST(CtlCommandLine, RefusesBadUsageWithAReason) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // The "--simulate" mentions show that --state and sim-press are refused unless the simulated
    // keyboard was asked for.
    const Case cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "frobnicate"},
        {{"--bogus", "detect"}, "--bogus"},
        {{"--simulate=6", "detect"}, "6"},
        {{"--simulate=", "detect"}, "--simulate"},
        {{"--simulate=1x", "detect"}, "1x"},
        {{"--lang", "fr-FR", "detect"}, "fr-FR"},
        {{"detect", "--lang"}, "--lang"},
        {{"--trace=", "detect"}, "--trace"},
        {{"--state", "s", "detect"}, "--simulate"},
        {{"sim-press", "3"}, "--simulate"},
        {{"write"}, "PROFILE"},
        {{"show", "a.pro", "b.pro"}, "PROFILE"},
        {{"detect", "extra"}, "no arguments"},
        {{"--simulate", "sim-press"}, "KEY"},
        {{"--simulate", "sim-press", "1", "2", "3"}, "KEY"},
        {{"--format=xml", "counters"}, "xml"},
        {{"--format", "csv", "show", "p.pro"}, "counters"},
        {{"--verify", "read", "p.pro"}, "write-keys"},
        {{"--verify=1", "write", "p.pro"}, "--verify"},
        {{"set", "p.pro", "5", "top"}, "ASSIGNMENT"},
        {{"light", "p.pro", "5"}, "#RRGGBB"},
        {{"diff", "a.pro"}, "B.pro"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.args);
        // Joins the arguments into one line so a failing case names itself in the gtest output.
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        EXPECT_FALSE(r.ok) << joined;
        EXPECT_NE(r.error.en.find(c.mentions), std::string::npos) << joined << "-> " << r.error.en;
        // Each error must fit on one line and must also carry a non-empty Chinese text.
        EXPECT_EQ(r.error.en.find('\n'), std::string::npos) << joined;
        EXPECT_FALSE(r.error.zh.empty()) << joined;
    }
}

TEST(CtlTrace, LineIsTheBodyInLowerCaseHex) {
    // Byte 0 is the report ID and bytes 1..64 are the body. The line is the direction mark, then
    // each body byte as " xx" in lower-case hex.
    std::array<std::uint8_t, 65> report{};
    report[0] = 0x55; // the report ID is not part of the line
    report[1] = 0x00;
    report[2] = 0xF9;
    report[64] = 0xAB;
    std::string expected = "> 00 f9";
    for (int i = 3; i < 64; ++i) {
        expected += " 00";
    }
    expected += " ab";
    EXPECT_EQ(ReportLog::formatLine('>', report.data(), report.size()), expected);
    // A short report is padded with zeros to the full body.
    std::string shortLine = ReportLog::formatLine('<', report.data(), 3);
    // Worked size: the mark and its space take 2 characters, and 64 bytes as "xx " take 192, minus
    // the last space gives 193. So a 3-byte report (ID plus two body bytes) still prints all 64
    // body positions.
    EXPECT_EQ(shortLine.size(), 2 + 64 * 3 - 1);
    EXPECT_EQ(shortLine.substr(0, 10), "< 00 f9 00");
}

TEST(CtlProgress, BarShowsPercentAndStaysOnOneLine) {
    // The bar has 30 cells, so 50 fills 15 with '#' and 15 with spaces. The leading carriage
    // return redraws on the same line, and the percentage is right-aligned in three columns.
    EXPECT_EQ(ProgressBar::render("keys", 50), "\rkeys [###############               ]  50%");
    // Values above 100 are clamped, so 250 draws the same full bar as 100.
    EXPECT_EQ(ProgressBar::render("keys", 250), ProgressBar::render("keys", 100));
}

// printable turns C0 controls, DEL, C1 controls, bidirectional and line-separator code points, and
// bytes that are not valid UTF-8 (including overlong forms) into visible escapes. Plain text, CJK
// and emoji pass through unchanged.
TEST(CtlText, NothingPrintedCanActOnTheTerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, 中文", "plain text, 中文"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"tab\tline\nreturn\r", "tab\\x09line\\x0areturn\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"csi \xc2\x9b"
         "1m",
         "csi \\x9b1m"}, // C1 control U+009B
        {"\xe2\x80\xae"
         "reversed",
         "\\u202ereversed"},                            // right-to-left override
        {"isolate\xe2\x81\xa6", "isolate\\u2066"},      // left-to-right isolate
        {"line\xe2\x80\xa8sep", "line\\u2028sep"},      // line separator
        {"bad \xff\xc3 bytes", "bad \\xff\\xc3 bytes"}, // no UTF-8
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"emoji \xf0\x9f\x98\x80", "emoji \xf0\x9f\x98\x80"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(printable(text), shown) << text;
    // The UTF-16 overload produces the same escapes as the UTF-8 one.
    EXPECT_EQ(printable(u"name\u001b[31m\u202e"), "name\\x1b[31m\\u202e");
    // An unpaired surrogate becomes the UTF-8 bytes of U+FFFD instead of an escape.
    EXPECT_EQ(printable(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd"); // lone surrogate
}
