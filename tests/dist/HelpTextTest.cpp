// The --help reader that writes the man pages and the bash completion.

#include "HelpText.h"

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>

using namespace helptext;

namespace {

// Every shape the reader knows, in one help text.
const char* const kHelp = "Usage: tool [options] COMMAND [ARGS]\n"
                          "             [--more]\n"
                          "  --simulate[=MODEL]  use the simulated keyboard of model 1..5\n"
                          "                      instead of USB\n"
                          "  --lang zh-CN|en-US  language of names\n"
                          "  --virtual-keyboard[=MODE]\n"
                          "                      a click opens the picker\n"
                          "\n"
                          "  detect               print \"<DeviceType> <model name>\"\n"
                          "  sim-press KEY [N]    press key KEY N times\n"
                          "  --late FILE          an option among the commands\n"
                          "\n"
                          "Assignments:\n"
                          "  single NAME          one key\n"
                          "\n"
                          "Exit status: 0 done;\n"
                          "1 failed.\n";

} // namespace

// Everything is read from kHelp above, which holds one example of each layout the reader handles.
TEST(HelpText, ReadsOptionsCommandsAndSections) {
    const Help h = parseHelp(kHelp);

    // Four options: the usage continuation "[--more]" is not taken for one, while "--late", listed
    // among the commands, is, because an entry starting with "--" counts as an option wherever it
    // stands.
    ASSERT_EQ(h.options.size(), 4u);
    EXPECT_EQ(h.options[0].name, "--simulate");
    EXPECT_EQ(h.options[0].args, std::vector<std::string>{"[=MODEL]"});
    // The wrapped "instead of USB" line is joined to the description with a single space.
    EXPECT_EQ(h.options[0].description, "use the simulated keyboard of model 1..5 instead of USB");
    EXPECT_EQ(h.options[1].args, std::vector<std::string>{"zh-CN|en-US"});
    EXPECT_EQ(h.options[2].name, "--virtual-keyboard");
    // An option alone on its line takes its description from the indented line that follows.
    EXPECT_EQ(h.options[2].description, "a click opens the picker");
    EXPECT_EQ(h.options[3].name, "--late");

    ASSERT_EQ(h.commands.size(), 2u); // "single" belongs to its section, not to the commands
    EXPECT_EQ(h.commands[0].name, "detect");
    EXPECT_TRUE(h.commands[0].args.empty());
    // Quotes and angle brackets in a description are kept as written.
    EXPECT_EQ(h.commands[0].description, "print \"<DeviceType> <model name>\"");
    EXPECT_EQ(h.commands[1].args, (std::vector<std::string>{"KEY", "[N]"}));

    // A line ending in a colon opens a section. "Exit status: 0 done;" opens one with text on the
    // same line, and its next line "1 failed." is joined to that text.
    ASSERT_EQ(h.sections.size(), 2u);
    EXPECT_EQ(h.sections[0].title, "Assignments");
    ASSERT_EQ(h.sections[0].entries.size(), 1u);
    EXPECT_EQ(h.sections[0].entries[0].term, "single NAME");
    EXPECT_EQ(h.sections[1].title, "Exit status");
    EXPECT_EQ(h.sections[1].text, "0 done; 1 failed.");
}

// Each case is a one-entry help text together with the exact roff it must produce.
TEST(HelpText, WritesRoffThatShowsTheTextAsWritten) {
    struct Case {
        const char* help;
        const char* roff;
    };
    const Case cases[] = {
        // Name bold, placeholders italic (in the description too), minus signs escaped, a
        // sentence's capital and full stop.
        {"  write-keys PROFILE  load PROFILE from USB\n",
         ".TP\n\\fBwrite\\-keys\\fR \\fIPROFILE\\fR\nLoad \\fIPROFILE\\fR from USB.\n"},
        {"  --simulate[=MODEL]  x\n", ".TP\n\\fB\\-\\-simulate\\fR[=\\fIMODEL\\fR]\nX.\n"},
        {"  sim-press KEY [N]  press KEY N times\n",
         ".TP\n\\fBsim\\-press\\fR \\fIKEY\\fR [\\fIN\\fR]\nPress \\fIKEY\\fR \\fIN\\fR times.\n"},
        // Capitals inside a value are not a placeholder.
        {"  --lang zh-CN|en-US  y\n", ".TP\n\\fB\\-\\-lang\\fR zh\\-CN|en\\-US\nY.\n"},
        // Backslashes, and a line that would start with a roff request.
        {"  a  C:\\dir\n", ".TP\n\\fBa\\fR\nC:\\edir.\n"},
        {"  b  .hidden\n", ".TP\n\\fBb\\fR\n\\&.hidden.\n"},
        {"  c  'quoted?\n", ".TP\n\\fBc\\fR\n\\&'quoted?\n"},
    };
    for (const Case& c : cases) {
        const Help h = parseHelp(c.help);
        // A one-line help text yields either a command or an option, so whichever list is
        // non-empty is rendered.
        const auto& list = h.commands.empty() ? h.options : h.commands;
        EXPECT_EQ(roffEntries(list), c.roff) << c.help;
    }
    // A section title becomes an upper-case .SH heading, and its text gets the closing full stop.
    EXPECT_EQ(roffSections(parseHelp("Exit status: 0 done\n").sections),
              ".SH EXIT STATUS\n0 done.\n");
}

// bashWords joins names with spaces and no quoting. bashArgumentCases wraps both the case pattern
// and the echoed arguments in single quotes and writes an embedded quote as '\'', so "it's" stays
// one word.
TEST(HelpText, BashPartsQuoteWhatTheyCarry) {
    const Help h = parseHelp("  --state FILE  x\n  it's ARG  y\n  sim-press KEY [N]  z\n");
    EXPECT_EQ(bashWords(h.options), "--state");
    EXPECT_EQ(bashWords(h.commands), "it's sim-press");
    EXPECT_EQ(bashArgumentCases(h.commands), "        'it'\\''s') echo 'ARG' ;;\n"
                                             "        'sim-press') echo 'KEY [N]' ;;\n");
}

// Every @NAME@ place is replaced, however often it occurs. An empty value with no place (Z) is
// allowed, but a non-empty value with no place fails and its error names the placeholder, so no
// help text is silently dropped.
TEST(HelpText, TemplateLosesNothingOfTheHelpText) {
    const Filled ok = fillTemplate("A @X@ and @X@, @Y@", {{"X", "1"}, {"Y", "2"}, {"Z", ""}});
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.text, "A 1 and 1, 2");

    const Filled lost = fillTemplate("no places", {{"COMMANDS", "detect"}});
    EXPECT_FALSE(lost.ok);
    EXPECT_NE(lost.error.find("@COMMANDS@"), std::string::npos);
}

// The tool's real help text: whatever the reader takes for a command or an option, the tool
// takes for one too, so the man page and the completion offer nothing the tool refuses.
TEST(HelpText, QorvantctlHelpReadsAsTheCommandsAndOptionsTheToolAccepts) {
    // Feeds the tool's own English usage text through the reader.
    const Help h = parseHelp(qorvantctl::usageText("en-US"));
    EXPECT_GE(h.commands.size(), 10u);
    EXPECT_GE(h.options.size(), 4u);
    for (const Entry& e : h.commands) {
        // Each command is tried with --simulate, so commands that need the simulated keyboard are
        // not refused for the missing flag. Only an "unknown command" error counts here, not
        // complaints about missing arguments.
        const auto r = qorvantctl::parseCommandLine({"qorvantctl", "--simulate", e.name});
        EXPECT_EQ(r.error.en.find("unknown command"), std::string::npos) << e.name;
    }
    for (const Entry& e : h.options) {
        // Each option is followed by "en-US" in case it takes a value, and only an "unknown
        // option" error counts as a failure.
        const auto r =
            qorvantctl::parseCommandLine({"qorvantctl", e.name, "en-US", "--simulate", "detect"});
        EXPECT_EQ(r.error.en.find("unknown option"), std::string::npos) << e.name;
    }
    ASSERT_FALSE(h.sections.empty());
    // The reader must find "Exit status" as the last section of the real help.
    EXPECT_EQ(h.sections.back().title, "Exit status");
}
