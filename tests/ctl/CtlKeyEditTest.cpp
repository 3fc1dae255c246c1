// qorvantctl key by key: set and light edit a profile file, diff compares two, counters
// speak CSV and JSON, and a verified write names the key a keyboard keeps otherwise.

#include "CtlInProcess.h"

#include "Files.h"
#include "TempDir.h"

#include "app/config/ConfigStore.h"
#include "app/profile/ProfileFile.h"
#include "simulator/SimulatorBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qorvantctl;

namespace {

using Outcome = CtlOutcome;

// Runs one command in process; the hook defaults to empty, so only tests that need a misbehaving
// simulated keyboard pass one.
Outcome ctl(std::vector<std::string> args, const SimulatorHook& hook = {}) {
    return runInProcess(std::move(args), hook);
}

// Loads a profile file into a new ConfigStore whose name tables are set up first. It uses
// EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions only work in functions
// returning void. A file that fails to load marks the test failed, but the store is still handed
// back.
std::unique_ptr<ConfigStore> load(const fs::path& file) {
    auto store = std::make_unique<ConfigStore>();
    store->initNameTables();
    EXPECT_TRUE(loadProfileFile(*store, file).ok()) << file;
    return store;
}

// Each test gets its own temporary folder; profile and state are only paths in it, and they are
// created by the commands that write them.
class CtlKeyEdit : public ::testing::Test {
protected:
    TempDir tmp{"qorvantctl-keys"};
    const fs::path dir = tmp.path();
    const fs::path profile = dir / "p.pro";
    const fs::path state = dir / "keyboard.state";

    // Applies one set command to the fixture's profile, with the words following the file name as
    // on the command line. words[0] labels the failure, so words must not be empty. The ASSERT
    // returns only from this helper, so the calling test keeps running after a failure.
    void setUp(const std::vector<std::string>& words) {
        std::vector<std::string> args{"set", profile.string()};
        args.insert(args.end(), words.begin(), words.end());
        const Outcome o = ctl(args);
        ASSERT_EQ(o.status, 0) << words[0] << ": " << o.err;
    }
};

} // namespace

TEST_F(CtlKeyEdit, SetGivesEveryKindByIndexOrNameInEitherLanguage) {
    // A missing profile starts from the model's defaults and keeps the model's name.
    ASSERT_EQ(ctl({"--simulate=3", "set", profile.string(), "1", "top", "single", "B"}).status, 0);
    // With no profile yet, set started from the defaults of the model that --simulate=3 chose, and
    // the file carries that model's name; later calls leave out --simulate and edit this file.
    EXPECT_NE(readFile(profile).find("<537RM(S)ZQ>"), std::string::npos);
    const fs::path macro = dir / "macro.txt";
    // CRLF, a blank line, stray spaces and a lower-case "a up" are all given on purpose. The macro
    // case below expects them trimmed and dropped, the key name upper-cased as A UP, and the delay
    // line kept as an item of its own.
    writeFile(macro, "A Down\r\n<30 ms>\n\n  a up  \n");

    // Modes as the cases store them: 1 single, 2 combo, 3 macro, 4 emulation, 5 multimedia, 6
    // mouse, 7 function, 8 power. Layer 0 is top and layer 1 is fn. Only one of hwCode and items
    // is checked, chosen by whether items is empty.
    struct Case {
        std::vector<std::string> words;
        int key;
        int layer;
        int mode;
        int hwCode;                        // modes 1, 5..8
        std::vector<std::u16string> items; // modes 2..4
    };
    // Keys are given by index or by name (F4 and 5 both reach key 5). Layers and kinds are given
    // in English of any case or in Chinese. In A,,,B the middle comma stands between two
    // separators and so becomes an item itself.
    const Case cases[] = {
        {{"5", "top", "single", "a"}, 5, 0, 1, 0x2B, {}},
        {{"F4", "FN", "单键", "LCTRL"}, 5, 1, 1, 0x43, {}},
        // "+" and "," are also parts of names.
        {{"tab", "top", "combo", "LCTRL+lshift+(+)"}, 28, 0, 2, 0, {u"LCTRL", u"LSHIFT", u"(+)"}},
        {{"2", "Fn组合层", "组合键", "LALT+F4"}, 2, 1, 2, 0, {u"LALT", u"F4"}},
        {{"Q", "top", "emulation", "50", "A,,,B"}, 29, 0, 4, 0, {u"A", u",", u"B"}},
        {{"W", "top", "multimedia", "音量加大"}, 30, 0, 5, 113, {}},
        {{"E", "fn", "multimedia", "volume up"}, 31, 1, 5, 113, {}},
        {{"R", "top", "mouse", "Left Double Click"}, 32, 0, 6, 199, {}},
        {{"T", "top", "鼠标键", "左键"}, 33, 0, 6, 130, {}},
        {{"Y", "top", "function", "Fn Lock"}, 34, 0, 7, 154, {}},
        {{"U", "top", "power", "睡眠"}, 35, 0, 8, 76, {}},
        {{"I", "top", "power", "Power"}, 36, 0, 8, 77, {}},
        {{"O", "top", "宏键", macro.string()}, 37, 0, 3, 0, {u"A Down", u"<30 ms>", u"A UP"}},
    };
    // All edits land in the same file one after another; no two cases share a key and layer, so
    // none overwrites another.
    for (const Case& c : cases) {
        setUp(c.words);
    }
    // The Fn function takes both layers of its key.
    setUp({"LWin", "top", "function", "FN"});
    // Clearing leaves mode 0, as checked below. Setting key 1 to its default undoes the single B
    // that the first run put there.
    setUp({"P", "fn", "clear"});
    setUp({"1", "top", "default"});

    const auto store = load(profile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[2]);
        EXPECT_EQ(store->keyMode[c.key][c.layer], c.mode);
        if (c.items.empty()) {
            EXPECT_EQ(store->keyHwCode[c.key][c.layer], c.hwCode);
        } else {
            EXPECT_EQ(store->keyLists[c.key][c.layer].items, c.items);
        }
    }
    // The 50 before the texts is the emulation delay. The macro holds an explicit delay line, so
    // it does not play at the automatic interval.
    EXPECT_EQ(store->keyLists[29][0].Delay, 50);
    EXPECT_FALSE(store->keyLists[37][0].IsAutoInterval);
    // Naming only the top layer of LWin (key 68) set the function FN, code 156, on both layers.
    for (int layer = 0; layer < 2; ++layer) {
        EXPECT_EQ(store->keyMode[68][layer], 7);
        EXPECT_EQ(store->keyHwCode[68][layer], 156);
    }
    EXPECT_EQ(store->keyMode[38][1], 0);
    EXPECT_EQ(store->keyMode[1][0], 1); // Esc again
    // Key 1 is back to the model's default code, and key 40, never named, still has its own.
    EXPECT_EQ(store->keyHwCode[1][0], store->defaultHwCode(1, 0));
    // Keys not named keep the model's defaults.
    EXPECT_EQ(store->keyHwCode[40][0], store->defaultHwCode(40, 0));

    // A macro without delays plays at the automatic interval.
    writeFile(macro, "LCTRL Down\nC Down\nC UP\nLCTRL UP\n");
    // The same macro key on the fn layer, this time with no delay lines, so IsAutoInterval turns
    // on.
    setUp({"O", "fn", "macro", macro.string()});
    EXPECT_TRUE(load(profile)->keyLists[37][1].IsAutoInterval);

    // set echoes the key's new definition. In zh-CN the layer and kind are translated, the colon
    // is full-width, and a combo's keys are joined by " | ".
    const Outcome zh =
        ctl({"--lang", "zh-CN", "set", profile.string(), "5", "top", "combo", "A+B"});
    EXPECT_EQ(zh.out, "5 F4 顶层：组合键 A | B\n");
}

// Each refused set exits with status 2 and a one-line message naming close matches or the limit
// broken, and the profile file is not rewritten.
TEST_F(CtlKeyEdit, BadInputIsRefusedWithCloseNamesAndTheFileStaysAsItWas) {
    // --simulate is needed only for this first run, which creates the profile; the refused runs
    // below work on the file alone.
    setUp({"--simulate", "5", "top", "clear"});
    const std::string before = readFile(profile);
    const fs::path macro = dir / "macro.txt";
    writeFile(macro, "A Down\nB Down\n<10 ms>\n");
    const fs::path empty = dir / "empty.txt";
    writeFile(empty, "\n\n");

    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {{"5", "top", "multimedia", "Volum Up"}, {"\"Volum Up\"", "\"Volume Up\""}},
        {{"5", "top", "single", "LCTL"}, {"\"LCTRL\""}},
        {{"5", "top", "single", "Volume Up"}, {"multimedia NAME"}}, // a name of another kind
        {{"5", "top", "combo", "LCTRL+Shiftt"}, {"\"LSHIFT\"", "\"RSHIFT\""}},
        {{"5", "top", "power", "Sleepy"}, {"\"Sleep\""}},
        {{"5", "top", "combo", "LCTRL+Q+W+E+R+T+Y"}, {"6"}},
        {{"5", "top", "combo", "A+"}, {"empty"}},
        {{"5", "top", "emulation", "70000", "A"}, {"70000"}},
        {{"5", "top", "emulation", "50"}, {"emulation DELAY"}},
        {{"5", "top", "macro", macro.string()}, {"macro.txt:2", "delay"}},
        {{"5", "top", "macro", empty.string()}, {"no items"}},
        {{"5", "top", "macro", (dir / "none.txt").string()}, {"none.txt"}},
        {{"5", "top", "tripple", "A"}, {"tripple", "single"}},
        {{"5", "middle", "clear"}, {"middle"}},
        {{"Shift", "top", "clear"}, {"55", "66"}},
        {{"109", "top", "clear"}, {"1..108"}},
        {{"Escc", "top", "clear"}, {"\"Esc\""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"set", profile.string()};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const Outcome o = ctl(args);
        SCOPED_TRACE(c.words[2]);
        EXPECT_EQ(o.status, 2);
        for (const std::string& m : c.mentions) {
            EXPECT_NE(o.err.find(m), std::string::npos) << o.err;
        }
        // The only newline is the last character, so the message is a single line.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    }
    EXPECT_EQ(readFile(profile), before);
    // Colours with five hex digits, letters outside hex or a minus sign are refused the same way,
    // and the file again stays untouched.
    EXPECT_EQ(ctl({"light", profile.string(), "5", "#12345"}).status, 2);
    EXPECT_EQ(ctl({"light", profile.string(), "5", "#GG0000"}).status, 2);
    EXPECT_EQ(ctl({"light", profile.string(), "5", "#-1FFFF"}).status, 2);
    EXPECT_EQ(readFile(profile), before);

    // Chinese messages, the close names in either language.
    const Outcome zh =
        ctl({"--lang", "zh-CN", "set", profile.string(), "5", "top", "multimedia", "音量加"});
    // In zh-CN the suggestion comes as the Chinese name and the kind as its Chinese word.
    EXPECT_NE(zh.err.find("音量加大"), std::string::npos) << zh.err;
    EXPECT_NE(zh.err.find("多媒体键"), std::string::npos) << zh.err;

    // No profile and no keyboard: nothing to start from.
    const fs::path none = dir / "none.pro";
    // Without the file and without --simulate there are no defaults to start from. The result is
    // status 1 rather than 2, a hint to use --simulate, and no file is made.
    const Outcome o = ctl({"set", none.string(), "5", "top", "clear"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("--simulate"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(CtlKeyEdit, LightColoursOneKeyOrAllAndDiffNamesWhatDiffers) {
    // all gives every key the same colour. The copy is then diffed against its source; equal files
    // give status 0 and no output.
    ASSERT_EQ(ctl({"--simulate", "light", profile.string(), "all", "#102030"}).status, 0);
    const fs::path other = dir / "other.pro";
    fs::copy_file(profile, other);
    Outcome same = ctl({"diff", profile.string(), other.string()});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");

    // Key names ignore case (kp+ is key 99), and the colour may come without # and in mixed-case
    // hex.
    ASSERT_EQ(ctl({"light", other.string(), "kp+", "ff00Aa"}).status, 0);
    setUp({"F4", "top", "combo", "LCTRL+C"});
    setUp({"F4", "fn", "clear"});
    // Setting A's fn layer to the default it already had gives no diff line, which is why only
    // three lines are expected below.
    setUp({"A", "fn", "default"}); // the default it had: no difference
    {
        const auto a = load(profile);
        // lightTable holds three bytes per key in #RRGGBB order: 0x10 is the red of #102030 at key
        // 1, and 0x30 is the blue at key 108. Key 100, beside the edited key 99, keeps the colour
        // that all gave.
        EXPECT_EQ(a->lightTable[1][0], 0x10);
        EXPECT_EQ(a->lightTable[108][2], 0x30);
        const auto b = load(other);
        EXPECT_EQ(b->lightTable[99][0], 0xFF);
        EXPECT_EQ(b->lightTable[99][2], 0xAA);
        EXPECT_EQ(b->lightTable[100][0], 0x10);
    }

    // diff exits 1 when anything differs. Each line gives the key index, name, and layer or
    // colour, then the first file's value and, after the arrow, the second's; colours come out
    // upper-case.
    const Outcome en = ctl({"diff", profile.string(), other.string()});
    EXPECT_EQ(en.status, 1);
    EXPECT_EQ(en.out, "5 F4 top: Combo LCTRL | C -> Single F4\n"
                      "5 F4 fn: Not set -> Multimedia WWW Favorities\n"
                      "99 KP+ colour: #102030 -> #FF00AA\n")
        << en.out;
    // Swapping the files swaps the sides of each arrow.
    const Outcome zh = ctl({"--lang=zh-CN", "diff", other.string(), profile.string()});
    EXPECT_EQ(zh.status, 1);
    EXPECT_NE(zh.out.find("5 F4 顶层：单键 F4 -> 组合键 LCTRL | C\n"), std::string::npos) << zh.out;
    EXPECT_NE(zh.out.find("99 KP+ 颜色：#FF00AA -> #102030\n"), std::string::npos);

    // Same texts with other playback values still differ, and say how.
    setUp({"Q", "top", "emulation", "50", "A,B"});
    fs::copy_file(profile, other, fs::copy_options::overwrite_existing);
    setUp({"Q", "top", "emulation", "60", "A,B"});
    EXPECT_NE(ctl({"diff", other.string(), profile.string()}).out.find("[Delay 50 ms]"),
              std::string::npos);

    // A missing file is an input error, status 2, and the message names the file.
    const Outcome missing = ctl({"diff", profile.string(), (dir / "nope.pro").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("nope.pro"), std::string::npos);
}

TEST_F(CtlKeyEdit, CountersInEachFormat) {
    // sim-press counts seven presses of key 5 into the state file, which each later --state run
    // loads.
    ASSERT_EQ(ctl({"--simulate", "--state", state.string(), "sim-press", "5", "7"}).status, 0);
    const std::string s = state.string();
    const Outcome text = ctl({"--simulate", "--state", s, "counters"});
    // --format may follow the command or precede it, with a space or an equals sign; text is the
    // default, as the check on the next lines shows.
    const Outcome csv = ctl({"--simulate", "--state", s, "counters", "--format", "csv"});
    const Outcome json = ctl({"--simulate", "--state", s, "--format=json", "counters"});
    ASSERT_EQ(text.status + csv.status + json.status, 0) << csv.err << json.err;
    EXPECT_EQ(ctl({"--simulate", "--state", s, "--format=text", "counters"}).out, text.out);

    EXPECT_EQ(csv.out.rfind("key,name,count\n1,Esc,", 0), 0u) << csv.out;
    EXPECT_NE(csv.out.find("\n5,F4,7\n"), std::string::npos);
    EXPECT_NE(csv.out.find("\n108,KPEnter,"), std::string::npos);
    // One header line plus one line for each of keys 1 to 108 gives 109 newlines.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 109);

    EXPECT_EQ(
        json.out.rfind("{\n  \"keys\": [\n    {\"key\": 1, \"name\": \"Esc\", \"count\": ", 0), 0u)
        << json.out;
    EXPECT_NE(json.out.find("{\"key\": 5, \"name\": \"F4\", \"count\": 7}"), std::string::npos);
    // Key 41 is named by a backslash, which JSON escapes as two backslashes.
    EXPECT_NE(json.out.find("{\"key\": 41, \"name\": \"\\\\\", "), std::string::npos); // "\"
    // most names key 5, the only key pressed.
    EXPECT_NE(json.out.find("\"most\": {\"key\": 5, \"name\": \"F4\"}"), std::string::npos);
    // The last entry, key 108, has no trailing comma and closes the array.
    EXPECT_NE(json.out.find("{\"key\": 108, \"name\": \"KPEnter\", \"count\": 0}\n  ],\n"),
              std::string::npos);
    EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
}

TEST_F(CtlKeyEdit, AVerifiedWriteNamesEachKeyTheKeyboardKeepsOtherwise) {
    const std::string s = state.string();
    ASSERT_EQ(ctl({"--simulate", "defaults", profile.string()}).status, 0);
    setUp({"F4", "top", "combo", "LCTRL+C"});
    const fs::path macro = dir / "macro.txt";
    writeFile(macro, "A Down\n<30 ms>\nA UP\n<40 ms>\n");
    setUp({"F5", "fn", "macro", macro.string()});

    // A sound keyboard: what the read-back rules make of the store is what it holds (the
    // macro's trailing delay is not sent).
    for (const char* command : {"write-keys", "write"}) {
        // With --verify, a sound write reads the keys back and prints nothing, for write-keys and
        // write alike.
        const Outcome o = ctl({"--simulate", "--state", s, command, "--verify", profile.string()});
        EXPECT_EQ(o.status, 0) << command << o.err;
        EXPECT_EQ(o.out, "") << command;
    }

    // A keyboard that keeps another code in F4's top-layer record than it was sent.
    const SimulatorHook altering = [](SimulatorBackend& kb) {
        // The mutator runs on each record the simulator stores. Byte 6 of slot 4 is changed only
        // if the record is long enough, and the expected output places this change at key 5 F4,
        // top layer.
        kb.setStoreMutator([](int slot, std::vector<std::uint8_t>& record) {
            if (slot == 4 && record.size() > 6) {
                record[6] = 0x2C; // S instead of LCTRL
            }
        });
    };
    for (const char* command : {"write-keys", "write"}) {
        const Outcome o =
            ctl({"--simulate", "--state", s, command, "--verify", profile.string()}, altering);
        // A mismatch gives status 1, one stdout line per differing key with the expected and found
        // definitions, and a count on stderr.
        EXPECT_EQ(o.status, 1) << command;
        EXPECT_EQ(o.out, "5 F4 top: expected Combo LCTRL | C, found Combo S | C\n") << command;
        EXPECT_NE(o.err.find("verifying failed"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("1 key definition"), std::string::npos) << o.err;
    }
    // Without --verify the same write passes unnoticed, as before.
    EXPECT_EQ(ctl({"--simulate", "--state", s, "write-keys", profile.string()}, altering).status,
              0);
    // In zh-CN the same line uses Chinese words and full-width punctuation.
    const Outcome zh = ctl(
        {"--lang=zh-CN", "--simulate", "--state", s, "write-keys", "--verify", profile.string()},
        altering);
    EXPECT_EQ(zh.out, "5 F4 顶层：应为 组合键 LCTRL | C，实为 组合键 S | C\n");
}
