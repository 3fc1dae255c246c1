// The command table of qorvantctl, run as a program against the simulated keyboard in a
// temporary folder: outputs, exit statuses, messages, the keyboard's memory in the state
// file and the exact reports in the trace.

#include "Files.h"
#include "IntelHexBuilders.h"
#include "SimulatedKeyboard.h"
#include "StoreBuilders.h"
#include "TempDir.h"
#include "library/platform/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Runs the qorvantctl executable as a child process and checks everything it leaves behind: exit
// status, captured stdout and stderr, the simulated keyboard's memory reloaded from the state
// file, and the hex lines of the report trace. The fixture's run spawns the binary with stdout and
// stderr sent to files in a per-test temporary folder, and polls it until a timeout. sim adds the
// simulator, state and trace options, so successive runs share one simulated keyboard. keyboard
// loads that state into an in-process SimulatorBackend for inspection, and freshStore builds
// profiles to feed in. Because state and trace accumulate across runs, the order of runs within a
// test matters. environ is declared so the child inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The result of one run: status stays -1 when the spawn fails; otherwise it is the exit code, or
// 128 plus the signal number when the child was killed.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Splits text on '\n' with getline, so a trailing newline adds no empty element: "a\n" gives {"a"}
// and "" gives {}. That lets the tests count a one-line message whether or not it ends in a
// newline.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// Formats one trace line: the direction character, a space, then the 64 bytes as two lowercase hex
// digits each, separated by single spaces. For example, a body starting 0x00, 0xF9 gives "> 00 f9
// 00 ...", 1 + 1 + 128 + 63 = 193 characters.
std::string hexLine(char direction, const std::array<std::uint8_t, 64>& body) {
    static const char d[] = "0123456789abcdef";
    std::string line(1, direction);
    line += ' ';
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (i) {
            line += ' ';
        }
        // The high nibble indexes the digit table first and the low nibble second, so 0xF9 becomes
        // 'f' then '9'.
        line += d[body[i] >> 4];
        line += d[body[i] & 15];
    }
    return line;
}

class CtlEndToEnd : public ::testing::Test {
protected:
    // Polled in 10 ms steps, so a hanging run is killed after about 6000 polls.
    static constexpr int kRunTimeoutMs = 60000;

    // gtest builds a new fixture for each test, so each test starts with its own folder and no
    // state or trace file.
    TempDir tmp{"qorvantctl"};
    // Must stay declared after tmp: members are initialised in declaration order, and moving this
    // line above tmp would call path() on an unconstructed object.
    const fs::path dir = tmp.path();
    const fs::path state = dir / "keyboard.state";
    const fs::path trace = dir / "trace.log";

    Outcome run(const std::vector<std::string>& args) {
        Outcome outcome;
        // Both capture files are reopened with O_TRUNC on every run, so an Outcome reflects only
        // its own run. They are also two of the six entries counted in the folder after a read.
        fs::path outFile = dir / "stdout.txt";
        fs::path errFile = dir / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These file actions open fds 1 and 2 in the child before the exec; stdin is inherited
        // unchanged.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // argv[0] is the binary path. The argv pointers below point into these strings, so `all`
        // must outlive the posix_spawn call.
        std::vector<std::string> all = {QORVANTCTL_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) {
            argv.push_back(a.data());
        }
        // posix_spawn requires argv to end with a null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, QORVANTCTL_PATH, &actions, nullptr, argv.data(), environ);
        // The actions are applied at spawn time, so they can be destroyed immediately after the
        // call.
        posix_spawn_file_actions_destroy(&actions);
        // On a failed spawn the Outcome keeps status -1 and empty output, so the caller's own
        // expectations fail as well.
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << QORVANTCTL_PATH;
            return outcome;
        }
        // A run that hangs (on a pipe, say) is ended and reported, not waited for forever.
        int status = 0;
        // waitpid with WNOHANG returns 0 while the child still runs. Once it has exited, it
        // returns the pid and fills status, which ends the loop.
        for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
            if (waited >= kRunTimeoutMs) {
                // After SIGKILL, the blocking waitpid reaps the child and records the signal, so
                // the status becomes 128 + 9 = 137.
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "qorvantctl did not end within " << kRunTimeoutMs << " ms";
                break;
            }
            usleep(10000);
        }
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // The files are read only after the child has ended, so they hold its complete output.
        outcome.out = readFile(outFile);
        outcome.err = readFile(errFile);
        return outcome;
    }

    // Runs against the simulated keyboard kept in `state`, tracing into `trace`.
    Outcome sim(std::vector<std::string> args, const std::string& model = "") {
        // With no model the plain --simulate is passed, and the model comes from the state file (a
        // detect after a model-3 run reports 3). Otherwise it is passed as --simulate=N.
        std::vector<std::string> all = {model.empty() ? "--simulate" : "--simulate=" + model,
                                        "--state", state.string(), "--trace", trace.string()};
        // The command and its arguments go after all the options.
        all.insert(all.end(), args.begin(), args.end());
        return run(all);
    }

    // EXPECT rather than ASSERT: on a missing or damaged state file the backend is still returned,
    // so the test keeps going and reports later mismatches too. It reflects the state left by the
    // last completed run.
    std::unique_ptr<SimulatorBackend> keyboard() {
        auto kb = std::make_unique<SimulatorBackend>(1);
        EXPECT_TRUE(kb->loadState(state)) << "state file missing or damaged";
        return kb;
    }

    // Profiles built here carry a fixed language of en-US before they are saved.
    static std::unique_ptr<ConfigStore> freshStore(int deviceType) {
        auto store = makeStore(deviceType);
        store->language = "en-US";
        return store;
    }
};

// A failing run says why in one line that names the file.
void expectMessage(const Outcome& o, int status, const std::string& subject,
                   const std::string& reason) {
    // The status is checked first with stderr as context. A failing run must print nothing on
    // stdout.
    EXPECT_EQ(o.status, status) << o.err;
    EXPECT_EQ(o.out, "");
    // ASSERT returns from this void helper, so the substring checks below run only on a one-line
    // message.
    ASSERT_EQ(lines(o.err).size(), 1u) << o.err;
    // rfind(prefix, 0) == 0 is a starts-with check. An empty subject, as in the no-keyboard test,
    // always matches.
    EXPECT_EQ(o.err.rfind("qorvantctl: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(subject), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(reason), std::string::npos) << o.err;
}

} // namespace

TEST_F(CtlEndToEnd, DetectAndVersionWithTheirExactReports) {
    // Model 3 is chosen explicitly; the state file records it for the later runs.
    Outcome detect = sim({"detect"}, "3");
    EXPECT_EQ(detect.status, 0) << detect.err;
    EXPECT_EQ(detect.out, "3 537RM(S)ZQ\n");
    EXPECT_EQ(detect.err, "");
    // Detect alone leaves the trace empty, so the version run's reports are the first two lines.
    EXPECT_EQ(readFile(trace), ""); // finding the model exchanges no report

    EXPECT_EQ(sim({"detect"}).out, "3 537RM(S)ZQ\n") << "the state file keeps the model";

    Outcome version = sim({"version"});
    EXPECT_EQ(version.status, 0) << version.err;
    // The expected text is taken from the simulator's own state rather than a literal, so the
    // check follows whatever version text that state holds.
    std::string text = keyboard()->versionText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(version.out, text + "\n");

    // The expected reply repeats the first two bytes of the query and carries the version text
    // from index 2 onward.
    auto reply = body({0x00, 0xF9});
    std::copy(text.begin(), text.end(), reply.begin() + 2);
    // One report out ('>') and one back ('<'), in that order.
    EXPECT_EQ(lines(readFile(trace)),
              (std::vector<std::string>{hexLine('>', body({0x00, 0xF9})), hexLine('<', reply)}));

    // Each run appends to the trace.
    sim({"version"});
    // The second version run adds its own query and reply, giving 2 + 2 = 4 lines.
    EXPECT_EQ(lines(readFile(trace)).size(), 4u);

    for (auto [model, line] : {std::pair{"1", "1 537RM(XRGB)ZQ.BLe\n"},
                               {"2", "2 537RM(S)ZQ.BLe\n"},
                               {"4", "4 537RM(XRGB)ZQ\n"},
                               {"5", "5 537RM(XRGB)ZQ.BLe\n"}}) {
        // run without --state or --trace: each model starts fresh and leaves this test's state
        // file untouched.
        EXPECT_EQ(run({std::string("--simulate=") + model, "detect"}).out, line);
    }
}

TEST_F(CtlEndToEnd, WriteLightSendsTheBacklightReportsExactly) {
    auto store = freshStore(1);
    std::array<std::uint8_t, 324> expected{};
    // Key k gets (k, 2k mod 256, 255 − k), packed at bytes 3(k − 1) to 3(k − 1) + 2. For example,
    // key 2 fills bytes 3..5 with 2, 4, 253, and 108 keys fill all 324 bytes.
    for (int k = 1; k <= 108; ++k) {
        int rgb[3] = {k, (k * 2) & 0xFF, 255 - k};
        for (int c = 0; c < 3; ++c) {
            store->lightTable[k][c] = rgb[c];
            expected[static_cast<std::size_t>(3 * (k - 1) + c)] = static_cast<std::uint8_t>(rgb[c]);
        }
    }
    fs::path profile = dir / "light.pro";
    ASSERT_TRUE(store->saveProfile(profile));

    Outcome o = sim({"write-light", profile.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    // stderr is redirected to a file here, so no progress bar may appear on it.
    EXPECT_EQ(o.err, "") << "no progress bar when stderr is no terminal";

    // After the opening report, 324 bytes go out in pieces of at most 61: five of 61 and one of 19
    // (5 × 61 + 19 = 324). Each piece carries its length at byte 2 and its data from byte 3, and a
    // closing report follows, so 8 lines in all.
    std::vector<std::string> want = {hexLine('>', body({0x00, 0xE1}))};
    for (std::size_t sent = 0; sent < 324;) {
        std::size_t n = std::min<std::size_t>(61, 324 - sent);
        auto piece = body({0x00, 0xE0, static_cast<std::uint8_t>(n)});
        std::copy_n(expected.begin() + static_cast<long>(sent), n, piece.begin() + 3);
        want.push_back(hexLine('>', piece));
        sent += n;
    }
    want.push_back(hexLine('>', body({}, 0xE6)));
    EXPECT_EQ(lines(readFile(trace)), want);
    // light() holds the same 324-byte layout that was built above.
    EXPECT_EQ(keyboard()->light(), expected) << "the state file holds what was written";
}

TEST_F(CtlEndToEnd, WriteThenReadGivesTheAssignmentsBack) {
    auto store = freshStore(1);
    // Builds a list record with the given SizeOfView, cleared and then filled with the items in
    // order.
    auto list = [](std::vector<std::u16string> items, int sizeOfView) {
        ListRecord l;
        l.SizeOfView = sizeOfView;
        l.clear();
        for (auto& item : items) {
            l.setOrAppend(20000, item);
        }
        return l;
    };
    store->keyMode[5][0] = 2; // combination
    store->keyLists[5][0].copyFrom(list({u"LCTRL", u"C"}, 6));
    store->keyMode[10][1] = 3; // macro with per-item delays
    // The " Down" suffixes are not kept: the items read back as "A", "<50 ms>", "B" and show as
    // "A,50,B".
    ListRecord macro = list({u"A Down", u"<50 ms>", u"B Down"}, 9);
    macro.Cycles = 3;
    store->keyLists[10][1].copyFrom(macro);
    store->keyMode[20][0] = 4; // emulation
    ListRecord emulation = list({u"W"}, 9);
    emulation.Delay = 100;
    store->keyLists[20][0].copyFrom(emulation);
    store->keyMode[30][0] = 6; // left double click
    store->keyHwCode[30][0] = 199;
    store->keyMode[40][0] = 0; // cleared
    store->lightTable[1][0] = 200;
    store->lightTable[108][2] = 7;
    fs::path profile = dir / "in.pro";
    fs::path back = dir / "back.pro";
    ASSERT_TRUE(store->saveProfile(profile));

    Outcome write = sim({"write", profile.string()});
    ASSERT_EQ(write.status, 0) << write.err;
    auto reports = lines(readFile(trace));
    // Keys first (start, 216 slots with one extra chunk at most, end), then the light.
    ASSERT_GE(reports.size(), 218u + 8u);
    EXPECT_EQ(reports.front(), hexLine('>', body({0x00, 0xF1})));
    // The report just before the light's 8 lines; it is built as body({0x00}, 0xF6).
    EXPECT_EQ(reports[reports.size() - 9], hexLine('>', body({0x00}, 0xF6)));
    EXPECT_EQ(reports.back(), hexLine('>', body({}, 0xE6)));
    // Key 5, top layer: a normal record of LCTRL and C.
    EXPECT_EQ(reports[5], hexLine('>', body({0x00, 0xF0, 1, 5, 0, 2, 0x43, 0x3A})));

    // The keyboard's memory now comes from the state file written by the previous run.
    Outcome read = sim({"read", back.string()});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "");
    // The six entries are keyboard.state, trace.log, in.pro, back.pro, stdout.txt and stderr.txt,
    // so read leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6)
        << "only the state, trace, two profiles and the captured outputs are left";

    auto result = freshStore(1);
    ASSERT_TRUE(result->loadProfile(back));
    EXPECT_EQ(result->keyMode[5][0], 2);
    EXPECT_EQ(result->keyDisplayText(5, 0), u"LCTRL | C");
    EXPECT_EQ(result->keyMode[10][1], 3);
    EXPECT_EQ(result->keyLists[10][1].items, (std::vector<std::u16string>{u"A", u"<50 ms>", u"B"}));
    EXPECT_EQ(result->keyLists[10][1].Cycles, 3);
    EXPECT_EQ(result->keyMode[20][0], 4);
    EXPECT_EQ(result->keyLists[20][0].Delay, 100);
    EXPECT_EQ(result->keyMode[30][0], 6);
    EXPECT_EQ(result->keyHwCode[30][0], 199);
    EXPECT_EQ(result->keyMode[40][0], 0);
    EXPECT_EQ(result->keyMode[1][0], 1); // untouched keys keep their factory codes
    EXPECT_EQ(result->keyHwCode[1][0], 1);
    EXPECT_EQ(result->lightTable[1][0], 200);
    EXPECT_EQ(result->lightTable[108][2], 7);

    // show runs without the simulator; it reads only the profile file.
    Outcome show = run({"show", back.string()});
    ASSERT_EQ(show.status, 0) << show.err;
    auto shown = lines(show.out);
    ASSERT_EQ(shown.size(), 216u);
    EXPECT_EQ(shown[0], "1 0 Single ESC");
    EXPECT_EQ(shown[8], "5 0 Combo LCTRL | C");
    EXPECT_EQ(shown[19], "10 1 Macro A,50,B");
    EXPECT_EQ(shown[38], "20 0 Emulation W");
    EXPECT_EQ(shown[58], "30 0 Mouse Left Double Click");
    // The trailing space remains because the cleared key's item text is empty.
    EXPECT_EQ(shown[78], "40 0 Not set ");
    EXPECT_EQ(shown[143], "72 1 Function FN");

    // With zh-CN the mode word is translated, while the item names stay as stored.
    Outcome zh = run({"--lang", "zh-CN", "show", back.string()});
    EXPECT_EQ(lines(zh.out)[8], "5 0 组合键 LCTRL | C");
}

TEST_F(CtlEndToEnd, CountersFollowTheSimulatedPresses) {
    Outcome none = sim({"counters"});
    ASSERT_EQ(none.status, 0) << none.err;
    auto quiet = lines(none.out);
    // 108 counter lines plus the most and least lines. With every count at zero, both show "-".
    ASSERT_EQ(quiet.size(), 110u);
    EXPECT_EQ(quiet[0], "1 Esc 0");
    EXPECT_EQ(quiet[107], "108 KPEnter 0");
    EXPECT_EQ(quiet[108], "most: -");
    EXPECT_EQ(quiet[109], "least: -");

    // sim-press KEY N adds N presses, and without N adds one. So key 54 gets 1 + 2 = 3.
    ASSERT_EQ(sim({"sim-press", "7", "10"}).status, 0);
    ASSERT_EQ(sim({"sim-press", "9", "10"}).status, 0);
    ASSERT_EQ(sim({"sim-press", "54"}).status, 0);
    ASSERT_EQ(sim({"sim-press", "54", "2"}).status, 0);
    EXPECT_EQ(keyboard()->counter(54), 3u);

    Outcome some = sim({"counters"});
    ASSERT_EQ(some.status, 0) << some.err;
    auto counted = lines(some.out);
    ASSERT_EQ(counted.size(), 110u);
    EXPECT_EQ(counted[6], "7 F6 10");
    EXPECT_EQ(counted[8], "9 F8 10");
    EXPECT_EQ(counted[53], "54 Enter 3");
    EXPECT_EQ(counted[108], "most: F6"); // the tie goes to the lower key
    // Keys 7 and 9 have 10 and key 54 has 3, while all the rest have 0. Enter being least shows
    // that keys never pressed are left out of that choice.
    EXPECT_EQ(counted[109], "least: Enter");

    // Without a state file every run starts from a fresh keyboard.
    EXPECT_EQ(lines(run({"--simulate", "counters"}).out)[6], "7 F6 0");
}

TEST_F(CtlEndToEnd, FirmwareIsDownloadedOnlyWhenNameAndContentAreRight) {
    fs::path good = dir / "537RM(XRGB)ZQ.BLe_V2.00.bin";
    // The file name must carry the model name; the content is an Intel HEX image from the helper.
    writeFile(good, intelHexImage(20));
    Outcome ok = sim({"firmware", good.string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("The Firmware is downloaded successfully."), std::string::npos);
    auto kb = keyboard();
    // 21 records stored; the trace holds 23 lines, which are those 21 record reports plus the
    // version query and its reply.
    EXPECT_EQ(kb->firmwareRecords().size(), 21u);
    EXPECT_EQ(kb->invalidFirmwareRecords(), 0u);
    auto reports = lines(readFile(trace));
    // The records, then the version query: the keyboard acknowledges no record, so what it
    // says of itself afterwards is all there is to show.
    ASSERT_EQ(reports.size(), 23u);
    // The last record report carries the Intel HEX end-of-file record, ":00000001FF", byte for
    // byte.
    EXPECT_EQ(reports[20], hexLine('>', body({0x00, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF})));
    EXPECT_EQ(reports[21], hexLine('>', body({0x00, 0xF9})));
    EXPECT_NE(ok.out.find("Version the keyboard reports now: " + kb->versionText() + "\n"),
              std::string::npos)
        << ok.out;

    struct Refusal {
        std::string name;
        std::string text;
        std::string reason;
        std::string model;
    };
    std::string badSum = intelHexImage(3);
    badSum[10] = badSum[10] == '0' ? '1' : '0';
    // The file name is checked before the content. The last entry's content is not hex at all, yet
    // it is refused for its name on a model-3 keyboard. That model-3 run uses no state file, so
    // the downloaded image stays intact.
    const Refusal refusals[] = {
        {"537RM(S)ZQ_V2.00.bin", intelHexImage(2), "does not match,please select 537RM(XRGB)ZQ.BLe",
         ""},
        {"x537RM(XRGB)ZQ.BLe_V2.bin", intelHexImage(2), "does not match", ""},
        {"537RM(XRGB)ZQ.BLe_sum.bin", badSum, "line 1: checksum", ""},
        {"537RM(XRGB)ZQ.BLe_cut.bin", intelHexImage(4).substr(0, 90), "end-of-file", ""},
        {"537RM(XRGB)ZQ.BLe_text.bin", "hello\r\n", "':'", ""},
        {"537RM(XRGB)ZQ.BLe_V1.bin", "not hex", "does not match,please select 537RM(S)ZQ ", "3"},
    };
    for (const auto& r : refusals) {
        // The trace is removed before each attempt, so any report sent by a refused file would
        // show up as a non-empty trace.
        fs::remove(trace);
        fs::path file = dir / r.name;
        writeFile(file, r.text);
        Outcome refused = r.model.empty() ? sim({"firmware", file.string()})
                                          : run({"--simulate=" + r.model, "--trace", trace.string(),
                                                 "firmware", file.string()});
        expectMessage(refused, 2, file.string(), r.reason);
        // Passes whether the trace was never created or was created empty.
        EXPECT_FALSE(fs::exists(trace) && !readFile(trace).empty()) << r.name << ": sent reports";
    }
    // The state file still holds the 21 records from the good download.
    EXPECT_EQ(keyboard()->firmwareRecords().size(), 21u) << "refused files sent nothing";

    expectMessage(sim({"firmware", (dir / "537RM(XRGB)ZQ.BLe_missing.bin").string()}), 2,
                  "537RM(XRGB)ZQ.BLe_missing.bin", "Can't open firmware file");
}

TEST_F(CtlEndToEnd, DefaultsAreTheModelsFactoryConfiguration) {
    fs::path one = dir / "one.pro";
    fs::path three = dir / "three.pro";
    ASSERT_EQ(run({"--simulate", "defaults", one.string()}).status, 0);
    ASSERT_EQ(run({"--simulate=3", "defaults", three.string()}).status, 0);
    auto showOne = lines(run({"show", one.string()}).out);
    auto showThree = lines(run({"show", three.string()}).out);
    ASSERT_EQ(showOne.size(), 216u);
    ASSERT_EQ(showThree.size(), 216u);
    EXPECT_EQ(showOne[3].substr(0, 15), "2 1 Multimedia ");
    EXPECT_EQ(showThree[3], "2 1 Not set ");
    // A profile begins with the XML declaration and CRLF, followed by a root element named after
    // the model.
    EXPECT_EQ(
        readFile(one).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<537RM(XRGB)ZQ.BLe>", 0),
        0u);

    // A fresh simulated keyboard already holds these: reading it gives the same profile.
    fs::path read = dir / "read.pro";
    // A fresh model-3 keyboard read back gives the same 216 shown lines as its defaults.
    ASSERT_EQ(run({"--simulate=3", "read", read.string()}).status, 0);
    EXPECT_EQ(lines(run({"show", read.string()}).out), showThree);
}

TEST_F(CtlEndToEnd, BadInputIsRefusedWithExitTwoAndNothingIsLost) {
    fs::path missing = dir / "missing.pro";
    fs::path garbage = dir / "garbage.pro";
    writeFile(garbage, "this is no profile\n");
    fs::path folder = dir / "folder.pro";
    fs::create_directory(folder);

    // Each kind of unreadable path gets its own reason, and each is named in the one message line.
    expectMessage(run({"show", missing.string()}), 2, missing.string(), "No such file");
    expectMessage(run({"show", garbage.string()}), 2, garbage.string(), "not a valid profile");
    expectMessage(run({"show", folder.string()}), 2, folder.string(), "directory");
    expectMessage(run({"show", "/dev/zero"}), 2, "/dev/zero", "not a regular file");
    fs::path pipe = dir / "pipe.pro";
    // Opening a FIFO for reading blocks until a writer appears. The tool must refuse it by its
    // file type, or this run would hang until the timeout.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    expectMessage(run({"show", pipe.string()}), 2, pipe.string(), "not a regular file");
    fs::path firmwarePipe = dir / "537RM(XRGB)ZQ.BLe_pipe.bin";
    ASSERT_EQ(mkfifo(firmwarePipe.c_str(), 0600), 0);
    expectMessage(run({"--simulate", "firmware", firmwarePipe.string()}), 2, firmwarePipe.string(),
                  "not a regular file");
    expectMessage(run({"--simulate", "firmware", "/dev/zero"}), 2, "/dev/zero",
                  "not a regular file");
    // /dev/null is not accepted as a state file.
    expectMessage(run({"--simulate", "--state", "/dev/null", "detect"}), 2, "/dev/null",
                  "state file");
    expectMessage(sim({"write", garbage.string()}), 2, garbage.string(), "not a valid profile");
    // The refused profile must not reach the keyboard, so the trace stays absent or empty.
    EXPECT_FALSE(fs::exists(trace) && !readFile(trace).empty()) << "a bad profile sent reports";

    // A damaged state file is refused and left as it is.
    writeFile(state, "QORVANT-SIM-STATE 1\nmodel 1\n");
    expectMessage(sim({"counters"}), 2, state.string(), "state file");
    // The refused file is left byte for byte as it was written.
    EXPECT_EQ(readFile(state), "QORVANT-SIM-STATE 1\nmodel 1\n");

    // A state file of one model is not taken for another.
    fs::remove(state);
    // This first run creates the state file as model 2. Asking for model 4 with the same file is
    // then refused, and the message names model 2.
    ASSERT_EQ(sim({"version"}, "2").status, 0);
    expectMessage(sim({"version"}, "4"), 2, state.string(), "model 2");

    fs::path noFolder = dir / "no" / "such" / "folder.pro";
    // The parent folders do not exist, so the output cannot be written.
    expectMessage(sim({"read", noFolder.string()}), 2, noFolder.string(), "cannot write");

    struct Usage {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Each usage error exits 2 with one message line that mentions the given text. --state and
    // sim-press both require --simulate, key numbers must lie in 1..108, and a trace in a missing
    // folder is refused.
    const Usage usages[] = {
        {{}, "no command"},
        {{"launch"}, "launch"},
        {{"--simulate=9", "detect"}, "9"},
        {{"--lang", "de-DE", "detect"}, "de-DE"},
        {{"--state", state.string(), "detect"}, "--simulate"},
        {{"sim-press", "1"}, "--simulate"},
        {{"--simulate", "sim-press", "0"}, "1..108"},
        {{"--simulate", "sim-press", "109"}, "1..108"},
        {{"--simulate", "sim-press", "5", "many"}, "many"},
        {{"write"}, "PROFILE"},
        {{"--trace", (dir / "no" / "t.log").string(), "--simulate", "detect"}, "t.log"},
    };
    for (const auto& u : usages) {
        Outcome o = run(u.args);
        EXPECT_EQ(o.status, 2) << u.mentions << ": " << o.err;
        EXPECT_EQ(lines(o.err).size(), 1u) << o.err;
        EXPECT_NE(o.err.find(u.mentions), std::string::npos) << o.err;
    }

    Outcome zh = run({"--lang", "zh-CN", "show", garbage.string()});
    expectMessage(zh, 2, garbage.string(), "不是有效的配置文件");

    Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // The help text lists sim-press with its optional count.
    EXPECT_NE(help.out.find("sim-press KEY [N]"), std::string::npos);
}

TEST_F(CtlEndToEnd, NoKeyboardMeansExitOne) {
    // No keyboard of the family is attached to a test machine; the USB path must say so
    // rather than hang or pretend.
    for (const char* command : {"detect", "version", "counters"}) {
        // Without --simulate the USB path is used. Exit 1 separates this from the exit 2 given for
        // bad input, and the empty subject matches any message.
        Outcome o = run({command});
        expectMessage(o, 1, "", "Keyboard is not connected!");
    }
    fs::path profile = dir / "p.pro";
    expectMessage(run({"defaults", profile.string()}), 1, "", "Keyboard is not connected!");
    // A failed defaults run creates no profile file.
    EXPECT_FALSE(fs::exists(profile));
}

TEST_F(CtlEndToEnd, ShippedExampleSurvivesTheKeyboardUnchanged) {
    // What the demo does: the example written to the keyboard and read back shows exactly
    // as the example itself.
    const std::string example = QORVANT_EXAMPLE_PROFILE;
    Outcome shown = run({"show", example});
    ASSERT_EQ(shown.status, 0) << shown.err;
    ASSERT_EQ(sim({"write", example}).status, 0);
    fs::path back = dir / "back.pro";
    ASSERT_EQ(sim({"read", back.string()}).status, 0);
    Outcome again = run({"show", back.string()});
    EXPECT_EQ(again.out, shown.out);
    // Key 13, layer 1 is a macro whose letters show with 20 between them.
    EXPECT_NE(shown.out.find("\n13 1 Macro H,20,H,20,I,20,I\n"), std::string::npos);
}

TEST_F(CtlEndToEnd, ControlCharactersReachNoTerminal) {
    // A keyboard whose version text would clear the screen and retitle the terminal.
    {
        SimulatorBackend kb(1);
        kb.setVersionText("V1\x1b[2J\x1b]0;x\x07");
        ASSERT_TRUE(kb.saveState(state));
    }
    Outcome version = sim({"version"});
    EXPECT_EQ(version.status, 0) << version.err;
    // Control bytes reach stdout only as literal \x escapes, so the ESC and BEL bytes never get to
    // a terminal.
    EXPECT_EQ(version.out, "V1\\x1b[2J\\x1b]0;x\\x07\n");

    // Item names that carry an escape sequence and a right-to-left override.
    auto store = freshStore(1);
    assignList(*store, 5, 0, 2, {u"A", u"B"});
    const fs::path saved = dir / "plain.pro";
    ASSERT_TRUE(store->saveProfile(saved));
    std::string text = readFile(saved);
    for (auto [from, to] :
         {std::pair{"t1=\"A\"", "t1=\"A&#27;[31m\""}, std::pair{"t1=\"B\"", "t1=\"&#x202e;B\""}}) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(from).size(), to);
    }
    const fs::path named = dir / "named.pro";
    writeFile(named, text);
    auto loaded = freshStore(1);
    ASSERT_TRUE(loaded->loadProfile(named));
    // In memory the names keep the raw characters; only printing escapes them.
    EXPECT_EQ(loaded->keyDisplayText(5, 0), u"A\x1b[31m | \u202e"
                                            u"B"); // kept as written
    Outcome show = run({"show", named.string()});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(lines(show.out)[8], "5 0 Combo A\\x1b[31m | \\u202eB");

    // A file name is printed the same way.
    Outcome missing = run({"show", (dir / "a\x1b[2Jb.pro").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("a\\x1b[2Jb.pro"), std::string::npos) << missing.err;
    // No raw ESC byte appears anywhere in the message.
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);
}

TEST_F(CtlEndToEnd, APipeGivenForAnyFileIsRefusedWithoutWaiting) {
    const fs::path pipe = dir / "537RM(XRGB)ZQ.BLe_pipe.pro";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string p = pipe.string();
    // Every file argument is covered: inputs, the state file, and outputs that read and defaults
    // would create.
    const std::vector<std::string> runs[] = {
        {"show", p},
        {"--simulate", "write-keys", p},
        {"--simulate", "write-light", p},
        {"--simulate", "write", p},
        {"--simulate", "firmware", p},
        {"--simulate", "--state", p, "detect"},
        {"--simulate", "read", p}, // a pipe is not replaced by a file either
        {"--simulate", "defaults", p},
    };
    for (const auto& args : runs) {
        Outcome o = run(args);
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        expectMessage(o, 2, p, "not a regular file");
        // After every refusal the path is still a FIFO; nothing was opened on it or put in its
        // place. joined only labels a failure.
        EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo) << joined;
    }
}

TEST_F(CtlEndToEnd, ACutProfileIsRefusedAndNothingReachesTheKeyboard) {
    // The example is read from the macro's path; an empty read stops the test.
    const std::string example = readFile(QORVANT_EXAMPLE_PROFILE);
    ASSERT_FALSE(example.empty());
    // This run creates the state file whose bytes every refused write must leave unchanged.
    ASSERT_EQ(sim({"detect"}).status, 0);
    std::string keyboardBefore = readFile(state);
    // Returns the position of text in the example plus offset. The cut keeps everything before
    // that position.
    auto at = [&](const std::string& text, long offset = 0) {
        const std::size_t found = example.find(text);
        EXPECT_NE(found, std::string::npos) << text;
        return found + static_cast<std::size_t>(offset);
    };
    const std::size_t end = example.size();
    // Each entry gives the cut length and the element the message must report as still open ("root
    // <...>" when only the root is open). An empty open means the cut profile is still complete.
    const struct {
        std::size_t cut;
        std::string open;
    } cuts[] = {
        {end - 43, "<CurrentSettings>"}, // the "head -c -43"
        {end - 2, ""},                   // only the last line break: complete
        {at("<PredefinedMacro", 7), "root <537RM(XRGB)ZQ.BLe>"},
        {at("IsAutoInterval", 3), "<PredefinedCombo>"},
        {at("t1=\"", 6), "<PredefinedCombo>"},
        {at("</PredefinedMacro>", 4), "<PredefinedMacro>"},
        {at("<BackgroundLightSettings>"), "root <537RM(XRGB)ZQ.BLe>"},
        {at("<AREA ID=\"60\""), "<BackgroundLightSettings>"},
        {at("<AREA ID=\"60\"", 14), "<BackgroundLightSettings>"},
        {at("<KEY ID=\"13\" Level=\"1\""), "<CurrentSettings>"},
        {at("<KEY ID=\"13\" Level=\"1\"", 70), "<CurrentSettings>"},
        {at("</CurrentSettings>", 19), "root <537RM(XRGB)ZQ.BLe>"},
        {end - 5, "root <537RM(XRGB)ZQ.BLe>"},
    };
    const fs::path cut = dir / "cut.pro";
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.cut);
        writeFile(cut, example.substr(0, c.cut));
        fs::remove(trace);
        const Outcome shown = run({"show", cut.string()});
        const Outcome written = sim({"write-keys", cut.string()});
        // A complete profile is written for real, so the baseline for later refusals becomes the
        // new state.
        if (c.open.empty()) {
            EXPECT_EQ(shown.status, 0) << shown.err;
            EXPECT_EQ(written.status, 0) << written.err;
            keyboardBefore = readFile(state);
            continue;
        }
        // show and write-keys refuse a cut profile with the same kind of message.
        for (const Outcome* o : {&shown, &written})
            expectMessage(*o, 2, cut.string(), "not a complete profile (cut short?): ");
        EXPECT_NE(written.err.find(c.open), std::string::npos) << written.err;
        EXPECT_FALSE(fs::exists(trace) && !readFile(trace).empty()) << "reports were sent";
        // The state file is byte for byte what it was before, so nothing was stored.
        EXPECT_TRUE(readFile(state) == keyboardBefore);
    }
}

TEST_F(CtlEndToEnd, NumbersOutsideTheirRangesAreClampedWithAWarningEach) {
    auto store = freshStore(1);
    store->lightTable[1][0] = 200;
    // assignList returns a reference to the stored list, so setting IsAutoInterval changes the
    // profile that is saved next.
    ListRecord& macro = assignList(*store, 13, 1, 3, {u"A Down", u"B Down"});
    macro.IsAutoInterval = true;
    const fs::path saved = dir / "saved.pro";
    ASSERT_TRUE(store->saveProfile(saved));
    std::string text = readFile(saved);
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto found = text.find(from);
        ASSERT_NE(found, std::string::npos) << from;
        text.replace(found, from.size(), to);
    };
    // Red 200 becomes 256 and Blue 0 becomes 300, both above the 0..255 range.
    replace("<AREA ID=\"1\" Red=\"200\" Green=\"0\" Blue=\"0\"/>",
            "<AREA ID=\"1\" Red=\"256\" Green=\"0\" Blue=\"300\"/>");
    const std::string key13 = "<KEY ID=\"13\" Level=\"1\" Mode=\"3\"";
    // The search starts after key 13's element, so the Cycles and PlayMode changed are those of
    // that key's list. The lengths 10 and 12 are the sizes of Cycles="1" and PlayMode="0".
    const std::size_t list = text.find("<List", text.find(key13));
    text.replace(text.find("Cycles=\"1\"", list), 10, "Cycles=\"-5\"");
    text.replace(text.find("PlayMode=\"0\"", list), 12, "PlayMode=\"5\"");
    const fs::path wild = dir / "wild.pro";
    writeFile(wild, text);

    const Outcome o = sim({"write", wild.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    const auto warnings = lines(o.err);
    // Four warnings in file order, and the write still exits 0.
    ASSERT_EQ(warnings.size(), 4u) << o.err;
    const std::string prefix = "qorvantctl: " + wild.string() + ": line ";
    for (const auto& w : warnings)
        EXPECT_EQ(w.rfind(prefix, 0), 0u) << w;
    // Values above a range become its maximum and values below become its minimum: 256 → 255, 300
    // → 255, −5 → 0, 5 → 2.
    EXPECT_NE(warnings[0].find(": Red=256 is outside 0..255; 255 is used"), std::string::npos);
    EXPECT_NE(warnings[1].find(": Blue=300 is outside 0..255; 255 is used"), std::string::npos);
    EXPECT_NE(warnings[2].find(": Cycles=-5 is outside 0..255; 0 is used"), std::string::npos);
    EXPECT_NE(warnings[3].find(": PlayMode=5 is outside 0..2; 2 is used"), std::string::npos);

    // What the keyboard holds is what the user most likely meant.
    auto kb = keyboard();
    EXPECT_EQ(kb->light()[0], 255);
    EXPECT_EQ(kb->light()[2], 255);
    // Index 108 + 12 is used here for key 13 on layer 1.
    const auto record = kb->storedRecord(108 + 12);
    ASSERT_EQ(record.size(), 64u);
    EXPECT_EQ(record[4], 4); // a macro of play mode 2, not an empty key
    const fs::path back = dir / "back.pro";
    ASSERT_EQ(sim({"read", back.string()}).status, 0);
    EXPECT_EQ(lines(run({"show", back.string()}).out)[25], "13 1 Macro A,B");

    const Outcome zh = run({"--lang", "zh-CN", "show", wild.string()});
    // show warns too, and in the chosen language.
    EXPECT_NE(zh.err.find("：Red=256 超出 0..255，改用 255"), std::string::npos) << zh.err;
}

TEST_F(CtlEndToEnd, MessagesSayWhyAProfileCannotBeReadOrWritten) {
    const fs::path huge = dir / "huge.pro";
    writeFile(huge, "<?xml version=\"1.0\"?>\r\n");
    // 300 << 20 is 314 572 800 bytes, 300 MiB, which is over the 256 MiB limit.
    fs::resize_file(huge, std::uintmax_t(300) << 20); // sparse: no disk space taken
    expectMessage(run({"show", huge.string()}), 2, huge.string(),
                  "cannot read the profile: larger than the limit of 256 MiB");
    expectMessage(run({"--lang", "zh-CN", "show", huge.string()}), 2, huge.string(),
                  "无法读取配置文件：超过 256 MiB 的上限");

    if (geteuid() != 0) { // root writes anywhere
        const fs::path locked = dir / "locked";
        fs::create_directory(locked);
        // Read and search only, with no write, so creating p.pro inside fails.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        expectMessage(sim({"read", (locked / "p.pro").string()}), 2, "p.pro",
                      "cannot write the profile: Permission denied");
        // Gives the owner write access back, so the folder's contents can be removed again.
        fs::permissions(locked, fs::perms::owner_all);
    }

    // A save killed half-way left its temporary file; the next save here removes it.
    const std::string stale = temporaryFileName(dir / "p.pro", endedProcessId());
    writeFile(dir / stale, "half a profile");
    // A save to the same target removes that stale temporary file.
    ASSERT_EQ(sim({"defaults", (dir / "p.pro").string()}).status, 0);
    EXPECT_FALSE(fs::exists(dir / stale));
}
