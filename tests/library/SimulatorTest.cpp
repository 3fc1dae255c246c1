/*
 * Tests SimulatorBackend on its own and the SimulatorSession that creates it from command-line
 * options. The backend tests cover factory records per model and the answer to a definition read.
 * They also check state files that must save and load everything or be refused whole, and show
 * that only interface 1 answers and that unplugging kills open handles. The session tests open by
 * model and state file, report a Fault with en and zh reasons, write nothing until save, and leave
 * the old file intact when a save fails.
 */
#include "Files.h"
#include "SimulatedKeyboardTest.h"
#include "TempDir.h"

#include "library/interface/CZT40HWI.h"
#include "simulator/SimulatorSession.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Each factory record starts 0, 0xF0, layer+1, key, 0, code count, first code, and is zero-padded
// to 64 bytes. Slot 109 is layer 1 key 2, which carries 0x76 on model 1 but nothing on model 3, so
// the model decides which keys get a default.
TEST(Simulator, FactoryDefaultsFollowTheModel) {
    struct Case {
        int model, slot;
        Bytes head;
    };
    const Case cases[] = {
        {1, 0, {0x00, 0xF0, 1, 1, 0, 1, 1}},           // ESC
        {1, 71, {0x00, 0xF0, 1, 72, 0, 1, 0x9C}},      // Fn
        {1, 74, {0x00, 0xF0, 1, 75, 0, 1, 0x4E}},      //
        {1, 107, {0x00, 0xF0, 1, 108, 0, 1, 0x6B}},    //
        {1, 109, {0x00, 0xF0, 2, 2, 0, 1, 0x76}},      // Fn layer F1
        {3, 109, {0x00, 0xF0, 2, 2, 0, 0, 0}},         // not on model 3
        {1, 116, {0x00, 0xF0, 2, 9, 0, 0, 0}},         // nothing on Fn+F8
        {2, 118, {0x00, 0xF0, 2, 11, 0, 0, 0}},        //
        {4, 108 + 9, {0x00, 0xF0, 2, 10, 0, 1, 0x97}}, //
        {5, 108 + 87, {0x00, 0xF0, 2, 88, 0, 1, 0x6F}},
    };
    for (const auto& c : cases) {
        SimulatorBackend sim(c.model);
        Bytes r = sim.storedRecord(c.slot);
        ASSERT_EQ(r.size(), 64u);
        Bytes expected = c.head;
        expected.resize(64, 0);
        EXPECT_EQ(r, expected) << "model " << c.model << " slot " << c.slot;
    }
    // An unknown model number falls back to model 1.
    EXPECT_EQ(SimulatorBackend(9).model(), 1);
    EXPECT_EQ(SimulatorBackend(4).keyboardPath(),
              "\\\\?\\hid#vid_0483&pid_532c&mi_01#qorvant-sim-4-1");
}

// A request whose body byte 1 is 0xF2 is answered with all 216 records in slot order, followed by
// one body starting with 0xF6.
TEST(Simulator, AnswersADefinitionReadInSlotOrderThenTheEnd) {
    auto sim = std::make_shared<SimulatorBackend>(1);
    setHidBackend(sim);
    auto util = openKeyboard();
    SimulatorBackend::Body request{};
    request[1] = 0xF2;
    ASSERT_TRUE(util->sendBody(request.data()));
    for (int s = 0; s < 216; ++s) {
        SimulatorBackend::Body b{};
        ASSERT_TRUE(util->receiveBody(b.data()));
        EXPECT_EQ(Bytes(b.begin(), b.end()), sim->storedRecord(s));
    }
    SimulatorBackend::Body end{};
    ASSERT_TRUE(util->receiveBody(end.data()));
    EXPECT_EQ(end[0], 0xF6);
    EXPECT_FALSE(util->receiveBody(end.data())); // then nothing
    setHidBackend(nullptr);
}

// Model, counters, light, records and version text must all survive a save into a simulator built
// as another model.
TEST(Simulator, StateSurvivesAFile) {
    TempDir dir;
    const auto file = dir / "state";
    SimulatorBackend a(4);
    a.pressKey(3, 17);
    a.pressKey(108, 2);
    a.pressKey(0, 5);  // no such key
    a.pressKey(3, -1); // ignored
    std::array<std::uint8_t, 324> light{};
    light[10] = 0xAB;
    a.setLight(light);
    Bytes macro(128, 0x11);
    macro[1] = 0xF0;
    a.setStoredRecord(5, macro);
    a.setVersionText("V9 test");
    ASSERT_TRUE(a.saveState(file));

    SimulatorBackend b(1);
    ASSERT_TRUE(b.loadState(file));
    EXPECT_EQ(b.model(), 4);
    EXPECT_EQ(b.counter(3), 17u);
    EXPECT_EQ(b.counter(108), 2u);
    EXPECT_EQ(b.light()[10], 0xAB);
    EXPECT_EQ(b.storedRecord(5), macro);
    // An untouched record comes back as model 4's default, not as the model 1 default the loading
    // simulator started with.
    EXPECT_EQ(b.storedRecord(6), a.storedRecord(6));
    EXPECT_EQ(b.versionText(), "V9 test");
}

// The damaged cases are: empty, cut in half, missing its last 3 bytes, a header with version 2,
// one flipped bit, and an extra slot line. Each must be refused with the simulator unchanged, so a
// load either takes everything or nothing.
TEST(Simulator, DamagedStateFilesAreRefused) {
    TempDir dir;
    const auto file = dir / "damaged";
    SimulatorBackend good(2);
    good.pressKey(1, 4);
    ASSERT_TRUE(good.saveState(file));
    const std::string text = readFile(file);
    auto write = [&](const std::string& t) { writeFile(file, t); };
    std::vector<std::string> damaged = {
        "",
        text.substr(0, text.size() / 2),
        text.substr(0, text.size() - 3),
        "QORVANT-SIM-STATE 2" + text.substr(19),
    };
    std::string flipped = text;
    // Flipping the lowest bit of one character in the middle of the file must be caught.
    flipped[text.size() / 3] ^= 0x01;
    damaged.push_back(flipped);
    std::string extra = text + "slot 0 00f0\n";
    damaged.push_back(extra);

    for (std::size_t i = 0; i < damaged.size(); ++i) {
        write(damaged[i]);
        SimulatorBackend sim(5);
        sim.pressKey(2, 9);
        EXPECT_FALSE(sim.loadState(file)) << "case " << i;
        EXPECT_EQ(sim.model(), 5);
        EXPECT_EQ(sim.counter(2), 9u); // unchanged
    }
    write(text);
    SimulatorBackend sim(5);
    EXPECT_TRUE(sim.loadState(file));
    EXPECT_FALSE(sim.loadState(dir / "missing"));
}

// Enumeration lists mi_00 before the keyboard's mi_01. Both open, but only mi_01 answers: a read
// on mi_00 gets 0 bytes. mi_01 returns 65 bytes, with report ID 0 and the 0xF9 query byte echoed
// at index 2.
TEST(Simulator, OnlyInterfaceOneAnswersAndUnplugKillsOldHandles) {
    SimulatorBackend sim(1);
    std::vector<std::string> paths;
    ASSERT_TRUE(sim.enumerate(paths));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0].find("mi_00"), std::string::npos);
    auto mi0 = sim.open(paths[0]);
    auto mi1 = sim.open(paths[1]);
    ASSERT_TRUE(mi0 && mi1);
    EXPECT_FALSE(sim.open("elsewhere"));
    SimulatorBackend::Report q{};
    q[2] = 0xF9;
    EXPECT_TRUE(mi0->write(q.data(), q.size()));
    SimulatorBackend::Report r{};
    EXPECT_EQ(mi0->read(r.data(), r.size(), 10), 0);
    EXPECT_TRUE(mi1->write(q.data(), q.size()));
    EXPECT_EQ(mi1->read(r.data(), r.size(), 10), 65);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[2], 0xF9);

    // Unplugging makes old handles fail, with reads returning -1. Enumeration still succeeds but
    // lists nothing.
    sim.setPlugged(false);
    EXPECT_FALSE(mi1->write(q.data(), q.size()));
    EXPECT_EQ(mi1->read(r.data(), r.size(), 10), -1);
    ASSERT_TRUE(sim.enumerate(paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_FALSE(sim.open(sim.keyboardPath()));
    sim.setPlugged(true);
    EXPECT_FALSE(mi1->write(q.data(), q.size())); // a new plug-in, a new handle
    auto again = sim.open(sim.keyboardPath());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->write(q.data(), q.size()));
}

// A 200 microsecond latency still fits inside a 10 ms read.
TEST(Simulator, LatencyAndRealTimeoutsAreOptional) {
    SimulatorBackend sim(1);
    auto dev = sim.open(sim.keyboardPath());
    sim.setLatency(std::chrono::microseconds(200));
    SimulatorBackend::Report q{};
    q[2] = 0xF9;
    EXPECT_TRUE(dev->write(q.data(), q.size()));
    SimulatorBackend::Report r{};
    EXPECT_EQ(dev->read(r.data(), r.size(), 10), 65);
    // With real timeouts and no query outstanding, the read waits and returns 0.
    sim.setRealTimeouts(true);
    EXPECT_EQ(dev->read(r.data(), r.size(), 5), 0);
    sim.clearFaults();
    EXPECT_EQ(dev->read(r.data(), r.size(), 5), 0);
}

// --simulate[=MODEL] (named: with MODEL) and --state FILE.
SimulatorOptions asked(int model, bool named, std::optional<fs::path> file) {
    // named tells the session that the model came from the option itself rather than from its
    // default.
    return SimulatorOptions{
        .simulate = true, .model = model, .modelGiven = named, .statePath = file};
}

// An unnamed model yields to the model stored in the file, while a named one that differs gives
// OtherModel. A file holding only a header and a model line is NotAStateFile. A pipe or a folder
// gives CannotRead.
TEST(SimulatorSession, OpensByModelAndStateFile) {
    using Fault = SimulatorSession::Fault;
    TempDir dir;
    SimulatorBackend two(2);
    two.pressKey(5, 3);
    ASSERT_TRUE(two.saveState(dir / "two.state"));
    writeFile(dir / "damaged.state", "QORVANT-SIM-STATE 1\nmodel 1\n");
    // A named pipe would block a reader until a writer appears, so the session must refuse it
    // without trying to read it.
    ASSERT_EQ(::mkfifo((dir / "pipe.state").c_str(), 0600), 0);

    struct Case {
        int model;
        bool named;
        std::optional<fs::path> file;
        Fault fault;
        int keyboardModel; // after a successful open
    };
    const Case cases[] = {
        {3, true, std::nullopt, Fault::None, 3},
        {4, true, dir / "new.state", Fault::None, 4},  // made by the first save
        {1, false, dir / "two.state", Fault::None, 2}, // the file keeps its model
        {2, true, dir / "two.state", Fault::None, 2},
        {4, true, dir / "two.state", Fault::OtherModel, 0}, // named, and not what it holds
        {1, false, dir / "damaged.state", Fault::NotAStateFile, 0},
        {1, false, dir / "pipe.state", Fault::CannotRead, 0}, // refused, never waited on
        {1, false, dir.path(), Fault::CannotRead, 0},
    };
    for (const auto& c : cases) {
        const std::string what = c.file ? c.file->filename().string() : "no file";
        SimulatorSession session(asked(c.model, c.named, c.file));
        FileResult file;
        EXPECT_EQ(session.open(&file), c.fault) << what;
        if (c.fault == Fault::None) {
            EXPECT_EQ(session.keyboard()->model(), c.keyboardModel) << what;
        } else {
            // Each failure must have both an English and a Chinese reason.
            EXPECT_FALSE(session.reason(c.fault, file).en.empty());
            EXPECT_FALSE(session.reason(c.fault, file).zh.empty());
        }
    }
    SimulatorSession pipe(asked(1, false, dir / "pipe.state"));
    FileResult file;
    ASSERT_EQ(pipe.open(&file), Fault::CannotRead);
    EXPECT_EQ(pipe.reason(Fault::CannotRead, file).en,
              "cannot read the state file: not a regular file");
    // Opening never creates the file: new.state only appears after a save.
    EXPECT_FALSE(fs::exists(dir / "new.state")) << "opening writes nothing";
    EXPECT_EQ(readFile(dir / "damaged.state"), "QORVANT-SIM-STATE 1\nmodel 1\n");

    SimulatorSession other(asked(4, true, dir / "two.state"));
    ASSERT_EQ(other.open(), Fault::OtherModel);
    EXPECT_EQ(other.reason(Fault::OtherModel).en, "holds a keyboard of model 2, not 4");
}

// A save followed by a session with no named model brings back model 3 and its counter. With no
// state file, save does nothing and succeeds. A missing folder lets open succeed but makes save
// fail with the system's error text.
TEST(SimulatorSession, SavesTheKeyboardsMemory) {
    TempDir dir;
    SimulatorSession session(asked(3, true, dir / "kb.state"));
    ASSERT_EQ(session.open(), SimulatorSession::Fault::None);
    session.keyboard()->pressKey(7, 11);
    ASSERT_TRUE(session.save());
    SimulatorSession again(asked(1, false, dir / "kb.state"));
    ASSERT_EQ(again.open(), SimulatorSession::Fault::None);
    EXPECT_EQ(again.keyboard()->model(), 3);
    EXPECT_EQ(again.keyboard()->counter(7), 11u);

    EXPECT_TRUE(SimulatorSession(asked(1, false, std::nullopt)).save()); // nothing to save
    SimulatorSession nowhere(asked(1, false, dir / "no" / "such" / "folder.state"));
    ASSERT_EQ(nowhere.open(), SimulatorSession::Fault::None);
    FileResult file;
    EXPECT_FALSE(nowhere.save(&file));
    EXPECT_EQ(nowhere.reason(SimulatorSession::Fault::CannotSave, file).en,
              "the simulated keyboard's state could not be saved: No such file or directory");

    // A full disk: the state file stays as it was and no temporary file is left beside it.
    const std::string before = readFile(dir / "kb.state");
    session.keyboard()->pressKey(8, 1);
    {
        // While this 1024-byte limit is in force the save fails as CannotWrite. The old kb.state
        // must keep its bytes, and the folder must hold just that one file.
        FileSizeLimit small(1024);
        EXPECT_FALSE(session.save(&file));
    }
    EXPECT_EQ(file.fault, FileFault::CannotWrite);
    EXPECT_EQ(readFile(dir / "kb.state"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

} // namespace
