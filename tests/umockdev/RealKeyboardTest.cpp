// The real device path: hidapi's hidraw backend, libudev's enumeration and the udev
// monitor, against keyboards that umockdev emulates in the kernel's place, with the
// simulated keyboard's firmware model on the far side of each node. What the program
// sends must reach the keyboard exactly as through the simulated path, and a keyboard the
// user may not open must be told as such.

#include "EmulatedMachine.h"
#include "Files.h"
#include "IntelHexBuilders.h"
#include "TempDir.h"

#include "library/interface/CZT40HWI.h"
#include "library/interface/KeyboardAccess.h"
#include "library/transport/HidBackend.h"

#ifdef QORVANT_TEST_MONITOR
#include "app/shell/DeviceMonitor.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#endif

#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Reports = std::vector<SimulatorBackend::Report>;

bool underUmockdev() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

class RealKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!underUmockdev())
            GTEST_SKIP() << "not running under umockdev's preload library (" UMOCKDEV_PRELOAD
                            " missing?): the real hidraw path is not tested";
        machine = std::make_unique<EmulatedMachine>();
    }
    void TearDown() override {
        setHidBackend(nullptr);
        machine.reset();
    }
    std::unique_ptr<EmulatedMachine> machine;
};

std::string pathText(const char* vidPid, int interfaceNumber, int hidraw) {
    return std::string("\\\\?\\hid#") + vidPid + "&mi_0" + std::to_string(interfaceNumber) +
           "#/dev/hidraw" + std::to_string(hidraw);
}

// A foreign device first, then two keyboards of the family: hidapi lists each interface-1
// node twice (its two top-level collections), the backend each interface once; the first
// keyboard is the one, and of it only interface 1 is ever opened.
TEST_F(RealKeyboard, TakesTheFirstKeyboardAmongOtherDevicesAndOpensOnlyItsInterfaceOne) {
    machine->addForeignDevice("1-1", 0);
    auto& first = machine->addKeyboard("1-2", 2, 1);
    auto& second = machine->addKeyboard("1-4", 4, 3);
    first.model->setVersionText("V2.15 first");
    second.model->setVersionText("V4.01 second");

    int listed = 0;
    hid_device_info* list = hid_enumerate(0, 0);
    for (auto* info = list; info; info = info->next)
        ++listed;
    hid_free_enumeration(list);
    // Five nodes; the mouse's (its pointer collection) and the keyboards' interface-1
    // nodes twice.
    EXPECT_EQ(listed, 8);

    std::vector<std::string> paths;
    ASSERT_TRUE(makeHidapiBackend()->enumerate(paths));
    EXPECT_EQ(paths, (std::vector<std::string>{
                         pathText("vid_046d&pid_c077", 0, 0), pathText("vid_0483&pid_512c", 0, 1),
                         pathText("vid_0483&pid_512c", 1, 2), pathText("vid_0483&pid_532c", 0, 3),
                         pathText("vid_0483&pid_532c", 1, 4)}));

    CZT40HWI hwi;
    EXPECT_TRUE(hwi.DetectDevice());
    EXPECT_EQ(hwi.DetectDeviceType(), 2);
    ASSERT_TRUE(hwi.__createDev());
    EXPECT_FALSE(hwi.keyboardAccessDenied());
    char16_t version[64] = {};
    ASSERT_TRUE(hwi.ReadKeyboardVersion(version));
    EXPECT_EQ(std::u16string(version), u"V2.15 first");
    EXPECT_EQ(machine->openedNodes(), std::set<std::string>{first.node[1]});
    EXPECT_TRUE(second.model->writtenReports().empty());
}

// Everything a session of the program asks of the keyboard. Codes and light values run
// through the bytes a terminal would act on (CR, LF, ^C, XON/XOFF, DEL), so that a node
// that is not a plain byte pipe shows.
struct Session {
    bool opened = false, version = false, wroteKeys = false, readKeys = false, wroteLight = false,
         readLight = false, counters = false, firmware = false;
    std::u16string versionText;
    std::vector<std::vector<int>> definitions;
    std::vector<int> light, counts;

    bool operator==(const Session&) const = default;
};

Session runSession() {
    Session s;
    CZT40HWI hwi;
    s.opened = hwi.__createDev();
    char16_t version[64] = {};
    s.version = hwi.ReadKeyboardVersion(version);
    s.versionText = version;

    hwi.prepare();
    int normal[] = {0, 4, 0x0D, 0x0A, 0x03, 0x11};
    int continuous[] = {1, 0x0D0A, 3, 0x13, 0x7F, 0xFF};
    int macro[] = {2, 0, 3, 1, 0, 3, 0x0D, 100, 0x0A, 0x1103, 0x04, 0};
    hwi.setKeyConfiguration(0, 1, normal, 6);
    hwi.setKeyConfiguration(1, 108, continuous, 6);
    hwi.setKeyConfiguration(0, 50, macro, 12);
    s.wroteKeys = hwi.writeKeyConfigurationToDev(0);
    s.readKeys = hwi.readKeyDefinationFromDev(0);
    for (int layer = 0; layer < 2; ++layer) {
        for (int key = 1; key <= 108; ++key) {
            std::vector<int> a(1024, -1);
            hwi.getKeyConfiguration(layer, key, a.data(), 65536);
            s.definitions.push_back(a);
        }
    }

    std::vector<int> light(324);
    for (std::size_t i = 0; i < light.size(); ++i)
        light[i] = static_cast<int>((i * 37 + 13) % 256);
    s.wroteLight = hwi.setKeyboardLightArea(light.data());
    s.readLight = hwi.readKeyLightFromDev();
    s.light.assign(324, -1);
    hwi.getKeyboardLightArea(s.light.data());

    s.counts.assign(108, -1);
    s.counters = hwi.getPressCounterFromDev(s.counts.data());

    std::string image = intelHexImage(40);
    s.firmware = hwi.WriteFirmwareToKeyboard(image.data(), static_cast<int>(image.size()), 0);
    return s;
}

// A keyboard as the session finds it: a version text and counters with bytes a terminal
// would act on.
void prepareKeyboard(SimulatorBackend& keyboard) {
    keyboard.setVersionText("V1.\r\n\x03\x11\x13");
    keyboard.setCounter(1, 0x0D0A0311);
    keyboard.setCounter(54, 0x13);
    keyboard.setCounter(108, 0x7FFF0D0A);
}

TEST_F(RealKeyboard, EveryTransferReachesTheFirmwareModelByteForByte) {
    auto& keyboard = machine->addKeyboard("1-2", 3, 0);
    prepareKeyboard(*keyboard.model);
    const Session real = runSession();

    // The same session on the simulated path, the library talking to the model directly.
    auto simulated = std::make_shared<SimulatorBackend>(3);
    prepareKeyboard(*simulated);
    setHidBackend(simulated);
    const Session reference = runSession();
    setHidBackend(nullptr);

    EXPECT_TRUE(reference.opened && reference.version && reference.wroteKeys &&
                reference.readKeys && reference.wroteLight && reference.readLight &&
                reference.counters && reference.firmware);
    EXPECT_EQ(real, reference);
    // The download waits for no answer: its last records may still be on their way.
    const std::size_t sent = simulated->writtenReports().size();
    for (int i = 0; i < 500 && keyboard.model->writtenReports().size() < sent; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Reports written = keyboard.model->writtenReports();
    const Reports answered = keyboard.model->readReports();
    EXPECT_EQ(written.size(), simulated->writtenReports().size());
    EXPECT_TRUE(written == simulated->writtenReports());
    EXPECT_EQ(answered.size(), simulated->readReports().size());
    EXPECT_TRUE(answered == simulated->readReports());
    ASSERT_FALSE(written.empty());
    const SimulatorBackend::Report versionQuery = {0x00, 0x00, kVersionQuery};
    EXPECT_TRUE(written.front() == versionQuery);
    EXPECT_EQ(keyboard.model->firmwareRecords().size(), 41u);
    EXPECT_EQ(keyboard.model->invalidFirmwareRecords(), 0u);
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(keyboard.model->storedRecord(slot), simulated->storedRecord(slot)) << slot;
    EXPECT_TRUE(keyboard.model->light() == simulated->light());
}

// Taken away between two transfers, the keyboard makes the next one fail at once, as a
// hidraw node does, and it is no longer found.
TEST_F(RealKeyboard, KeyboardPulledOutBetweenTwoTransfers) {
    auto& keyboard = machine->addKeyboard("1-2", 1, 0);
    CZT40HWI hwi;
    ASSERT_TRUE(hwi.__createDev());
    char16_t version[64] = {};
    ASSERT_TRUE(hwi.ReadKeyboardVersion(version));
    const std::size_t before = keyboard.model->writtenReports().size();

    machine->unplug(keyboard);
    EXPECT_FALSE(hwi.readKeyDefinationFromDev(0));
    EXPECT_FALSE(hwi.ReadKeyboardVersion(version));
    EXPECT_EQ(keyboard.model->writtenReports().size(), before);
    EXPECT_FALSE(hwi.DetectDevice());
    EXPECT_EQ(hwi.DetectDeviceType(), 0);
}

#ifdef QORVANT_TEST_MONITOR
template <typename Cond> bool waitFor(Cond cond) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The main window learns of a keyboard plugged in or pulled out through the monitor.
TEST_F(RealKeyboard, PluggingAndPullingReachTheDeviceMonitor) {
    int changes = 0;
    DeviceMonitor monitor([&] { ++changes; });
    ASSERT_TRUE(monitor.active());
    CZT40HWI hwi;
    EXPECT_FALSE(hwi.DetectDevice());

    auto& keyboard = machine->addKeyboard("1-2", 2, 0);
    for (const std::string& hidraw : keyboard.hidraw)
        machine->uevent(hidraw, "add");
    EXPECT_TRUE(waitFor([&] { return changes > 0; }));
    EXPECT_TRUE(hwi.DetectDevice());

    const int plugged = changes;
    machine->unplug(keyboard);
    EXPECT_TRUE(waitFor([&] { return changes > plugged; }));
    EXPECT_FALSE(hwi.DetectDevice());
}
#endif

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string drain(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        s.append(buffer, n);
    std::fclose(f);
    return s;
}

// A program as its own process under the same emulated machine, with `env` ("NAME=value")
// added to the environment, in folder `cwd` when given, and as user `uid` when given
// (root giving up its privileges, the way a user without them runs it).
Outcome runProgram(std::vector<std::string> args, const std::vector<std::string>& env = {},
                   int uid = -1, const char* cwd = nullptr) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const auto named = [&](const std::string& set) {
            return set.substr(0, set.find('=') + 1) == entry.substr(0, set.find('=') + 1);
        };
        if (std::none_of(env.begin(), env.end(), named))
            environment.push_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        if (cwd && chdir(cwd) != 0)
            _exit(125);
        if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                         setuid(static_cast<uid_t>(uid)) != 0))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Outcome o;
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = drain(out);
    o.err = drain(err);
    return o;
}

Outcome qorvantctl(std::vector<std::string> args, int uid = -1) {
    args.insert(args.begin(), QORVANTCTL_PATH);
    return runProgram(std::move(args), {}, uid);
}

// The commands of the README on a plugged keyboard, without --simulate: the keyboard ends
// up holding exactly what the same command leaves in the simulated keyboard.
TEST_F(RealKeyboard, QorvantctlWorksOnThePluggedKeyboard) {
    auto& keyboard = machine->addKeyboard("1-2", 2, 0);
    keyboard.model->setVersionText("V2.15");
    TempDir tmp;

    Outcome o = qorvantctl({"detect"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "2 537RM(S)ZQ.BLe\n");
    o = qorvantctl({"version"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "V2.15\n");
    o = qorvantctl({"write-keys", QORVANT_EXAMPLE_PROFILE});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string readBack = (tmp / "read.pro").string();
    o = qorvantctl({"read", readBack});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(readFile(readBack).empty());

    const std::string state = (tmp / "sim.state").string();
    o = qorvantctl({"--simulate=2", "--state", state, "write-keys", QORVANT_EXAMPLE_PROFILE});
    ASSERT_EQ(o.status, 0) << o.err;
    SimulatorBackend simulated;
    ASSERT_TRUE(simulated.loadState(state));
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(keyboard.model->storedRecord(slot), simulated.storedRecord(slot)) << slot;
}

// The keyboard is there but its node refuses this user (no udev rule): said as that, with
// the rule and the two commands, in the user's language; nothing reaches the keyboard.
TEST_F(RealKeyboard, QorvantctlTellsAKeyboardThisUserMayNotOpen) {
    auto& keyboard = machine->addKeyboard("1-2", 2, 0);
    int uid = -1;
    if (geteuid() == 0) {
        machine->admitOtherUsers();
        uid = 65534; // nobody: the node is root's, as the kernel makes it without a rule
    } else {
        ASSERT_EQ(chmod(machine->terminalOf(keyboard.node[1]).c_str(), 0), 0);
    }
    const struct {
        const char* language;
        const char* problem;
    } cases[] = {{"en-US", "this user may not open it"}, {"zh-CN", "当前用户无权打开它"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const Outcome o = qorvantctl({"--lang", c.language, "version"}, uid);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.problem), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("\n" + std::string(kKeyboardAccessCommands)), std::string::npos)
            << o.err;
        EXPECT_EQ(o.err.find("protocol"), std::string::npos) << o.err;
    }
    EXPECT_TRUE(keyboard.model->writtenReports().empty());
}

// run.sh on a machine with a keyboard of the family: the rule is installed into the folder
// udev reads first, udev reloads it and applies it to the keyboard's programming interface
// only; a second start finds it in place and does nothing.
TEST_F(RealKeyboard, RunScriptInstallsTheRuleForAPluggedKeyboard) {
    machine->addForeignDevice("1-1", 0);
    machine->addKeyboard("1-2", 2, 1);
    TempDir tmp;
    const std::filesystem::path bin = tmp / "bin", etc = tmp / "etc", lib = tmp / "lib";
    for (const auto& dir : {bin, etc, lib})
        std::filesystem::create_directories(dir);
    // udevadm only notes what it was asked to do; sudo runs what it is given.
    writeFile(bin / "udevadm",
              "#!/bin/sh\necho \"$*\" >> " + (tmp / "udevadm.log").string() + "\n");
    writeFile(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n");
    for (const char* tool : {"udevadm", "sudo"})
        std::filesystem::permissions(bin / tool, std::filesystem::perms::owner_all);
    const std::vector<std::string> env = {
        "PATH=" + bin.string() + ":" + std::getenv("PATH"), "SUDO=sudo",
        "QORVANT_UDEV_RULES_DIRS=" + etc.string() + " " + lib.string(),
        // The shell's own words do not depend on a locale the machine may not have.
        "LC_ALL=C"};
    const std::vector<std::string> start = {"/bin/bash", "-c",
                                            ". scripts/udev-rule.sh && ensure_keyboard_access"};

    Outcome o = runProgram(start, env, -1, QORVANT_SOURCE_DIR);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(readFile(etc / "70-qorvant.rules"),
              readFile(std::string(QORVANT_SOURCE_DIR) + "/dist/70-qorvant.rules"));
    EXPECT_EQ(readFile(tmp / "udevadm.log"),
              "control --reload-rules\n"
              "trigger --action=change --settle /sys/class/hidraw/hidraw2\n");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("Installed the udev rule"), std::string::npos) << o.err;

    o = runProgram(start, env, -1, QORVANT_SOURCE_DIR);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(readFile(tmp / "udevadm.log"),
              "control --reload-rules\n"
              "trigger --action=change --settle /sys/class/hidraw/hidraw2\n");
}

} // namespace
