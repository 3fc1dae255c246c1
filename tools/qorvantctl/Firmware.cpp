/*
 * Tells whether a file's name starts with the firmware prefix that the model table gives for a
 * device type.
 */
#include "Firmware.h"

#include "Text.h"

#include "app/config/ModelTable.h"

namespace qorvantctl {

std::string firmwarePrefix(int deviceType) {
    return toUtf8(modelInfo(deviceType).firmwarePrefix);
}

bool firmwareNameMatches(const std::filesystem::path& file, int deviceType) {
    std::string name = file.filename().string();
    return name.rfind(firmwarePrefix(deviceType), 0) == 0;
}

} // namespace qorvantctl
