#pragma once

// A program's --help text, read as the one list of its options and commands, and written
// out again as the parts of a man page and of a bash completion. The tools change their
// --help text and the man page and the completion follow.
//
// The shape of a help text:
//   - Blank lines separate blocks.
//   - A line indented by exactly two spaces is an entry: its term ("--state FILE",
//     "write-keys PROFILE"), then two or more spaces and the start of its description.
//   - A line indented further continues the description of the entry above it (or, before
//     the block's first entry, the block's heading).
//   - An unindented line is the block's heading.
// A block headed "Usage: ..." holds the synopsis and the options. In a block with no
// heading, entries whose term starts with '-' are options, the others commands. Any other
// heading "Title: text" makes a section of its own (for instance "Exit status: ...").

#include <string>
#include <string_view>
#include <vector>

namespace helptext {

struct Entry {
    std::string name;              // "--state", "write-keys"
    std::vector<std::string> args; // "FILE"; "KEY", "[N]"; "[=MODEL]" for "--simulate[=MODEL]"
    std::string term;              // as written: "sim-press KEY [N]"
    std::string description;       // continuation lines joined by single spaces
};

struct Section {
    std::string title; // "Exit status"
    std::string text;  // what follows the colon, lines joined
    std::vector<Entry> entries;
};

struct Help {
    std::vector<Entry> options;
    std::vector<Entry> commands;
    std::vector<Section> sections;
};

Help parseHelp(std::string_view text);

// Man page parts (roff): the .TP lists of options and commands, and the sections, each
// introduced by its own .SH.
std::string roffEntries(const std::vector<Entry>& entries);
std::string roffSections(const std::vector<Section>& sections);
// Text safe to stand anywhere in a roff line: backslashes, minus signs and a leading
// control character escaped.
std::string roffEscape(std::string_view text);

// Bash completion parts: the words of a list, and the arms of a case statement that prints
// an entry's arguments for its name ("write-keys) echo 'PROFILE' ;;").
std::string bashWords(const std::vector<Entry>& entries);
std::string bashArgumentCases(const std::vector<Entry>& entries);

// Fills a template: each @NAME@ of `values` is replaced. Fails (empty result, `error` set)
// when a value that has text finds no place in the template, so that nothing of the help
// text is dropped without notice.
struct Filled {
    bool ok = false;
    std::string text;
    std::string error;
};
Filled fillTemplate(std::string_view templ,
                    const std::vector<std::pair<std::string, std::string>>& values);

} // namespace helptext
