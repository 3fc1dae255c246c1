#pragma once

#include "app/config/ListRecord.h"
#include "library/interface/CZT40HWI.h"
#include "library/platform/Messages.h"
#include "library/transport/KeyboardProtocol.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What one key does on one layer, apart from the store's tables: the mode and, as the mode
// needs them, the device key code (modes 1, 5..8) or the list (modes 2..4).
struct KeyAssignment {
    int mode = 0;
    int hwCode = 0;
    ListRecord list;
};

// Whether two assignments make the key do the same: the same mode and, for it, the same
// device key code, the same item texts, and the playback values the keyboard uses (an
// emulation's interval; a macro's play mode, its cycles when it plays a number of times,
// its kind of delays and the automatic delay when it has one). Keys without an assignment
// are alike whatever code or list they keep; a list's view never counts.
bool sameAssignment(const KeyAssignment& a, const KeyAssignment& b);

// A key and layer whose assignment on the keyboard is not the one it should be.
struct KeyDifference {
    int key = 0;
    int layer = 0;
    KeyAssignment expected; // what writing the store should have left on the keyboard
    KeyAssignment found;    // what the keyboard gave back
};

// Everything the program knows about the keyboard being programmed. The desktop program
// keeps exactly one instance with static storage; tests and the command-line tool make
// their own. Per-key tables are key-major: [key index 0..108][layer 0..1], index 0 unused.
//
// A freshly constructed store has empty name tables: call initNameTables() once, then
// resetToDefaults() once deviceType is known.
class ConfigStore {
public:
    static constexpr int kKeyCount = ::kKeyCount;
    // Elements of the working KeyAssignmentArray used by the key transfers.
    static constexpr int kKeyAssignmentArraySize = 65536;
    // What one key definition record of the keyboard can carry. Longer lists (a profile
    // can hold anything) are cut to these before they are sent.
    static constexpr int kMaxComboCodes = kNormalMaxCodes;
    static constexpr int kMaxEmulationCodes = kContinuousMaxCodes;
    // Macro data length is a 16-bit byte count; the automatic-interval form takes one
    // byte per item (and must also fit the working array behind its 6 header elements),
    // the per-item-delay form four bytes per key/delay pair.
    static constexpr int kMaxMacroItemsAuto = kKeyAssignmentArraySize - 6;
    static constexpr int kMaxMacroPairs = kMacroMaxDataLength / 4;
    static constexpr int kMaxMacroItemsTimed = 2 * kMaxMacroPairs;

    ConfigStore();
    ~ConfigStore();
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    std::string language; // "zh-CN" or "en-US"; empty until initNameTables()
    int deviceType = 0;   // 0 none, 1..5
    int configNotWritten = 0;
    int clickGuard = 0;
    float scale = 0.0f;

    std::map<int, std::u16string> codeNames; // key code -> English name
    int codeToHw[1024] = {};                 // key code -> device key code, 0 = none
    int hwToCode[1024] = {};                 // device key code -> key code
    std::u16string modeNamesZh[9];
    std::u16string modeNamesEn[9];
    std::u16string colourNamesZh[4];
    std::u16string colourNamesEn[4];

    int currentKey = 0;
    int currentLayer = 0;

    ListRecord macroLibrary;
    ListRecord comboLibrary;
    ListRecord emulationLibrary;

    int lightTable[109][3] = {}; // red, green, blue 0..255
    int keyMode[109][2] = {};    // 0..8
    int keyHwCode[109][2] = {};  // for modes 1 and 5..8
    ListRecord keyLists[109][2]; // for modes 2, 3, 4

    int pressCounts[109] = {}; // negative: not read
    int mostPressedKey = -1;   // key index with the highest counter, -1 none
    int leastPressedKey = -1;  // key index with the lowest positive counter, -1 none

    // Exchange areas of the multi-key colour window and the virtual keyboard.
    unsigned char lightSelected[109] = {};
    int lightScratch[109][3] = {};
    int pickRed = 0;
    int pickGreen = 0;
    int pickBlue = 0;
    int pickedCode = 0;
    int pickedCodes[6] = {};
    int pickedCount = 0;

    CZT40HWI device;
    WindowHandle notifyWnd = 0;
    std::filesystem::path firmwarePath;

    // --- store ---
    bool isChinese() const; // language is exactly "zh-CN"
    std::u16string modelName() const;
    // Byte of the model's default-code table; 0 for a key outside 0..111 or a layer
    // outside 0..1.
    int defaultHwCode(int key, int layer) const;
    static int modeForHwCode(int code);
    void resetToDefaults();
    void initNameTables();

    // --- naming ---
    // Name of code & 0x1FF, "-- --" when none; withDirection appends " Down" or, for a
    // code carrying the release flag 512, " UP".
    std::u16string codeText(int code, bool withDirection) const;
    // Name of a device key code; "-- --" for a negative code, a code beyond the tables or
    // one without a name.
    std::u16string hwName(int hwCode) const;
    // What the main window shows for a key's assignment; empty for a key or layer outside
    // the tables.
    std::u16string keyDisplayText(int key, int layer) const;
    // Device key code of an item text (delay value for a "<n ms>" item); 0 when unknown.
    int textToHwCode(const std::u16string& text) const;

    // --- one key's assignment apart from the tables ---
    // A copy of key's assignment on layer; "not set" for a key or layer outside the tables.
    KeyAssignment assignment(int key, int layer) const;
    // Gives key and layer the assignment; the list keeps the table's view size where the
    // assignment's list has none. Nothing for a key or layer outside the tables.
    void setAssignment(int key, int layer, const KeyAssignment& a);
    // keyDisplayText of an assignment.
    std::u16string displayText(const KeyAssignment& a) const;
    // One line for an assignment in the store's language: the mode's name and the display
    // text ("Combo LCTRL | C"); with details, also what that text does not show (a macro's
    // and an emulation's playback values, the device key code of the code modes).
    std::u16string describeAssignment(const KeyAssignment& a, bool details) const;
    // Two different assignments described so that the lines differ too: details are added
    // when the plain lines are the same.
    std::pair<std::u16string, std::u16string> describeApart(const KeyAssignment& a,
                                                            const KeyAssignment& b) const;
    // "top" / "fn" (English), "顶层" / "Fn组合层" (Chinese), for layer 0 / 1.
    std::u16string layerName(int layer) const;
    // "5 F4 top: expected Combo LCTRL | C, found Single A", in the store's language.
    std::u16string describeDifference(const KeyDifference& d) const;

    // --- profile (app/profile) ---
    bool saveProfile(const std::filesystem::path& path);
    bool loadProfile(const std::filesystem::path& path);

    // --- device synchronisation (blocking; run on a worker thread) ---
    // Each returns whether the keyboard transfer succeeded. A failed read leaves the
    // store as it was.
    bool sendKeysToKeyboard(WindowHandle window);
    bool readKeysFromKeyboard(WindowHandle window);
    bool sendLightToKeyboard();
    bool readLightFromKeyboard();
    bool readCountersFromKeyboard();

    // What a read brought from the keyboard, held apart from the store until it is taken:
    // a read the user cancelled must leave the store exactly as it was.
    struct Readout {
        bool keys = false; // the key definitions wait in device's keyboard image
        bool light = false;
        bool counters = false;
        int lightArea[kKeyCount * 3] = {};
        int counts[kKeyCount] = {};
        // A write of the keys that is read back and compared (sendKeysAndVerify), and the
        // keys the keyboard then held otherwise; nothing of it goes into the store.
        bool verifyKeys = false;
        std::vector<KeyDifference> keyDifferences;
    };
    // The halves of the reads above. The read...Into operations talk to the keyboard and
    // fill only the readout (worker thread); takeReadout puts what was read successfully
    // into the store (the thread that owns the store, once the worker has finished).
    bool readKeysInto(Readout& readout, WindowHandle window);
    bool readLightInto(Readout& readout);
    bool readCountersInto(Readout& readout);
    void takeReadout(const Readout& readout);

    // The KeyAssignmentArray that sendKeysToKeyboard hands to the library for one key and
    // layer. array must hold kKeyAssignmentArraySize elements. Returns the element count
    // to pass, 0 when the key has no assignment to send (its slot stays empty).
    int keyAssignmentArray(int key, int layer, int* array) const;
    // Takes one KeyAssignmentArray read from the keyboard into keyMode, keyHwCode and
    // keyLists of key and layer. Elements at or beyond size are never read.
    void applyKeyAssignmentArray(int key, int layer, const int* array, int size);
    // The same rules applied to an assignment: the code and the list change only where the
    // array names them.
    void applyKeyAssignmentArray(KeyAssignment& target, const int* array, int size) const;

    // What the keyboard gives back for key and layer once the store was written to it:
    // the KeyAssignmentArray that is sent, as the read-back rules take it (lists cut to what
    // a record holds, names without their press and release marks, no delay after a macro's
    // last key, "not set" for a key whose slot stays empty).
    KeyAssignment expectedReadBack(int key, int layer) const;
    // After a successful read of the key definitions (readKeysInto; they wait in device's
    // keyboard image, not in the store): every key and layer whose definition on the
    // keyboard differs from expectedReadBack, top layer first, keys in order.
    std::vector<KeyDifference> readBackDifferences();
    // Writes the key assignments, then reads them back and compares (worker thread): false
    // when either transfer failed; the differences are left in differences (empty after a
    // failed read). The store is not changed.
    bool sendKeysAndVerify(WindowHandle window, std::vector<KeyDifference>& differences);
    // Recomputes mostPressedKey and leastPressedKey from pressCounts.
    void updatePressExtremes();
    // Marks every counter as not read (each byte 0xC8) and forgets the extremes, as the
    // constructor does and a profile load must.
    void invalidateCounters();

private:
    std::u16string displayText(int mode, int hwCode, const ListRecord& list) const;
};
