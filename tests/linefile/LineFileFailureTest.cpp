// Failures the machine will not produce on demand, injected through the
// system-call seam: the step reports the code and leaves the file closed.
#include "FileTestSupport.h"

#include "linefile/LineFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {
using Call = FaultyFileSystem::Call;

// Each test starts by counting open descriptors, so ExpectLetGo can check that a failing step
// closed everything the LineFile had opened.
class LineFileFailureTest : public ::testing::Test
{
protected:
    void SetUp() override { descriptors_ = OpenDescriptorCount(); }

    // The variable is Closed, its descriptor gone and its lock with it.
    void ExpectLetGo(const LineFile &file, const std::string &path)
    {
        EXPECT_EQ(file.GetState(), LineFile::State::Closed);
        // The count taken in SetUp must come back, which shows the failed step released its
        // descriptor.
        EXPECT_EQ(OpenDescriptorCount(), descriptors_);
        LineFile writer;
        writer.AssignName(path);
        // A second LineFile on the default file system opens the same path for writing, which
        // shows that the lock went with the descriptor.
        EXPECT_EQ(Outcome([&] { writer.OpenForWriting(); }), "ok");
    }

    TempFolder folder;
    // Each LineFile under test is built on this system, so FailOn can make a chosen call fail with
    // a chosen errno.
    FaultyFileSystem system;

private:
    int descriptors_ = 0;
};

TEST_F(LineFileFailureTest, AReadErrorFailsTheStepThatMetIt)
{
    struct Case
    {
        const char *what;
        std::string bytes;
        std::function<void(LineFile &)> before; // what still succeeds
        std::function<void(LineFile &)> failing;
    };
    // Reads fill 128-byte buffers, and the second read fails in each case. In the first case, 98
    // a's plus CR LF make 100 bytes, so the first line comes whole from buffer one and the second
    // line needs buffer two. In the second, 126 a's plus CR LF fill buffer one exactly, so
    // ReadLine succeeds and AtEnd is the first step to need more. In the third, the CR is byte
    // 128, so ReadLine must read on to see whether an LF follows.
    const Case cases[] = {
        {"in the middle of a line", std::string(98, 'a') + "\r\n" + std::string(98, 'b') + "\r\n",
         [](LineFile &f) { EXPECT_EQ(f.ReadLine(), std::string(98, 'a')); }, [](LineFile &f) { f.ReadLine(); }},
        {"at the end test", std::string(126, 'a') + "\r\nmore",
         [](LineFile &f) { EXPECT_EQ(f.ReadLine(), std::string(126, 'a')); }, [](LineFile &f) { f.AtEnd(); }},
        {"after a CR at the end of a buffer", std::string(127, 'a') + "\r\nmore", [](LineFile &) {},
         [](LineFile &f) { f.ReadLine(); }},
    };
    const std::string path = folder / "in.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        LineFile file(system);
        file.AssignName(path);
        file.OpenForReading();
        // The failure is set after the open, so only the steps under test can meet it.
        system.FailOn(Call::Read, 2, EIO);
        c.before(file);
        // EIO is reported as 1117, whichever step met it.
        EXPECT_EQ(Outcome([&] { c.failing(file); }), "1117 E/A-Fehler 1117");
        ExpectLetGo(file, path);
        // Once Closed, a read gives 104, the same code as reading a file that was never opened,
        // not the I/O error again.
        EXPECT_EQ(Outcome([&] { file.ReadLine(); }), "104 E/A-Fehler 104");
    }
}

TEST_F(LineFileFailureTest, AFailedCloseStillClosesTheFile)
{
    const std::string path = folder / "in.txt";
    WriteBytes(path, "line\r\n");
    LineFile file(system);
    file.AssignName(path);
    file.OpenForReading();
    EXPECT_EQ(file.ReadLine(), "line");
    system.FailOn(Call::Close, 1, EIO);
    // The close reports EIO, yet the variable still ends Closed.
    EXPECT_EQ(Outcome([&] { file.CloseFile(); }), "1117 E/A-Fehler 1117");
    ExpectLetGo(file, path);
    // A second close fails with 103 because nothing is open any more.
    EXPECT_EQ(Outcome([&] { file.CloseFile(); }), "103 E/A-Fehler 103");

    // Writing in place, to a device.
    file.AssignName("/dev/null");
    file.OpenForWriting();
    file.WriteLine("line");
    // EBADF on the device's close is reported as 6, and the variable is still let go.
    system.FailOn(Call::Close, 1, EBADF);
    EXPECT_EQ(Outcome([&] { file.CloseFile(); }), "6 E/A-Fehler 6");
    // ExpectLetGo checks in.txt here, the earlier path: the device save left that file free as
    // well.
    ExpectLetGo(file, path);
}

TEST_F(LineFileFailureTest, TheLastFailureOfAStepIsTheOneReported)
{
    struct Case
    {
        int first;
        int second;
        std::string outcome;
    };
    // The line is 302 bytes with its CR LF: two whole buffers of 128 and 46 bytes over, so the
    // first two writes both fail. EIO then ENOSPC reports 112, and ENOSPC then EIO reports 1117,
    // so the later code wins.
    for (const Case &c : {Case{EIO, ENOSPC, "112 E/A-Fehler 112"}, Case{ENOSPC, EIO, "1117 E/A-Fehler 1117"}}) {
        const std::string path = folder / "out.txt";
        LineFile file(system);
        file.AssignName(path);
        file.OpenForWriting();
        system.FailOn(Call::Write, 1, c.first);
        system.FailOn(Call::Write, 2, c.second);
        const int writesBefore = system.Count(Call::Write);
        // One line of three buffers: the step goes on after the first failure.
        EXPECT_EQ(Outcome([&] { file.WriteLine(std::string(300, 'x')); }), c.outcome);
        // The step makes just the two buffer writes; the 46 bytes left over are not sent by
        // WriteLine.
        EXPECT_EQ(system.Count(Call::Write) - writesBefore, 2);
        ExpectLetGo(file, path);
    }
}

TEST_F(LineFileFailureTest, AFailedOpenLeavesNothingOpen)
{
    const std::string path = folder / "in.txt";
    WriteBytes(path, "line\r\n");
    for (const bool forWriting : {false, true}) {
        SCOPED_TRACE(forWriting);
        LineFile file(system);
        file.AssignName(path);
        // EMFILE is reported as 4 with its own message, for both open modes.
        system.FailOn(Call::Open, 1, EMFILE);
        EXPECT_EQ(Outcome([&] { forWriting ? file.OpenForWriting() : file.OpenForReading(); }),
                  "4 Zu viele geöffnete Dateien");
        ExpectLetGo(file, path);
    }
    // The failed open for writing neither emptied nor replaced the file.
    EXPECT_EQ(ReadBytes(path), "line\r\n");
}
} // namespace
