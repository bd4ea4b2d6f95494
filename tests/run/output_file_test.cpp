/*
 * Tests OutputFile, which opens an output either emptied (open) or as it is (openKeepingContents),
 * sends each text straight to the file, and reports a failure as the path followed by the system's
 * reason. It also tests Descriptor, the descriptor beneath it, which takes back a write that the
 * file size limit cuts short. A /dev/fd or /proc/self/fd path uses that descriptor as it was set
 * up, and a FIFO is written without being emptied. sameFileAs and isFileAt match regular files
 * only.
 */
#include "run/output_file.h"

#include "run/descriptor.h"

#include "support/files.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using dramolex::run::Descriptor;
using dramolex::run::OutputFile;

const auto contents = test_support::readFile;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test_support::scratchDirectory("dramolex-output"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(OutputFileTest, OpenEmptiesAndEveryWriteIsOnDiskAtOnce)
{
    const fs::path p = dir_ / "log.txt";
    {
        std::ofstream(p) << "old contents\n";
    }
    OutputFile f;
    ASSERT_TRUE(f.open(p.string()));
    EXPECT_EQ(contents(p), "");
    ASSERT_TRUE(f.write("Round: 0\n"));
    // contents reads through a separate stream, so the text must already be in the file with no
    // flush or close.
    EXPECT_EQ(contents(p), "Round: 0\n") << "readable while the file is open";
    EXPECT_TRUE(f.close());
}

TEST_F(OutputFileTest, KeepingContentsUntilTruncateAndUndoingACreation)
{
    const fs::path kept = dir_ / "kept.txt";
    {
        std::ofstream(kept) << "keep me";
    }
    OutputFile existing;
    ASSERT_TRUE(existing.openKeepingContents(kept.string()));
    // removeIfCreated deletes only a file that openKeepingContents itself created, and kept.txt
    // existed beforehand.
    existing.removeIfCreated();
    EXPECT_EQ(contents(kept), "keep me") << "an existing file is never removed";

    const fs::path fresh = dir_ / "fresh.txt";
    OutputFile created;
    ASSERT_TRUE(created.openKeepingContents(fresh.string()));
    created.removeIfCreated();
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(OutputFileTest, FailuresCarryThePathAndTheSystemsReason)
{
    OutputFile f;
    EXPECT_FALSE(f.open((dir_ / "no/such/dir.txt").string()));
    EXPECT_EQ(f.error(), (dir_ / "no/such/dir.txt").string() + ": No such file or directory");
    EXPECT_FALSE(f.open(""));
    EXPECT_FALSE(f.write("x"));
    // Writing to /dev/full fails with ENOSPC, which tests a write error without filling a disk;
    // the check is skipped where that device is absent.
    if (fs::exists("/dev/full")) {
        OutputFile full;
        ASSERT_TRUE(full.open("/dev/full"));
        EXPECT_FALSE(full.write("x"));
        EXPECT_EQ(full.error(), "/dev/full: No space left on device");
    }
}

// A descriptor path uses the descriptor as it is: an appending one keeps
// appending and is never emptied.
TEST_F(OutputFileTest, DescriptorPathsUseTheDescriptorAsSetUp)
{
    const fs::path p = dir_ / "results.txt";
    {
        std::ofstream(p) << "keep\n";
    }
    // Opened without O_TRUNC, so "keep\n" stays; each OutputFile below reaches this same
    // descriptor through a /dev/fd or /proc/self/fd path.
    const int appending = ::open(p.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        OutputFile f;
        ASSERT_TRUE(f.openKeepingContents(prefix + std::to_string(appending))) << f.error();
        // truncate() reports success yet leaves the bytes in place, because the descriptor is used
        // as set up and this one appends.
        EXPECT_TRUE(f.truncate());
        EXPECT_TRUE(f.write(prefix + "\n"));
        EXPECT_TRUE(f.close());
    }
    EXPECT_EQ(contents(p), "keep\n/dev/fd/\n/proc/self/fd/\n");
    EXPECT_EQ(::write(appending, "still open\n", 11), 11) << "closing the output leaves the descriptor open";
    ::close(appending);

    OutputFile closed;
    EXPECT_FALSE(closed.openKeepingContents("/dev/fd/" + std::to_string(appending)));
    EXPECT_EQ(closed.error(), "/dev/fd/" + std::to_string(appending) + ": Bad file descriptor");
}

TEST_F(OutputFileTest, APipeIsWrittenWithoutBeingEmptied)
{
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is opened first and nonblocking, so it returns at once and gives the FIFO a
    // reader; a blocking write-only open of a FIFO with no reader would wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile f;
    ASSERT_TRUE(f.open(fifo.string())) << f.error();
    EXPECT_FALSE(f.isRegularFile());
    ASSERT_TRUE(f.write("through"));
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "through");
    ::close(reader);
}

TEST_F(OutputFileTest, AProbeLeavesTheContentsAndReportsARefusal)
{
    const fs::path p = dir_ / "old.log";
    {
        std::ofstream(p) << "old\n";
    }
    OutputFile f;
    ASSERT_TRUE(f.openKeepingContents(p.string()));
    EXPECT_TRUE(f.isRegularFile());
    // probe reports whether the text could be added, and afterwards "old\n" is still the whole
    // file.
    EXPECT_TRUE(f.probe("Round: 0\n\n"));
    EXPECT_EQ(contents(p), "old\n");

    // A file-size limit at the current size refuses any more data.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // "old\n" is 4 bytes, so a limit of 4 leaves no room for more; SIGXFSZ is ignored above, so
    // going past the limit fails with EFBIG.
    limit.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool taken = f.probe("Round: 0\n\n");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(taken);
    EXPECT_EQ(f.error(), p.string() + ": File too large");
    EXPECT_EQ(contents(p), "old\n");
}

TEST_F(OutputFileTest, SameFileMeansOneRegularFileNotOneDevice)
{
    const fs::path p = dir_ / "one.txt";
    fs::create_symlink("one.txt", dir_ / "link.txt");
    OutputFile a, b, nullA, nullB, other;
    ASSERT_TRUE(a.openKeepingContents(p.string()));
    ASSERT_TRUE(b.openKeepingContents((dir_ / "link.txt").string()));
    ASSERT_TRUE(other.openKeepingContents((dir_ / "two.txt").string()));
    ASSERT_TRUE(nullA.openKeepingContents("/dev/null"));
    ASSERT_TRUE(nullB.openKeepingContents("/dev/null"));
    EXPECT_TRUE(a.sameFileAs(b));
    EXPECT_FALSE(a.sameFileAs(other));
    // Both opens reach the same device, yet sameFileAs counts them as different because only
    // regular files can match.
    EXPECT_FALSE(nullA.sameFileAs(nullB));
    // The path differs in text from p but names the same file, so the match is by file and not by
    // spelling.
    EXPECT_TRUE(a.isFileAt((dir_ / "." / "one.txt").string()));
    EXPECT_FALSE(a.isFileAt((dir_ / "two.txt").string()));
    EXPECT_FALSE(a.isFileAt((dir_ / "none.txt").string()));
    EXPECT_FALSE(nullA.isFileAt("/dev/null"));
}

TEST_F(OutputFileTest, ALongPathIsShortenedInTheError)
{
    OutputFile f;
    // A 5000-character name exceeds the file system's limit for one name, so open fails with
    // ENAMETOOLONG, and the error shows the path shortened with its length.
    const std::string path = (dir_ / std::string(5000, 'n')).string();
    EXPECT_FALSE(f.open(path));
    EXPECT_LT(f.error().size(), 200u) << f.error().substr(0, 200);
    EXPECT_NE(f.error().find("characters): File name too long"), std::string::npos) << f.error().substr(0, 200);
}

// The descriptor under every output file.
using DescriptorTest = OutputFileTest;

// A write cut short by the file size limit is taken back to where the text
// started, and the next text follows the last whole one with no gap: for a
// file written at its offset and for one opened to append.
TEST_F(DescriptorTest, ACutTextIsTakenBackAndTheNextFollowsTheLastWholeOne)
{
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int flags : {O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_APPEND}) {
        const fs::path p = dir_ / "log.txt";
        fs::remove(p);
        Descriptor d;
        d.setName(p.string());
        ASSERT_TRUE(d.open(p.string(), flags)) << d.error();
        ASSERT_TRUE(d.writeWhole("Round: 0\n"));

        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit saved = limit;
        // "Round: 0\n" is 9 bytes, so a limit of 13 lets 4 bytes of the next text land before the
        // write fails, and writeWhole must cut those 4 bytes off again.
        limit.rlim_cur = 13; // room for 4 bytes of the next text
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool taken = d.writeWhole("Round: 1 is longer\n");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(taken) << flags;
        EXPECT_EQ(d.error(), p.string() + ": File too large") << flags;
        EXPECT_EQ(contents(p), "Round: 0\n") << flags;

        ASSERT_TRUE(d.writeWhole("Round: 2\n"));
        EXPECT_TRUE(d.close());
        EXPECT_EQ(contents(p), "Round: 0\nRound: 2\n") << flags;
        EXPECT_TRUE(d.close()) << "closing twice is harmless";
    }
}

// A link at the name is refused with the system's reason and the file it
// points at keeps its bytes, unless the caller follows links on purpose.
// Either way the descriptor does not leak into started programs.
TEST_F(DescriptorTest, ALinkAtTheNameIsRefusedUnlessFollowed)
{
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "keep me\n";
    const fs::path link = dir_ / "out.txt";
    fs::create_symlink(victim, link);

    Descriptor d;
    d.setName(link.string());
    // By default a symbolic link at the name is refused with ELOOP, so O_TRUNC never reaches
    // victim.txt.
    EXPECT_FALSE(d.open(link.string(), O_WRONLY | O_CREAT | O_TRUNC));
    EXPECT_EQ(d.error(), link.string() + ": Too many levels of symbolic links");
    EXPECT_FALSE(d.isOpen());
    EXPECT_FALSE(d.writeWhole("x"));
    EXPECT_EQ(d.error(), link.string() + ": Bad file descriptor");
    EXPECT_EQ(contents(victim), "keep me\n");

    ASSERT_TRUE(d.open(link.string(), O_WRONLY | O_APPEND, Descriptor::Links::follow));
    // FD_CLOEXEC is set, so the descriptor is closed in any program started by exec.
    EXPECT_NE(::fcntl(d.get(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_TRUE(d.writeWhole("and me\n"));
    EXPECT_EQ(contents(victim), "keep me\nand me\n");
}

} // namespace
