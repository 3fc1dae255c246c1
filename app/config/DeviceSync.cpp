// Moving the store's assignments, colours and counters to and from the keyboard.

#include "app/config/ConfigStore.h"
#include "app/config/KeyCodes.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The longest definition the library can hand back: an automatic-interval macro whose
// 16-bit data length names 65535 items, after its six header elements. The library is
// given kKeyAssignmentArraySize as the length, but a reply from a faulty keyboard must not
// be able to write past our buffer even if that length were not honoured.
constexpr int kReadBufferSize = 6 + 65535 + 16;

int clampCount(int n, int maxCount) {
    return std::clamp(n, 0, maxCount);
}

std::u16string delayItem(int ms) {
    char text[32];
    std::snprintf(text, sizeof(text), "<%d ms>", ms);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

ListRecord freshList(int sizeOfView) {
    ListRecord list;
    list.SizeOfView = sizeOfView;
    list.ViewStartAt = 0;
    list.CursorPos = 0;
    list.Cycles = 1;
    list.IsAutoInterval = false;
    list.Delay = 30;
    list.PlayMode = 0;
    return list;
}

int readBackSingleMode(int code) {
    if (code >= 108 && code <= 125) {
        return 5;
    }
    if (code >= 126 && code <= 134) {
        return 6;
    }
    if (code >= 135 && code <= 198) {
        return 7;
    }
    if (code >= 75 && code <= 77) {
        return 8;
    }
    return 1;
}

} // namespace

int ConfigStore::keyAssignmentArray(int key, int layer, int* a) const {
    if (key < 1 || key > kKeyCount || layer < 0 || layer > 1) {
        return 0;
    }
    const int mode = keyMode[key][layer];
    const int code = keyHwCode[key][layer];
    const ListRecord& list = keyLists[key][layer];
    const int items = static_cast<int>(std::min<std::size_t>(list.items.size(), 0x7FFFFFFF));
    if (mode <= 0) {
        return 0;
    }
    switch (mode) {
    case 2: {
        const int n = clampCount(items, kMaxComboCodes);
        a[0] = 0;
        a[1] = n;
        for (int i = 0; i < n; ++i) {
            a[2 + i] = textToHwCode(list.items[i]);
        }
        return 2 + n;
    }
    case 3: {
        // Per-item delays: keys and "<n ms>" items alternate, so the values follow as
        // key, delay, key, delay, ... and the library reads them as pairs.
        const bool autoInterval = list.IsAutoInterval;
        const int n = clampCount(items, autoInterval ? kMaxMacroItemsAuto : kMaxMacroItemsTimed);
        if (n == 0) {
            // A macro without items has no record the keyboard could take; the key keeps
            // its empty slot, which reads back as "not set" just the same.
            return 0;
        }
        a[0] = 2;
        a[1] = list.PlayMode;
        a[2] = list.PlayMode == 0 ? list.Cycles : 0;
        a[3] = autoInterval ? 0 : 1;
        a[4] = autoInterval ? list.Delay : 0;
        a[5] = autoInterval ? n : (n + 1) / 2;
        for (int i = 0; i < n; ++i) {
            a[6 + i] = textToHwCode(list.items[i]);
        }
        if (!autoInterval && n % 2 == 1) {
            a[6 + n] = 0; // no delay after the last key
        }
        return 6 + n;
    }
    case 4: {
        const int n = clampCount(items, kMaxEmulationCodes);
        a[0] = 1;
        a[1] = list.Delay;
        a[2] = n;
        for (int i = 0; i < n; ++i) {
            a[3 + i] = textToHwCode(list.items[i]);
        }
        return 3 + n;
    }
    default:
        if (code == kHwLeftDoubleClick) {
            a[0] = 0;
            a[1] = 2;
            a[2] = kHwMouseLeft;
            a[3] = kHwMouseLeft;
            return 4;
        }
        a[0] = 0;
        a[1] = 1;
        // A code that is no device key code (a negative one means "no key") goes out as
        // code 0, which the keyboard takes for no key, rather than as its low byte.
        a[2] = code >= 0 && code <= 0xFF ? code : 0;
        return 3;
    }
}

void ConfigStore::applyKeyAssignmentArray(int key, int layer, const int* a, int size) {
    if (key < 1 || key > kKeyCount || layer < 0 || layer > 1) {
        return;
    }
    // The list is never read here, only replaced: no need to copy it in.
    KeyAssignment taken;
    taken.mode = keyMode[key][layer];
    taken.hwCode = keyHwCode[key][layer];
    applyKeyAssignmentArray(taken, a, size);
    keyMode[key][layer] = taken.mode;
    keyHwCode[key][layer] = taken.hwCode;
    // Only a definition that brings a list replaces the list.
    if (taken.mode >= 2 && taken.mode <= 4) {
        keyLists[key][layer] = std::move(taken.list);
    }
}

void ConfigStore::applyKeyAssignmentArray(KeyAssignment& target, const int* a, int size) const {
    if (size < 2) {
        return;
    }
    int& mode = target.mode;
    // Element i, or 0 when the array does not reach it.
    auto at = [&](long long i) { return i >= 0 && i < size ? a[i] : 0; };

    switch (a[0]) {
    case 0: {
        const int n = std::max(0, a[1]);
        if (n == 0) {
            mode = 0;
        } else if (n == 1) {
            const int code = at(2);
            target.hwCode = code;
            mode = readBackSingleMode(code);
            if (code == 157 || code == 158 || code == 173) {
                mode = 6;
            }
        } else if (n == 2 && at(2) == kHwMouseLeft && at(3) == kHwMouseLeft) {
            mode = 6;
            target.hwCode = kHwLeftDoubleClick;
        } else {
            ListRecord list = freshList(6);
            const int count = std::min(n, size - 2);
            for (int i = 0; i < count; ++i) {
                list.setOrAppend(20000, hwName(a[2 + i]));
            }
            target.list = std::move(list);
            mode = 2;
        }
        break;
    }
    case 1: {
        const int n = std::max(0, at(2));
        if (n == 0) {
            mode = 0;
            break;
        }
        ListRecord list = freshList(9);
        list.Delay = at(1);
        const int count = std::min(n, std::max(0, size - 3));
        for (int i = 0; i < count; ++i) {
            list.setOrAppend(20000, hwName(a[3 + i]));
        }
        target.list = std::move(list);
        mode = 4;
        break;
    }
    case 2: {
        const int n = std::max(0, at(5));
        if (n == 0) {
            mode = 0;
            break;
        }
        ListRecord list = freshList(9);
        list.PlayMode = at(1);
        list.Cycles = at(2);
        list.IsAutoInterval = at(3) == 0;
        list.Delay = at(4);
        if (list.IsAutoInterval) {
            const int count = std::min(n, std::max(0, size - 6));
            for (int i = 0; i < count; ++i) {
                list.setOrAppend(20000, hwName(a[6 + i]));
            }
        } else {
            // The pair of item i is its key and the delay that follows it; the delay of the
            // last key does not come back.
            const int count = std::min<long long>(n, std::max(0, size - 6 + 1) / 2);
            for (int i = 0; i < count; ++i) {
                if (i > 0) {
                    list.setOrAppend(20000, delayItem(a[5 + 2 * i]));
                }
                list.setOrAppend(20000, hwName(a[6 + 2 * i]));
            }
        }
        target.list = std::move(list);
        mode = 3;
        break;
    }
    default:
        mode = 0;
        break;
    }
}

bool ConfigStore::sendKeysToKeyboard(WindowHandle window) {
    device.prepare();
    auto array = std::make_unique<int[]>(kKeyAssignmentArraySize);
    for (int layer = 0; layer < 2; ++layer) {
        for (int key = 1; key <= kKeyCount; ++key) {
            const int count = keyAssignmentArray(key, layer, array.get());
            if (count > 0) {
                // Reports false even when the definition was stored.
                device.setKeyConfiguration(layer, key, array.get(), count);
            }
        }
    }
    return device.writeKeyConfigurationToDev(window);
}

KeyAssignment ConfigStore::expectedReadBack(int key, int layer) const {
    KeyAssignment expected = assignment(key, layer);
    std::vector<int> array(kKeyAssignmentArraySize, 0);
    if (keyAssignmentArray(key, layer, array.data()) == 0) {
        // An empty slot is sent as a record without codes.
        array[0] = 0;
        array[1] = 0;
    }
    applyKeyAssignmentArray(expected, array.data(), kKeyAssignmentArraySize);
    return expected;
}

std::vector<KeyDifference> ConfigStore::readBackDifferences() {
    std::vector<KeyDifference> differences;
    std::vector<int> array(kReadBufferSize, 0);
    for (int layer = 0; layer < 2; ++layer) {
        for (int key = 1; key <= kKeyCount; ++key) {
            KeyDifference d;
            d.key = key;
            d.layer = layer;
            d.expected = expectedReadBack(key, layer);
            std::fill(array.begin(), array.end(), 0);
            device.getKeyConfiguration(layer, key, array.data(), kKeyAssignmentArraySize);
            applyKeyAssignmentArray(d.found, array.data(), kReadBufferSize);
            if (!sameAssignment(d.expected, d.found)) {
                differences.push_back(std::move(d));
            }
        }
    }
    return differences;
}

bool ConfigStore::sendKeysAndVerify(WindowHandle window, std::vector<KeyDifference>& differences) {
    differences.clear();
    if (!sendKeysToKeyboard(window)) {
        return false;
    }
    // The read goes to the keyboard image only: the store keeps what the user made, which
    // the read-back form would lose (press and release marks, a trailing delay).
    Readout readout;
    if (!readKeysInto(readout, window)) {
        return false;
    }
    differences = readBackDifferences();
    return true;
}

bool ConfigStore::readKeysFromKeyboard(WindowHandle window) {
    Readout readout;
    const bool ok = readKeysInto(readout, window);
    takeReadout(readout);
    return ok;
}

bool ConfigStore::sendLightToKeyboard() {
    int light[kKeyCount * 3];
    for (int k = 1; k <= kKeyCount; ++k) {
        for (int c = 0; c < 3; ++c) {
            light[3 * (k - 1) + c] = lightTable[k][c];
        }
    }
    // The library answers true for every backlight write, also when the keyboard was
    // pulled out halfway; a keyboard that is no longer attached has not taken the colours.
    // Asking for it lists the attached devices and sends nothing to the keyboard.
    return device.setKeyboardLightArea(light) && device.DetectDevice();
}

bool ConfigStore::readLightFromKeyboard() {
    Readout readout;
    const bool ok = readLightInto(readout);
    takeReadout(readout);
    return ok;
}

bool ConfigStore::readCountersFromKeyboard() {
    Readout readout;
    const bool ok = readCountersInto(readout);
    takeReadout(readout);
    return ok;
}

bool ConfigStore::readKeysInto(Readout& readout, WindowHandle window) {
    // A failed read leaves a partial image next to stale slots; taking it would quietly
    // replace the user's assignments with a mix.
    readout.keys = device.readKeyDefinationFromDev(window);
    return readout.keys;
}

bool ConfigStore::readLightInto(Readout& readout) {
    readout.light = device.readKeyLightFromDev() && device.getKeyboardLightArea(readout.lightArea);
    return readout.light;
}

bool ConfigStore::readCountersInto(Readout& readout) {
    // Nothing handed out: keep "not read" rather than show zeros.
    readout.counters = device.getPressCounterFromDev(readout.counts);
    return readout.counters;
}

void ConfigStore::takeReadout(const Readout& readout) {
    if (readout.keys) {
        std::vector<int> array(kReadBufferSize, 0);
        for (int layer = 0; layer < 2; ++layer) {
            for (int key = 1; key <= kKeyCount; ++key) {
                // A definition that brings fewer elements than its header promises must not
                // pick up what the previous key left behind.
                std::fill(array.begin(), array.end(), 0);
                device.getKeyConfiguration(layer, key, array.data(), kKeyAssignmentArraySize);
                applyKeyAssignmentArray(key, layer, array.data(), kReadBufferSize);
            }
        }
    }
    if (readout.light) {
        for (int k = 1; k <= kKeyCount; ++k) {
            for (int c = 0; c < 3; ++c) {
                lightTable[k][c] = readout.lightArea[3 * (k - 1) + c];
            }
        }
    }
    if (readout.counters) {
        for (int k = 1; k <= kKeyCount; ++k) {
            pressCounts[k] = readout.counts[k - 1];
        }
        updatePressExtremes();
    }
}

void ConfigStore::updatePressExtremes() {
    int max = 1;
    int min = 1;
    for (int k = 2; k <= kKeyCount; ++k) {
        if (pressCounts[k] > pressCounts[max]) {
            max = k;
        }
        if (pressCounts[k] > 0 && (pressCounts[k] < pressCounts[min] || pressCounts[min] <= 0)) {
            min = k;
        }
    }
    mostPressedKey = pressCounts[max] > 0 ? max : -1;
    leastPressedKey = pressCounts[min] > 0 ? min : -1;
}
