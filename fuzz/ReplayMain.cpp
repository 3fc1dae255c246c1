// A fuzz target's harness as an ordinary program: it runs LLVMFuzzerTestOneInput once for
// every file named and every file under every folder named, in path order, so the kept
// corpus is replayed by the tests of every build (no fuzzing compiler needed). A harness
// that finds a fault aborts or traps; the name printed last is the input that did it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

bool collect(const fs::path& where, std::vector<fs::path>& inputs) {
    std::error_code ec;
    if (fs::is_regular_file(where, ec)) {
        inputs.push_back(where);
        return true;
    }
    if (!fs::is_directory(where, ec)) {
        std::fprintf(stderr, "%s: no such file or folder\n", where.c_str());
        return false;
    }
    for (fs::recursive_directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            inputs.push_back(it->path());
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", where.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
        if (!collect(argv[i], inputs))
            return 2;
    // An empty corpus would pass while replaying nothing.
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...: no inputs found\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "%s: cannot read\n", input.c_str());
            return 2;
        }
        // A buffer of exactly the input's size, as the fuzzer passes it, so that the
        // sanitizers see a read one byte past the end.
        const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
