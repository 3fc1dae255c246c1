// Reading and replacing the files a user names: what is refused and why, that nothing
// waits on a pipe, and that no temporary file outlives a save.

#include "Files.h"
#include "TempDir.h"

#include "library/platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

// Both readRegularFile and checkRegularFile must agree on the fault, the errno and the English
// reason for each path.
TEST(Files, ReadingRefusesWhatIsNoRegularFileWithoutWaiting) {
    TempDir dir;
    writeFile(dir / "three.txt", "abc");
    writeFile(dir / "locked.txt", "abc");
    fs::permissions(dir / "locked.txt", fs::perms::none);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path file;
        std::uintmax_t limit;
        FileFault fault;
        int error;
        std::string reason;
    };
    // Root ignores permission bits, so the locked file reads normally and the expectation flips.
    const bool root = ::geteuid() == 0; // reads everything
    const Case cases[] = {
        {dir / "three.txt", 3, FileFault::None, 0, ""},
        {dir / "missing.txt", 3, FileFault::CannotOpen, ENOENT, "No such file or directory"},
        {dir / "folder", 3, FileFault::CannotOpen, EISDIR, "Is a directory"},
        {dir / "pipe", 3, FileFault::NotRegularFile, 0, "not a regular file"},
        {"/dev/zero", 3, FileFault::NotRegularFile, 0, "not a regular file"},
        {dir / "three.txt", 2, FileFault::TooLarge, 0, "larger than the limit of 2 bytes"},
        {dir / "locked.txt", 3, root ? FileFault::None : FileFault::CannotOpen, root ? 0 : EACCES,
         root ? "" : "Permission denied"},
    };
    // Held across the cases, since opening a FIFO for reading blocks until a writer appears.
    Deadline deadline(60); // a pipe must never be waited on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::string bytes = "old";
        const FileResult read = readRegularFile(c.file, c.limit, bytes);
        const FileResult checked = checkRegularFile(c.file, c.limit);
        for (const FileResult& r : {read, checked}) {
            EXPECT_EQ(r.fault, c.fault);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(fileFaultReason(r).en, c.reason);
        }
        // Any fault empties the output instead of leaving the caller's previous "old" content.
        EXPECT_EQ(bytes, c.fault == FileFault::None ? "abc" : "");
    }
    // The Chinese reason states the limit in MiB: 256u << 20 bytes is 256 MiB.
    EXPECT_EQ(fileFaultReason({FileFault::TooLarge, 0, 256u << 20}).zh, "超过 256 MiB 的上限");
}

// The rejected names show the shape: a leading dot, the base name, ".qorvant-", exactly three
// numeric dash-separated fields, and a final ".tmp". The first field is the process ID that
// isTemporaryFileName recovers.
TEST(Files, TemporaryFilesNameTheirProcess) {
    const std::string name = temporaryFileName("/some/where/p.pro", 4242);
    EXPECT_EQ(name.rfind(".p.pro.qorvant-4242-", 0), 0u) << name;
    long pid = 0;
    EXPECT_TRUE(isTemporaryFileName(name, &pid));
    EXPECT_EQ(pid, 4242);
    for (const char* other : {"p.pro", ".p.pro.tmp", "p.pro.qorvant-1-2-3.tmp",
                              ".p.qorvant-1-2.tmp", ".p.qorvant-1-2-3.tmp~", ".p.qorvant-x-2-3.tmp",
                              ".p.qorvant-1-2-3-4.tmp", ".qorvant-1-2-3.tmp"})
        EXPECT_FALSE(isTemporaryFileName(other)) << other;
}

TEST(Files, AFailedReplaceLeavesTheFileAndNoTemporaryFile) {
    TempDir dir;
    const fs::path file = dir / "p.pro";
    writeFile(file, "previous");
    FileResult result;
    {
        FileSizeLimit small(4096);
        // The 4096-byte file size limit makes writing 10000 bytes fail with EFBIG partway through
        // the replace.
        result = replaceFile(file, std::string(10000, 'x'));
    }
    EXPECT_EQ(result.fault, FileFault::CannotWrite);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(readFile(file), "previous");
    // The folder holds only the original file, so the half-written temporary file was removed.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"p.pro"});

    Deadline deadline(60);
    // A missing folder gives ENOENT and a directory target gives EISDIR.
    EXPECT_EQ(replaceFile(dir / "no" / "p.pro", "x").error, ENOENT);
    EXPECT_EQ(replaceFile(dir.path(), "x").error, EISDIR);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(replaceFile(dir / "pipe", "x").fault, FileFault::NotRegularFile);
    // A FIFO target is refused and stays a FIFO, not a regular file put in its place.
    EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
    ASSERT_TRUE(replaceFile(file, "new").ok());
    EXPECT_EQ(readFile(file), "new");
}

// A replace removes temporary files left by processes that have ended, even those for other files
// (kb.state). It keeps those of living processes (the parent and this test), a directory with a
// temporary name, and names of another shape such as notes.tmp.
TEST(Files, AReplaceRemovesWhatKilledRunsLeftInItsFolder) {
    TempDir dir;
    const long ended = endedProcessId();
    const std::string stale = temporaryFileName(dir / "a.pro", ended);
    const std::string staleOther = temporaryFileName(dir / "kb.state", ended);
    const std::string running = temporaryFileName(dir / "a.pro", static_cast<long>(::getppid()));
    const std::string mine = temporaryFileName(dir / "a.pro", static_cast<long>(::getpid()));
    const std::string folder = temporaryFileName(dir / "b.pro", ended);
    for (const auto& name : {stale, staleOther, running, mine})
        writeFile(dir / name, "half a file");
    fs::create_directory(dir / folder);
    writeFile(dir / "notes.tmp", "not ours");

    ASSERT_TRUE(replaceFile(dir / "a.pro", "profile").ok());
    std::vector<std::string> left = {"a.pro", folder, mine, "notes.tmp", running};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folderEntries(dir.path()), left);
}

} // namespace
