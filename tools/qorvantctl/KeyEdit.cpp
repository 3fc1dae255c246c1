/*
 * Turns the command line's words for a key, a layer, a colour and an assignment into values or
 * messages in English and Chinese, and writes assignments into a ConfigStore. Typed names are
 * looked up in NameSets built from the store's code names and the key editor's code tables. A
 * lookup tries an exact match, then a match that ignores the case of Latin letters, and on failure
 * suggests close names by edit distance. parseAssignment takes the kind from the first word
 * through kKinds, checks how many words follow, and builds a KeyAssignment that applyChange then
 * stores. profileDifferences compares two stores key by key.
 */
#include "KeyEdit.h"

#include "app/config/KeyCaptions.h"
#include "app/config/KeyCodes.h"
#include "app/windows/keyeditor/KeyEditorLimits.h"
#include "app/windows/keyeditor/KeyEditorRecords.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>

namespace qorvantctl {

namespace {

// A macro's automatic delay when its file names none.
constexpr int kDefaultMacroDelay = 30;
// How many close names an error offers.
constexpr std::size_t kMaxCloseNames = 5;

// Every error in this file is built here from its English and Chinese text.
Message fail(std::string en, std::string zh) {
    return Message{std::move(en), std::move(zh)};
}

// Both overloads quote the printable form of the text, so control or odd characters in user input
// show up in a readable way.
std::string inQuotes(const std::string& text) {
    return "\"" + printable(text) + "\"";
}
std::string inQuotes(std::u16string_view text) {
    return "\"" + printable(text) + "\"";
}

// Letters A..Z as a..z; everything else, Chinese included, as it is.
std::u16string folded(std::u16string_view text) {
    // Only the ASCII range is shifted, so "É" and all Chinese text compare unchanged.
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return out;
}

std::u16string trimmed(std::u16string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    // Newlines are not stripped, only spaces, tabs and carriage returns; parseMacro splits at '\n'
    // first, so a CRLF line loses its '\r' here. An all-blank text ends with b == e and gives an
    // empty string.
    while (b < e && (text[b] == u' ' || text[b] == u'\t' || text[b] == u'\r')) {
        ++b;
    }
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t' || text[e - 1] == u'\r')) {
        --e;
    }
    return std::u16string(text.substr(b, e - b));
}

// Levenshtein distance kept in a single row: after step i, row[j] is the cost of turning a's first
// i characters into b's first j. Insertion, deletion and substitution each cost 1, so "volum"
// against "volume" gives 1.
std::size_t editDistance(const std::u16string& a, const std::u16string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // row[0] still holds the previous row's value, which is the diagonal for j = 1; it must be
        // saved before it is overwritten with i.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are a deletion (above), an insertion (left) and a substitution,
            // which is free when the characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A name the user may type and what it stands for: a device key code and the text the
// store keeps for it (the program's name of the code).
struct Candidate {
    std::u16string name;
    int hwCode = 0;
    // For a category name this is the store's name of the code, not the caption typed, so list
    // items always hold the store's spelling.
    std::u16string stored;
};

// The names a kind of assignment accepts.
class NameSet {
public:
    // Empty names are dropped so that a missing caption or tip never matches empty input;
    // duplicate names are kept.
    void add(std::u16string name, int hwCode, std::u16string stored) {
        if (!name.empty()) {
            candidates.push_back({std::move(name), hwCode, std::move(stored)});
        }
    }

    // The candidate that text names: exactly, or else ignoring the case of Latin letters
    // when that leaves one meaning.
    const Candidate* find(const std::u16string& text) const {
        // An exact match wins at once, even when a later candidate has the same name with another
        // code.
        for (const Candidate& c : candidates) {
            if (c.name == text) {
                return &c;
            }
        }
        const std::u16string key = folded(text);
        const Candidate* found = nullptr;
        for (const Candidate& c : candidates) {
            if (folded(c.name) == key) {
                // Matches that ignore case must agree on the code. Two folded matches with
                // different codes make the text ambiguous, and it then matches nothing.
                if (found && found->hwCode != c.hwCode) {
                    return nullptr;
                }
                // Of the case-insensitive matches that agree, the first one is kept.
                found = found ? found : &c;
            }
        }
        return found;
    }

    // Up to kMaxCloseNames names that look like text, the closest first.
    std::vector<std::u16string> close(const std::u16string& text) const {
        const std::u16string key = folded(text);
        std::vector<std::pair<std::size_t, std::u16string>> scored;
        for (const Candidate& c : candidates) {
            const std::u16string name = folded(c.name);
            std::size_t d = editDistance(key, name);
            // A part of a name ("volum", "背光") or a name inside what was typed; single
            // letters inside a longer text say nothing.
            const bool contains = (key.size() >= 2 && name.find(key) != std::u16string::npos) ||
                                  (name.size() >= 3 && key.find(name) != std::u16string::npos);
            // A typo may cost a third of the typed length, but at least 1: "volum" (5 letters)
            // allows 1 and a 9-letter text allows 3.
            const std::size_t limit = std::max<std::size_t>(1, key.size() / 3);
            if (d > limit && !contains) {
                continue;
            }
            // A name found by containment ranks no worse than the loosest typo allowed, so it
            // sorts with the near misses rather than after them.
            if (contains) {
                d = std::min(d, limit);
            }
            // Duplicates are judged by the unfolded name; the first score found for a name is the
            // one kept.
            const bool seen = std::any_of(scored.begin(), scored.end(),
                                          [&](const auto& s) { return s.second == c.name; });
            if (!seen) {
                scored.emplace_back(d, c.name);
            }
        }
        // The sort is stable, so names at equal distance keep the order in which the set was
        // built.
        std::stable_sort(scored.begin(), scored.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::u16string> names;
        for (std::size_t i = 0; i < scored.size() && i < kMaxCloseNames; ++i) {
            names.push_back(scored[i].second);
        }
        return names;
    }

private:
    std::vector<Candidate> candidates;
};

// "\"Volum Up\" is no multimedia name (close: \"Volume Up\", ...)".
Message unknownName(const NameSet& set, const std::u16string& text, const char* kindEn,
                    const char* kindZh) {
    const std::vector<std::u16string> names = set.close(text);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i ? ", " : "") + inQuotes(names[i]);
    }
    Message m{inQuotes(text) + " is no " + kindEn + " name of the program",
              inQuotes(text) + " 不是程序中的" + kindZh + "名称"};
    // With no close name, the message points to the show command instead of giving an empty list.
    if (!list.empty()) {
        m.en += " (close: " + list + ")";
        m.zh += "（相近的名称：" + list + "）";
    } else {
        m.en += " (qorvantctl show lists the names a profile uses)";
        m.zh += "（qorvantctl show 列出配置文件所用的名称）";
    }
    return m;
}

// Single keys: every named code the keyboard has as an ordinary key.
NameSet singleNames(const ConfigStore& store) {
    NameSet set;
    for (const auto& [code, name] : store.codeNames) {
        // A code is kept only when its device code is positive, is not the left double click, and
        // belongs to mode 1, the single-key mode in kKinds.
        const int hw = store.codeToHw[code];
        // Only a name that the program sends as this code (names are not unique).
        if (hw > 0 && hw != kHwLeftDoubleClick && ConfigStore::modeForHwCode(hw) == 1 &&
            store.textToHwCode(name) == hw) {
            set.add(name, hw, name);
        }
    }
    return set;
}

// The choices of a code category: the key editor's captions and tips in both languages,
// and the program's name of the code.
NameSet categoryNames(const ConfigStore& store, int category) {
    NameSet set;
    // Callers pass the assignment's mode minus one as the category, so multimedia (mode 5) reads
    // the editor's category 4.
    const EditorCodeTable table = editorCodes(category);
    for (std::size_t i = 0; i < table.count; ++i) {
        const EditorCode& c = table.codes[i];
        const std::u16string shown = store.hwName(c.hwCode);
        // The four captions and tips in both languages all lead to the same code and the same
        // stored text.
        for (const char16_t* name : {c.tipEn, c.captionEn, c.tipZh, c.captionZh}) {
            if (name) {
                set.add(name, c.hwCode, shown);
            }
        }
        // The store's own name of the code is also accepted, except for the text "-- --".
        if (shown != u"-- --") {
            set.add(shown, c.hwCode, shown);
        }
    }
    return set;
}

// Items of combinations, macros and emulations: names the program turns into a device key
// code when it sends the list, and the key editor's names of those codes.
NameSet itemNames(const ConfigStore& store) {
    NameSet set;
    for (const auto& [code, name] : store.codeNames) {
        (void)code;
        // Only names the store turns back into a positive device code are offered, because list
        // items are sent by their text.
        const int hw = store.textToHwCode(name);
        if (hw > 0) {
            set.add(name, hw, name);
        }
    }
    for (int category : {kCategoryMultimedia, kCategoryMouse, kCategoryFunction, kCategoryPower}) {
        const EditorCodeTable table = editorCodes(category);
        for (std::size_t i = 0; i < table.count; ++i) {
            const EditorCode& c = table.codes[i];
            const std::u16string shown = store.hwName(c.hwCode);
            // A category code is offered only when its store name converts back to the same code;
            // otherwise the stored item would not send c.hwCode.
            if (store.textToHwCode(shown) != c.hwCode) {
                continue;
            }
            for (const char16_t* name : {c.tipEn, c.captionEn, c.tipZh, c.captionZh}) {
                if (name) {
                    set.add(name, c.hwCode, shown);
                }
            }
        }
    }
    return set;
}

// Splits text at sep into names of set. A separator may also be part of a name ("(+)",
// ","): the longest run of pieces that is a name is taken first.
Parsed<std::vector<Candidate>> splitNames(const NameSet& set, const std::u16string& text,
                                          char16_t sep) {
    // Empty pieces are kept: "A++B" gives "A", "", "B", and a trailing separator gives an empty
    // last piece.
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    Parsed<std::vector<Candidate>> result;
    std::vector<Candidate> names;
    // Greedy and longest first: every join from piece i onwards is tried and the last one that
    // names something wins. With '+', "Ctrl+(+)" splits into "Ctrl", "(", ")"; at i = 0 only
    // "Ctrl" matches, then at i = 1 "(+)" matches across pieces 1..2.
    for (std::size_t i = 0; i < pieces.size();) {
        const Candidate* found = nullptr;
        std::size_t end = i;
        std::u16string joined;
        for (std::size_t j = i; j < pieces.size(); ++j) {
            joined += (j > i ? std::u16string(1, sep) : u"") + pieces[j];
            // Each join is trimmed, so spaces around separators, as in "Ctrl + A", are allowed.
            if (const Candidate* c = set.find(trimmed(joined))) {
                found = c;
                end = j;
            }
        }
        // An empty piece, from a doubled or trailing separator, gets its own message; otherwise
        // the suggestions are for the first unmatched piece alone.
        if (!found) {
            const std::u16string piece = trimmed(pieces[i]);
            result.error = piece.empty() ? fail("an empty name in " + inQuotes(text),
                                                inQuotes(text) + " 中有空的名称")
                                         : unknownName(set, piece, "key", "按键");
            return result;
        }
        names.push_back(*found);
        i = end + 1;
    }
    result.value = std::move(names);
    return result;
}

bool parseNumber(const std::string& text, int low, int high, int& value) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be digits: from_chars takes neither '+' nor leading spaces, and a '-'
    // sign is caught by the low bound. Empty text fails.
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
        return false;
    }
    // On failure value is left untouched; parseMacro relies on this, because its ms stays -1.
    value = v;
    return true;
}

// The text is ASCII only, so widening it byte by byte is exact: 30 gives "<30 ms>".
std::u16string delayItem(int ms) {
    const std::string text = "<" + std::to_string(ms) + " ms>";
    return std::u16string(text.begin(), text.end());
}

// A macro's file: one item a line as the program shows them ("A Down", "<30 ms>", "A UP");
// blank lines are skipped.
Parsed<ListRecord> parseMacro(const ConfigStore& store, const std::string& path,
                              const std::string& utf8) {
    // On any error the message carries "path:line: " so the user can find the line; line numbers
    // count blank lines too.
    Parsed<ListRecord> result;
    const NameSet names = itemNames(store);
    const std::u16string text = fromUtf8(utf8);
    ListRecord list;
    // The macro list and each of its children use the same view size as an emulation list.
    list.SizeOfView = 9;
    // isDelay and lineOf grow in step with list.items, one entry per item, for the alternation
    // check below.
    std::vector<bool> isDelay;
    std::vector<std::size_t> lineOf;
    std::size_t lineNumber = 0;
    // The bound start <= size also handles a last line without '\n'; a trailing '\n' yields one
    // more empty line, which is skipped.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        const std::u16string line = trimmed(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty()) {
            continue;
        }
        const std::string where = printable(path) + ":" + std::to_string(lineNumber) + ": ";
        // Delays are accepted in any case and spacing: "< 30 MS >" gives inner "30 ms", digits
        // "30" and ms 30.
        if (line.front() == u'<' && line.back() == u'>') {
            std::u16string inner = folded(trimmed(line.substr(1, line.size() - 2)));
            int ms = -1;
            // The size must be greater than 2, so "<ms>" alone has no digits and is rejected.
            if (inner.size() > 2 && inner.compare(inner.size() - 2, 2, u"ms") == 0) {
                const std::string digits = toUtf8(trimmed(inner.substr(0, inner.size() - 2)));
                parseNumber(digits, 0, kEditorMaxDelayMs, ms);
            }
            // ms stays -1 when the "ms" suffix is missing or the number is out of range.
            if (ms < 0) {
                result.error = fail(where + inQuotes(line) + " is no delay \"<0..65535 ms>\"",
                                    where + inQuotes(line) + " 不是延时 \"<0..65535 ms>\"");
                return result;
            }
            list.items.push_back(delayItem(ms));
            isDelay.push_back(true);
        } else {
            std::u16string name = line;
            std::u16string mark;
            // The marks are matched ignoring case and written in this spelling: "a down" becomes
            // name "a" with mark " Down". A line that is only " UP" keeps no mark, because the
            // name must be longer than the mark.
            for (const std::u16string m : {u" Down", u" UP"}) {
                const std::u16string tail = folded(m);
                if (name.size() > m.size() && folded(name.substr(name.size() - m.size())) == tail) {
                    mark = m;
                    name = trimmed(name.substr(0, name.size() - m.size()));
                    break;
                }
            }
            const Candidate* found = names.find(name);
            if (!found) {
                Message m = unknownName(names, name, "key", "按键");
                result.error = fail(where + m.en, where + m.zh);
                return result;
            }
            // The stored text plus the mark, e.g. "A Down", is what the item list holds.
            list.items.push_back(found->stored + mark);
            isDelay.push_back(false);
        }
        lineOf.push_back(lineNumber);
    }
    if (list.items.empty()) {
        result.error = fail(printable(path) + ": the macro file holds no items",
                            printable(path) + "：宏文件中没有任何项目");
        return result;
    }
    // With delays of its own the macro is key, delay, key, delay, ...: the keyboard takes
    // them as pairs. Without any it plays at the automatic interval.
    list.IsAutoInterval = std::find(isDelay.begin(), isDelay.end(), true) == isDelay.end();
    list.Delay = kDefaultMacroDelay;
    if (!list.IsAutoInterval) {
        // With delays, even positions must be keys and odd ones delays. "A Down", "<30 ms>", "A
        // UP" passes; two keys in a row fail at the second with "a delay was expected". A trailing
        // key is allowed.
        for (std::size_t i = 0; i < isDelay.size(); ++i) {
            if (isDelay[i] != (i % 2 == 1)) {
                const std::string where = printable(path) + ":" + std::to_string(lineOf[i]) + ": ";
                result.error = isDelay[i]
                                   ? fail(where + "a key was expected: keys and delays alternate",
                                          where + "此处应为按键：按键与延时须交替出现")
                                   : fail(where + "a delay was expected: keys and delays alternate",
                                          where + "此处应为延时：按键与延时须交替出现");
                return result;
            }
        }
    }
    // Timed and automatic macros have different item limits in ConfigStore.
    const std::size_t most = static_cast<std::size_t>(
        list.IsAutoInterval ? ConfigStore::kMaxMacroItemsAuto : ConfigStore::kMaxMacroItemsTimed);
    if (list.items.size() > most) {
        result.error =
            fail(printable(path) + ": a macro holds at most " + std::to_string(most) + " items",
                 printable(path) + "：宏最多 " + std::to_string(most) + " 个项目");
        return result;
    }
    // One empty child per item with the same view size, as itemList builds for combinations and
    // emulations.
    list.children.resize(list.items.size());
    for (ListRecord& child : list.children) {
        child.SizeOfView = list.SizeOfView;
    }
    result.value = std::move(list);
    return result;
}

// Items hold the stored text, not the name typed, so an English or Chinese caption both end up as
// the store's name.
ListRecord itemList(const std::vector<Candidate>& names, int sizeOfView) {
    ListRecord list;
    list.SizeOfView = sizeOfView;
    for (const Candidate& c : names) {
        list.items.push_back(c.stored);
        ListRecord child;
        child.SizeOfView = sizeOfView;
        list.children.push_back(child);
    }
    return list;
}

enum class Kind {
    Single,
    Combo,
    Macro,
    Emulation,
    Multimedia,
    Mouse,
    Function,
    Power,
    Clear,
    Default
};

// mode is the store's keyMode value for the kind and also indexes modeNamesEn and modeNamesZh.
struct KindWord {
    Kind kind;
    const char* word;      // as the help text names it
    int mode;              // keyMode, -1 for clear and default
    const char* argsEn;    // what follows the word
    const char16_t* zh[2]; // further Chinese words: the key editor's captions
};

// Table order sets the order of findKind's search and of the list shown when no kind matches.
const KindWord kKinds[] = {
    {Kind::Single, "single", 1, "NAME", {nullptr, nullptr}},
    {Kind::Combo, "combo", 2, "NAME+NAME+...", {nullptr, nullptr}},
    {Kind::Macro, "macro", 3, "FILE", {u"宏定义", nullptr}},
    {Kind::Emulation, "emulation", 4, "DELAY NAME,NAME,...", {nullptr, nullptr}},
    {Kind::Multimedia, "multimedia", 5, "NAME", {u"多媒体", nullptr}},
    {Kind::Mouse, "mouse", 6, "NAME", {u"鼠标", nullptr}},
    {Kind::Function, "function", 7, "NAME", {nullptr, nullptr}},
    {Kind::Power, "power", 8, "NAME", {nullptr, nullptr}},
    {Kind::Clear, "clear", 0, "", {u"清空配置", u"未设置"}},
    {Kind::Default, "default", -1, "", {u"恢复默认", nullptr}},
};

const KindWord* findKind(const ConfigStore& store, const std::string& word) {
    const std::u16string key = folded(fromUtf8(word));
    for (const KindWord& k : kKinds) {
        std::vector<std::u16string> words{folded(fromUtf8(k.word))};
        // Kinds with a mode also accept the store's mode names: English folded, Chinese as it is
        // (folding leaves it unchanged). Default (-1) has none; clear uses mode 0's names.
        if (k.mode >= 0) {
            words.push_back(folded(store.modeNamesEn[k.mode]));
            words.push_back(store.modeNamesZh[k.mode]);
        }
        for (const char16_t* zh : k.zh) {
            if (zh) {
                words.push_back(zh);
            }
        }
        if (std::find(words.begin(), words.end(), key) != words.end()) {
            return &k;
        }
    }
    return nullptr;
}

} // namespace

Parsed<int> parseKey(const std::string& text) {
    Parsed<int> result;
    int index = 0;
    // A number in range is always taken as an index, before any caption is tried.
    if (parseNumber(text, 1, kKeyCount, index)) {
        result.value = index;
        return result;
    }
    // Captions and tips are compared after folding; every key that matches is collected, so a
    // shared caption is reported as ambiguous instead of picking one.
    const std::u16string key = folded(fromUtf8(text));
    std::vector<int> keys;
    NameSet captions;
    for (int k = 1; k <= kKeyCount; ++k) {
        // These candidates carry the key index in hwCode and are only used for suggestions.
        captions.add(keyCaption(k), k, {});
        captions.add(keyTip(k), k, {});
        if (folded(keyCaption(k)) == key || folded(keyTip(k)) == key) {
            keys.push_back(k);
        }
    }
    if (keys.size() == 1) {
        result.value = keys.front();
        return result;
    }
    if (keys.size() > 1) {
        std::string list;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            list += (i ? ", " : "") + std::to_string(keys[i]);
        }
        result.error = fail(
            "KEY " + inQuotes(text) + " names more than one key: give its index (" + list + ")",
            "按键 " + inQuotes(text) + " 指多个按键：请给出按键编号（" + list + "）");
        return result;
    }
    Message m = unknownName(captions, fromUtf8(text), "key", "按键");
    result.error = fail("KEY is neither a key index 1..108 nor a key's name: " + m.en,
                        "按键既不是 1..108 之间的编号也不是按键名称：" + m.zh);
    return result;
}

Parsed<int> parseLayer(const std::string& text) {
    Parsed<int> result;
    const std::u16string key = folded(fromUtf8(text));
    // Input is folded before comparing, so "FN", "Top" and "Fn组合层" are accepted.
    if (key == u"top" || key == u"顶层") {
        result.value = 0;
    } else if (key == u"fn" || key == u"fn组合层") {
        result.value = 1;
    } else {
        result.error = fail("LAYER " + inQuotes(text) + " is neither top nor fn",
                            "层 " + inQuotes(text) + " 既不是 top（顶层）也不是 fn（Fn组合层）");
    }
    return result;
}

Parsed<std::array<int, 3>> parseColour(const std::string& text) {
    Parsed<std::array<int, 3>> result;
    // The '#' is optional: "#FF8000" and "ff8000" both give {255, 128, 0}.
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    std::array<int, 3> rgb{};
    // Hexadecimal digits only: from_chars would also take a minus sign.
    bool ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
                  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
              });
    // Each pair of digits is one channel from 0 to 255; the loop stops at the first failure.
    for (int c = 0; ok && c < 3; ++c) {
        const char* first = hex.data() + 2 * c;
        auto [end, ec] = std::from_chars(first, first + 2, rgb[c], 16);
        ok = ec == std::errc() && end == first + 2;
    }
    if (!ok) {
        result.error = fail("colour " + inQuotes(text) + " is not #RRGGBB (hexadecimal)",
                            "颜色 " + inQuotes(text) + " 不是 #RRGGBB（十六进制）");
        return result;
    }
    result.value = rgb;
    return result;
}

Parsed<AssignmentChange> parseAssignment(const ConfigStore& store,
                                         const std::vector<std::string>& words,
                                         const ReadText& readFile) {
    Parsed<AssignmentChange> result;
    if (words.empty()) {
        result.error = fail("ASSIGNMENT is missing (see --help)", "缺少 ASSIGNMENT（参见 --help）");
        return result;
    }
    const KindWord* kind = findKind(store, words[0]);
    if (!kind) {
        std::string list;
        for (const KindWord& k : kKinds) {
            list += std::string(list.empty() ? "" : ", ") + k.word;
        }
        result.error = fail("ASSIGNMENT " + inQuotes(words[0]) + " is none of " + list,
                            "ASSIGNMENT " + inQuotes(words[0]) + " 不是以下之一：" + list);
        return result;
    }
    // The counts include the kind word: "emulation 30 A,B" has 3 words, "clear" 1, the others 2.
    const std::size_t wanted = kind->kind == Kind::Emulation                              ? 3
                               : kind->kind == Kind::Clear || kind->kind == Kind::Default ? 1
                                                                                          : 2;
    if (words.size() != wanted) {
        const std::string form =
            std::string(kind->word) + (*kind->argsEn ? " " : "") + kind->argsEn;
        result.error = fail("the assignment takes the form " + form, "该设置的格式为 " + form);
        return result;
    }
    AssignmentChange change;
    KeyAssignment& a = change.assignment;
    // The mode comes from the table; default overrides it with 0 and sets toDefault, so
    // applyChange takes the store's default instead.
    a.mode = kind->mode;
    switch (kind->kind) {
    case Kind::Default:
        change.toDefault = true;
        a.mode = 0;
        break;
    case Kind::Clear:
        break;
    case Kind::Single:
    case Kind::Multimedia:
    case Kind::Mouse:
    case Kind::Function:
    case Kind::Power: {
        // Indexed by mode minus one; the empty entries belong to combo, macro and emulation, which
        // never reach this branch.
        static const char* const kZh[] = {"单键",     "",       "",       "",
                                          "多媒体键", "鼠标键", "操控键", "电源键"};
        const NameSet names =
            kind->kind == Kind::Single ? singleNames(store) : categoryNames(store, kind->mode - 1);
        const std::u16string name = fromUtf8(words[1]);
        const Candidate* found = names.find(name);
        if (!found) {
            result.error = unknownName(names, name, kind->word, kZh[kind->mode - 1]);
            // A name of another kind: say which.
            for (const KindWord& other : kKinds) {
                if (other.mode == 1 || (other.mode >= 5 && other.mode <= 8)) {
                    const NameSet set =
                        other.mode == 1 ? singleNames(store) : categoryNames(store, other.mode - 1);
                    if (other.mode != kind->mode && set.find(name)) {
                        result.error = fail(inQuotes(name) + " is a " + other.word +
                                                " name: give it as " + other.word + " NAME",
                                            inQuotes(name) + " 是" + kZh[other.mode - 1] +
                                                "名称：请用 " + other.word + " NAME");
                        break;
                    }
                }
            }
            return result;
        }
        a.hwCode = found->hwCode;
        break;
    }
    case Kind::Combo: {
        auto names = splitNames(itemNames(store), fromUtf8(words[1]), u'+');
        if (!names.value) {
            result.error = names.error;
            return result;
        }
        // kEditorMaxComboKeys bounds the count; the message states it as 6.
        if (names.value->size() > static_cast<std::size_t>(kEditorMaxComboKeys)) {
            result.error = fail("a combination holds at most 6 keys", "组合键最多 6 个按键");
            return result;
        }
        // Combination lists use view size 6, emulation lists 9.
        a.list = itemList(*names.value, 6);
        break;
    }
    case Kind::Emulation: {
        int delay = 0;
        // DELAY is parsed before the names, so a bad delay is reported first.
        if (!parseNumber(words[1], 0, kEditorMaxDelayMs, delay)) {
            result.error = fail("DELAY " + inQuotes(words[1]) + " is not 0..65535 ms",
                                "延时 " + inQuotes(words[1]) + " 不在 0..65535 毫秒之内");
            return result;
        }
        auto names = splitNames(itemNames(store), fromUtf8(words[2]), u',');
        if (!names.value) {
            result.error = names.error;
            return result;
        }
        if (names.value->size() > static_cast<std::size_t>(ConfigStore::kMaxEmulationCodes)) {
            const std::string most = std::to_string(ConfigStore::kMaxEmulationCodes);
            result.error = fail("an emulation holds at most " + most + " keys",
                                "模拟击键最多 " + most + " 个按键");
            return result;
        }
        a.list = itemList(*names.value, 9);
        a.list.Delay = delay;
        break;
    }
    case Kind::Macro: {
        // The file is read through the caller's readFile; its path is reused in parseMacro's
        // line-tagged messages.
        const Parsed<std::string> text = readFile(words[1]);
        if (!text.value) {
            result.error = text.error;
            return result;
        }
        Parsed<ListRecord> list = parseMacro(store, words[1], *text.value);
        if (!list.value) {
            result.error = list.error;
            return result;
        }
        a.list = std::move(*list.value);
        break;
    }
    }
    result.value = std::move(change);
    return result;
}

void applyChange(ConfigStore& store, int key, int layer, const AssignmentChange& change) {
    if (change.toDefault) {
        // The mode is derived from the default code, so the key returns to the kind its default
        // implies.
        const int code = store.defaultHwCode(key, layer);
        store.keyHwCode[key][layer] = code;
        store.keyMode[key][layer] = ConfigStore::modeForHwCode(code);
        return;
    }
    const KeyAssignment& a = change.assignment;
    // Clearing sets only the mode; the code and lists stay in the store.
    if (a.mode == 0) {
        // As the editor's Clear: the key does nothing; what it kept stays in the file.
        store.keyMode[key][layer] = 0;
        return;
    }
    store.setAssignment(key, layer, a);
    // The Fn function code is written to the other layer as well (1 - layer swaps 0 and 1), so
    // both layers of the key hold it.
    if (a.mode == 7 && a.hwCode == kHwFnFunction) {
        store.keyMode[key][1 - layer] = 7;
        store.keyHwCode[key][1 - layer] = kHwFnFunction;
    }
}

// Each channel is masked to 0..255, so the text is always "#RRGGBB"; the 16-byte buffer holds
// those 7 characters and the terminator.
std::string colourText(const int rgb[3]) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(rgb[0]) & 0xFF,
                  static_cast<unsigned>(rgb[1]) & 0xFF, static_cast<unsigned>(rgb[2]) & 0xFF);
    return text;
}

std::vector<std::string> profileDifferences(const ConfigStore& a, const ConfigStore& b) {
    std::vector<std::string> lines;
    // Language, layer names and descriptions come from a alone, so the lines follow the first
    // profile's language.
    const bool zh = a.isChinese();
    const std::string colon = zh ? "：" : ": ";
    for (int key = 1; key <= kKeyCount; ++key) {
        const std::string head = std::to_string(key) + " " + printable(keyCaption(key)) + " ";
        for (int layer = 0; layer < 2; ++layer) {
            const KeyAssignment x = a.assignment(key, layer);
            const KeyAssignment y = b.assignment(key, layer);
            if (!sameAssignment(x, y)) {
                const auto [left, right] = a.describeApart(x, y);
                lines.push_back(head + printable(a.layerName(layer)) + colon + printable(left) +
                                " -> " + printable(right));
            }
        }
        const int* x = a.lightTable[key];
        const int* y = b.lightTable[key];
        // A colour line is added when any of the three channels differs, e.g. "12 Esc colour:
        // #FF0000 -> #00FF00".
        if (!std::equal(x, x + 3, y)) {
            lines.push_back(head + (zh ? "颜色" : "colour") + colon + colourText(x) + " -> " +
                            colourText(y));
        }
    }
    return lines;
}

} // namespace qorvantctl
