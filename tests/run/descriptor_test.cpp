#include "run/descriptor.h"

#include "support/files.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using dramolex::run::Descriptor;

const auto contents = test_support::readFile;

class DescriptorTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test_support::scratchDirectory("dramolex-descriptor"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// A write cut short by the file size limit is taken back to where the text
// started, and the next text follows the last whole one with no gap: for a
// file written at its offset and for one opened to append.
TEST_F(DescriptorTest, ACutTextIsTakenBackAndTheNextFollowsTheLastWholeOne)
{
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
    EXPECT_FALSE(d.open(link.string(), O_WRONLY | O_CREAT | O_TRUNC));
    EXPECT_EQ(d.error(), link.string() + ": Too many levels of symbolic links");
    EXPECT_FALSE(d.isOpen());
    EXPECT_FALSE(d.writeWhole("x"));
    EXPECT_EQ(d.error(), link.string() + ": Bad file descriptor");
    EXPECT_EQ(contents(victim), "keep me\n");

    ASSERT_TRUE(d.open(link.string(), O_WRONLY | O_APPEND, Descriptor::Links::follow));
    EXPECT_NE(::fcntl(d.get(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_TRUE(d.writeWhole("and me\n"));
    EXPECT_EQ(contents(victim), "keep me\nand me\n");
}

} // namespace
