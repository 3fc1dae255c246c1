// A keyboard that goes away or falls silent in the middle of a command: the command must
// fail with status 1 and a message, write no half result, and never hang.

#include "CtlInProcess.h"

#include "Files.h"
#include "IntelHexBuilders.h"
#include "SimulatedKeyboard.h"
#include "TempDir.h"

#include "library/platform/Files.h"
#include "simulator/SimulatorBackend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qorvantctl;

namespace {

using Outcome = CtlOutcome;

Outcome runWith(std::vector<std::string> args, const SimulatorHook& hook) {
    return runInProcess(std::move(args), hook);
}

class CtlFaults : public ::testing::Test {
protected:
    TempDir tmp{"qorvantctl-fault"};
    const fs::path dir = tmp.path();
};

} // namespace

TEST_F(CtlFaults, BrokenTransfersEndWithStatusOneAndAMessage) {
    fs::path profile = dir / "p.pro";
    ASSERT_EQ(runWith({"--simulate", "defaults", profile.string()}, {}).status, 0);
    fs::path firmware = dir / "537RM(XRGB)ZQ.BLe_1.bin";
    writeFile(firmware, intelHexImage(2));
    auto unplug = [](long long after) {
        return [after](SimulatorBackend& kb) { kb.unplugAfter(after); };
    };
    auto silence = [](long long after) {
        return [after](SimulatorBackend& kb) { kb.stopAnsweringAfter(after); };
    };
    struct Case {
        std::vector<std::string> args;
        SimulatorHook fault;
        std::string message;
    };
    fs::path back = dir / "back.pro";
    const Case cases[] = {
        {{"write-keys", profile.string()}, unplug(20), "writing the keys"},
        {{"write", profile.string()}, unplug(220), "writing the backlight"},
        {{"write-light", profile.string()}, unplug(2), "writing the backlight"},
        {{"read", back.string()}, silence(1), "reading the keys"},
        {{"read", back.string()}, unplug(50), "reading the keys"},
        {{"counters"}, silence(1), "press counters"},
        {{"version"}, silence(1), "Failed on reading keyboard version infomation"},
        {{"firmware", firmware.string()}, unplug(1), "Firmware download failed."},
        {{"detect"},
         [](SimulatorBackend& kb) { kb.setPlugged(false); },
         "Keyboard is not connected!"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--simulate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = runWith(args, c.fault);
        EXPECT_EQ(o.status, 1) << c.args[0] << ": " << o.err;
        EXPECT_EQ(o.out, "") << c.args[0];
        EXPECT_EQ(o.err.rfind("qorvantctl: ", 0), 0u) << c.args[0];
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args[0] << ": " << o.err;
        EXPECT_FALSE(fs::exists(back)) << c.args[0] << ": a failed read wrote a profile";
    }
}

TEST_F(CtlFaults, TheStateFileKeepsWhatReachedTheKeyboardBeforeItWasPulled) {
    // A real keyboard keeps the part of a write that arrived; so does the memory file.
    fs::path state = dir / "kb.state";
    fs::path profile = dir / "p.pro";
    ASSERT_EQ(runWith({"--simulate", "defaults", profile.string()}, {}).status, 0);
    Outcome o = runWith({"--simulate", "--state", state.string(), "write-light", profile.string()},
                        [](SimulatorBackend& kb) {
                            std::array<std::uint8_t, SimulatorBackend::kLightBytes> lit{};
                            lit.fill(9);
                            kb.setLight(lit);
                            kb.unplugAfter(3); // start and two pieces arrive
                        });
    EXPECT_EQ(o.status, 1);
    SimulatorBackend kb(1);
    ASSERT_TRUE(kb.loadState(state));
    auto light = kb.light();
    EXPECT_EQ(light[0], 0);   // first piece: the profile's dark keys
    EXPECT_EQ(light[121], 0); // second piece
    EXPECT_EQ(light[323], 9); // never arrived
}

TEST_F(CtlFaults, OutputThatCannotBeWrittenIsNoSuccess) {
    fs::path profile = dir / "p.pro";
    ASSERT_EQ(runWith({"--simulate", "defaults", profile.string()}, {}).status, 0);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    int status = runCtl({"qorvantctl", "show", profile.string()}, full, err, false);
    std::fclose(full);
    EXPECT_EQ(status, 1);
    EXPECT_NE(drain(err).find("cannot write the output"), std::string::npos);
}

TEST_F(CtlFaults, ReadSavesTheProfileWhereItLivesAndNeverHalfOfIt) {
    // A private profile kept in another folder and reached through a link, and through a
    // link to that link.
    const fs::path target = dir / "store" / "mine.pro";
    fs::create_directory(dir / "store");
    writeFile(target, "previous profile");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("store/mine.pro", dir / "link.pro");
    fs::create_symlink(dir / "link.pro", dir / "chain.pro");

    for (const char* name : {"link.pro", "chain.pro"}) {
        writeFile(target, "previous profile");
        Outcome o = runWith({"--simulate", "read", (dir / name).string()}, {});
        ASSERT_EQ(o.status, 0) << name << ": " << o.err;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        EXPECT_NE(readFile(target).find("<537RM(XRGB)ZQ.BLe>"), std::string::npos) << name;
        EXPECT_EQ(fileMode(target), 0600u) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "store"), fs::directory_iterator{}), 1)
        << "no temporary file is left behind";

    // The disk fills up half-way: the old profile stays whole, the run says it failed.
    writeFile(target, "previous profile");
    Outcome full;
    {
        FileSizeLimit small(4096);
        full = runWith({"--simulate", "read", (dir / "link.pro").string()}, {});
    }
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("cannot write the profile: File too large"), std::string::npos)
        << full.err;
    EXPECT_EQ(readFile(target), "previous profile");
    EXPECT_EQ(fileMode(target), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "store"), fs::directory_iterator{}), 1);
}

TEST_F(CtlFaults, AnAnswerThatCannotBeReadFailsTheReadAndKeepsTheProfile) {
    const fs::path profile = dir / "mine.pro";
    for (const HostileEffect& effect : kHostileEffects) {
        SCOPED_TRACE(static_cast<int>(effect.mode));
        auto hostile = [&](SimulatorBackend& kb) {
            kb.setStoredRecord(4, shortMacroRecord(1, 5)); // met by garbled macro lengths
            kb.pressKey(9, 2);
            kb.setHostile(effect.mode);
        };
        writeFile(profile, "previous profile");
        Outcome read = runWith({"--simulate", "read", profile.string()}, hostile);
        if (effect.keys || effect.light) {
            EXPECT_EQ(read.status, 1) << read.err;
            EXPECT_EQ(read.out, "");
            EXPECT_NE(read.err.find("qorvantctl: reading the "), std::string::npos) << read.err;
            EXPECT_EQ(readFile(profile), "previous profile");
        } else {
            // What the read does not expect is passed over: the profile is written.
            EXPECT_EQ(read.status, 0) << read.err;
            EXPECT_NE(readFile(profile), "previous profile");
        }

        Outcome counters = runWith({"--simulate", "counters"}, hostile);
        if (effect.counters) {
            EXPECT_EQ(counters.status, 1);
            EXPECT_EQ(counters.out, "");
            EXPECT_NE(counters.err.find("reading the press counters failed"), std::string::npos)
                << counters.err;
        } else if (effect.mode != SimulatorBackend::Hostile::WrongMarkers) {
            EXPECT_EQ(counters.status, 0) << counters.err;
            EXPECT_NE(counters.out.find("\n9 F8 2\n"), std::string::npos);
        } else {
            EXPECT_EQ(counters.status, 0) << counters.err; // no piece came: still not read
        }
    }
    // The reason tells a keyboard that says the wrong things from one that says nothing.
    auto wrong = [](SimulatorBackend& kb) {
        kb.setStoredRecord(4, shortMacroRecord(1, 5));
        kb.setHostile(SimulatorBackend::Hostile::OversizeLengths);
    };
    EXPECT_NE(runWith({"--simulate", "read", profile.string()}, wrong)
                  .err.find("does not follow its protocol"),
              std::string::npos);
    auto silent = [](SimulatorBackend& kb) { kb.stopAnsweringAfter(1); };
    EXPECT_NE(runWith({"--simulate", "counters"}, silent).err.find("did not answer"),
              std::string::npos);
}

TEST_F(CtlFaults, AStateThatCannotBeSavedIsSaidSoAndLeavesNothingBehind) {
    const fs::path state = dir / "kb.state";
    ASSERT_EQ(runWith({"--simulate", "--state", state.string(), "detect"}, {}).status, 0);
    const std::string before = readFile(state);
    // A run killed while it saved left its temporary file behind.
    writeFile(dir / temporaryFileName(state, endedProcessId()), "half a state");
    Outcome o;
    {
        FileSizeLimit small(1024); // the disk fills up
        o = runWith({"--simulate", "--state", state.string(), "detect"},
                    [](SimulatorBackend& kb) { kb.pressKey(1, 1); });
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "1 537RM(XRGB)ZQ.BLe\n"); // the answer stands
    EXPECT_EQ(o.err, "qorvantctl: " + state.string() +
                         ": the simulated keyboard's state could not be saved: File too large\n");
    EXPECT_EQ(readFile(state), before);
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"kb.state"});
}

TEST_F(CtlFaults, AKeyboardSilentAfterAFirmwareDownloadIsNoFailure) {
    // Writes are never acknowledged; a keyboard busy with its new firmware may not answer
    // the version query that follows. The lights are the confirmation.
    fs::path firmware = dir / "537RM(XRGB)ZQ.BLe_1.bin";
    writeFile(firmware, intelHexImage(2)); // two records and the end record
    Outcome o = runWith({"--simulate", "firmware", firmware.string()},
                        [](SimulatorBackend& kb) { kb.stopAnsweringAfter(3); });
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("three indicator lights flash simultaneously"), std::string::npos);
    EXPECT_NE(o.out.find("did not answer the version query"), std::string::npos) << o.out;
}
