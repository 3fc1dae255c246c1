// Profile files: a complete keyboard configuration (the three libraries, the backlight
// colours and the assignment of every key on both layers) as an XML document.
//
// The root element is named after the model, and model names begin with a digit, so the
// parser never takes the root for an element: its sections are top-level elements of the
// parsed document, and the reader looks for them there. Files of another model therefore
// load like files of the current one.

#include "app/profile/ProfileFile.h"
#include "app/config/ConfigStore.h"
#include "app/profile/xml/XmlDocument.h"
#include "library/platform/Files.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

using namespace std::string_view_literals;

namespace {

constexpr int kKeys = ConfigStore::kKeyCount;

void writeList(XmlDocument& doc, const ListRecord& list) {
    doc.appendElement(u"List"sv);
    doc.writeAttribute(u"SizeOfView"sv, list.SizeOfView);
    doc.writeAttribute(u"ViewStartAt"sv, list.ViewStartAt);
    doc.writeAttribute(u"CursorPos"sv, list.CursorPos);
    doc.writeAttribute(u"Cycles"sv, list.Cycles);
    doc.writeAttribute(u"IsAutoInterval"sv, list.IsAutoInterval ? 1 : 0);
    doc.writeAttribute(u"Delay"sv, list.Delay);
    doc.writeAttribute(u"PlayMode"sv, list.PlayMode);
    doc.descend();
    std::size_t count = std::min(list.items.size(), list.children.size());
    for (std::size_t i = 0; i < count; ++i) {
        doc.appendElement(u"x"sv);
        doc.writeAttribute(u"ID"sv, (long long)i);
        doc.writeAttribute(u"t1"sv, list.items[i]);
        doc.descend();
        writeList(doc, list.children[i]);
        doc.ascend();
    }
    doc.ascend();
}

// Limits that keep a damaged or hostile file from taking the reader anywhere it should not
// go: how deep lists are followed, how many entries item IDs with gaps may create, and how
// much memory the lists may take. A file whose lists would need more than that is refused
// as a whole rather than read in part. The report, when there is one, receives the numbers
// that had to be clamped.
struct ReadLimits {
    int depth = 0;
    long long gapBudget = 0;
    std::size_t memoryBudget = SIZE_MAX;
    bool exhausted = false;
    ProfileLoad* report = nullptr;
    // Lines counted so far, up to countedTo (a clamped number is reported with its line).
    std::size_t countedTo = 0;
    std::size_t line = 1;
};

// What one list item costs besides its text.
constexpr std::size_t kItemBytes = sizeof(std::u16string) + sizeof(ListRecord);

// Memory a text takes beyond its string object (short texts are kept inside it).
std::size_t textBytes(const std::u16string& text) {
    return text.size() > 7 ? (text.size() + 1) * sizeof(char16_t) : 0;
}

bool charge(std::size_t bytes, ReadLimits& limits) {
    if (bytes > limits.memoryBudget) {
        limits.exhausted = true;
        return false;
    }
    limits.memoryBudget -= bytes;
    return true;
}

// The range of the numbers the profile carries to the keyboard as they are. A number
// outside it would reach the keyboard cut to its low bits (Red 256 as 0, Cycles -5 as 251)
// or not at all (a macro of PlayMode 5): it is taken as the nearest value inside, and
// reported. Modes and device key codes are taken as they are: a negative code means no
// key, and a mode that does not use its code still carries it; what reaches the keyboard
// of them is bounded where the key's record is made. The view fields of lists never reach
// the keyboard and are taken as they are too; IsAutoInterval is any non-zero value.
struct FieldRange {
    const char16_t* name;
    int low;
    int high;
};
constexpr FieldRange kColourRange[] = {{u"Red", 0, 255}, {u"Green", 0, 255}, {u"Blue", 0, 255}};
constexpr FieldRange kCyclesRange = {u"Cycles", 0, 255};
constexpr FieldRange kDelayRange = {u"Delay", 0, 65535};
constexpr FieldRange kPlayModeRange = {u"PlayMode", 0, 2};

// The attribute of the current element as a number of its field.
int readField(XmlDocument& doc, const FieldRange& field, ReadLimits& limits) {
    const int value = doc.readAttributeNumber(field.name, profileInteger);
    if (value >= field.low && value <= field.high)
        return value;
    const int taken = std::clamp(value, field.low, field.high);
    // Each clamp kept is memory that the lists' budget pays for.
    if (limits.report && charge(sizeof(ProfileClamp), limits)) {
        // Lines are counted in the document's own text, which has the same line breaks as
        // its UTF-16 form.
        const std::string_view text = doc.utf8Text();
        const std::size_t at =
            std::min<std::size_t>(doc.elementOffset(doc.currentElement()), text.size());
        if (at < limits.countedTo) {
            limits.countedTo = 0;
            limits.line = 1;
        }
        limits.line += std::size_t(std::count(text.begin() + std::ptrdiff_t(limits.countedTo),
                                              text.begin() + std::ptrdiff_t(at), '\n'));
        limits.countedTo = at;
        limits.report->clamps.push_back(
            {limits.line, field.name, value, taken, field.low, field.high});
    }
    return taken;
}

// Room for at least count items: the exact count when it is known up front (nothing when
// the budget does not allow it), else the usual doubling as far as the budget goes. False
// when the budget does not allow count.
bool reserveItems(ListRecord& list, std::size_t count, bool exact, ReadLimits& limits) {
    const std::size_t have = std::min(list.items.capacity(), list.children.capacity());
    if (count <= have)
        return true;
    const std::size_t affordable = have + limits.memoryBudget / kItemBytes;
    if (count > affordable) {
        limits.exhausted |= !exact;
        return false;
    }
    const std::size_t target = exact ? count : std::min(std::max(count, have * 2), affordable);
    charge((target - have) * kItemBytes, limits);
    list.items.reserve(target);
    list.children.reserve(target);
    return true;
}

void readList(XmlDocument& doc, ListRecord& list, ReadLimits& limits) {
    list.clear();
    if (!doc.seekElement(u"List"sv))
        return;
    list.SizeOfView = doc.readAttributeNumber(u"SizeOfView"sv, profileInteger);
    list.ViewStartAt = doc.readAttributeNumber(u"ViewStartAt"sv, profileInteger);
    list.CursorPos = doc.readAttributeNumber(u"CursorPos"sv, profileInteger);
    list.Cycles = readField(doc, kCyclesRange, limits);
    list.IsAutoInterval = doc.readAttributeNumber(u"IsAutoInterval"sv, profileInteger) != 0;
    list.Delay = readField(doc, kDelayRange, limits);
    list.PlayMode = readField(doc, kPlayModeRange, limits);
    doc.descend();
    // The program's own lists nest three deep (library, entry, event); anything below the
    // limit is ignored instead of followed.
    if (limits.depth < kProfileMaxListDepth) {
        ++limits.depth;
        // Items are numbered 0, 1, ... in the files this program writes: room for all of
        // them at once.
        reserveItems(list, doc.childCount(), true, limits);
        while (!limits.exhausted && doc.seekElement(u"x"sv)) {
            long long index = doc.readAttributeNumber(u"ID"sv, profileInteger);
            if (index < 0)
                continue;
            std::u16string text = doc.readAttribute(u"t1"sv);
            std::size_t count = list.items.size();
            if (std::size_t(index) >= count) {
                // Entries between the last one and index are created empty; they cost
                // memory that no element of the file pays for, so they are rationed.
                long long gaps = index - (long long)count;
                if (gaps > limits.gapBudget)
                    continue;
                const std::size_t size = std::size_t(index) + 1;
                if (!reserveItems(list, size, false, limits))
                    break;
                limits.gapBudget -= gaps;
                list.items.resize(size);
                while (list.children.size() < size)
                    list.children.emplace_back().SizeOfView = list.SizeOfView;
            }
            if (!charge(textBytes(text), limits))
                break;
            list.items[std::size_t(index)] = std::move(text);
            doc.descend();
            // The child is read in place: reading starts by clearing it, and its view size is
            // this list's.
            ListRecord& child = list.children[std::size_t(index)];
            child.SizeOfView = list.SizeOfView;
            readList(doc, child, limits);
            doc.ascend();
        }
        --limits.depth;
    }
    doc.ascend();
}

struct LoadedKeys {
    int mode[kKeys + 1][2];
    int code[kKeys + 1][2];
    bool supplied[kKeys + 1][2] = {};
    ListRecord lists[kKeys + 1][2];
};

// Characters and elements a list takes in the file, to size the document up front.
void measureList(const ListRecord& list, std::size_t& chars, std::size_t& elements) {
    chars += 130; // start and end tag with the seven attributes
    ++elements;
    std::size_t count = std::min(list.items.size(), list.children.size());
    for (std::size_t i = 0; i < count; ++i) {
        chars += 30 + list.items[i].size() * 2; // room for escapes
        ++elements;
        measureList(list.children[i], chars, elements);
    }
}

} // namespace

int profileInteger(std::u16string_view s) {
    // Most values are a few plain digits.
    if (!s.empty() && s.size() <= 9) {
        unsigned v = 0;
        unsigned bad = 0;
        for (char16_t c : s) {
            const unsigned d = unsigned(c) - u'0';
            bad |= d > 9;
            v = v * 10 + d;
        }
        if (!bad)
            return int(v);
    }
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n' ||
                            s[i] == u'\v' || s[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // Out-of-range numbers saturate instead of wrapping.
    long long v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        v = v * 10 + (s[i] - u'0');
        if (v > (long long)INT_MAX + 1)
            v = (long long)INT_MAX + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return int(v);
}

namespace {

// The profile document of store, built as saveProfile writes it.
void buildProfile(const ConfigStore& store, XmlDocument& doc) {
    doc.loadText(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    std::size_t chars = 1024 + 108 * 60 + 216 * 80;
    std::size_t elements = 8 + 108 + 216 * 2;
    measureList(store.comboLibrary, chars, elements);
    measureList(store.macroLibrary, chars, elements);
    measureList(store.emulationLibrary, chars, elements);
    for (int k = 1; k <= kKeys; ++k)
        for (int l = 0; l < 2; ++l)
            measureList(store.keyLists[k][l], chars, elements);
    doc.reserve(chars, elements);
    doc.appendElement(store.modelName());
    doc.descend();

    const std::pair<std::u16string_view, const ListRecord*> libraries[] = {
        {u"PredefinedCombo"sv, &store.comboLibrary},
        {u"PredefinedMacro"sv, &store.macroLibrary},
        {u"PredefinedEmu"sv, &store.emulationLibrary},
    };
    for (const auto& [name, list] : libraries) {
        doc.appendElement(name);
        doc.descend();
        writeList(doc, *list);
        doc.ascend();
    }

    doc.appendElement(u"BackgroundLightSettings"sv);
    doc.descend();
    for (int k = 1; k <= kKeys; ++k) {
        doc.appendElement(u"AREA"sv);
        doc.writeAttribute(u"ID"sv, k);
        doc.writeAttribute(u"Red"sv, store.lightTable[k][0]);
        doc.writeAttribute(u"Green"sv, store.lightTable[k][1]);
        doc.writeAttribute(u"Blue"sv, store.lightTable[k][2]);
    }
    doc.ascend();

    doc.appendElement(u"CurrentSettings"sv);
    doc.descend();
    for (int k = 1; k <= kKeys; ++k) {
        for (int l = 0; l < 2; ++l) {
            doc.appendElement(u"KEY"sv);
            doc.writeAttribute(u"ID"sv, k);
            doc.writeAttribute(u"Level"sv, l);
            doc.writeAttribute(u"Mode"sv, store.keyMode[k][l]);
            doc.writeAttribute(u"HWCode"sv, store.keyHwCode[k][l]);
            doc.descend();
            doc.appendElement(u"ComboKey"sv);
            doc.descend();
            writeList(doc, store.keyLists[k][l]);
            doc.ascend();
            doc.ascend();
        }
    }
    doc.ascend();
    doc.ascend();
}

} // namespace

std::u16string profileText(const ConfigStore& store) {
    XmlDocument doc;
    buildProfile(store, doc);
    return doc.releaseText();
}

namespace {

// The system's error number of a file_error record in an engine's result log; 0 without.
int fileErrorIn(const std::u16string& log) {
    XmlDocument records;
    records.loadText(log);
    return records.seekElement(u"file_error") ? profileInteger(records.readAttribute(u"n")) : 0;
}

// Why a file the engine could not read or write failed. The shared check names what the
// file is (missing, a folder, a pipe, too large); the engine's record gives the rest.
FileResult fileFault(const std::filesystem::path& path, const std::u16string& log,
                     FileFault fault) {
    FileResult result = checkRegularFile(path, XmlDocument::kMaxFileSize);
    if (fault == FileFault::CannotWrite && result.fault != FileFault::NotRegularFile)
        result = FileResult{};
    if (result.ok()) {
        result.fault = fault;
        result.error = fileErrorIn(log);
    }
    return result;
}

} // namespace

FileResult saveProfileFile(const ConfigStore& store, const std::filesystem::path& path) {
    XmlDocument doc;
    buildProfile(store, doc);
    if (doc.saveFile(path))
        return {};
    return fileFault(path, doc.result(), FileFault::CannotWrite);
}

ProfileLoad loadProfileFile(ConfigStore& store, const std::filesystem::path& path) {
    ProfileLoad report;
    XmlDocument doc;
    if (!doc.loadFile(path)) {
        report.fault = ProfileFault::CannotRead;
        report.file = fileFault(path, doc.result(), FileFault::ReadError);
        return report;
    }
    // Together with the document, the lists may take about three times the file: a file
    // that would need more (list items of a few bytes each) is refused.
    std::error_code ec;
    std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
    if (ec)
        fileSize = doc.memoryUse();
    const std::size_t used = doc.memoryUse();
    const std::size_t budget =
        (3 * fileSize > used ? std::size_t(3 * fileSize - used) : 0) + (std::size_t(1) << 20);
    applyProfileDocument(store, doc, &report, budget);
    return report;
}

bool ConfigStore::saveProfile(const std::filesystem::path& path) {
    return saveProfileFile(*this, path).ok();
}

bool ConfigStore::loadProfile(const std::filesystem::path& path) {
    return loadProfileFile(*this, path).ok();
}

namespace {

// The name of the tag that begins at text[at] ("<").
std::string_view nameAt(std::string_view text, std::size_t at) {
    const std::size_t nameEnd = text.find_first_of(" \t\r\n/>", at + 1);
    return text.substr(at + 1, nameEnd == std::string_view::npos ? std::string_view::npos
                                                                 : nameEnd - at - 1);
}

// The name of a root the parser does not take for an element (a model name, which begins
// with a digit) that the text opens and never closes: the end of such a file, with the end
// of whatever section was being written, is missing. Empty when there is none.
std::u16string rootLeftOpen(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos && at + 1 < text.size() &&
           (text[at + 1] == '?' || text[at + 1] == '!'))
        ++at;
    if (at == std::string_view::npos || at + 1 >= text.size() || text[at + 1] < '0' ||
        text[at + 1] > '9')
        return {};
    const std::string_view name = nameAt(text, at);
    const std::string end = "</" + std::string(name) + ">";
    // Where a complete file has it: near its end.
    const std::size_t tail = text.size() > at + 256 ? text.size() - 256 : at;
    if (text.substr(tail).find(end) != std::string_view::npos ||
        text.find(end, at) != std::string_view::npos)
        return {};
    return XmlDocument::utf16(name);
}

// The outermost element the text ends inside; empty when every element was closed. The
// parser closes what is still open at the end as unended and moves it to the top level,
// where an element that only a mismatched end tag closed never stands (that end tag's
// element is its parent): so these are exactly the unended elements at the top. (Read
// from the document's own text: the full records and UTF-16 text would cost a hostile
// file's load several times its size.)
std::u16string leftOpenAtEnd(const XmlDocument& doc) {
    for (int e = doc.firstTopElement(); e; e = doc.nextTopElement(e))
        if (doc.elementFlags(e) & XmlDocument::kUnended)
            return XmlDocument::utf16(nameAt(doc.utf8Text(), doc.elementOffset(e)));
    return {};
}

} // namespace

bool applyProfileDocument(ConfigStore& store, XmlDocument& doc, ProfileLoad* report,
                          std::size_t listMemory) {
    ProfileLoad unused;
    if (!report)
        report = &unused;
    *report = ProfileLoad{};
    ReadLimits limits;
    limits.gapBudget = 65536 + (long long)doc.elementCount();
    limits.memoryBudget = listMemory;
    limits.report = report;
    bool found = false;

    doc.rewind();
    // Never found in a file this program wrote (see the top of this file); kept so that a
    // root the parser does take for an element is entered.
    if (doc.seekElement(store.modelName()))
        doc.descend();

    // Lists that are not found stay empty with the view size their kind uses elsewhere.
    ListRecord combo, macro, emulation;
    combo.SizeOfView = 6;
    macro.SizeOfView = 9;
    emulation.SizeOfView = 9;
    const std::pair<std::u16string_view, ListRecord*> libraries[] = {
        {u"PredefinedCombo"sv, &combo},
        {u"PredefinedMacro"sv, &macro},
        {u"PredefinedEmu"sv, &emulation},
    };
    for (const auto& [name, list] : libraries) {
        // Each search continues after the section found before; a section that is missing
        // leaves the position where it was.
        if (doc.seekElement(name))
            found = true;
        doc.descend();
        readList(doc, *list, limits);
        doc.ascend();
    }

    // Colours and keys the file does not supply keep the values they had.
    int light[kKeys + 1][3];
    std::memcpy(light, store.lightTable, sizeof light);
    if (doc.seekElement(u"BackgroundLightSettings"sv)) {
        found = true;
        doc.descend();
        while (doc.seekElement(u"AREA"sv)) {
            int i = doc.readAttributeNumber(u"ID"sv, profileInteger);
            if (i < 0 || i > kKeys)
                continue;
            for (int c = 0; c < 3; ++c)
                light[i][c] = readField(doc, kColourRange[c], limits);
        }
        doc.ascend();
    }

    auto keys = std::make_unique<LoadedKeys>();
    if (doc.seekElement(u"CurrentSettings"sv)) {
        found = true;
        doc.descend();
        while (doc.seekElement(u"KEY"sv)) {
            int k = doc.readAttributeNumber(u"ID"sv, profileInteger);
            int l = doc.readAttributeNumber(u"Level"sv, profileInteger);
            if (k < 0 || k > kKeys || l < 0 || l > 1)
                continue;
            keys->mode[k][l] = doc.readAttributeNumber(u"Mode"sv, profileInteger);
            keys->code[k][l] = doc.readAttributeNumber(u"HWCode"sv, profileInteger);
            ListRecord& list = keys->lists[k][l];
            list.SizeOfView = store.keyLists[k][l].SizeOfView;
            // Leave only what was entered, so that a damaged KEY cannot move the reading
            // of the keys after it to another level.
            doc.descend();
            if (doc.seekElement(u"ComboKey"sv)) {
                doc.descend();
                readList(doc, list, limits);
                doc.ascend();
            } else {
                list.clear();
            }
            doc.ascend();
            keys->supplied[k][l] = true;
        }
        doc.ascend();
    }
    doc.ascend();

    // A file without any profile data changes nothing; nor does a document the file ends
    // inside (cut short by a failed copy or download), which would load as half a
    // configuration, nor one that holds more list items than its size can explain.
    if (!found) {
        report->fault = ProfileFault::NotAProfile;
    } else if (std::u16string open = leftOpenAtEnd(doc); !open.empty()) {
        report->fault = ProfileFault::Incomplete;
        report->openElement = std::move(open);
    } else if (std::u16string root = rootLeftOpen(doc.utf8Text()); !root.empty()) {
        report->fault = ProfileFault::Incomplete;
        report->openElement = std::move(root);
        report->rootLeftOpen = true;
    } else if (limits.exhausted) {
        report->fault = ProfileFault::TooManyItems;
    }
    if (!report->ok()) {
        report->clamps.clear();
        return false;
    }

    store.comboLibrary = std::move(combo);
    store.macroLibrary = std::move(macro);
    store.emulationLibrary = std::move(emulation);
    std::memcpy(store.lightTable, light, sizeof light);
    for (int k = 0; k <= kKeys; ++k) {
        for (int l = 0; l < 2; ++l) {
            if (!keys->supplied[k][l])
                continue;
            store.keyMode[k][l] = keys->mode[k][l];
            store.keyHwCode[k][l] = keys->code[k][l];
            store.keyLists[k][l] = std::move(keys->lists[k][l]);
        }
    }
    store.invalidateCounters();
    return true;
}
