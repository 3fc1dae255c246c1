/*
 * Parses a program's --help text into options, commands and titled sections. It then renders those
 * lists as roff fragments for a man page, and as word lists and case arms for a bash completion.
 * splitBlocks cuts the text into blank-line-separated blocks of heading and entries, parseEntry
 * splits each entry line into term, name, args and description, and parseHelp sorts the blocks by
 * their heading. The roff writers put capitalised placeholders in italics and escape everything
 * else. fillTemplate then puts those fragments into the template's @NAME@ places.
 */
#include "HelpText.h"

#include <algorithm>
#include <cctype>

namespace helptext {

namespace {

// One stretch of help text between blank lines: its heading lines joined, and its two-space
// entries in the order met.
struct Block {
    std::string heading;
    std::vector<Entry> entries;
};

std::size_t indentOf(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

void appendJoined(std::string& to, std::string_view more) {
    if (more.empty())
        return;
    if (!to.empty())
        to += ' ';
    to += more;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Takes an entry line already stripped of its two-space indent. For "sim-press KEY [N]  press a
// key" the term is "sim-press KEY [N]", the name "sim-press", the args "KEY" and "[N]", and the
// description "press a key". A line with no double space is all term and has no description.
Entry parseEntry(std::string_view line) {
    Entry e;
    // The term ends where two spaces start the description.
    const std::size_t gap = line.find("  ");
    e.term = std::string(line.substr(0, gap));
    if (gap != std::string_view::npos)
        e.description = std::string(line.substr(line.find_first_not_of(' ', gap)));
    // A space, '[' or '=' ends the name, so "--simulate[=MODEL]" yields the name "--simulate" and
    // the single arg "[=MODEL]". A term with none of them is all name, with no args.
    const std::size_t nameEnd = e.term.find_first_of(" [=");
    e.name = e.term.substr(0, nameEnd);
    if (nameEnd != std::string::npos) {
        std::string_view rest = std::string_view(e.term).substr(nameEnd);
        while (!rest.empty()) {
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            if (rest.empty())
                break;
            const std::size_t end = std::min(rest.find(' '), rest.size());
            e.args.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end);
        }
    }
    return e;
}

std::vector<Block> splitBlocks(std::string_view text) {
    // Lines before the first blank line go into this first block, which starts with no heading.
    std::vector<Block> blocks(1);
    while (!text.empty()) {
        const std::size_t eol = std::min(text.find('\n'), text.size());
        const std::string_view line = trimRight(text.substr(0, eol));
        text.remove_prefix(std::min(eol + 1, text.size()));

        Block& block = blocks.back();
        if (line.empty()) {
            // A run of blank lines, or a blank line at the very start, opens no empty block. A
            // trailing blank line leaves one empty block, which parseHelp passes over.
            if (!block.heading.empty() || !block.entries.empty())
                blocks.emplace_back();
            continue;
        }
        const std::size_t indent = indentOf(line);
        if (indent == 2) {
            block.entries.push_back(parseEntry(line.substr(2)));
        } else if (indent > 2 && !block.entries.empty()) {
            appendJoined(block.entries.back().description, line.substr(indent));
        } else {
            // Unindented lines, lines indented by one space, and deeper lines before the block's
            // first entry all extend the heading, joined by single spaces.
            appendJoined(block.heading, line.substr(indent));
        }
    }
    return blocks;
}

bool isPlaceholderChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The length of the placeholder (a word in capitals: FILE, KEY, N) at text[i], or 0. Capitals
// inside a word or a value ("zh-CN") are none.
std::size_t placeholderAt(std::string_view text, std::size_t i) {
    if (i >= text.size() || text[i] < 'A' || text[i] > 'Z')
        return 0;
    if (i > 0 && (isWordChar(text[i - 1]) || text[i - 1] == '-'))
        return 0;
    std::size_t end = i;
    while (end < text.size() && isPlaceholderChar(text[end]))
        ++end;
    // A run followed by a lowercase letter is a capitalised word, not a placeholder: "File" gives
    // 0, while the "N" in "[N]" gives 1.
    if (end < text.size() && isWordChar(text[end]))
        return 0;
    return end - i;
}

// Text with placeholders in italics: every one in a term, only the entry's own (`only`) in
// a description, where other capitals (USB, HEX) are plain words.
std::string roffMarked(std::string_view text, const std::vector<std::string>* only) {
    std::string out;
    // plain is where the text not yet copied to out begins. Each italic placeholder first flushes
    // the escaped plain text before it.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = placeholderAt(text, i);
        const std::string_view word = text.substr(i, n);
        if (n > 0 && (!only || std::find(only->begin(), only->end(), word) != only->end())) {
            out += roffEscape(text.substr(plain, i - plain));
            out += "\\fI" + std::string(word) + "\\fR";
            plain = i += n;
        } else {
            // A capital word that is skipped is stepped over whole, so no position inside it is
            // tried again.
            i += std::max<std::size_t>(n, 1);
        }
    }
    return out + roffEscape(text.substr(plain));
}

// Returns the term's placeholders in order, with duplicates kept. roffEntries uses them as the
// only words a description may set in italics.
std::vector<std::string> placeholdersOf(std::string_view term) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < term.size();) {
        const std::size_t n = placeholderAt(term, i);
        if (n > 0)
            names.emplace_back(term.substr(i, n));
        i += std::max<std::size_t>(n, 1);
    }
    return names;
}

// Help lines are terse ("print the keyboard's version text"); a man page's paragraphs are
// sentences.
std::string sentence(std::string text) {
    if (text.empty())
        return text;
    // Only an ASCII lowercase first letter is raised, and a final '.', '!', '?' or ':' is left as
    // it is. "print the version" becomes "Print the version.".
    if (text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (std::string_view(".!?:").find(text.back()) == std::string_view::npos)
        text += '.';
    return text;
}

// Wraps s in single quotes for bash and writes each quote as '\'' (close, escaped quote, reopen),
// so it's becomes 'it'\''s'.
std::string shellQuoted(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

Help parseHelp(std::string_view text) {
    Help help;
    for (Block& block : splitBlocks(text)) {
        const bool usage = block.heading.rfind("Usage:", 0) == 0;
        // Entries under a Usage heading are all options, whatever they start with. Entries in a
        // block with no heading are split by a leading '-'.
        if (usage || block.heading.empty()) {
            for (Entry& e : block.entries)
                (usage || e.name.rfind('-', 0) == 0 ? help.options : help.commands)
                    .push_back(std::move(e));
            continue;
        }
        Section s;
        // A heading with no colon becomes a title with empty text. "Exit status: 0 on success"
        // gives the title "Exit status" and the text "0 on success", with the spaces after the
        // colon dropped.
        const std::size_t colon = block.heading.find(':');
        s.title = block.heading.substr(0, colon);
        if (colon != std::string::npos) {
            std::string_view after = std::string_view(block.heading).substr(colon + 1);
            after.remove_prefix(std::min(after.find_first_not_of(' '), after.size()));
            s.text = std::string(after);
        }
        s.entries = std::move(block.entries);
        help.sections.push_back(std::move(s));
    }
    return help;
}

std::string roffEscape(std::string_view text) {
    std::string out;
    // roff reads a line that starts with '.' or an apostrophe as a request. The zero-width \& in
    // front keeps it as text.
    if (!text.empty() && (text[0] == '.' || text[0] == '\''))
        out += "\\&";
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string roffEntries(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        // The name bold, the placeholders italic: "\fBwrite\-keys\fR \fIPROFILE\fR".
        const std::string rest = e.term.substr(e.name.size());
        // The name is escaped inside bold. rest keeps its leading space and sets every placeholder
        // in it in italics. An entry with no description gets only this tag line.
        out += ".TP\n\\fB" + roffEscape(e.name) + "\\fR" + roffMarked(rest, nullptr) + "\n";
        if (!e.description.empty()) {
            // A description italicises only its term's own placeholders. Under "--key KEY", "write
            // KEY to the USB device" marks KEY but not USB.
            const std::vector<std::string> own = placeholdersOf(rest);
            out += roffMarked(sentence(e.description), &own) + "\n";
        }
    }
    return out;
}

std::string roffSections(const std::vector<Section>& sections) {
    std::string out;
    for (const Section& s : sections) {
        std::string title;
        for (char c : s.title)
            title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Titles are upper-cased byte by byte, so "Exit status" becomes ".SH EXIT STATUS". The
        // section text is escaped but gets no italics.
        out += ".SH " + roffEscape(title) + "\n";
        if (!s.text.empty())
            out += roffEscape(sentence(s.text)) + "\n";
        out += roffEntries(s.entries);
    }
    return out;
}

// Names joined by single spaces. An empty name adds nothing.
std::string bashWords(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries)
        appendJoined(out, e.name);
    return out;
}

std::string bashArgumentCases(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        std::string args;
        for (const std::string& a : e.args)
            appendJoined(args, a);
        // An arm reads like "'--state') echo 'FILE' ;;" after eight spaces. An entry with no args
        // still gets an arm, and it echoes ''.
        out += "        " + shellQuoted(e.name) + ") echo " + shellQuoted(args) + " ;;\n";
    }
    return out;
}

// Values are applied in the order given, each to the text the earlier ones produced, so a value
// that contains a later @NAME@ is filled in turn. A value with empty text and no place in the
// template is skipped without error.
Filled fillTemplate(std::string_view templ,
                    const std::vector<std::pair<std::string, std::string>>& values) {
    Filled f;
    f.text = std::string(templ);
    for (const auto& [name, value] : values) {
        const std::string key = "@" + name + "@";
        std::size_t at = f.text.find(key);
        if (at == std::string::npos) {
            if (!value.empty()) {
                f.error = "the template has no place for " + key;
                f.text.clear();
                return f;
            }
            continue;
        }
        // Each search resumes just past the inserted value, so a value that contains its own key
        // is not replaced again and the loop ends.
        for (; at != std::string::npos; at = f.text.find(key, at + value.size()))
            f.text.replace(at, key.size(), value);
    }
    f.ok = true;
    return f;
}

} // namespace helptext
