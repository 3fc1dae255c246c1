// Uses only what the shared library exports, as the program does.
#include "SimulatedKeyboard.h"

#include "library/hook/KeyboardHook.h"
#include "library/interface/CZT40HWI.h"

#include <gtest/gtest.h>

#include <vector>

// Runs a full write-then-read cycle through the exported interface against a simulated device of
// type 3. The inner scope ends the interface object before the progress messages are counted. The
// HID backend is set to null once the checks are done.
TEST(SharedLibrary, WritesAndReadsThroughTheSimulator) {
    auto sim = installSimulator(3);
    MessageLog log;
    {
        CZT40HWI hwi;
        EXPECT_EQ(hwi.DetectDeviceType(), 3);
        ASSERT_TRUE(hwi.__createDev());
        ASSERT_TRUE(hwi.prepare());
        int a[] = {1, 500, 2, 4, 5};
        hwi.setKeyConfiguration(1, 20, a, 5);
        ASSERT_TRUE(hwi.writeKeyConfigurationToDev(1));
        hwi.prepare();
        ASSERT_TRUE(hwi.readKeyDefinationFromDev(1));
        std::vector<int> out(65536);
        ASSERT_TRUE(hwi.getKeyConfiguration(1, 20, out.data(), 65536));
        EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 5),
                  (std::vector<int>{1, 500, 2, 4, 5}));
        EXPECT_EQ(sim->storedRecord(127)[4], 1);
    }
    EXPECT_EQ(log.params(kMsgProgress).size(), 432u);
    setHidBackend(nullptr);
}

// The hook's keyboard procedure posts through the sink that MessageLog captures. The one expected
// parameter is the key code 0x41 with bit 31 set.
TEST(SharedLibrary, HookPostsThroughTheSameSink) {
    MessageLog log;
    InstallHook(3);
    KeyboardEventRecord r{0x41, 0, 0, 0};
    EXPECT_EQ(KeyBoardProc(0, 257, &r), 1);
    UninstallHook();
    EXPECT_EQ(log.params(kMsgHookKey), std::vector<std::uintptr_t>{0x80000041u});
}
