// Writes a man page or a bash completion from a program's own --help text and a template:
//
//     qorvant-helpgen man|bash-completion PROGRAM TEMPLATE OUTPUT [NAME=VALUE...]
//
// A man template takes @OPTIONS@, @COMMANDS@ and @SECTIONS@; a completion template takes
// @COMMANDS@, @OPTIONS@, @COMMAND_ARGS@ and @OPTION_ARGS@. NAME=VALUE fills @NAME@ where the
// template has it.

#include "HelpText.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

int fail(const std::string& what) {
    std::cerr << "qorvant-helpgen: " << what << "\n";
    return 1;
}

bool helpTextOf(const std::string& program, std::string& text) {
    std::string quoted = "'";
    for (char c : program)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::FILE* pipe = popen((quoted + " --help").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    return pclose(pipe) == 0 && !text.empty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: qorvant-helpgen man|bash-completion PROGRAM TEMPLATE OUTPUT "
                     "[NAME=VALUE...]\n";
        return 2;
    }
    const std::string kind = argv[1];
    std::string help;
    if (!helpTextOf(argv[2], help))
        return fail(std::string("cannot run ") + argv[2] + " --help");
    std::ifstream templ(argv[3], std::ios::binary);
    if (!templ)
        return fail(std::string("cannot read ") + argv[3]);
    std::ostringstream templText;
    templText << templ.rdbuf();

    const helptext::Help parsed = helptext::parseHelp(help);
    std::vector<std::pair<std::string, std::string>> values;
    if (kind == "man") {
        values = {{"OPTIONS", helptext::roffEntries(parsed.options)},
                  {"COMMANDS", helptext::roffEntries(parsed.commands)},
                  {"SECTIONS", helptext::roffSections(parsed.sections)}};
    } else if (kind == "bash-completion") {
        values = {{"COMMANDS", helptext::bashWords(parsed.commands)},
                  {"OPTIONS", helptext::bashWords(parsed.options)},
                  {"COMMAND_ARGS", helptext::bashArgumentCases(parsed.commands)},
                  {"OPTION_ARGS", helptext::bashArgumentCases(parsed.options)}};
    } else {
        return fail("unknown kind " + kind);
    }
    // The build's own values (version, folders) serve the templates that ask for them.
    for (int i = 5; i < argc; ++i) {
        const std::string pair = argv[i];
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos)
            return fail("not NAME=VALUE: " + pair);
        std::string key = "@";
        key.append(pair, 0, eq).append("@");
        if (templText.str().find(key) != std::string::npos)
            values.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    }

    const helptext::Filled filled = helptext::fillTemplate(templText.str(), values);
    if (!filled.ok)
        return fail(std::string(argv[3]) + ": " + filled.error);
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out << filled.text;
    out.close();
    if (!out)
        return fail(std::string("cannot write ") + argv[4]);
    return 0;
}
