/*
 * Test helpers for reading, writing and inspecting files, listing folders and getting the id of a
 * process that has already ended. Two guards also change process state for a test and undo it when
 * destroyed. FileSizeLimit lowers the soft file size limit and ignores SIGXFSZ. Deadline arms an
 * alarm whose signal ends the process.
 */
#include "Files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <csignal>
#include <fstream>
#include <sstream>

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned fileMode(const std::filesystem::path& file) {
    struct stat st {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type, so a regular file with mode 0100644 gives 0644; a failed stat gives 0.
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    oldSoft = limit.rlim_cur;
    limit.rlim_cur = bytes;
    // SIGXFSZ is ignored before the limit is lowered, so an oversize write already fails with
    // EFBIG instead of killing the process.
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit was changed; the hard limit is left alone, which lets the old soft value
    // be set back.
    limit.rlim_cur = oldSoft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form makes a missing or unreadable folder give an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

long endedProcessId() {
    const pid_t child = ::fork();
    // The child leaves at once; waitpid below reaps it, so the returned id names a process that
    // has ended.
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

Deadline::Deadline(unsigned seconds) {
    // With the default action, SIGALRM ends the program when the alarm fires; alarm also replaces
    // any alarm still pending, and the destructor's alarm(0) cancels it.
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(seconds);
}

Deadline::~Deadline() {
    ::alarm(0);
}
