#include "Ctl.h"

#include "CommandLine.h"
#include "KeyEdit.h"
#include "Progress.h"
#include "Text.h"
#include "TraceBackend.h"

#include "app/config/ConfigStore.h"
#include "app/config/KeyCaptions.h"
#include "app/config/ModelTable.h"
#include "app/profile/ProfileFile.h"
#include "library/firmware/FirmwareFile.h"
#include "library/interface/KeyboardAccess.h"
#include "library/platform/Files.h"
#include "library/platform/Messages.h"
#include "library/transport/HidBackend.h"
#include "simulator/SimulatorSession.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

namespace qorvantctl {

namespace {

namespace fs = std::filesystem;

// The window that progress messages are addressed to; the tool has no windows, so any
// non-zero handle of its own will do.
constexpr WindowHandle kProgressWindow = 0x5143;

// Progress of a key transfer arrives as the slot just sent or read, 0..215; the firmware
// download reports on a 0..150 scale.
constexpr long kLastKeySlot = 215;
constexpr long kFirmwareScale = 150;

// A macro file of set: the longest macro a key can take, one item a line, fits well.
constexpr std::uintmax_t kMaxMacroFileBytes = 4u << 20;

// Thrown inside a run and turned into a one-line message and an exit status at its end;
// nothing of it crosses the tool's boundary.
struct Failure {
    int status;
    std::string subject; // the file or the thing the message is about; may be empty
    Message reason;
    Message advice = {}; // lines printed as they are under the message; may be empty
};

Message systemReason(int error) {
    std::string text = std::generic_category().message(error);
    return Message{text, text};
}

// The key's caption on the keyboard picture; "-" for no key.
std::string keyName(int keyIndex) {
    return keyIndex >= 1 && keyIndex <= kKeyCount ? toUtf8(keyCaption(keyIndex)) : "-";
}

std::string replaceLineBreaks(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// A CSV field: quoted where it holds a comma, a quote or a line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

// A JSON string of UTF-8 text.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// One line on err: "qorvantctl: SUBJECT: REASON", nothing in it acting on a terminal.
void printMessage(std::FILE* err, const std::string& language, const std::string& subject,
                  const Message& reason);
// Lines under a message, each made printable.
void printAdvice(std::FILE* err, const std::string& language, const Message& advice);

class Run {
public:
    Run(const Options& options, std::FILE* out, std::FILE* err, bool progressOnErr,
        const SimulatorHook& simulatorHook)
        : o(options), out(out), err(err), progress(err, progressOnErr),
          simulatorHook(simulatorHook) {}

    ~Run() {
        progress.finish();
        // The store closes the keyboard before the backend it was opened through goes.
        store.reset();
        setMessageSink(nullptr);
        setHidBackend(nullptr);
    }

    int execute();

    const std::string& language() const { return o.language; }

private:
    const Options& o;
    std::FILE* out;
    std::FILE* err;
    ProgressBar progress;
    const SimulatorHook& simulatorHook;
    std::unique_ptr<ConfigStore> store;
    std::shared_ptr<ReportLog> log;
    std::unique_ptr<SimulatorSession> simulator;

    [[noreturn]] void fail(int status, std::string subject, Message reason) {
        throw Failure{status, std::move(subject), std::move(reason)};
    }

    void print(const std::string& text) { std::fputs(text.c_str(), out); }

    void setUpStore();
    void setUpLink();
    void saveSimulatorState();
    int detectModel();
    // Takes a detected model as the store's; no keyboard (0) ends the run with status 1.
    int acceptModel(int type);
    void openKeyboard();
    void loadProfile(const std::string& file);
    void saveProfile(const std::string& file);
    // Runs one keyboard transfer: the link failure flag is fresh for it, the simulated
    // keyboard's memory is saved after it, and a failure ends the run with status 1.
    template <typename Transfer> void transfer(const Message& what, Transfer&& body);

    void cmdDetect();
    void cmdVersion();
    void cmdWriteKeys(bool keys, bool light);
    void cmdRead();
    void cmdCounters();
    void cmdShow();
    void cmdDefaults();
    void cmdFirmware();
    void cmdSimPress();
    void cmdSet();
    void cmdLight();
    int cmdDiff();

    // The profile a key command edits: loaded when it exists, else the defaults of the
    // keyboard's model (the only time such a command asks the keyboard).
    void loadOrCreateProfile(const std::string& file);
    // Reads back the key definitions just written and prints every key and layer the
    // keyboard holds otherwise; returns how many.
    std::size_t verifyKeys();
};

void Run::setUpStore() {
    store = std::make_unique<ConfigStore>();
    store->initNameTables();
    store->language = o.language;
}

void Run::setUpLink() {
    log = std::make_shared<ReportLog>();
    if (o.tracePath && !log->openTrace(*o.tracePath)) {
        int error = errno;
        fail(kExitUsage, o.tracePath->string(),
             Message{"cannot open the trace file: " + systemReason(error).en,
                     "无法打开跟踪文件：" + systemReason(error).en});
    }
    std::shared_ptr<HidBackend> inner;
    if (o.simulate) {
        simulator = std::make_unique<SimulatorSession>(o);
        FileResult file;
        const SimulatorSession::Fault fault = simulator->open(&file);
        if (fault != SimulatorSession::Fault::None) {
            fail(kExitUsage, o.statePath->string(), simulator->reason(fault, file));
        }
        if (simulatorHook) {
            simulatorHook(*simulator->keyboard());
        }
        inner = simulator->keyboard();
    } else {
        inner = makeHidapiBackend();
    }
    setHidBackend(std::make_shared<TraceBackend>(inner, log));
    setMessageSink([this](WindowHandle window, unsigned msg, std::uintptr_t w, std::intptr_t) {
        if (window == kProgressWindow && msg == kMsgProgress) {
            progress.step(static_cast<long>(w));
        }
    });
}

void Run::saveSimulatorState() {
    FileResult file;
    if (simulator && !simulator->save(&file)) {
        fail(kExitDevice, o.statePath->string(),
             simulator->reason(SimulatorSession::Fault::CannotSave, file));
    }
}

int Run::detectModel() {
    return acceptModel(store->device.DetectDeviceType());
}

int Run::acceptModel(int type) {
    if (type == 0) {
        fail(kExitDevice, "", Message{"Keyboard is not connected!", "键盘未连接！"});
    }
    store->deviceType = type;
    return type;
}

void Run::openKeyboard() {
    detectModel();
    if (!store->device.__createDev()) {
        fail(kExitDevice, "", Message{"Keyboard is not connected!", "键盘未连接！"});
    }
    // Every transfer would fail; the user is told why, and what gives access.
    if (store->device.keyboardAccessDenied()) {
        throw Failure{kExitDevice, "", keyboardAccessProblem(), keyboardAccessFix()};
    }
}

void Run::loadProfile(const std::string& file) {
    const ProfileLoad report = loadProfileFile(*store, file);
    if (!report.ok()) {
        fail(kExitUsage, file, profileLoadReason(report));
    }
    // What the keyboard will receive differs from what the file says: one line each.
    for (const ProfileClamp& clamp : report.clamps) {
        printMessage(err, o.language, file, profileClampWarning(clamp));
    }
}

void Run::saveProfile(const std::string& file) {
    // The profile writer replaces a file only by a complete one, through a symbolic link
    // onto the file it names, and keeps the file's permissions.
    const FileResult saved = saveProfileFile(*store, file);
    if (!saved.ok()) {
        const Message why = fileFaultReason(saved);
        fail(kExitUsage, file,
             Message{"cannot write the profile: " + why.en, "无法写入配置文件：" + why.zh});
    }
}

template <typename Transfer> void Run::transfer(const Message& what, Transfer&& body) {
    log->resetFailure();
    const bool done = body();
    progress.finish();
    const bool linkFailed = log->linkFailed();
    saveSimulatorState();
    if (linkFailed) {
        fail(kExitDevice, "",
             Message{what.en + ": the keyboard did not answer, or it was disconnected",
                     what.zh + "：键盘没有应答，或已断开连接"});
    }
    if (!done) {
        fail(kExitDevice, "",
             Message{what.en + ": the keyboard's answer does not follow its protocol",
                     what.zh + "：键盘的应答不符合通信协议"});
    }
}

void Run::cmdDetect() {
    int type = detectModel();
    print(std::to_string(type) + " " + toUtf8(store->modelName()) + "\n");
}

void Run::cmdVersion() {
    openKeyboard();
    char16_t version[64] = {};
    transfer(Message{"Failed on reading keyboard version infomation", "读取键盘版本失败"},
             [&] { return store->device.ReadKeyboardVersion(version); });
    version[63] = 0;
    print(printable(std::u16string_view(version)) + "\n");
}

void Run::cmdWriteKeys(bool keys, bool light) {
    const std::string& file = o.args[0];
    loadProfile(file);
    openKeyboard();
    std::size_t differences = 0;
    if (keys) {
        progress.start(o.language == "zh-CN" ? "写入按键" : "WriteKeys", kLastKeySlot);
        transfer(Message{"writing the keys to the keyboard failed", "向键盘写入按键失败"},
                 [&] { return store->sendKeysToKeyboard(kProgressWindow); });
        if (o.verify) {
            differences = verifyKeys();
        }
    }
    if (light) {
        transfer(Message{"writing the backlight to the keyboard failed", "向键盘写入背光失败"},
                 [&] { return store->sendLightToKeyboard(); });
    }
    if (differences > 0) {
        const std::string n = std::to_string(differences);
        fail(kExitDevice, file,
             Message{"verifying failed: the keyboard holds " + n +
                         " key definition(s) other than written",
                     "校验失败：键盘中有 " + n + " 个按键定义与写入的不同"});
    }
}

std::size_t Run::verifyKeys() {
    ConfigStore::Readout readout;
    progress.start(o.language == "zh-CN" ? "校验按键" : "Verify", kLastKeySlot);
    transfer(Message{"reading the keys back from the keyboard failed", "从键盘读回按键失败"},
             [&] { return store->readKeysInto(readout, kProgressWindow); });
    const std::vector<KeyDifference> differences = store->readBackDifferences();
    std::string text;
    for (const KeyDifference& d : differences) {
        text += printable(store->describeDifference(d)) + "\n";
    }
    print(text);
    return differences.size();
}

void Run::cmdRead() {
    const std::string& file = o.args[0];
    openKeyboard();
    store->resetToDefaults();
    progress.start(o.language == "zh-CN" ? "读取按键" : "ReadKeys", kLastKeySlot);
    transfer(Message{"reading the keys from the keyboard failed", "从键盘读取按键失败"},
             [&] { return store->readKeysFromKeyboard(kProgressWindow); });
    transfer(Message{"reading the backlight from the keyboard failed", "从键盘读取背光失败"},
             [&] { return store->readLightFromKeyboard(); });
    saveProfile(file);
}

void Run::cmdCounters() {
    openKeyboard();
    transfer(Message{"reading the press counters failed", "读取敲击次数失败"},
             [&] { return store->readCountersFromKeyboard(); });
    std::string text;
    if (o.format == "csv") {
        text = "key,name,count\n";
        for (int key = 1; key <= ConfigStore::kKeyCount; ++key) {
            text += std::to_string(key) + "," + csvField(keyName(key)) + "," +
                    std::to_string(store->pressCounts[key]) + "\n";
        }
    } else if (o.format == "json") {
        // The extremes as key indexes (null for none), beside the names the text form uses.
        const auto extreme = [&](int key) {
            return key >= 1 ? "{\"key\": " + std::to_string(key) +
                                  ", \"name\": " + jsonString(keyName(key)) + "}"
                            : std::string("null");
        };
        text = "{\n  \"keys\": [\n";
        for (int key = 1; key <= ConfigStore::kKeyCount; ++key) {
            text += "    {\"key\": " + std::to_string(key) +
                    ", \"name\": " + jsonString(keyName(key)) +
                    ", \"count\": " + std::to_string(store->pressCounts[key]) + "}" +
                    (key < ConfigStore::kKeyCount ? ",\n" : "\n");
        }
        text += "  ],\n  \"most\": " + extreme(store->mostPressedKey) +
                ",\n  \"least\": " + extreme(store->leastPressedKey) + "\n}\n";
    } else {
        for (int key = 1; key <= ConfigStore::kKeyCount; ++key) {
            text += std::to_string(key) + " " + keyName(key) + " " +
                    std::to_string(store->pressCounts[key]) + "\n";
        }
        text += "most: " + keyName(store->mostPressedKey) + "\n";
        text += "least: " + keyName(store->leastPressedKey) + "\n";
    }
    print(text);
}

void Run::cmdShow() {
    const std::string& file = o.args[0];
    loadProfile(file);
    bool chinese = store->isChinese();
    std::string text;
    for (int key = 1; key <= ConfigStore::kKeyCount; ++key) {
        for (int layer = 0; layer < 2; ++layer) {
            int mode = store->keyMode[key][layer];
            std::string modeName =
                mode >= 0 && mode <= 8
                    ? toUtf8(chinese ? store->modeNamesZh[mode] : store->modeNamesEn[mode])
                    : std::to_string(mode);
            text += std::to_string(key) + " " + std::to_string(layer) + " " + modeName + " " +
                    printable(store->keyDisplayText(key, layer)) + "\n";
        }
    }
    print(text);
}

void Run::cmdDefaults() {
    detectModel();
    store->resetToDefaults();
    saveProfile(o.args[0]);
}

void Run::cmdFirmware() {
    const std::string& file = o.args[0];
    // A file that cannot be read is reported before a missing keyboard; the model (and
    // with it the name the file must carry) is known only once a keyboard is there.
    const int type = store->device.DetectDeviceType();
    const FirmwareCheck check = checkFirmwareFile(file, toUtf8(modelInfo(type).firmwarePrefix));
    const Message reason = firmwareFaultReason(check);
    if (check.fileUnreadable()) {
        fail(kExitUsage, file,
             Message{"Can't open firmware file: " + reason.en, "打开固件文件失败：" + reason.zh});
    }
    acceptModel(type);
    if (check.fault == FirmwareFault::WrongModel) {
        std::string model = toUtf8(store->modelName());
        fail(kExitUsage, file,
             Message{"The firmware does not match,please select " + model + " (" + reason.en + ")",
                     "固件不匹配，请选择" + model + "（" + reason.zh + "）"});
    }
    if (!check.ok()) {
        fail(kExitUsage, file,
             Message{"not a valid Intel HEX file: " + reason.en,
                     "不是有效的 Intel HEX 文件：" + reason.zh});
    }
    openKeyboard();
    // The download takes the text with a NUL behind it.
    std::vector<char> data(check.text.begin(), check.text.end());
    data.push_back('\0');
    progress.start(o.language == "zh-CN" ? "固件" : "Firmware", kFirmwareScale);
    transfer(Message{"Firmware download failed.", "固件下载失败!"}, [&] {
        return store->device.WriteFirmwareToKeyboard(
            data.data(), static_cast<int>(check.text.size()), kProgressWindow);
    });
    print(replaceLineBreaks(
              o.language == "zh-CN"
                  ? "固件下载完成。\r\n请勿插拔USB直至三个状态指示灯同时闪烁则固件更新完成，请拔下U"
                    "SB重新上电。"
                  : "The Firmware is downloaded successfully.\r\nPlease keep the USB plug in until "
                    "three indicator lights flash simultaneously.\r\nThen firmware updated "
                    "completely,pleased unplug the USB and plug in.") +
          "\n");
    // The keyboard acknowledges no firmware record: its lights tell whether the update
    // took. What it says of itself afterwards is shown where it answers at all.
    char16_t version[64] = {};
    log->resetFailure();
    const bool answered = store->device.ReadKeyboardVersion(version) && !log->linkFailed();
    version[63] = 0;
    if (answered) {
        print((o.language == "zh-CN" ? "下载后键盘报告的版本："
                                     : "Version the keyboard reports now: ") +
              printable(std::u16string_view(version)) + "\n");
    } else {
        print(o.language == "zh-CN"
                  ? "下载后键盘没有应答版本查询；请以指示灯确认更新完成。\n"
                  : "The keyboard did not answer the version query after the download; its "
                    "indicator lights show when the update is complete.\n");
    }
}

bool parseCount(const std::string& text, long long low, long long high, long long& value) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

void Run::cmdSimPress() {
    long long key = 0;
    long long times = 1;
    if (!parseCount(o.args[0], 1, ConfigStore::kKeyCount, key)) {
        fail(kExitUsage, "sim-press",
             Message{"KEY \"" + o.args[0] + "\" is not a key index 1..108",
                     "按键 \"" + o.args[0] + "\" 不是 1..108 之间的按键编号"});
    }
    if (o.args.size() > 1 && !parseCount(o.args[1], 0, 1'000'000'000, times)) {
        fail(kExitUsage, "sim-press",
             Message{"N \"" + o.args[1] + "\" is not a count 0..1000000000",
                     "次数 \"" + o.args[1] + "\" 不是 0..1000000000 之间的数"});
    }
    simulator->keyboard()->pressKey(static_cast<int>(key), static_cast<int>(times));
}

namespace {

// The model a profile was saved for, by its root element's name; 0 when the file names
// none of the models. Models that share a name share their defaults too.
int profileModel(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t open = head.find("?>");
    open = head.find('<', open == std::string::npos ? 0 : open);
    if (open == std::string::npos) {
        return 0;
    }
    const std::size_t end = head.find_first_of(" \t\r\n/>", open + 1);
    const std::string root = head.substr(open + 1, end == std::string::npos ? 0 : end - open - 1);
    for (int type = 1; type < static_cast<int>(kModelTable.size()); ++type) {
        if (toUtf8(modelInfo(type).name) == root) {
            return type;
        }
    }
    return 0;
}

} // namespace

void Run::loadOrCreateProfile(const std::string& file) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec)) || fs::exists(file, ec)) {
        loadProfile(file);
        store->deviceType = profileModel(file);
        return;
    }
    setUpLink();
    const int type = store->device.DetectDeviceType();
    if (type == 0) {
        fail(kExitDevice, file,
             Message{"the profile does not exist, and no keyboard is connected to take its "
                     "model's defaults from (--simulate=MODEL names a model)",
                     "配置文件不存在，且未连接键盘，无法取得型号的出厂配置（--simulate=MODEL "
                     "可指定型号）"});
    }
    acceptModel(type);
    store->resetToDefaults();
    saveSimulatorState();
}

void Run::cmdSet() {
    const std::string& file = o.args[0];
    const Parsed<int> key = parseKey(o.args[1]);
    if (!key.value) {
        fail(kExitUsage, "set", key.error);
    }
    const Parsed<int> layer = parseLayer(o.args[2]);
    if (!layer.value) {
        fail(kExitUsage, "set", layer.error);
    }
    const auto readMacro = [&](const std::string& path) {
        Parsed<std::string> text;
        std::string bytes;
        const FileResult read = readRegularFile(path, kMaxMacroFileBytes, bytes);
        if (read.ok()) {
            text.value = std::move(bytes);
        } else {
            const Message why = fileFaultReason(read);
            text.error = Message{printable(path) + ": cannot read the macro: " + why.en,
                                 printable(path) + "：无法读取宏文件：" + why.zh};
        }
        return text;
    };
    const std::vector<std::string> words(o.args.begin() + 3, o.args.end());
    const Parsed<AssignmentChange> change = parseAssignment(*store, words, readMacro);
    if (!change.value) {
        fail(kExitUsage, "set", change.error);
    }
    loadOrCreateProfile(file);
    applyChange(*store, *key.value, *layer.value, *change.value);
    saveProfile(file);
    const KeyAssignment now = store->assignment(*key.value, *layer.value);
    print(std::to_string(*key.value) + " " + keyName(*key.value) + " " +
          printable(store->layerName(*layer.value)) + (store->isChinese() ? "：" : ": ") +
          printable(store->describeAssignment(now, false)) + "\n");
}

void Run::cmdLight() {
    const std::string& file = o.args[0];
    std::optional<int> key;
    if (o.args[1] != "all") {
        const Parsed<int> parsed = parseKey(o.args[1]);
        if (!parsed.value) {
            fail(kExitUsage, "light", parsed.error);
        }
        key = parsed.value;
    }
    const Parsed<std::array<int, 3>> colour = parseColour(o.args[2]);
    if (!colour.value) {
        fail(kExitUsage, "light", colour.error);
    }
    loadOrCreateProfile(file);
    for (int k = key.value_or(1); k <= key.value_or(ConfigStore::kKeyCount); ++k) {
        std::copy(colour.value->begin(), colour.value->end(), store->lightTable[k]);
    }
}

int Run::cmdDiff() {
    loadProfile(o.args[0]);
    ConfigStore other;
    other.initNameTables();
    other.language = o.language;
    {
        const ProfileLoad report = loadProfileFile(other, o.args[1]);
        if (!report.ok()) {
            fail(kExitUsage, o.args[1], profileLoadReason(report));
        }
        for (const ProfileClamp& clamp : report.clamps) {
            printMessage(err, o.language, o.args[1], profileClampWarning(clamp));
        }
    }
    std::string text;
    for (const std::string& line : profileDifferences(*store, other)) {
        text += line + "\n";
    }
    print(text);
    return text.empty() ? kExitDone : kExitDevice;
}

int Run::execute() {
    setUpStore();
    const std::string& c = o.command;
    // A profile on its own: no keyboard, no trace, no simulated memory involved (set and
    // light ask the keyboard only for the model of a profile they create).
    if (c == "show") {
        cmdShow();
        return kExitDone;
    }
    if (c == "diff") {
        return cmdDiff();
    }
    if (c == "set" || c == "light") {
        if (c == "set") {
            cmdSet();
        } else {
            cmdLight();
            saveProfile(o.args[0]);
        }
        if (log && log->traceWriteFailed()) {
            fail(kExitDevice, o.tracePath->string(),
                 Message{"writing the trace file failed", "写入跟踪文件失败"});
        }
        return kExitDone;
    }
    setUpLink();
    if (c == "detect") {
        cmdDetect();
    } else if (c == "version") {
        cmdVersion();
    } else if (c == "write-keys") {
        cmdWriteKeys(true, false);
    } else if (c == "write-light") {
        cmdWriteKeys(false, true);
    } else if (c == "write") {
        cmdWriteKeys(true, true);
    } else if (c == "read") {
        cmdRead();
    } else if (c == "counters") {
        cmdCounters();
    } else if (c == "defaults") {
        cmdDefaults();
    } else if (c == "firmware") {
        cmdFirmware();
    } else if (c == "sim-press") {
        cmdSimPress();
    }
    // Also a run without any transfer (detect, defaults) leaves the keyboard it started
    // in the state file, so that the model chosen now is the one of the next run.
    saveSimulatorState();
    if (log->traceWriteFailed()) {
        fail(kExitDevice, o.tracePath->string(),
             Message{"writing the trace file failed", "写入跟踪文件失败"});
    }
    return kExitDone;
}

void printMessage(std::FILE* err, const std::string& language, const std::string& subject,
                  const Message& reason) {
    std::string line = "qorvantctl: ";
    if (!subject.empty()) {
        line += printable(subject) + ": ";
    }
    std::string text = replaceLineBreaks(reason.in(language));
    for (char& ch : text) {
        if (ch == '\n' || ch == '\r') {
            ch = ' ';
        }
    }
    line += printable(text) + "\n";
    std::fputs(line.c_str(), err);
}

void printAdvice(std::FILE* err, const std::string& language, const Message& advice) {
    const std::string& text = advice.in(language);
    std::string out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out += printable(std::string_view(text).substr(start, end - start)) + "\n";
        start = end + 1;
    }
    std::fputs(out.c_str(), err);
}

} // namespace

int runCtl(const std::vector<std::string>& argv, std::FILE* out, std::FILE* err, bool progressOnErr,
           const SimulatorHook& simulatorHook) {
    ParseResult parsed = parseCommandLine(argv);
    if (!parsed.ok) {
        printMessage(err, parsed.options.language, "", parsed.error);
        return kExitUsage;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(usageText(options.language).c_str(), out);
        return kExitDone;
    }
    int status = kExitDone;
    std::optional<Failure> failure;
    try {
        // The run ends (progress line closed, keyboard closed, backend restored) before
        // its message is printed.
        Run run(options, out, err, progressOnErr, simulatorHook);
        try {
            status = run.execute();
        } catch (Failure& f) {
            failure = std::move(f);
        }
    } catch (const std::bad_alloc&) {
        failure = Failure{kExitDevice, "", Message{"out of memory", "内存不足"}};
    } catch (const std::exception& e) {
        failure = Failure{kExitDevice, "", Message{e.what(), e.what()}};
    }
    // A full disk or a closed pipe must not pass for a complete listing.
    if ((std::fflush(out) != 0 || std::ferror(out)) && !failure) {
        failure = Failure{kExitDevice, "", Message{"cannot write the output", "无法写出结果"}};
    }
    if (failure) {
        printMessage(err, options.language, failure->subject, failure->reason);
        printAdvice(err, options.language, failure->advice);
        status = failure->status;
    }
    return status;
}

} // namespace qorvantctl
