/*
 * Turns the program's argument list into StartOptions, stopping at the first bad argument with the
 * options read so far and an error message, and supplies the usage text. Each argument is matched
 * by name; a "--name=value" argument is split first, and "--state" or "--screenshot" may instead
 * take the next argument as its value. The rule that "--state" needs "--simulate" is checked only
 * once all arguments are read, so their order does not matter.
 */
#include "app/shell/StartOptions.h"

StartOptionsResult parseStartOptions(const std::vector<std::string>& args) {
    StartOptionsResult r;
    StartOptions& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::optional<std::string> value;
        // Only arguments starting with "--" are split, at the first '=': "--state=a=b" gives the
        // path "a=b", while "-h=1" stays whole and is rejected as unknown.
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--simulate") {
            o.simulate = true;
            if (value) {
                // The value must be exactly one character from '1' to '5': "--simulate=3" gives
                // model 3, and "--simulate=12" fails on its length.
                if (value->size() != 1 || (*value)[0] < '1' || (*value)[0] > '5') {
                    r.error = "--simulate: model \"" + *value + "\" is not 1..5";
                    return r;
                }
                o.model = (*value)[0] - '0';
                o.modelGiven = true;
            }
        } else if (name == "--virtual-keyboard") {
            // A bare flag means mode 1; a value may change it to 2.
            o.virtualKeyboard = 1;
            if (value) {
                if (*value != "1" && *value != "2") {
                    r.error = "--virtual-keyboard: mode \"" + *value + "\" is not 1 or 2";
                    return r;
                }
                o.virtualKeyboard = (*value)[0] - '0';
            }
        } else if (name == "--state" || name == "--screenshot") {
            if (!value) {
                // The next argument is consumed as the value whatever it looks like, so "--state
                // --help" makes "--help" the path.
                if (i + 1 >= args.size()) {
                    r.error = name + " needs a value";
                    return r;
                }
                value = args[++i];
            }
            // Reached by "--state=" or by an empty next argument.
            if (value->empty()) {
                r.error = name + " needs a file name";
                return r;
            }
            if (name == "--state")
                o.statePath = std::filesystem::path(*value);
            else
                o.screenshotDir = std::filesystem::path(*value);
        } else {
            // Qt has taken its own options (-platform, -style, ...) before we look.
            r.error = "unknown option \"" + arg + "\" (see --help)";
            return r;
        }
    }
    // No earlier error can be pending here, since every one returned at once.
    if (o.statePath && !o.simulate)
        r.error = "--state works only with --simulate";
    return r;
}

// A string literal, so the caller neither owns nor frees it.
const char* startOptionsHelp() {
    return "Usage: QORVANT [--simulate[=MODEL]] [--state FILE] [--screenshot DIR]\n"
           "               [--virtual-keyboard[=MODE]]\n"
           "  --simulate[=MODEL]  use the built-in simulated keyboard of model 1..5 (default 1)\n"
           "  --state FILE        with --simulate: the simulated keyboard's memory lives in FILE\n"
           "                      (read at start when it exists, saved after every transfer)\n"
           "  --screenshot DIR    save pictures of the main window and the windows it opens\n"
           "                      in DIR and end\n"
           "  --virtual-keyboard[=MODE]\n"
           "                      a click on a key opens the virtual keyboard, MODE 1 for one\n"
           "                      key (default), 2 for a combination; the pick is printed\n";
}
