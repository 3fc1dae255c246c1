// Saving and loading profiles next to pugixml doing the same work: the shipped example
// profile (small) and a profile in which every key on both layers holds a 1600-item macro
// (large). After the runs a table gives our CPU time over the peer's for each pair.
//
// Load peer: pugixml parses the file and walks it into the shape of data the profile reader
// keeps. Save peer: pugixml builds the same document from the store and saves it. pugixml
// cannot parse a root whose name begins with a digit, which every profile has, so it reads
// a copy whose root is renamed and writes its root under that name; the files differ in a
// few bytes only.

#include "BenchProfiles.h"

#include "app/config/ConfigStore.h"
#include "app/config/Utf8.h"

#include "Files.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPeerRoot = "Profile";

struct Fixture {
    TempDir tmp{"qorvant-bench"};
    const fs::path dir = tmp.path();
    fs::path ours[2];
    fs::path peer[2];
    std::unique_ptr<ConfigStore> stores[2];
    std::size_t bytes[2] = {};

    Fixture() {
        stores[0] = std::make_unique<ConfigStore>();
        stores[0]->resetToDefaults();
        if (!stores[0]->loadProfile(QORVANT_EXAMPLE_PROFILE)) {
            std::fprintf(stderr, "cannot load %s\n", QORVANT_EXAMPLE_PROFILE);
            std::exit(1);
        }
        stores[1] = bench::makeMacroStore(1600);
        for (int i = 0; i < 2; ++i) {
            ours[i] = dir / (i ? "large.pro" : "small.pro");
            peer[i] = dir / (i ? "large-peer.xml" : "small-peer.xml");
            stores[i]->saveProfile(ours[i]);
            std::string text = readFile(ours[i]);
            bytes[i] = text.size();
            const std::string root = "537RM(XRGB)ZQ.BLe";
            for (std::size_t p; (p = text.find(root)) != std::string::npos;)
                text.replace(p, root.size(), kPeerRoot);
            writeFile(peer[i], text);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// --- ours ----------------------------------------------------------------------------------

void BM_LoadProfile(benchmark::State& state) {
    Fixture& f = fixture();
    int i = int(state.range(0));
    auto store = std::make_unique<ConfigStore>();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->loadProfile(f.ours[i]));
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes[i]));
}

void BM_SaveProfile(benchmark::State& state) {
    Fixture& f = fixture();
    int i = int(state.range(0));
    fs::path out = f.dir / "out.pro";
    for (auto _ : state)
        benchmark::DoNotOptimize(f.stores[i]->saveProfile(out));
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes[i]));
}

// --- pugixml -------------------------------------------------------------------------------

const char* const kListAttributes[7] = {"SizeOfView",     "ViewStartAt", "CursorPos", "Cycles",
                                        "IsAutoInterval", "Delay",       "PlayMode"};

// The walk fills the store's own list type, texts in UTF-16 as the store keeps them, so the
// peer ends with the data a load leaves in the store.
void walkList(const pugi::xml_node& parent, ListRecord& out) {
    pugi::xml_node list = parent.child("List");
    if (!list)
        return;
    int attrs[7];
    for (int i = 0; i < 7; ++i)
        attrs[i] = list.attribute(kListAttributes[i]).as_int();
    out.SizeOfView = attrs[0];
    out.ViewStartAt = attrs[1];
    out.CursorPos = attrs[2];
    out.Cycles = attrs[3];
    out.IsAutoInterval = attrs[4] != 0;
    out.Delay = attrs[5];
    out.PlayMode = attrs[6];
    for (pugi::xml_node x = list.child("x"); x; x = x.next_sibling("x")) {
        std::size_t id = std::size_t(x.attribute("ID").as_int());
        if (id >= out.items.size()) {
            out.items.resize(id + 1);
            out.children.resize(id + 1);
        }
        out.items[id] = fromUtf8(x.attribute("t1").as_string());
        walkList(x, out.children[id]);
    }
}

void BM_PugixmlParseAndWalk(benchmark::State& state) {
    Fixture& f = fixture();
    int i = int(state.range(0));
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_file(f.peer[i].c_str());
        pugi::xml_node root = doc.child(kPeerRoot);
        ListRecord libs[3];
        const char* sections[3] = {"PredefinedCombo", "PredefinedMacro", "PredefinedEmu"};
        for (int s = 0; s < 3; ++s)
            walkList(root.child(sections[s]), libs[s]);
        int light[109][3] = {};
        for (pugi::xml_node a : root.child("BackgroundLightSettings").children("AREA")) {
            int id = a.attribute("ID").as_int();
            if (id < 0 || id > 108)
                continue;
            light[id][0] = a.attribute("Red").as_int();
            light[id][1] = a.attribute("Green").as_int();
            light[id][2] = a.attribute("Blue").as_int();
        }
        std::vector<ListRecord> keys(218);
        int modes[218] = {};
        for (pugi::xml_node k : root.child("CurrentSettings").children("KEY")) {
            int id = k.attribute("ID").as_int();
            int level = k.attribute("Level").as_int();
            if (id < 0 || id > 108 || level < 0 || level > 1)
                continue;
            modes[id * 2 + level] = k.attribute("Mode").as_int() + k.attribute("HWCode").as_int();
            walkList(k.child("ComboKey"), keys[std::size_t(id * 2 + level)]);
        }
        benchmark::DoNotOptimize(light);
        benchmark::DoNotOptimize(modes);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes[i]));
}

// pugixml keeps UTF-8; the store's texts are UTF-16.
std::string toUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void buildList(pugi::xml_node parent, const ListRecord& list) {
    pugi::xml_node n = parent.append_child("List");
    const int values[7] = {
        list.SizeOfView, list.ViewStartAt, list.CursorPos, list.Cycles, list.IsAutoInterval ? 1 : 0,
        list.Delay,      list.PlayMode};
    for (int i = 0; i < 7; ++i)
        n.append_attribute(kListAttributes[i]) = values[i];
    for (std::size_t i = 0; i < list.items.size() && i < list.children.size(); ++i) {
        pugi::xml_node x = n.append_child("x");
        x.append_attribute("ID") = int(i);
        x.append_attribute("t1") = toUtf8(list.items[i]).c_str();
        buildList(x, list.children[i]);
    }
}

// The document the save peers build.
void buildPeerDocument(const ConfigStore& s, pugi::xml_document& doc) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child(kPeerRoot);
    const std::pair<const char*, const ListRecord*> libraries[] = {
        {"PredefinedCombo", &s.comboLibrary},
        {"PredefinedMacro", &s.macroLibrary},
        {"PredefinedEmu", &s.emulationLibrary},
    };
    for (const auto& [name, list] : libraries)
        buildList(root.append_child(name), *list);
    pugi::xml_node light = root.append_child("BackgroundLightSettings");
    for (int k = 1; k <= 108; ++k) {
        pugi::xml_node a = light.append_child("AREA");
        a.append_attribute("ID") = k;
        a.append_attribute("Red") = s.lightTable[k][0];
        a.append_attribute("Green") = s.lightTable[k][1];
        a.append_attribute("Blue") = s.lightTable[k][2];
    }
    pugi::xml_node settings = root.append_child("CurrentSettings");
    for (int k = 1; k <= 108; ++k)
        for (int l = 0; l < 2; ++l) {
            pugi::xml_node key = settings.append_child("KEY");
            key.append_attribute("ID") = k;
            key.append_attribute("Level") = l;
            key.append_attribute("Mode") = s.keyMode[k][l];
            key.append_attribute("HWCode") = s.keyHwCode[k][l];
            buildList(key.append_child("ComboKey"), s.keyLists[k][l]);
        }
}

// pugixml's own save: one element a line without indentation, as the profile writer does.
void BM_PugixmlBuildAndSave(benchmark::State& state) {
    Fixture& f = fixture();
    int i = int(state.range(0));
    fs::path out = f.dir / "out-peer.xml";
    for (auto _ : state) {
        pugi::xml_document doc;
        buildPeerDocument(*f.stores[i], doc);
        benchmark::DoNotOptimize(doc.save_file(out.c_str(), "", pugi::format_indent));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes[i]));
}

struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

// The same with what saveProfile promises besides: the file is replaced only once the new
// one is on disk (a temporary file beside it, flushed, renamed over it, the folder
// flushed), so a failed save never leaves a cut-off profile.
void BM_PugixmlBuildAndSafeSave(benchmark::State& state) {
    Fixture& f = fixture();
    int i = int(state.range(0));
    const fs::path out = f.dir / "out-peer.xml";
    const fs::path tmp = f.dir / ".out-peer.xml.tmp";
    for (auto _ : state) {
        pugi::xml_document doc;
        buildPeerDocument(*f.stores[i], doc);
        StringWriter w;
        doc.save(w, "", pugi::format_indent);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        bool ok = fd >= 0 && ::write(fd, w.bytes.data(), w.bytes.size()) == ssize_t(w.bytes.size());
        ok = fd >= 0 && ::fsync(fd) == 0 && ok;
        ok = fd >= 0 && ::close(fd) == 0 && ok;
        ok = ok && ::rename(tmp.c_str(), out.c_str()) == 0;
        int dir = ::open(f.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        if (!ok)
            state.SkipWithError("safe save failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes[i]));
}

// 0 = the example profile (about 50 kB), 1 = 216 macros of 1600 items (about 50 MB).
BENCHMARK(BM_LoadProfile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseAndWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProfile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlBuildAndSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlBuildAndSafeSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Shows the mean, median and spread of every benchmark's runs and keeps the CPU time of
// each run for the ratios, which are given of the medians and of the best runs: what the
// machine adds in a busy moment never makes code faster, so on a shared machine the best
// of several interleaved runs is the steadier figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> cpuMs; // by name and argument, "BM_LoadProfile/1"

    RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate)
                shown.push_back(r);
            else if (!r.error_occurred)
                cpuMs[r.run_name.function_name + "/" + r.run_name.args].push_back(
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printRatios(const RatioReporter& rep) {
    struct Pair {
        const char* what;
        const char* ours;
        const char* peer;
    };
    const Pair pairs[] = {
        {"load", "BM_LoadProfile", "BM_PugixmlParseAndWalk"},
        {"save", "BM_SaveProfile", "BM_PugixmlBuildAndSave"},
        {"save*", "BM_SaveProfile", "BM_PugixmlBuildAndSafeSave"},
    };
    const char* sizes[2] = {"small", "large"};
    std::printf(
        "\nCPU time, ours / pugixml (below 1.00: ours is faster), medians and best runs\n"
        "save*: the peer also flushes a temporary file and renames it, as saveProfile does\n");
    std::printf("%-6s %-6s %12s %12s %8s %12s %12s %8s\n", "", "", "ours ms", "pugixml ms", "ratio",
                "best ours", "best peer", "ratio");
    for (const Pair& p : pairs)
        for (int i = 0; i < 2; ++i) {
            const std::string arg = "/" + std::to_string(i);
            auto a = rep.cpuMs.find(p.ours + arg);
            auto b = rep.cpuMs.find(p.peer + arg);
            if (a == rep.cpuMs.end() || b == rep.cpuMs.end())
                continue;
            const double ma = median(a->second), mb = median(b->second);
            const double ba = *std::min_element(a->second.begin(), a->second.end());
            const double bb = *std::min_element(b->second.begin(), b->second.end());
            std::printf("%-6s %-6s %12.3f %12.3f %8.2f %12.3f %12.3f %8.2f\n", p.what, sizes[i], ma,
                        mb, ma / mb, ba, bb, ba / bb);
        }
}

} // namespace

int main(int argc, char** argv) {
    // Several runs of every benchmark, interleaved, so that a busy moment of the machine
    // does not decide a ratio. Options given override these.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char minTime[] = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {repetitions, interleave, minTime});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
