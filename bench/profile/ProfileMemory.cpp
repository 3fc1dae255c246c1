// Peak memory of loading a profile, per kind of input: the largest real profile and files
// made to cost as much memory as possible per byte (tiny elements, tiny attributes, deep
// nesting, tiny list items, numbers out of range, and deep nesting under a flood of stray
// end tags). Every load runs in a fresh process of its own, which reports its peak resident
// size (getrusage); a process that loads nothing gives the constant part.
//
//     bench-profile-memory [MB]     inputs of about MB megabytes each (default 48)

#include "BenchProfiles.h"
#include "TempDir.h"

#include "app/config/ConfigStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

long peakKb() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The child: loads one file (or nothing) into a fresh store and reports.
int child(const char* file) {
    auto store = std::make_unique<ConfigStore>();
    store->resetToDefaults();
    bool loaded = file && store->loadProfile(file);
    std::printf("%ld %d\n", peakKb(), loaded ? 1 : 0);
    return 0;
}

struct Measure {
    long peakKb = -1;
    bool loaded = false;
};

Measure measure(const std::string& self, const std::string& file) {
    std::string cmd = "'" + self + "' --load" + (file.empty() ? "" : " '" + file + "'");
    Measure m;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        int loaded = 0;
        if (std::fscanf(p, "%ld %d", &m.peakKb, &loaded) == 2)
            m.loaded = loaded != 0;
        ::pclose(p);
    }
    return m;
}

// Writes head, then piece(i) for i = 0, 1, ... until the file holds about bytes, then tail.
void writeFile(const fs::path& path, std::size_t bytes, const std::string& head,
               const std::function<void(std::string&, std::size_t)>& piece,
               const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk = head;
    std::size_t written = 0;
    for (std::size_t i = 0; written + chunk.size() + tail.size() < bytes; ++i) {
        piece(chunk, i);
        if (chunk.size() > (1 << 20)) {
            out << chunk;
            written += chunk.size();
            chunk.clear();
        }
    }
    out << chunk << tail;
}

std::string base36(std::size_t v) {
    std::string s;
    do {
        s += "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        v /= 36;
    } while (v);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--load") == 0)
        return child(argc >= 3 ? argv[2] : nullptr);

    const std::size_t mb = argc >= 2 ? std::size_t(std::atol(argv[1])) : 48;
    const std::size_t size = mb << 20;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const TempDir tmp("qorvant-memory");
    const fs::path dir = tmp.path();

    struct Kind {
        const char* name;
        fs::path file;
    };
    std::vector<Kind> kinds;
    auto add = [&](const char* name, const char* file) {
        kinds.push_back({name, dir / file});
        return kinds.back().file;
    };

    bench::makeMacroStore(1600)->saveProfile(add("real profile (216 x 1600 items)", "real.pro"));
    writeFile(
        add("tiny elements <a/>", "elements.pro"), size, kDecl,
        [](std::string& s, std::size_t) { s += "<a/>"; }, "");
    // Lights the reader looks at, each crowded with empty attributes it does not know.
    writeFile(
        add("tiny attributes", "attributes.pro"), size, kDecl + "<BackgroundLightSettings>\r\n",
        [](std::string& s, std::size_t) {
            s += "<AREA";
            for (int i = 0; i < 100; ++i)
                s += " a=\"\"";
            s += "/>\r\n";
        },
        "</BackgroundLightSettings>\r\n");
    writeFile(
        add("deep nesting <a>", "nesting.pro"), size, kDecl,
        [](std::string& s, std::size_t) { s += "<a>"; }, "");
    // Every element becomes a list item of the store.
    writeFile(
        add("tiny list items", "items.pro"), size,
        kDecl + "<PredefinedMacro>\r\n<List SizeOfView=\"9\">\r\n",
        [](std::string& s, std::size_t i) { s += "<x ID=\"" + std::to_string(i) + "\"/>"; },
        "</List>\r\n</PredefinedMacro>\r\n");
    // Colours out of range: every number is clamped and reported.
    writeFile(
        add("out-of-range numbers", "clamped.pro"), size, kDecl + "<BackgroundLightSettings>\r\n",
        [](std::string& s, std::size_t) {
            s += "<AREA ID=\"1\" Red=\"-1\" Green=\"-1\" Blue=\"-1\"/>";
        },
        "</BackgroundLightSettings>\r\n");
    // Half the file opens elements of different names, the other half is end tags that
    // match none of them.
    writeFile(
        add("deep nesting, stray end tags", "stray.pro"), size, kDecl,
        [size](std::string& s, std::size_t i) {
            static std::size_t opened = 0;
            static bool closing = false;
            if (!closing && opened * 8 < size / 2) {
                s += "<n" + base36(opened++) + ">";
            } else {
                closing = true;
                s += "</z" + base36(i) + ">";
            }
        },
        "");

    const Measure base = measure(self, "");
    std::printf("Peak resident memory of loading one file in a fresh process\n");
    std::printf("%-34s %9s %9s %8s %s\n", "input", "file MB", "peak MB", "x file",
                "(peak - base) / file");
    std::printf("%-34s %9s %9.1f\n", "nothing loaded (base)", "-", base.peakKb / 1024.0);
    for (const Kind& k : kinds) {
        const double fileMb = double(fs::file_size(k.file)) / (1 << 20);
        const Measure m = measure(self, k.file.string());
        const double peakMb = m.peakKb / 1024.0;
        std::printf("%-34s %9.1f %9.1f %8.2f %8.2f%s\n", k.name, fileMb, peakMb, peakMb / fileMb,
                    (peakMb - base.peakKb / 1024.0) / fileMb, m.loaded ? "" : "  (not loaded)");
    }
    return 0;
}
