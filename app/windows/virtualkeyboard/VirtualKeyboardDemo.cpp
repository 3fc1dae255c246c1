/*
 * Opens the virtual keyboard picker for the store's current key and layer and prints the accepted
 * pick with its device key codes.
 */
#include "app/windows/virtualkeyboard/VirtualKeyboardDemo.h"

#include "app/config/ConfigStore.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include <QString>

#include <cstdio>

int runVirtualKeyboardDemo(QWidget* owner, ConfigStore& store, int mode) {
    const int key = store.currentKey;
    // Any layer other than 1 is read as layer 0.
    const int layer = store.currentLayer == 1 ? 1 : 0;
    const bool knownKey = key >= 1 && key <= ConfigStore::kKeyCount;
    // Outside mode 2, the picker starts from the key's hardware code only when that layer's mode
    // is 1; otherwise it starts from 0.
    if (mode != 2)
        store.pickedCode =
            knownKey && store.keyMode[key][layer] == 1 ? store.keyHwCode[key][layer] : 0;
    ZT40DialogVirtual picker(store, owner);
    picker.pickMode = mode;
    if (picker.exec() != QDialog::Accepted)
        return QDialog::Rejected;

    // The language is switched to "en-US" only for pickText, so the printed line is English, and
    // then restored.
    const std::string language = store.language;
    store.language = "en-US";
    const QString text = QString::fromStdU16String(ZT40DialogVirtual::pickText(store, mode));
    store.language = language;
    QString codes;
    if (mode == 2) {
        // At most the first six picked codes are printed, matching the picker's limit.
        for (int i = 0; i < store.pickedCount && i < 6; ++i)
            codes += QStringLiteral(" %1").arg(store.pickedCodes[i]);
    } else {
        codes = QStringLiteral(" %1").arg(store.pickedCode);
    }
    std::printf("key %d layer %d: %s (device key codes%s)\n", key, layer, text.toUtf8().constData(),
                codes.toUtf8().constData());
    std::fflush(stdout);
    return QDialog::Rejected;
}
