// Profile files: the exact bytes written, what a load restores, and what damaged or hostile
// files cannot do to the store.

#include "app/profile/ProfileFile.h"
#include "app/config/ConfigStore.h"
#include "app/profile/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "Files.h"
#include "StoreBuilders.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Builds a ListRecord of the given view size whose items and children are filled pairwise from the
// initializer, so items[i] always has children[i]; expectSameList asserts that the two vectors
// have equal length.
ListRecord list(int sizeOfView,
                std::initializer_list<std::pair<std::u16string, ListRecord>> items = {}) {
    ListRecord l;
    l.SizeOfView = sizeOfView;
    l.clear();
    for (const auto& [text, child] : items) {
        l.items.push_back(text);
        l.children.push_back(child);
    }
    return l;
}

// Every key unassigned with an empty list of view size 6, no colours, empty libraries.
std::unique_ptr<ConfigStore> blankStore() {
    auto s = std::make_unique<ConfigStore>();
    s->deviceType = 0;
    s->comboLibrary = list(6);
    s->macroLibrary = list(9);
    s->emulationLibrary = list(9);
    // Key 0 is filled as well, although expectSameProfile only compares keys 1 to 108; each key
    // has two layers.
    for (int k = 0; k <= 108; ++k)
        for (int l = 0; l < 2; ++l)
            s->keyLists[k][l] = list(6);
    return s;
}

// The store behind tests/profile/data/small.pro.
std::unique_ptr<ConfigStore> smallStore() {
    auto s = blankStore();
    s->comboLibrary = list(6, {{u"Copy", list(6, {{u"LCTRL", list(6)}, {u"C", list(6)}})}});
    ListRecord macro = list(9, {{u"A Down", list(9)}, {u"<30 ms>", list(9)}, {u"A UP", list(9)}});
    // Cycles and IsAutoInterval are set away from their defaults so the fixture shows a
    // non-default value for each of them.
    macro.Cycles = 2;
    macro.IsAutoInterval = true;
    s->macroLibrary = list(9, {{u"M&1", macro}});
    // lightTable is indexed [key][colour], with 0, 1 and 2 holding Red, Green and Blue, as the
    // clamping test below shows through AREA ID 1.
    s->lightTable[1][0] = 255;
    s->lightTable[108][1] = 128;
    s->lightTable[108][2] = 255;
    // keyMode, keyHwCode and keyLists are indexed [key][layer]. Key 5 layer 0 becomes the KEY
    // element with Level 0, Mode 2 and HWCode 5 that the byte-for-byte test searches for.
    s->keyMode[5][0] = 2;
    s->keyHwCode[5][0] = 5;
    s->keyLists[5][0] = list(6, {{u"LCTRL", list(6)}, {u"C", list(6)}});
    s->keyMode[10][1] = 1;
    s->keyHwCode[10][1] = 0x4C;
    return s;
}

// Compares every view and playback field, then the items, then recurses into each child. The label
// grows by one index per level, for example "combo/0/1". An ASSERT failing here only leaves this
// call, so the caller goes on comparing.
void expectSameList(const ListRecord& a, const ListRecord& b, const std::string& where) {
    EXPECT_EQ(a.SizeOfView, b.SizeOfView) << where;
    EXPECT_EQ(a.ViewStartAt, b.ViewStartAt) << where;
    EXPECT_EQ(a.CursorPos, b.CursorPos) << where;
    EXPECT_EQ(a.Cycles, b.Cycles) << where;
    EXPECT_EQ(a.IsAutoInterval, b.IsAutoInterval) << where;
    EXPECT_EQ(a.Delay, b.Delay) << where;
    EXPECT_EQ(a.PlayMode, b.PlayMode) << where;
    ASSERT_EQ(a.items, b.items) << where;
    ASSERT_EQ(a.children.size(), b.children.size()) << where;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        expectSameList(a.children[i], b.children[i], where + "/" + std::to_string(i));
}

// Only the three libraries and keys 1 to 108 are compared. deviceType, currentKey and pressCounts
// are outside this comparison, which is why the tests check them on their own.
void expectSameProfile(const ConfigStore& a, const ConfigStore& b) {
    expectSameList(a.comboLibrary, b.comboLibrary, "combo");
    expectSameList(a.macroLibrary, b.macroLibrary, "macro");
    expectSameList(a.emulationLibrary, b.emulationLibrary, "emulation");
    for (int k = 1; k <= 108; ++k) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a.lightTable[k][c], b.lightTable[k][c]) << "key " << k;
        for (int l = 0; l < 2; ++l) {
            std::string where = "key " + std::to_string(k) + " layer " + std::to_string(l);
            EXPECT_EQ(a.keyMode[k][l], b.keyMode[k][l]) << where;
            EXPECT_EQ(a.keyHwCode[k][l], b.keyHwCode[k][l]) << where;
            expectSameList(a.keyLists[k][l], b.keyLists[k][l], where);
        }
    }
}

// The declaration every saved profile starts with, ending in CR LF like every line the saver
// writes.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// List attributes in the order the saver writes them, with the values of an empty list of view
// size 6: Cycles 1, Delay 30, all others 0.
const std::string kListAttrs =
    " SizeOfView=\"6\" ViewStartAt=\"0\" CursorPos=\"0\" Cycles=\"1\" IsAutoInterval=\"0\" "
    "Delay=\"30\" PlayMode=\"0\"";

TEST(ProfileFileTest, SavedFileMatchesTheHandCheckedFixtureByteForByte) {
    TempDir dir;
    auto store = smallStore();
    fs::path file = dir.path() / "small.pro";
    // The saved bytes must equal the checked-in fixture, read from the directory named by the
    // QORVANT_PROFILE_TEST_DATA macro.
    ASSERT_TRUE(store->saveProfile(file));
    std::string saved = readFile(file);
    std::string fixture = readFile(fs::path(QORVANT_PROFILE_TEST_DATA) / "small.pro");
    // A fixture that reads as empty fails here, instead of being compared against the saved file.
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(saved, fixture);

    // The one-key example: twelve lines, each ended by CR LF, no indentation.
    const std::string key5 = "<KEY ID=\"5\" Level=\"0\" Mode=\"2\" HWCode=\"5\">\r\n"
                             "<ComboKey>\r\n"
                             "<List" +
                             kListAttrs +
                             ">\r\n"
                             "<x ID=\"0\" t1=\"LCTRL\">\r\n"
                             "<List" +
                             kListAttrs +
                             "/>\r\n"
                             "</x>\r\n"
                             "<x ID=\"1\" t1=\"C\">\r\n"
                             "<List" +
                             kListAttrs +
                             "/>\r\n"
                             "</x>\r\n"
                             "</List>\r\n"
                             "</ComboKey>\r\n"
                             "</KEY>\r\n";
    // A child list with no items is written as an empty-element tag ending in "/>"; a list with
    // items gets a start tag and an end tag.
    EXPECT_NE(saved.find(key5), std::string::npos);
    // rfind from position 0 can only match at the very start, so this checks that the file opens
    // with the declaration, the root start tag and the PredefinedCombo section.
    EXPECT_EQ(saved.rfind(kDecl + "<537RM(XRGB)ZQ.BLe>\r\n<PredefinedCombo>\r\n", 0), 0u);
    // 42 is the length of the last two lines: "</CurrentSettings>" plus CR LF is 20 bytes, and the
    // root end tag plus CR LF is 22.
    EXPECT_EQ(saved.substr(saved.size() - 42), "</CurrentSettings>\r\n</537RM(XRGB)ZQ.BLe>\r\n");
}

TEST(ProfileFileTest, SaveThenLoadRestoresEverything) {
    TempDir dir;
    auto saved = blankStore();
    // The saved store has device type 2 while the store loaded into has 4; a load does not take
    // over the device type.
    saved->deviceType = 2;
    // Three levels, texts that need escaping, and every view and playback field set.
    ListRecord events = list(9, {{u"LSHIFT Down", list(9)},
                                 {u"<250 ms>", list(9)},
                                 {u"\u4e2d\u6587 \"q\" 'a' & <b>", list(9)}});
    events.ViewStartAt = 1;
    events.CursorPos = 2;
    events.Cycles = 200;
    events.IsAutoInterval = true;
    events.Delay = 1234;
    events.PlayMode = 2;
    saved->macroLibrary = list(9, {{u"first", events}, {u"Ctrl&Caps Exchange", list(9)}});
    saved->macroLibrary.ViewStartAt = 1;
    saved->comboLibrary = list(6, {{u"default", list(6, {{u"LCTRL", list(6)}})}});
    saved->emulationLibrary = list(9, {{u"e", list(9, {{u"A", list(9)}})}});
    saved->emulationLibrary.children[0].Delay = 500;
    // Colours and codes differ for each key, so a swapped key or channel shows up. Key 10 gets red
    // 10, green 245 and blue 70, key 14 gets code 314, and key 35 gets -1 because the test for 5
    // comes first.
    for (int k = 1; k <= 108; ++k) {
        saved->lightTable[k][0] = k;
        saved->lightTable[k][1] = 255 - k;
        saved->lightTable[k][2] = (k * 7) % 256;
        for (int l = 0; l < 2; ++l) {
            saved->keyMode[k][l] = (k + l) % 9;
            // "No key" is a negative code; a mode that does not use its code still carries
            // one, whatever it is.
            saved->keyHwCode[k][l] = k % 5 == 0 ? -1 : k % 7 == 0 ? 300 + k : k * 2 + l;
            ListRecord& kl = saved->keyLists[k][l];
            kl = list(k % 2 ? 6 : 9);
            // Each layer gets (k + l) % 4 items, that is 0 to 3. Key 3 layer 1 has none and key 2
            // layer 1 has three. The comma operator pushes the text and its child in one loop
            // body.
            for (int i = 0; i < (k + l) % 4; ++i)
                kl.items.push_back(u"item " + std::u16string(1, char16_t(u'a' + i))),
                    kl.children.push_back(list(kl.SizeOfView));
            // CursorPos is set even on lists with no items, so it must survive the round trip
            // whatever the items are.
            kl.CursorPos = k % 3;
        }
    }
    fs::path file = dir.path() / "p.pro";
    ASSERT_TRUE(saved->saveProfile(file));

    // The target store starts from defaults with non-default counters and a current key, to show
    // which state a load resets and which it leaves alone.
    auto loaded = std::make_unique<ConfigStore>();
    loaded->deviceType = 4; // another model: loads all the same
    loaded->resetToDefaults();
    loaded->pressCounts[3] = 77;
    loaded->mostPressedKey = 3;
    loaded->leastPressedKey = 3;
    loaded->currentKey = 9;
    ASSERT_TRUE(loaded->loadProfile(file));
    expectSameProfile(*saved, *loaded);
    // After a successful load every press count is negative and the most- and least-pressed keys
    // are -1. deviceType and currentKey keep their earlier values, and configNotWritten reads 0.
    for (int k = 0; k <= 108; ++k)
        EXPECT_LT(loaded->pressCounts[k], 0);
    EXPECT_EQ(loaded->mostPressedKey, -1);
    EXPECT_EQ(loaded->leastPressedKey, -1);
    EXPECT_EQ(loaded->deviceType, 4);
    EXPECT_EQ(loaded->currentKey, 9);
    EXPECT_EQ(loaded->configNotWritten, 0);
}

TEST(ProfileFileTest, LargeMacrosRoundTrip) {
    TempDir dir;
    auto saved = blankStore();
    // Every 17th key from 1 is used: keys 1, 18, 35, 52, 69, 86 and 103, each with 1600 items in
    // layer 1. The next step, 120, is past 108.
    for (int k = 1; k <= 108; k += 17) {
        ListRecord& m = saved->keyLists[k][1];
        m.SizeOfView = 9;
        for (int i = 0; i < 1600; ++i) {
            m.items.push_back(i % 2 ? u"<30 ms>" : u"A Down");
            m.children.push_back(list(9));
        }
        saved->keyMode[k][1] = 3;
    }
    fs::path file = dir.path() / "big.pro";
    ASSERT_TRUE(saved->saveProfile(file));
    auto loaded = blankStore();
    ASSERT_TRUE(loaded->loadProfile(file));
    expectSameProfile(*saved, *loaded);
}

// --- hand-written files ------------------------------------------------------------------

std::string key(int id, int level, int mode, int code, const std::string& list) {
    // Builds one KEY element whose ComboKey wraps the given list text. std::to_string writes
    // negative or out-of-range ids and levels exactly as given.
    return "<KEY ID=\"" + std::to_string(id) + "\" Level=\"" + std::to_string(level) +
           "\" Mode=\"" + std::to_string(mode) + "\" HWCode=\"" + std::to_string(code) +
           "\">\r\n<ComboKey>\r\n" + list + "</ComboKey>\r\n</KEY>\r\n";
}

// An empty-element List with the default attributes; only the view size varies.
std::string emptyList(int sov = 6) {
    return "<List SizeOfView=\"" + std::to_string(sov) +
           "\" ViewStartAt=\"0\" CursorPos=\"0\" Cycles=\"1\" IsAutoInterval=\"0\" Delay=\"30\" "
           "PlayMode=\"0\"/>\r\n";
}

// Wraps the sections in the declaration and a root element. The default root name is not the one
// the saver writes, yet the loads in the tests below succeed with it.
std::string file(const std::string& sections, const std::string& root = "537RM(S)ZQ") {
    return kDecl + "<" + root + ">\r\n" + sections + "</" + root + ">\r\n";
}

std::string settings(const std::string& keys) {
    return "<CurrentSettings>\r\n" + keys + "</CurrentSettings>\r\n";
}

// Each test starts from smallStore. load overwrites t.pro and loads it into that same store, so a
// refused file can be checked against a fresh smallStore().
class LoadTest : public testing::Test {
protected:
    bool load(const std::string& bytes) {
        writeFile(dir.path() / "t.pro", bytes);
        return store->loadProfile(dir.path() / "t.pro");
    }
    TempDir dir;
    std::unique_ptr<ConfigStore> store = smallStore();
};

TEST_F(LoadTest, ItemIdsWithAGapFillTheGapWithEmptyItems) {
    ASSERT_TRUE(load(file(settings(key(7, 0, 3, 0,
                                       "<List SizeOfView=\"9\">\r\n"
                                       "<x ID=\"0\" t1=\"a\">" +
                                           emptyList() +
                                           "</x>\r\n"
                                           "<x ID=\"2\" t1=\"c\">" +
                                           emptyList() +
                                           "</x>\r\n"
                                           "</List>\r\n")))));
    // ID 1 is missing, so an empty item is inserted at index 1. Its child has the parent's view
    // size 9 rather than the 6 of the file's children, and the default Delay of 30.
    const ListRecord& l = store->keyLists[7][0];
    ASSERT_EQ(l.items, (std::vector<std::u16string>{u"a", u"", u"c"}));
    ASSERT_EQ(l.children.size(), 3u);
    EXPECT_TRUE(l.children[1].items.empty());
    EXPECT_EQ(l.children[1].SizeOfView, 9);
    EXPECT_EQ(l.children[1].Delay, 30);
    EXPECT_EQ(l.SizeOfView, 9);
    EXPECT_EQ(l.Cycles, 0); // attributes the file leaves out read as 0
}

TEST_F(LoadTest, AttributeValuesAreReadAsLenientIntegersWithinTheirRanges) {
    ASSERT_TRUE(load(file(settings(
        key(7, 1, 4, 0,
            "<List SizeOfView=\" 9\" ViewStartAt=\"+2x\" CursorPos=\"abc\" Cycles=\"-4\" "
            "IsAutoInterval=\"5\" Delay=\"99999999999\" PlayMode=\"-99999999999\"/>\r\n")))));
    const ListRecord& l = store->keyLists[7][1];
    // " 9" reads as 9, "+2x" as 2 and "abc" as 0. Cycles -4 becomes 0, IsAutoInterval 5 is true,
    // Delay 99999999999 becomes 65535 and PlayMode -99999999999 becomes 0.
    EXPECT_EQ(l.SizeOfView, 9);
    EXPECT_EQ(l.ViewStartAt, 2);
    EXPECT_EQ(l.CursorPos, 0);
    EXPECT_EQ(l.Cycles, 0);
    EXPECT_TRUE(l.IsAutoInterval);
    EXPECT_EQ(l.Delay, 65535);
    EXPECT_EQ(l.PlayMode, 0);
    EXPECT_TRUE(l.items.empty());
    EXPECT_EQ(store->keyMode[7][1], 4);
}

TEST_F(LoadTest, TheLaterOfTwoEqualKeysWins) {
    ASSERT_TRUE(
        load(file(settings(key(3, 1, 5, 0x70, emptyList()) + key(3, 1, 6, 0x7E, emptyList())))));
    // The second KEY for key 3 layer 1 overwrites the mode and code the first one set.
    EXPECT_EQ(store->keyMode[3][1], 6);
    EXPECT_EQ(store->keyHwCode[3][1], 0x7E);
}

TEST_F(LoadTest, KeysAndColoursOutsideTheTablesAreIgnored) {
    auto before = smallStore();
    // IDs 109 and -1 are outside the tables. 99999999999 saturates to INT_MAX in profileInteger
    // and is outside them too. Levels 2 and -1 are not layers. All of these are skipped, and only
    // AREA 2 and key 2 layer 1 apply.
    ASSERT_TRUE(load(file("<BackgroundLightSettings>\r\n"
                          "<AREA ID=\"109\" Red=\"1\" Green=\"1\" Blue=\"1\"/>\r\n"
                          "<AREA ID=\"-1\" Red=\"1\" Green=\"1\" Blue=\"1\"/>\r\n"
                          "<AREA ID=\"99999999999\" Red=\"1\" Green=\"1\" Blue=\"1\"/>\r\n"
                          "<AREA ID=\"2\" Red=\"9\" Green=\"8\" Blue=\"7\"/>\r\n"
                          "</BackgroundLightSettings>\r\n" +
                          settings(key(109, 0, 1, 1, emptyList()) + key(-5, 0, 1, 1, emptyList()) +
                                   key(1, 2, 1, 1, emptyList()) + key(1, -1, 1, 1, emptyList()) +
                                   key(2, 1, 7, 0x9C, emptyList())))));
    EXPECT_EQ(store->lightTable[2][0], 9);
    EXPECT_EQ(store->lightTable[2][2], 7);
    EXPECT_EQ(store->keyMode[2][1], 7);
    // Everything else is as it was.
    EXPECT_EQ(store->lightTable[1][0], 255);
    EXPECT_EQ(store->keyMode[1][0], 0);
    EXPECT_EQ(store->keyMode[1][1], 0);
    expectSameList(store->keyLists[5][0], before->keyLists[5][0], "key 5");
}

TEST_F(LoadTest, KeysAndColoursTheFileLeavesOutKeepTheirValues) {
    // Only key 20 layer 0 is in the file. The key and colour entries it does not name keep their
    // smallStore values, while the libraries are reset.
    ASSERT_TRUE(load(file(settings(key(20, 0, 1, 0x2B, emptyList())))));
    EXPECT_EQ(store->keyMode[20][0], 1);
    EXPECT_EQ(store->keyHwCode[20][0], 0x2B);
    EXPECT_EQ(store->keyMode[5][0], 2);
    EXPECT_EQ(store->keyLists[5][0].items.size(), 2u);
    EXPECT_EQ(store->lightTable[108][2], 255);
    // Libraries are part of every profile: missing ones are empty afterwards.
    EXPECT_TRUE(store->comboLibrary.items.empty());
    EXPECT_EQ(store->comboLibrary.SizeOfView, 6);
    EXPECT_EQ(store->macroLibrary.SizeOfView, 9);
}

TEST_F(LoadTest, AListWithoutItemsKeepsTheAttributesOfTheFile) {
    // The explicit start and end tags with nothing between them still take over all seven
    // attributes, instead of defaults.
    ASSERT_TRUE(load(file("<PredefinedCombo>\r\n<List SizeOfView=\"4\" ViewStartAt=\"1\" "
                          "CursorPos=\"2\" Cycles=\"3\" IsAutoInterval=\"1\" Delay=\"5\" "
                          "PlayMode=\"1\">\r\n</List>\r\n</PredefinedCombo>\r\n")));
    const ListRecord& l = store->comboLibrary;
    EXPECT_TRUE(l.items.empty());
    EXPECT_EQ(l.SizeOfView, 4);
    EXPECT_EQ(l.ViewStartAt, 1);
    EXPECT_EQ(l.CursorPos, 2);
    EXPECT_EQ(l.Cycles, 3);
    EXPECT_TRUE(l.IsAutoInterval);
    EXPECT_EQ(l.Delay, 5);
    EXPECT_EQ(l.PlayMode, 1);
}

TEST_F(LoadTest, AKeyWithoutComboKeyDoesNotStopTheKeysAfterIt) {
    // A self-closing KEY with no ComboKey still sets its mode and code, leaves its list empty, and
    // the next KEY is read as usual.
    ASSERT_TRUE(load(file(settings("<KEY ID=\"4\" Level=\"0\" Mode=\"1\" HWCode=\"4\"/>\r\n" +
                                   key(6, 0, 1, 6, emptyList())))));
    EXPECT_EQ(store->keyMode[4][0], 1);
    EXPECT_TRUE(store->keyLists[4][0].items.empty());
    EXPECT_EQ(store->keyHwCode[6][0], 6);
}

TEST_F(LoadTest, FilesWithoutProfileDataChangeNothing) {
    auto before = smallStore();
    const std::string cases[] = {
        "",
        "not xml at all \x01\x02\xff",
        kDecl,
        // A root with a valid name is an element, and the sections are inside it.
        file(settings(key(5, 0, 1, 1, emptyList())), "Profile"),
        file("<Other/>\r\n"),
    };
    // Each case is refused and leaves the store as it was, pressCounts included. A refused file
    // does not even reset the counters, as a successful load does.
    for (const auto& bytes : cases) {
        store->pressCounts[1] = 5;
        EXPECT_FALSE(load(bytes));
        expectSameProfile(*before, *store);
        EXPECT_EQ(store->pressCounts[1], 5);
    }
    // A missing path and a directory path are refused in the same way.
    EXPECT_FALSE(store->loadProfile(dir.path() / "missing.pro"));
    EXPECT_FALSE(store->loadProfile(dir.path()));
    expectSameProfile(*before, *store);
}

// A file that ends before its document does (cut short by a failed copy or download)
// would load as half a configuration: it is refused whole, saying what was left open.
TEST_F(LoadTest, FilesCutShortChangeNothingAndSayWhereTheyEnd) {
    auto other = blankStore();
    other->keyMode[7][1] = 4;
    other->lightTable[3][0] = 9;
    other->macroLibrary = list(9, {{u"M<1>", list(9, {{u"A Down", list(9)}})}});
    ASSERT_TRUE(other->saveProfile(dir.path() / "full.pro"));
    const std::string full = readFile(dir.path() / "full.pro");
    // Returns the offset of the text plus the given offset, and fails the test if the text is
    // absent, since npos plus an offset is no meaningful cut.
    auto at = [&](const std::string& text, int offset = 0) {
        const std::size_t found = full.find(text);
        EXPECT_NE(found, std::string::npos) << text;
        return found + std::size_t(offset);
    };
    const std::string root = "<537RM(XRGB)ZQ.BLe>";
    // where labels the case, cut is how many bytes of the full file are kept, and open is the text
    // the reason must name. An empty open expects the plain "not a valid profile".
    const struct {
        const char* where;
        std::size_t cut;
        std::string open;
    } cuts[] = {
        {"inside the root's start tag", at(root, 4), ""}, // no section yet: no profile
        {"inside a tag name", at("<PredefinedMacro", 5), "root " + root},
        {"after a section", at("<PredefinedMacro"), "root " + root},
        {"inside an attribute value", at("t1=\"M&lt;1", 7), "<PredefinedMacro>"},
        {"inside an attribute name", at("IsAutoInterval", 4), "<PredefinedCombo>"},
        {"inside an end tag", at("</PredefinedEmu>", 6), "<PredefinedEmu>"},
        {"after an element", at("<AREA ID=\"50\""), "<BackgroundLightSettings>"},
        {"inside an empty-element close", at("<AREA ID=\"51\"", 52), "<BackgroundLightSettings>"},
        {"between two keys", at("<KEY ID=\"7\" Level=\"1\""), "<CurrentSettings>"},
        {"inside a key's list", at("<KEY ID=\"7\" Level=\"1\"", 60), "<CurrentSettings>"},
        {"after the last key", at("</CurrentSettings>"), "<CurrentSettings>"},
        {"before the root's end", at("</CurrentSettings>", 20), "root " + root},
        {"inside the root's end tag", full.size() - 4, "root " + root},
    };
    auto before = smallStore();
    // A snapshot of the whole store is compared after each cut, so every refused cut must leave
    // the store exactly as it was.
    const std::string snapshot = storeSnapshot(*store);
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.where);
        writeFile(dir.path() / "cut.pro", full.substr(0, c.cut));
        const ProfileLoad report = loadProfileFile(*store, dir.path() / "cut.pro");
        EXPECT_FALSE(report.ok());
        EXPECT_TRUE(storeSnapshot(*store) == snapshot);
        const std::string reason = profileLoadReason(report).en;
        if (c.open.empty()) {
            EXPECT_EQ(reason, "not a valid profile");
        } else {
            EXPECT_EQ(report.fault, ProfileFault::Incomplete);
            EXPECT_NE(reason.find("not a complete profile"), std::string::npos) << reason;
            EXPECT_NE(reason.find(c.open), std::string::npos) << reason;
        }
    }
    // The whole file loads, and so does one that ends right after its root.
    EXPECT_TRUE(load(full.substr(0, full.size() - 2)));
    EXPECT_TRUE(load(full));
    EXPECT_EQ(store->keyMode[7][1], 4);
}

// Elements left open anywhere but at the end are the engine's lenient forms and still
// load; one left open at the end is not.
TEST_F(LoadTest, OnlyElementsLeftOpenAtTheEndMakeAFileIncomplete) {
    const std::string unendedKey = "<KEY ID=\"4\" Level=\"0\" Mode=\"1\" HWCode=\"44\">\r\n";
    // The KEY with no end tag in the middle still applies its HWCode 44, and the key after it
    // loads too. A comment left open at the very end also loads.
    EXPECT_TRUE(load(file(settings(unendedKey + key(6, 0, 1, 6, emptyList())))));
    EXPECT_EQ(store->keyHwCode[4][0], 44);
    EXPECT_EQ(store->keyHwCode[6][0], 6);
    EXPECT_TRUE(load(file(settings(key(8, 0, 1, 8, emptyList())) + "<!-- a note")));

    // An element opened after the root and never closed makes the file incomplete. The whole load
    // is refused, so key 9's code 9 is never applied.
    const std::string trailing = file(settings(key(9, 0, 1, 9, emptyList()))) + "<Extra>\r\n";
    writeFile(dir.path() / "t.pro", trailing);
    const ProfileLoad report = loadProfileFile(*store, dir.path() / "t.pro");
    EXPECT_EQ(profileLoadReason(report).en,
              "not a complete profile (cut short?): the file ends inside <Extra>");
    EXPECT_EQ(profileLoadReason(report).zh,
              "配置文件不完整（可能被截断）：文件在 <Extra> 内部结束");
    EXPECT_EQ(store->keyHwCode[9][0], 0);
}

// Numbers outside their fields' ranges would reach the keyboard cut to their low bits (or,
// for a macro's play mode, not at all): each is taken as the nearest value inside and
// reported with its line. Modes and device key codes are the store's own and stay as
// they are.
TEST_F(LoadTest, NumbersOutsideTheirRangesAreClampedAndReported) {
    const std::string text = file(
        "<PredefinedMacro>\r\n"
        "<List SizeOfView=\"9\" Cycles=\"1\" Delay=\"30\" PlayMode=\"7\"/>\r\n"
        "</PredefinedMacro>\r\n"
        "<BackgroundLightSettings>\r\n"
        "<AREA ID=\"1\" Red=\"256\" Green=\"-1\" Blue=\"300\"/>\r\n"
        "<AREA ID=\"2\" Red=\"0\" Green=\"255\" Blue=\"128\"/>\r\n"
        "</BackgroundLightSettings>\r\n" +
        settings(
            key(3, 0, 9, 300,
                "<List SizeOfView=\"9\" Cycles=\"-5\" Delay=\"70000\" PlayMode=\"5\"/>\r\n") +
            key(4, 1, -2, -1,
                "<List SizeOfView=\"9\" Cycles=\"256\" Delay=\"-1\" PlayMode=\"-1\"/>\r\n") +
            key(5, 0, 8, 255,
                "<List SizeOfView=\"9\" Cycles=\"255\" Delay=\"65535\" PlayMode=\"2\"/>\r\n")));
    writeFile(dir.path() / "t.pro", text);
    const ProfileLoad report = loadProfileFile(*store, dir.path() / "t.pro");
    ASSERT_TRUE(report.ok()) << profileLoadReason(report).en;
    // stored is the value read from the store after the load, and it must equal taken for every
    // clamp.
    const struct {
        std::size_t line;
        std::u16string field;
        int value;
        int taken;
        int stored;
    } expected[] = {
        {4, u"PlayMode", 7, 2, store->macroLibrary.PlayMode},
        {7, u"Red", 256, 255, store->lightTable[1][0]},
        {7, u"Green", -1, 0, store->lightTable[1][1]},
        {7, u"Blue", 300, 255, store->lightTable[1][2]},
        {13, u"Cycles", -5, 0, store->keyLists[3][0].Cycles},
        {13, u"Delay", 70000, 65535, store->keyLists[3][0].Delay},
        {13, u"PlayMode", 5, 2, store->keyLists[3][0].PlayMode},
        {18, u"Cycles", 256, 255, store->keyLists[4][1].Cycles},
        {18, u"Delay", -1, 0, store->keyLists[4][1].Delay},
        {18, u"PlayMode", -1, 0, store->keyLists[4][1].PlayMode},
    };
    ASSERT_EQ(report.clamps.size(), std::size(expected)); // in-range bounds are no clamps
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ProfileClamp& c = report.clamps[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.line, expected[i].line);
        EXPECT_EQ(std::u16string(c.field), expected[i].field);
        EXPECT_EQ(c.value, expected[i].value);
        EXPECT_EQ(c.taken, expected[i].taken);
        EXPECT_EQ(expected[i].stored, expected[i].taken);
    }
    EXPECT_EQ(store->lightTable[2][2], 128);
    EXPECT_EQ(store->keyMode[3][0], 9);
    EXPECT_EQ(store->keyHwCode[3][0], 300);
    EXPECT_EQ(store->keyMode[4][1], -2);
    EXPECT_EQ(store->keyHwCode[4][1], -1);
    EXPECT_EQ(profileClampWarning(report.clamps[1]).en,
              "line 7: Red=256 is outside 0..255; 255 is used");
    EXPECT_EQ(profileClampWarning(report.clamps[1]).zh, "第 7 行：Red=256 超出 0..255，改用 255");
    const TextPair summary = profileClampSummary(report);
    // The summary opens with a sentence giving the count, then lists each clamp on its own line.
    EXPECT_EQ(summary.en.substr(0, 48), "The profile was loaded. 10 of its numbers lay ou");
    EXPECT_NE(summary.en.find("\nline 13: Cycles=-5 is outside 0..255; 0 is used"),
              std::string::npos);
    // A load with no clamps yields an empty summary.
    EXPECT_TRUE(profileClampSummary(ProfileLoad{}).en.empty());
}

// Why a file could not be loaded or saved, in the system's words where it has them.
TEST_F(LoadTest, FilesThatCannotBeReadOrWrittenSayWhy) {
    const fs::path folder = dir.path() / "folder.pro";
    fs::create_directory(folder);
    const fs::path pipe = dir.path() / "pipe.pro";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path huge = dir.path() / "huge.pro";
    writeFile(huge, kDecl);
    // 300 shifted left by 20 is 300 MiB, above the 256 MiB limit named in the expected reason.
    fs::resize_file(huge, std::uintmax_t(300) << 20); // sparse: takes no disk space
    const fs::path junk = dir.path() / "junk.pro";
    writeFile(junk, "this is no profile");
    // System errors keep the system's text after the "cannot read the profile:" prefix. A FIFO and
    // an oversized file get the loader's own wording, and readable junk gets the generic one.
    const std::pair<fs::path, std::string> loads[] = {
        {dir.path() / "missing.pro", "cannot read the profile: No such file or directory"},
        {folder, "cannot read the profile: Is a directory"},
        {pipe, "cannot read the profile: not a regular file"},
        {huge, "cannot read the profile: larger than the limit of 256 MiB"},
        {junk, "not a valid profile"},
    };
    Deadline deadline(60); // a pipe must never be waited on
    const std::string snapshot = storeSnapshot(*store);
    for (const auto& [path, reason] : loads) {
        EXPECT_EQ(profileLoadReason(loadProfileFile(*store, path)).en, reason);
        EXPECT_TRUE(storeSnapshot(*store) == snapshot) << path;
    }

    // Save reasons come without the prefix that read failures carry.
    const std::pair<fs::path, std::string> saves[] = {
        {dir.path() / "no" / "p.pro", "No such file or directory"},
        {folder, "Is a directory"},
        {pipe, "not a regular file"},
    };
    for (const auto& [path, reason] : saves)
        EXPECT_EQ(fileFaultReason(saveProfileFile(*store, path)).en, reason) << path;
    // The FIFO is still a FIFO after the failed save, so the save did not replace it with a
    // regular file.
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

TEST_F(LoadTest, HugeItemIdsAreIgnoredInsteadOfAllocated) {
    // ID 2147483647, ID 99999999999999 (saturated to INT_MAX) and ID -1 are ignored. IDs 1 and
    // 1000 are kept, and the gap before and between them is filled with empty items.
    ASSERT_TRUE(load(file(settings(key(8, 0, 3, 0,
                                       "<List SizeOfView=\"9\">\r\n"
                                       "<x ID=\"2147483647\" t1=\"huge\"/>\r\n"
                                       "<x ID=\"99999999999999\" t1=\"huger\"/>\r\n"
                                       "<x ID=\"-1\" t1=\"negative\"/>\r\n"
                                       "<x ID=\"1\" t1=\"b\"/>\r\n"
                                       "<x ID=\"1000\" t1=\"far\"/>\r\n"
                                       "</List>\r\n")))));
    const ListRecord& l = store->keyLists[8][0];
    ASSERT_EQ(l.items.size(), 1001u); // a moderate gap is still honoured
    EXPECT_EQ(l.items[1], u"b");
    EXPECT_EQ(l.items[1000], u"far");
}

TEST_F(LoadTest, DeepNestingIsCutAtTheDepthTheReaderFollows) {
    // The file nests 100000 List and item levels, far more than the loader follows; the load still
    // succeeds.
    const int depth = 100000;
    std::string nested;
    nested.reserve(depth * 40);
    for (int i = 0; i < depth; ++i)
        nested += "<List SizeOfView=\"9\">\r\n<x ID=\"0\" t1=\"d\">\r\n";
    for (int i = 0; i < depth; ++i)
        nested += "</x>\r\n</List>\r\n";
    ASSERT_TRUE(load(file("<PredefinedMacro>\r\n" + nested + "</PredefinedMacro>\r\n")));
    // Follows the first child down until a list with no items, counting levels. The count equals
    // kProfileMaxListDepth, so deeper levels are dropped.
    int levels = 0;
    for (const ListRecord* l = &store->macroLibrary; !l->items.empty(); l = &l->children[0])
        ++levels;
    EXPECT_EQ(levels, kProfileMaxListDepth);
}

// A list item takes about as much memory as a program-written file spends on it. A file of
// items a few bytes long each would take many times its size: it is refused as a whole.
TEST_F(LoadTest, ListsFarLargerInMemoryThanTheirFileAreRefused) {
    // tiny holds 40000 bare items of a few bytes each. written holds the same count with a text
    // and an empty child list, as the saver writes them.
    const int count = 40000;
    std::string tiny = "<List SizeOfView=\"9\">\r\n";
    std::string written = tiny;
    for (int i = 0; i < count; ++i) {
        tiny += "<x ID=\"" + std::to_string(i) + "\"/>";
        written += "<x ID=\"" + std::to_string(i) + "\" t1=\"LSHIFT Down\">\r\n" + emptyList(9) +
                   "</x>\r\n";
    }
    tiny += "</List>\r\n";
    written += "</List>\r\n";
    auto before = smallStore();
    writeFile(dir.path() / "t.pro", file(settings(key(9, 0, 3, 0, tiny))));
    const ProfileLoad report = loadProfileFile(*store, dir.path() / "t.pro");
    // The tiny file is refused with TooManyItems and changes nothing, while the written file of
    // the same item count loads every item.
    EXPECT_EQ(report.fault, ProfileFault::TooManyItems);
    EXPECT_EQ(profileLoadReason(report).en,
              "not a valid profile: its lists would take far more memory than a profile of its "
              "size needs");
    expectSameProfile(*before, *store);
    ASSERT_TRUE(load(file(settings(key(9, 0, 3, 0, written)))));
    ASSERT_EQ(store->keyLists[9][0].items.size(), std::size_t(count));
    EXPECT_EQ(store->keyLists[9][0].items.back(), u"LSHIFT Down");
}

TEST(ProfileIntegerTest, ReadsSignAndLeadingDigits) {
    // Leading whitespace, an optional sign and then digits up to the first non-digit are read,
    // saturating at INT_MAX or INT_MIN. A space after the sign, or no digits, gives 0.
    const std::pair<std::u16string, int> cases[] = {
        {u"12", 12},
        {u" \t-12x", -12},
        {u"+7", 7},
        {u"abc", 0},
        {u"", 0},
        {u"-", 0},
        {u"3.9", 3},
        {u"2147483647", INT_MAX},
        {u"99999999999999999999", INT_MAX},
        {u"-99999999999999999999", INT_MIN},
        {u"- 5", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(profileInteger(text), value);
}

// --- failed saves --------------------------------------------------------------------------

TEST(ProfileSaveTest, AFailedSaveIsReportedAndKeepsThePreviousFile) {
    TempDir dir;
    auto store = smallStore();
    fs::path file = dir.path() / "p.pro";
    writeFile(file, "previous profile");
    // A save into a folder that does not exist fails.
    EXPECT_FALSE(store->saveProfile(dir.path() / "missing" / "p.pro"));

    // A full disk: the file size limit makes the write fail part way.
    bool saved = true;
    {
        // Inside this scope FileSizeLimit caps file size at 4096 bytes, so the write fails part
        // way. The old content must remain, and no temporary file may be left beside it.
        FileSizeLimit small(4096);
        saved = store->saveProfile(file);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(file), "previous profile");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"p.pro"});
    {
        FileSizeLimit small(4096);
        EXPECT_EQ(fileFaultReason(saveProfileFile(*store, file)).en, "File too large");
    }

    // The root user bypasses directory permissions, so this part runs only for other users. A
    // read-and-execute-only folder refuses new files, and full rights are restored before the old
    // file is read back.
    if (::geteuid() != 0) {
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(fileFaultReason(saveProfileFile(*store, file)).en, "Permission denied");
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(readFile(file), "previous profile");
    }

    // A save killed half-way left its hidden temporary file; the next save into the folder
    // removes it.
    const std::string stale = temporaryFileName(file, endedProcessId());
    writeFile(dir.path() / stale, "half a profile");
    EXPECT_TRUE(store->saveProfile(dir.path() / "other.pro"));
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"other.pro", "p.pro"}));
    // With no limit in place, the save now replaces the previous content.
    EXPECT_TRUE(store->saveProfile(file));
    EXPECT_NE(readFile(file), "previous profile");
}

} // namespace
