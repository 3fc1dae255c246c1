// Firmware file text as the user may pick it: any bytes at all, through the check that
// stands before a download and through the download itself.
#include "library/firmware/FirmwareFile.h"
#include "library/interface/CZT40HWI.h"
#include "library/transport/CKeyboardUtil.h"
#include "simulator/SimulatorBackend.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FirmwareCheck check =
        checkIntelHex(std::string_view(reinterpret_cast<const char*>(data), size));
    firmwareFaultReason(check);
    // What the check accepts is whole records, one a line, and nothing else.
    if (check.ok() && (check.records == 0 || check.text.size() < 13 * check.records))
        __builtin_trap();

    static auto sim = std::make_shared<SimulatorBackend>(2);
    setHidBackend(sim);
    sim->resetMemory();
    sim->clearReportLog();
    CZT40HWI hwi;
    if (!hwi.__createDev())
        return 0;
    // The caller's text is NUL-terminated; its length is the file size.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    hwi.WriteFirmwareToKeyboard(text.data(), static_cast<int>(size), 1);
    return 0;
}
