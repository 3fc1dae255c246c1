// The real-path tests run under umockdev's preload library, which stands in for the
// kernel's sysfs, udev and device nodes. Started without it, the program starts itself
// again with it; a sanitizer runtime that the program loads as a library goes in front of
// it, since it has to be the first library of the process.

#include <gtest/gtest.h>

#ifdef QORVANT_TEST_MONITOR
#include <QCoreApplication>
#endif

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void startUnderUmockdev(char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "libumockdev-preload"))
        return;
    if (access(UMOCKDEV_PRELOAD, R_OK) != 0) {
        std::fprintf(stderr, "umockdev's preload library %s is missing: the tests skip\n",
                     UMOCKDEV_PRELOAD);
        return;
    }
    std::string value;
    Dl_info info{};
    if (void* asan = dlsym(RTLD_DEFAULT, "__asan_init");
        asan && dladdr(asan, &info) && info.dli_fname && std::strstr(info.dli_fname, ".so"))
        value = std::string(info.dli_fname) + ":";
    value += UMOCKDEV_PRELOAD;
    if (preload && *preload)
        value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("starting again under umockdev");
}

} // namespace

int main(int argc, char** argv) {
    startUnderUmockdev(argv);
#ifdef QORVANT_TEST_MONITOR
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
