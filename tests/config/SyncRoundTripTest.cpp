// The five synchronisation operations against the simulated keyboard: what reaches the
// keyboard's memory byte for byte, and what a fresh store reads back.

#include "SimulatedKeyboardTest.h"
#include "StoreBuilders.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

int slotOf(int key, int layer) {
    // Slots number keys 1 to 108 on layer 0 as 0 to 107 and on layer 1 as 108 to 215: key 5 on
    // layer 1 is slot 112.
    return layer * 108 + key - 1;
}

// A 64-byte-per-chunk record: the given leading bytes, the rest 0.
Bytes record(std::initializer_list<int> head, std::size_t chunks = 1) {
    // Each chunk is 64 bytes; the bytes after the given head stay 0, which is what the simulator
    // is expected to store there.
    Bytes bytes(64 * chunks, 0);
    std::size_t i = 0;
    for (int b : head) {
        bytes[i++] = static_cast<std::uint8_t>(b);
    }
    return bytes;
}

class Sync : public SimulatedKeyboardTest {
protected:
    void SetUp() override {
        SimulatedKeyboardTest::SetUp();
        // Every test starts with an open store for model 1 against the simulator the base fixture
        // installs.
        store = openStore(1);
    }

    void connect(int model) {
        // Installs a simulator of the given model first, so the new store's device opens against
        // that model and not the one from SetUp.
        sim = installSimulator(model);
        store = openStore(model);
    }

    std::unique_ptr<ConfigStore> openStore(int model) {
        auto s = makeStore(model);
        // EXPECT rather than ASSERT: a function returning a value cannot use ASSERT, so a failed
        // open is reported and the store is still returned.
        EXPECT_TRUE(s->device.__createDev());
        return s;
    }

    ListRecord& assign(int key, int layer, int mode, std::vector<std::u16string> items,
                       int code = 0) {
        // Gives the list back so a test can set its play mode, cycles and delay after assigning.
        return assignList(*store, key, layer, mode, items, code);
    }

    std::unique_ptr<ConfigStore> store;
};

} // namespace

TEST_F(Sync, DefaultsWriteAndReadBack) {
    for (int model : {1, 2, 3, 4}) {
        connect(model);
        ASSERT_TRUE(store->sendKeysToKeyboard(0)) << model;
        int assigned = 0;
        for (int layer = 0; layer < 2; ++layer) {
            // Every slot gets a record, including keys whose default code is 0.
            for (int key = 1; key <= 108; ++key) {
                const int code = store->defaultHwCode(key, layer);
                const Bytes stored = sim->storedRecord(slotOf(key, layer));
                // An unassigned key goes out as a normal record without codes.
                const Bytes want = code ? record({0x00, 0xF0, layer + 1, key, 0, 1, code})
                                        : record({0x00, 0xF0, layer + 1, key, 0, 0});
                EXPECT_EQ(stored, want) << "model " << model << " slot " << slotOf(key, layer);
                assigned += code != 0;
            }
        }
        if (model == 1) {
            // Model 1 assigns 149 of the 216 slots by default.
            EXPECT_EQ(assigned, 149);
        }

        auto fresh = openStore(model);
        for (int k = 1; k <= 108; ++k) {
            for (int l = 0; l < 2; ++l) {
                // 99 is not a valid mode, so any slot the read skips is caught by the comparison
                // below.
                fresh->keyMode[k][l] = 99;
            }
        }
        ASSERT_TRUE(fresh->readKeysFromKeyboard(0));
        for (int key = 1; key <= 108; ++key) {
            for (int layer = 0; layer < 2; ++layer) {
                EXPECT_EQ(fresh->keyMode[key][layer], store->keyMode[key][layer])
                    << "model " << model << " key " << key << " layer " << layer;
                // The code is only compared where a mode is set; an unassigned slot reads back
                // with mode 0 and no code.
                if (store->keyMode[key][layer] != 0) {
                    EXPECT_EQ(fresh->keyHwCode[key][layer], store->keyHwCode[key][layer]);
                }
            }
        }
    }
}

TEST_F(Sync, EveryModeByteExactAndBack) {
    assign(5, 0, 2, {u"LCTRL Down", u"C"});
    // The timed macro carries four bytes per key/delay pair: the key's device code, 0xC8, and the
    // delay high then low; two pairs give the length 8.
    ListRecord& timed = assign(6, 0, 3, {u"A Down", delay(50), u"B Down"});
    timed.Cycles = 3;
    ListRecord& held = assign(6, 1, 3, {u"A Down", delay(300), u"A UP", delay(20)});
    held.PlayMode = 1;
    // Play mode 1 sends a zero where the cycles go, so 9 must not reach the keyboard.
    held.Cycles = 9; // only counts in play mode 0
    ListRecord& automatic = assign(7, 0, 3, {u"W Down", u"W UP", u"(Enter) Down"});
    // An auto-interval macro carries the 16-bit delay, here 0x12 0x34, and then one device code
    // per item.
    automatic.IsAutoInterval = true;
    automatic.Delay = 0x1234;
    automatic.PlayMode = 2;
    ListRecord& emulation = assign(7, 1, 4, {u"W", u"A", u"S", u"D"});
    // Emulation carries its delay as two bytes, 300 being 0x01 0x2C, then a count and one code per
    // item.
    emulation.Delay = 300;
    assign(8, 0, 1, {}, 0x2B);
    assign(8, 1, 5, {}, 0x70);
    // Code 199 (0xC7, "Left Double Click") goes out as two codes 0x82, the device code named
    // "Mouse Key Left".
    assign(9, 0, 6, {}, 199);
    assign(9, 1, 6, {}, 0x9D);
    assign(10, 0, 7, {}, 0x9C);
    assign(10, 1, 8, {}, 0x4C);
    // Mode 0 sends a record with no codes, whatever list and code the key holds.
    assign(11, 0, 0, {u"A"}, 0x2B);
    // Names that have no device key still take their place in the record.
    assign(11, 1, 2, {u"Sleep", u"-- --", u"Power"});

    ASSERT_TRUE(store->sendKeysToKeyboard(0));

    const struct {
        int key, layer;
        Bytes bytes;
    } expected[] = {
        {5, 0, record({0x00, 0xF0, 1, 5, 0, 2, 0x43, 0x3A})},
        {6, 0,
         record({0x00, 0xF0, 1, 6, 2, 3, 1, 0, 0, 0, 8, 0x2B, 0xC8, 0, 50, 0x3C, 0xC8, 0, 0})},
        {6, 1,
         record(
             {0x00, 0xF0, 2, 6, 3, 0, 1, 0, 0, 0, 8, 0x2B, 0xC8, 0x01, 0x2C, 0x2B, 0xC8, 0, 20})},
        {7, 0, record({0x00, 0xF0, 1, 7, 4, 0, 0, 0x12, 0x34, 0, 3, 0x1E, 0x1E, 0x6B})},
        {7, 1, record({0x00, 0xF0, 2, 7, 1, 0x01, 0x2C, 4, 0x1E, 0x2B, 0x2C, 0x2D})},
        {8, 0, record({0x00, 0xF0, 1, 8, 0, 1, 0x2B})},
        {8, 1, record({0x00, 0xF0, 2, 8, 0, 1, 0x70})},
        {9, 0, record({0x00, 0xF0, 1, 9, 0, 2, 0x82, 0x82})},
        {9, 1, record({0x00, 0xF0, 2, 9, 0, 1, 0x9D})},
        {10, 0, record({0x00, 0xF0, 1, 10, 0, 1, 0x9C})},
        {10, 1, record({0x00, 0xF0, 2, 10, 0, 1, 0x4C})},
        {11, 0, record({0x00, 0xF0, 1, 11, 0, 0})},
        {11, 1, record({0x00, 0xF0, 2, 11, 0, 3, 0, 0, 0x4D})},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(sim->storedRecord(slotOf(e.key, e.layer)), e.bytes)
            << "key " << e.key << " layer " << e.layer;
    }

    auto fresh = openStore(1);
    // A mode-0 record carries no code, so the read leaves this slot's code as it was.
    fresh->keyHwCode[11][0] = 0x55; // an empty slot keeps the code it had
    ASSERT_TRUE(fresh->readKeysFromKeyboard(0));
    using Items = std::vector<std::u16string>;
    const struct {
        int key, layer, mode, code; // code -1: not compared
        Items items;
    } back[] = {
        {5, 0, 2, -1, {u"LCTRL", u"C"}},
        {6, 0, 3, -1, {u"A", u"<50 ms>", u"B"}},
        {6, 1, 3, -1, {u"A", u"<300 ms>", u"A"}}, // the last delay does not come back
        {7, 0, 3, -1, {u"W", u"W", u"(Enter)"}},
        {7, 1, 4, -1, {u"W", u"A", u"S", u"D"}},
        {8, 0, 1, 0x2B, {}},
        {8, 1, 5, 0x70, {}},
        {9, 0, 6, 199, {}},
        {9, 1, 6, 0x9D, {}},
        {10, 0, 7, 0x9C, {}},
        {10, 1, 8, 0x4C, {}},
        {11, 0, 0, 0x55, {}},
        {11, 1, 2, -1, {u"-- --", u"-- --", u"-- --"}},
    };
    for (const auto& b : back) {
        SCOPED_TRACE("key " + std::to_string(b.key) + " layer " + std::to_string(b.layer));
        EXPECT_EQ(fresh->keyMode[b.key][b.layer], b.mode);
        if (b.code >= 0) {
            EXPECT_EQ(fresh->keyHwCode[b.key][b.layer], b.code);
        }
        if (!b.items.empty()) {
            const ListRecord& list = fresh->keyLists[b.key][b.layer];
            EXPECT_EQ(list.items, b.items);
            EXPECT_EQ(list.children.size(), b.items.size());
            // Read-back lists get a view size of 6 for combinations and 9 otherwise, scroll to the
            // top and put the cursor on the last item.
            EXPECT_EQ(list.SizeOfView, b.mode == 2 ? 6 : 9);
            EXPECT_EQ(list.ViewStartAt, 0);
            EXPECT_EQ(list.CursorPos, static_cast<int>(b.items.size()) - 1);
        }
    }
    const ListRecord& t = fresh->keyLists[6][0];
    EXPECT_EQ(t.Cycles, 3);
    EXPECT_FALSE(t.IsAutoInterval);
    EXPECT_EQ(t.PlayMode, 0);
    const ListRecord& h = fresh->keyLists[6][1];
    // The zero sent for play mode 1 comes back as Cycles 0.
    EXPECT_EQ(h.Cycles, 0);
    EXPECT_EQ(h.PlayMode, 1);
    const ListRecord& a = fresh->keyLists[7][0];
    EXPECT_TRUE(a.IsAutoInterval);
    EXPECT_EQ(a.Delay, 0x1234);
    EXPECT_EQ(a.PlayMode, 2);
    EXPECT_EQ(fresh->keyLists[7][1].Delay, 300);

    // What was read back goes out again as the same records.
    sim->clearReportLog();
    ASSERT_TRUE(fresh->sendKeysToKeyboard(0));
    for (const auto& e : expected) {
        // Key 6 layer 1 lost its final delay and key 11 lost its codes on the way back, so only
        // the other records must match byte for byte.
        if (!(e.key == 6 && e.layer == 1) && !(e.key == 11)) {
            EXPECT_EQ(sim->storedRecord(slotOf(e.key, e.layer)), e.bytes)
                << "again: key " << e.key << " layer " << e.layer;
        }
    }
}

TEST_F(Sync, LongListsFitTheRecords) {
    // 14 key/delay pairs: 56 data bytes, two chunks.
    std::vector<std::u16string> pairs;
    // 14 pairs of four bytes are 56 data bytes; with 53 data bytes per chunk after an 11-byte
    // head, that takes two chunks.
    for (int i = 0; i < 14; ++i) {
        pairs.push_back(u"Q Down");
        pairs.push_back(delay(i + 1));
    }
    assign(1, 1, 3, pairs);
    // A profile can carry far more than a record holds.
    std::vector<std::u16string> many(5000, u"Z");
    assign(2, 0, 2, many);
    assign(3, 0, 4, many);
    ListRecord& hugeAuto = assign(4, 0, 3, {});
    hugeAuto.items.assign(200000, u"X Down");
    hugeAuto.children.resize(hugeAuto.items.size());
    hugeAuto.IsAutoInterval = true;
    ListRecord& hugeTimed = assign(4, 1, 3, {});
    for (int i = 0; i < 100000; ++i) {
        hugeTimed.items.push_back(i % 2 ? delay(1) : u"C Down");
    }
    hugeTimed.children.resize(hugeTimed.items.size());

    ASSERT_TRUE(store->sendKeysToKeyboard(0));

    const Bytes two = sim->storedRecord(slotOf(1, 1));
    ASSERT_EQ(two.size(), 128u);
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 11),
              (Bytes{0x00, 0xF0, 2, 1, 2, 1, 1, 0, 0, 0, 56}));
    // The second chunk repeats the 11-byte head of the first.
    EXPECT_EQ(Bytes(two.begin() + 64, two.begin() + 75), Bytes(two.begin(), two.begin() + 11));
    // Data byte 53 is the second byte of the 14th pair (13 × 4 + 1), so the chunk continues with
    // 0xC8, 0 and the delay 14.
    EXPECT_EQ(two[64 + 11], 0xC8); // data byte 53 continues the 14th pair
    EXPECT_EQ(two[64 + 12], 0);
    EXPECT_EQ(two[64 + 13], 14);

    // A combination is cut to the 58 codes that fit after a six-byte head in one chunk; 0x38 is
    // the device code of "Z".
    Bytes combo = record({0x00, 0xF0, 1, 2, 0, 58});
    // An emulation fits 56 codes, after two more head bytes for the default delay 30 and the
    // count.
    Bytes emu = record({0x00, 0xF0, 1, 3, 1, 0, 30, 56});
    for (int i = 0; i < 58; ++i) {
        combo[6 + i] = 0x38;
    }
    for (int i = 0; i < 56; ++i) {
        emu[8 + i] = 0x38;
    }
    EXPECT_EQ(sim->storedRecord(slotOf(2, 0)), combo);
    EXPECT_EQ(sim->storedRecord(slotOf(3, 0)), emu);

    const Bytes autoRecord = sim->storedRecord(slotOf(4, 0));
    const int autoLength = ConfigStore::kMaxMacroItemsAuto;
    // Bytes 9 and 10 give the data length high byte first; (n + 52) / 53 rounds up to whole chunks
    // of 53 data bytes.
    EXPECT_EQ(autoRecord.size(), 64u * ((autoLength + 52) / 53));
    EXPECT_EQ(autoRecord[9] * 256 + autoRecord[10], autoLength);
    const Bytes timedRecord = sim->storedRecord(slotOf(4, 1));
    // The timed macro is cut to kMaxMacroPairs pairs, and 4 bytes per pair keep the length within
    // the 16 bits bytes 9 and 10 can hold.
    const int timedLength = 4 * ConfigStore::kMaxMacroPairs; // 65532 <= 65535
    EXPECT_EQ(timedRecord.size(), 64u * ((timedLength + 52) / 53));
    EXPECT_EQ(timedRecord[9] * 256 + timedRecord[10], timedLength);

    auto fresh = openStore(1);
    ASSERT_TRUE(fresh->readKeysFromKeyboard(0));
    // 14 pairs read back as 27 items because the last delay is dropped; index 25 is the 13th
    // delay.
    EXPECT_EQ(fresh->keyLists[1][1].items.size(), 27u);
    EXPECT_EQ(fresh->keyLists[1][1].items[25], u"<13 ms>");
    EXPECT_EQ(fresh->keyLists[2][0].items.size(), 58u);
    EXPECT_EQ(fresh->keyLists[3][0].items.size(), 56u);
    EXPECT_EQ(fresh->keyLists[4][0].items.size(), static_cast<std::size_t>(autoLength));
    // The cut timed macro likewise loses its last delay and ends on the key name "C".
    EXPECT_EQ(fresh->keyLists[4][1].items.size(), 2u * ConfigStore::kMaxMacroPairs - 1);
    EXPECT_EQ(fresh->keyLists[4][1].items.back(), u"C");
}

// Verifying a write compares the keyboard with what the read-back rules make of the store,
// not with the store itself: everything the read-back legitimately changes passes, and a
// keyboard that keeps another record than it was sent is caught at that key alone.
TEST_F(Sync, VerifyPassesWhatTheReadBackRulesChangeAndNamesAnAlteredKey) {
    assign(5, 0, 2, {u"LCTRL", u"C"});
    // These assignments cover each way a read-back differs from the store without being a fault.
    assign(6, 0, 2, std::vector<std::u16string>(70, u"Z"));      // cut to 58 codes
    assign(7, 1, 3, {u"A Down", delay(50), u"A UP", delay(20)}); // marks and last delay go
    assign(8, 0, 3, {});                                         // an empty macro: no record
    assign(9, 0, 4, {}).Delay = 500;                             // an empty emulation
    assign(10, 1, 3, {u"Sleep"});                                // a name without a code
    assign(11, 0, 6, {}, 199);                                   // left double click
    assign(12, 0, 1, {}, 0);                                     // single key code 0
    assign(13, 1, 8, {}, 0x4D);                                  // power: reads "-- --"
    ListRecord& autoMacro = assign(14, 0, 3, {u"B Down", u"B UP"});
    autoMacro.IsAutoInterval = true;
    autoMacro.Delay = 70;
    autoMacro.PlayMode = 1;
    autoMacro.Cycles = 9; // not sent with this play mode

    // The vector starts non-empty to show that a verify clears it before collecting.
    std::vector<KeyDifference> differences{KeyDifference{}};
    ASSERT_TRUE(store->sendKeysAndVerify(0, differences));
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences";
    EXPECT_EQ(store->keyLists[7][1].items.size(), 4u) << "the store keeps what the user made";
    EXPECT_EQ(store->keyLists[7][1].items[0], u"A Down");

    // The keyboard keeps a C where the combination of key 5 sends a V, and drops the delay of
    // the macro on key 7.
    sim->setStoreMutator([](int slot, Bytes& bytes) {
        // Byte 7 is the second code of key 5's combination, and byte 14 the low delay byte of the
        // first pair of key 7's macro.
        if (slot == slotOf(5, 0))
            bytes[7] = 0x3A;
        if (slot == slotOf(7, 1))
            bytes[14] = 0;
    });
    assign(5, 0, 2, {u"LCTRL", u"V"});
    ASSERT_TRUE(store->sendKeysAndVerify(0, differences));
    ASSERT_EQ(differences.size(), 2u);
    // Differences are listed layer by layer, all of layer 0 before layer 1.
    EXPECT_EQ(differences[0].key, 5); // top layer first
    EXPECT_EQ(differences[0].layer, 0);
    EXPECT_EQ(differences[1].key, 7);
    EXPECT_EQ(differences[1].layer, 1);
    store->language = "en-US";
    // The description gives the key number, the key's top-layer name, the layer and both sides as
    // mode name plus display text, in the store's current language.
    EXPECT_EQ(store->describeDifference(differences[0]),
              u"5 F4 top: expected Combo LCTRL | V, found Combo LCTRL | C");
    EXPECT_EQ(store->describeDifference(differences[1]),
              u"7 F6 fn: expected Macro A,50,A, found Macro A,0,A");
    store->language = "zh-CN";
    EXPECT_EQ(store->describeDifference(differences[0]),
              u"5 F4 顶层：应为 组合键 LCTRL | V，实为 组合键 LCTRL | C");

    // A failed read is no verdict.
    sim->unplugAfter(300);
    // A verify whose read fails returns false and leaves the list empty, so a caller cannot take
    // old differences for a result.
    EXPECT_FALSE(store->sendKeysAndVerify(0, differences));
    EXPECT_TRUE(differences.empty());
}

TEST(KeyAssignments, SameAssignmentComparesWhatTheKeyDoes) {
    auto macro = [](int playMode, int cycles, bool autoDelay, int delay) {
        KeyAssignment a;
        a.mode = 3;
        a.list.items = {u"A", u"B"};
        a.list.PlayMode = playMode;
        a.list.Cycles = cycles;
        a.list.IsAutoInterval = autoDelay;
        a.list.Delay = delay;
        return a;
    };
    KeyAssignment unset1, unset2;
    // With mode 0, neither the code nor the list counts.
    unset2.hwCode = 9;
    unset2.list.items = {u"X"};
    EXPECT_TRUE(sameAssignment(unset1, unset2));
    KeyAssignment single = unset1;
    single.mode = 1;
    KeyAssignment other = single;
    other.hwCode = 4;
    EXPECT_FALSE(sameAssignment(single, other));
    other.hwCode = 0;
    other.list.items = {u"ignored"};
    other.list.ViewStartAt = 3;
    // A single key compares its device code only; list items and view position are ignored.
    EXPECT_TRUE(sameAssignment(single, other));

    const struct {
        KeyAssignment a, b;
        bool same;
    } macros[] = {
        {macro(0, 3, false, 30), macro(0, 4, false, 30), false},
        {macro(1, 3, false, 30), macro(1, 4, false, 30), true}, // cycles count in times play only
        {macro(0, 3, false, 30), macro(0, 3, false, 99), true}, // recorded delays: no auto delay
        {macro(0, 3, true, 30), macro(0, 3, true, 99), false},
        {macro(0, 3, true, 30), macro(0, 3, false, 30), false},
        {macro(0, 3, false, 30), macro(2, 3, false, 30), false},
    };
    for (const auto& m : macros)
        EXPECT_EQ(sameAssignment(m.a, m.b), m.same);
    KeyAssignment emulation = macro(0, 1, false, 100);
    emulation.mode = 4;
    KeyAssignment slower = emulation;
    slower.list.Delay = 200;
    // Emulation compares its delay even without an auto interval.
    EXPECT_FALSE(sameAssignment(emulation, slower));
}

TEST_F(Sync, ProgressGoesToTheGivenWindow) {
    MessageLog log;
    auto progress = [&log](bool toWindow42) {
        std::lock_guard lock(log.m);
        int n = 0;
        for (const auto& e : log.entries)
            n += e.msg == kMsgProgress && (e.window == 42) == toWindow42;
        return n;
    };
    ASSERT_TRUE(store->sendKeysToKeyboard(42));
    // One progress message per slot: 216 for the write and 216 more for the read, all to window
    // 42.
    EXPECT_EQ(progress(true), 216);
    ASSERT_TRUE(store->readKeysFromKeyboard(42));
    EXPECT_EQ(progress(true), 432);
    EXPECT_EQ(progress(false), 0);
}

TEST_F(Sync, LightWriteAndReadBack) {
    for (int k = 0; k <= 108; ++k) {
        store->lightTable[k][0] = (k * 7) & 0xFF;
        store->lightTable[k][1] = (k * 13 + 1) & 0xFF;
        store->lightTable[k][2] = 255 - k;
    }
    ASSERT_TRUE(store->sendLightToKeyboard());
    const auto light = sim->light();
    for (int k = 1; k <= 108; ++k) {
        for (int c = 0; c < 3; ++c) {
            // The simulator's light image holds three bytes per key, key k starting at 3 × (k −
            // 1).
            EXPECT_EQ(light[3 * (k - 1) + c], store->lightTable[k][c]) << k << " " << c;
        }
    }

    auto fresh = openStore(1);
    // Entry 0 belongs to no key, so no transfer reads or writes it.
    fresh->lightTable[0][0] = 77; // entry 0 carries no key and stays
    ASSERT_TRUE(fresh->readLightFromKeyboard());
    EXPECT_EQ(fresh->lightTable[0][0], 77);
    for (int k = 1; k <= 108; ++k) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(fresh->lightTable[k][c], store->lightTable[k][c]);
        }
    }
}

TEST_F(Sync, CountersMostAndLeast) {
    ASSERT_TRUE(store->readCountersFromKeyboard());
    // With every counter zero, no key is most or least pressed.
    EXPECT_EQ(store->pressCounts[1], 0);
    EXPECT_EQ(store->mostPressedKey, -1);
    EXPECT_EQ(store->leastPressedKey, -1);

    sim->setCounter(7, 10);
    sim->setCounter(9, 10);
    ASSERT_TRUE(store->readCountersFromKeyboard());
    EXPECT_EQ(store->pressCounts[7], 10);
    // On a tie, the lower key number wins both places.
    EXPECT_EQ(store->mostPressedKey, 7);
    EXPECT_EQ(store->leastPressedKey, 7);

    sim->pressKey(108, 3);
    sim->setCounter(1, 100000);
    sim->setCounter(50, 2);
    ASSERT_TRUE(store->readCountersFromKeyboard());
    EXPECT_EQ(store->pressCounts[108], 3);
    EXPECT_EQ(store->mostPressedKey, 1);
    // Keys with a count of zero are passed over, so the least pressed is key 50 with 2, not a key
    // with 0.
    EXPECT_EQ(store->leastPressedKey, 50);
    EXPECT_LT(store->pressCounts[0], 0); // no key behind entry 0
}

TEST_F(Sync, FailedTransfersAreReportedAndLoseNothing) {
    assign(5, 0, 2, {u"LCTRL", u"C"});
    store->lightTable[3][1] = 200;
    sim->setPlugged(false);

    EXPECT_FALSE(store->sendKeysToKeyboard(0));
    EXPECT_FALSE(store->readKeysFromKeyboard(0));
    EXPECT_FALSE(store->readLightFromKeyboard());
    // A failed read leaves the assignments and lights as they were.
    EXPECT_EQ(store->keyMode[5][0], 2);
    EXPECT_EQ(store->keyLists[5][0].items.size(), 2u);
    EXPECT_EQ(store->keyMode[1][0], 1);
    EXPECT_EQ(store->lightTable[3][1], 200);

    // A keyboard that falls silent in the middle of a read.
    sim->setPlugged(true);
    // The old handle is gone once the keyboard was unplugged; a fresh one is needed before the
    // next write.
    store->device.__closeDev(); // plugged in again: a new handle
    ASSERT_TRUE(store->device.__createDev());
    ASSERT_TRUE(store->sendKeysToKeyboard(0));
    auto fresh = openStore(1);
    fresh->keyMode[6][0] = 1;
    fresh->keyHwCode[6][0] = 0x2C;
    // The read fails partway through, and nothing already read reaches the store: slot 6 keeps the
    // code set above.
    sim->stopAnsweringAfter(20);
    EXPECT_FALSE(fresh->readKeysFromKeyboard(0));
    EXPECT_EQ(fresh->keyHwCode[6][0], 0x2C);
    EXPECT_EQ(fresh->keyMode[5][0], 1); // the combination never arrived in the store
}

TEST_F(Sync, ClosedDeviceDoesNothing) {
    auto closed = makeStore(1);
    EXPECT_FALSE(closed->sendKeysToKeyboard(0));
    EXPECT_FALSE(closed->readKeysFromKeyboard(0));
    EXPECT_FALSE(closed->sendLightToKeyboard());
    EXPECT_FALSE(closed->readLightFromKeyboard());
    EXPECT_FALSE(closed->readCountersFromKeyboard());
    EXPECT_EQ(closed->keyHwCode[1][0], 1);
    // A failed counter read must not turn the 0xC8 fill into a zero count.
    EXPECT_LT(closed->pressCounts[1], 0); // still "not read", not zero
    EXPECT_EQ(closed->mostPressedKey, -1);
}

class SyncHostile : public Sync, public ::testing::WithParamInterface<HostileEffect> {};

// A read whose answer cannot be read fails and leaves the store exactly as it was; what a
// mode leaves intact, or only garbles into reports a read passes over, is still read.
TEST_P(SyncHostile, GarbledAnswersFailAndChangeNothing) {
    // Each effect names a simulator hostile mode and which of the three reads it garbles.
    const HostileEffect effect = GetParam();
    assign(5, 0, 2, {u"LCTRL", u"C"});
    ListRecord& macro = assign(6, 0, 3, {u"A Down", delay(50), u"B Down"});
    macro.Cycles = 2;
    ASSERT_TRUE(store->sendKeysToKeyboard(0));
    store->lightTable[2][1] = 99;
    ASSERT_TRUE(store->sendLightToKeyboard());
    sim->pressKey(4, 3);
    sim->setHostile(effect.mode);

    auto fresh = openStore(1);
    fresh->lightTable[2][1] = 7;
    const struct {
        const char* name;
        bool garbled;
        std::function<bool()> read;
    } reads[] = {
        {"keys", effect.keys, [&] { return fresh->readKeysFromKeyboard(0); }},
        {"light", effect.light, [&] { return fresh->readLightFromKeyboard(); }},
        {"counters", effect.counters, [&] { return fresh->readCountersFromKeyboard(); }},
    };
    for (const auto& r : reads) {
        // The snapshot covers the whole store, so a garbled read that changed anything at all
        // would fail the comparison.
        const std::string before = storeSnapshot(*fresh);
        EXPECT_EQ(r.read(), !r.garbled) << r.name;
        if (r.garbled) {
            EXPECT_TRUE(storeSnapshot(*fresh) == before) << r.name;
        }
    }
    // With every piece skipped, a read ends with nothing but the end: the store gets the
    // bytes the library's image already held.
    if (effect.mode != SimulatorBackend::Hostile::WrongMarkers) {
        // The fresh store's light 7 survives a garbled light read, and 99 arrives otherwise; a
        // garbled counter read leaves the 0xC8 fill.
        EXPECT_EQ(fresh->lightTable[2][1], effect.light ? 7 : 99);
        EXPECT_EQ(fresh->pressCounts[4], effect.counters ? static_cast<int>(0xC8C8C8C8) : 3);
    }
    // After the faults are cleared, the same store can write again, so a garbled read leaves the
    // device usable.
    sim->clearFaults();
    EXPECT_TRUE(fresh->sendKeysToKeyboard(0));
}

INSTANTIATE_TEST_SUITE_P(Modes, SyncHostile, ::testing::ValuesIn(kHostileEffects));
