/*
 * Turns the program's argument vector into an Options record, or into a bilingual error message,
 * and supplies the matching --help text. parseCommandLine makes one pass over the arguments after
 * the program name. Options and plain words may be mixed in any order, and "--" makes every later
 * word a plain word. The first plain word becomes the command and the rest its arguments. The
 * command is then looked up in the kCommands table, its argument count checked, and a few rules
 * that tie options to commands are applied. The result's ok flag is set only at the two successful
 * returns; every other return leaves ok false and error filled.
 */
#include "CommandLine.h"

#include <charconv>
#include <string_view>

namespace qorvantctl {

namespace {

// Describes one command: how many words may follow its name. argsEn and argsZh are read only when
// that count is wrong and maxArgs is above zero.
struct CommandShape {
    std::string_view name;
    // Inclusive bounds on the words after the command name; detect has 0..0, sim-press has 1..2.
    int minArgs;
    int maxArgs;
    std::string_view argsEn; // what the arguments are, for the error message
    std::string_view argsZh;
};

// The only list of commands the parser accepts. In set, the ASSIGNMENT part spans one to three
// words ("clear", "single NAME", "emulation DELAY NAME,..."), hence its range of 4 to 6.
constexpr CommandShape kCommands[] = {
    {"detect", 0, 0, "", ""},
    {"version", 0, 0, "", ""},
    {"write-keys", 1, 1, "PROFILE", "配置文件 PROFILE"},
    {"write-light", 1, 1, "PROFILE", "配置文件 PROFILE"},
    {"write", 1, 1, "PROFILE", "配置文件 PROFILE"},
    {"read", 1, 1, "PROFILE", "配置文件 PROFILE"},
    {"counters", 0, 0, "", ""},
    {"show", 1, 1, "PROFILE", "配置文件 PROFILE"},
    {"defaults", 1, 1, "PROFILE", "配置文件 PROFILE"},
    {"firmware", 1, 1, "FILE", "固件文件 FILE"},
    {"sim-press", 1, 2, "KEY [N]", "按键 KEY [次数 N]"},
    {"set", 4, 6, "PROFILE KEY LAYER ASSIGNMENT",
     "配置文件 PROFILE 按键 KEY 层 LAYER 设置 ASSIGNMENT"},
    {"light", 3, 3, "PROFILE KEY|all #RRGGBB", "配置文件 PROFILE 按键 KEY|all 颜色 #RRGGBB"},
    {"diff", 2, 2, "A.pro B.pro", "两个配置文件 A.pro B.pro"},
};

// Linear search by exact, case-sensitive name. The result points into the static table, so it
// stays valid for the whole program; null means the command is unknown.
const CommandShape* findCommand(std::string_view name) {
    for (const auto& shape : kCommands) {
        if (shape.name == name) {
            return &shape;
        }
    }
    return nullptr;
}

Message fail(std::string en, std::string zh) {
    return Message{std::move(en), std::move(zh)};
}

// Accepts only text that is wholly a decimal int from 1 to 5. "3" gives 3. "3x" fails because
// from_chars stops before the x. "", "+3" and "9" fail too. On failure model is left as it was.
bool parseModel(std::string_view text, int& model) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 5) {
        return false;
    }
    model = value;
    return true;
}

} // namespace

ParseResult parseCommandLine(const std::vector<std::string>& argv) {
    // ok starts false; each error path returns with it still false.
    ParseResult result;
    Options& o = result.options;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    // Index 0 is the program's name and is skipped.
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // A lone "-", an empty word, anything not starting with '-' and everything after "--" are
        // plain words. So "qorvantctl -- show -x.pro" treats "-x.pro" as the profile name.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        // Only long options take an attached value, split at the first '='. "--state=a=b" gives
        // name "--state" and value "a=b", while "-s=x" stays whole and ends as an unknown option.
        std::string name = arg;
        std::optional<std::string> value;
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        // The model can be given only as "--simulate=N". In "--simulate 3 detect" the 3 becomes
        // the command and is rejected as unknown.
        if (name == "--simulate") {
            o.simulate = true;
            if (value) {
                if (!parseModel(*value, o.model)) {
                    result.error = fail("--simulate: model \"" + *value + "\" is not 1..5",
                                        "--simulate：型号 \"" + *value + "\" 不在 1..5 之内");
                    return result;
                }
                // modelGiven tells callers the model came from the command line and not from
                // o.model's prior value.
                o.modelGiven = true;
            }
            continue;
        }
        if (name == "--verify") {
            if (value) {
                result.error = fail("--verify takes no value", "--verify 不带参数");
                return result;
            }
            o.verify = true;
            continue;
        }
        // These four need a value, taken from "=..." or else from the next word. The next word is
        // consumed even if it looks like an option, so "--trace --help" names the trace file
        // "--help".
        if (name == "--state" || name == "--trace" || name == "--lang" || name == "--format") {
            if (!value) {
                if (i + 1 >= argv.size()) {
                    result.error = fail(name + " needs a value", name + " 需要一个参数");
                    return result;
                }
                // Advancing i here keeps the consumed value from being read again as an argument.
                value = argv[++i];
            }
            if (name == "--lang") {
                if (*value != "zh-CN" && *value != "en-US") {
                    result.error = fail("--lang: \"" + *value + "\" is neither zh-CN nor en-US",
                                        "--lang：\"" + *value + "\" 既不是 zh-CN 也不是 en-US");
                    return result;
                }
                o.language = *value;
            } else if (name == "--format") {
                if (*value != "text" && *value != "csv" && *value != "json") {
                    result.error = fail("--format: \"" + *value + "\" is none of text, csv, json",
                                        "--format：\"" + *value + "\" 不是 text、csv、json 之一");
                    return result;
                }
                o.format = *value;
                o.formatGiven = true;
            } else if (value->empty()) {
                result.error = fail(name + " needs a file name", name + " 需要一个文件名");
                return result;
            } else if (name == "--state") {
                o.statePath = std::filesystem::path(*value);
            } else {
                o.tracePath = std::filesystem::path(*value);
            }
            continue;
        }
        // The message quotes the whole word, value included, as the user typed it.
        result.error = fail("unknown option \"" + arg + "\" (see --help)",
                            "未知选项 \"" + arg + "\"（参见 --help）");
        return result;
    }

    // Help wins over every command check, so "--help frobnicate" succeeds. Errors found in the
    // loop above still come first.
    if (o.help) {
        result.ok = true;
        return result;
    }
    if (positional.empty()) {
        result.error = fail("no command given (see --help)", "未给出命令（参见 --help）");
        return result;
    }
    // positional is non-empty here, so front() is valid; args may still be empty.
    o.command = positional.front();
    o.args.assign(positional.begin() + 1, positional.end());
    const CommandShape* shape = findCommand(o.command);
    if (!shape) {
        result.error = fail("unknown command \"" + o.command + "\" (see --help)",
                            "未知命令 \"" + o.command + "\"（参见 --help）");
        return result;
    }
    int count = static_cast<int>(o.args.size());
    // For example, "sim-press 5 2 9" has count 3 above maxArgs 2 and gets "sim-press takes KEY
    // [N]", while "detect x" gets "detect takes no arguments".
    if (count < shape->minArgs || count > shape->maxArgs) {
        if (shape->maxArgs == 0) {
            result.error = fail(o.command + " takes no arguments", o.command + " 不带参数");
        } else {
            result.error = fail(o.command + " takes " + std::string(shape->argsEn),
                                o.command + " 需要 " + std::string(shape->argsZh));
        }
        return result;
    }
    // The cross checks run in a fixed order and only the first broken rule is reported.
    if (o.statePath && !o.simulate) {
        result.error =
            fail("--state works only with --simulate", "--state 只能与 --simulate 一起使用");
        return result;
    }
    // formatGiven is tested rather than the value, so even "--format text" is refused with any
    // command other than counters.
    if (o.formatGiven && o.command != "counters") {
        result.error =
            fail("--format works only with counters", "--format 只能与 counters 一起使用");
        return result;
    }
    // --verify needs a key write, which only write and write-keys perform; write-light is refused.
    if (o.verify && o.command != "write" && o.command != "write-keys") {
        result.error = fail("--verify works only with write and write-keys",
                            "--verify 只能与 write 和 write-keys 一起使用");
        return result;
    }
    if (o.command == "sim-press" && !o.simulate) {
        result.error =
            fail("sim-press works only with --simulate", "sim-press 只能与 --simulate 一起使用");
        return result;
    }
    result.ok = true;
    return result;
}

// Any language other than exactly "zh-CN" gets the English text below.
std::string usageText(const std::string& language) {
    if (language == "zh-CN") {
        return "用法：qorvantctl [选项] 命令 [参数]\n"
               "  --simulate[=MODEL]  使用内置的模拟键盘，型号 1..5（默认 1），不使用 USB\n"
               "  --state FILE        与 --simulate 一起：模拟键盘的存储保存在 FILE 中\n"
               "  --trace FILE        把与键盘交换的每个报告追加到 FILE\n"
               "  --lang zh-CN|en-US  名称和消息的语言（默认 en-US）\n"
               "  --format text|csv|json\n"
               "                      与 counters 一起：输出格式（默认 text）\n"
               "  --verify            与 write、write-keys 一起：写入后读回按键并比较，\n"
               "                      每个不同的按键输出一行（退出状态 1）\n"
               "\n"
               "  detect               显示 \"<型号编号> <型号名称>\"\n"
               "  version              显示键盘的版本文字\n"
               "  write-keys PROFILE   载入配置文件并写入全部按键设置\n"
               "  write-light PROFILE  载入配置文件并写入背光\n"
               "  write PROFILE        两者都写，先写按键\n"
               "  read PROFILE         从键盘读取按键和背光，保存为配置文件\n"
               "  counters             读取敲击次数\n"
               "  show PROFILE         显示配置文件的每个按键和层\n"
               "  defaults PROFILE     把型号的出厂配置保存为配置文件\n"
               "  firmware FILE        检查并下载固件文件（Intel HEX）\n"
               "  sim-press KEY [N]    与 --simulate 一起：在模拟键盘上按键 KEY N 次\n"
               "  set PROFILE KEY LAYER ASSIGNMENT\n"
               "                       "
               "在配置文件中设置一个按键（文件不存在时由型号的出厂配置创建）\n"
               "  light PROFILE KEY|all #RRGGBB\n"
               "                       在配置文件中设置一个按键或全部按键的背光颜色\n"
               "  diff A.pro B.pro     每个不同的按键、层和颜色输出一行；相同时退出状态 0，否则 1\n"
               "\n"
               "KEY 为按键编号 1..108（数字总是编号）或键盘图上的按键名称；LAYER 为 top（顶层）或 "
               "fn（Fn组合层）。\n"
               "ASSIGNMENT：名称为程序中的名称，中英文均可。\n"
               "  single NAME          单键\n"
               "  combo NAME+NAME+...  组合键，最多 6 个按键\n"
               "  multimedia NAME      多媒体键\n"
               "  mouse NAME           鼠标键\n"
               "  function NAME        操控键\n"
               "  power NAME           电源键\n"
               "  macro FILE           宏键：FILE 每行一个项目，如程序所示（\"A Down\"、\"<30 "
               "ms>\"、\"A UP\"）\n"
               "  emulation DELAY NAME,NAME,...\n"
               "                       模拟击键，按键间隔 DELAY 毫秒\n"
               "  clear                清空配置\n"
               "  default              恢复型号的默认设置\n"
               "\n"
               "配置文件：超出字段范围的数值按最接近的允许值使用，每个数值在标准错误输出一行警告。"
               "\n"
               "\n"
               "退出状态：0 完成；1 未找到键盘或传输失败；2 用法或输入错误。\n";
    }
    // The English usage text, also returned for any language tag other than "zh-CN".
    return "Usage: qorvantctl [options] COMMAND [ARGS]\n"
           "  --simulate[=MODEL]  use the built-in simulated keyboard of model 1..5 (default 1)\n"
           "                      instead of USB\n"
           "  --state FILE        with --simulate: the simulated keyboard's memory lives in FILE\n"
           "  --trace FILE        append every report exchanged with the keyboard to FILE\n"
           "  --lang zh-CN|en-US  language of names and messages (default en-US)\n"
           "  --format text|csv|json\n"
           "                      with counters: the output's format (default text)\n"
           "  --verify            with write and write-keys: read the keys back after writing\n"
           "                      and print each key that differs (exit status 1)\n"
           "\n"
           "  detect               print \"<DeviceType> <model name>\"\n"
           "  version              print the keyboard's version text\n"
           "  write-keys PROFILE   load PROFILE and write every key assignment\n"
           "  write-light PROFILE  load PROFILE and write the backlight\n"
           "  write PROFILE        both, keys first\n"
           "  read PROFILE         read keys and backlight from the keyboard, save as PROFILE\n"
           "  counters             read the press counters, name the most and least pressed\n"
           "  show PROFILE         print every key and layer of PROFILE\n"
           "  defaults PROFILE     save the model's factory configuration as PROFILE\n"
           "  firmware FILE        check an Intel HEX firmware file and download it\n"
           "  sim-press KEY [N]    with --simulate: press key KEY N times (default 1)\n"
           "  set PROFILE KEY LAYER ASSIGNMENT\n"
           "                       give one key of PROFILE an assignment (a PROFILE that does\n"
           "                       not exist starts from the keyboard's model's defaults)\n"
           "  light PROFILE KEY|all #RRGGBB\n"
           "                       set the backlight colour of one key or of all keys\n"
           "  diff A.pro B.pro     print each key, layer and colour that differs; exit status\n"
           "                       0 when the profiles are alike, 1 when not\n"
           "\n"
           "Keys and layers: KEY is the index 1..108 (a number is always an index) or the key's\n"
           "    name on the keyboard picture; LAYER is top or fn.\n"
           "\n"
           "Assignments: names are the program's own, in either language.\n"
           "  single NAME          a single key\n"
           "  combo NAME+NAME+...  a combination of up to 6 keys\n"
           "  multimedia NAME      a multimedia or browser function\n"
           "  mouse NAME           a mouse action\n"
           "  function NAME        a keyboard function\n"
           "  power NAME           a power function\n"
           "  macro FILE           a macro: FILE holds one item a line as the program shows\n"
           "                       them (\"A Down\", \"<30 ms>\", \"A UP\")\n"
           "  emulation DELAY NAME,NAME,...\n"
           "                       an emulated key sequence, DELAY ms between keys\n"
           "  clear                no assignment\n"
           "  default              the model's default assignment\n"
           "\n"
           "Profiles: a number outside its field's range is taken as the nearest value inside,\n"
           "    with one warning line on stderr for each.\n"
           "\n"
           "Exit status: 0 done; 1 keyboard not found or transfer failed; 2 bad usage or input.\n";
}

} // namespace qorvantctl
