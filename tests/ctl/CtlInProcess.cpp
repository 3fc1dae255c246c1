/*
 * Runs qorvantctl in the test process with output and messages caught in temporary files, each
 * read back whole and closed.
 */
#include "CtlInProcess.h"

#include <cstdio>

std::string drain(std::FILE* f) {
    std::string text;
    // Writing left the position at the end, so reading starts again from the beginning.
    std::rewind(f);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(f);
    return text;
}

CtlOutcome runInProcess(std::vector<std::string> args, const qorvantctl::SimulatorHook& hook) {
    args.insert(args.begin(), "qorvantctl");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CtlOutcome o;
    o.status = qorvantctl::runCtl(args, out, err, false, hook);
    o.out = drain(out);
    o.err = drain(err);
    return o;
}
