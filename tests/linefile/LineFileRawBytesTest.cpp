// Raw bytes through a LineFile, for readers and writers with line
// conventions of their own, and the read limit they may lift.
#include "FileTestSupport.h"

#include "linefile/LineFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything that ReadBytes gives, in pieces of at most size bytes.
std::string ReadAll(LineFile &file, std::size_t size)
{
    // Calls ReadBytes until it returns 0 and appends only the count it reports; no piece may
    // exceed the size asked for.
    std::string all;
    std::string piece(size, '\0');
    for (std::size_t got; (got = file.ReadBytes(piece.data(), piece.size())) > 0;) {
        EXPECT_LE(got, size);
        all.append(piece, 0, got);
    }
    return all;
}

TEST(LineFileRawBytes, ReadAfterALineAndPassLineEndsAndCtrlZ)
{
    const TempFolder folder;
    // The rest holds a Ctrl-Z and a CR LF, then bytes cycling through all 256 values up to 1000
    // bytes, so everything that ends or splits lines in ReadLine must pass through untouched.
    std::string rest = "cd\x1A\r\n";
    while (rest.size() < 1000)
        rest += static_cast<char>(rest.size() % 256);
    WriteBytes(folder / "in.txt", "ab\r\n" + rest);
    // Pieces of 1, 100 and 4096 bytes, both smaller and larger than a buffer, all give the same
    // bytes, starting just after the CR LF that ReadLine consumed.
    for (const std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{4096}}) {
        LineFile file;
        file.AssignName(folder / "in.txt");
        file.OpenForReading();
        EXPECT_EQ(file.ReadLine(), "ab");
        EXPECT_EQ(ReadAll(file, size), rest) << size;
        // At the end, ReadBytes returns 0 instead of failing.
        EXPECT_EQ(file.ReadBytes(rest.data(), 1), 0u);
        file.CloseFile();
    }
}

TEST(LineFileRawBytes, WriteAsTheyAreInOrderWithLines)
{
    const TempFolder folder;
    FaultyFileSystem system;
    LineFile file(system);
    file.AssignName(folder / "out.txt");
    file.OpenForWriting();
    const std::string large(300, 'x');
    // WriteBytes adds no line end, and raw and line writes keep their order, so the file starts a,
    // CR, b, CR, LF.
    file.WriteBytes("a\r");
    file.WriteLine("b");
    file.WriteBytes(large);
    file.WriteBytes("\n");
    file.CloseFile();
    EXPECT_EQ(ReadBytes(folder / "out.txt"), "a\rb\r\n" + large + "\n");
    // A large piece goes out in one call, not a buffer at a time.
    EXPECT_NE(std::find(system.WriteSizes().begin(), system.WriteSizes().end(), large.size()),
              system.WriteSizes().end());
}

TEST(LineFileRawBytes, FailWhenTheFileIsNotOpenThatWay)
{
    const TempFolder folder;
    WriteBytes(folder / "in.txt", "ab");
    LineFile file;
    file.AssignName(folder / "in.txt");
    char byte;
    // A raw read before any open gives 104, and a raw write to a file open for reading gives 105.
    EXPECT_EQ(Outcome([&] { file.ReadBytes(&byte, 1); }), "104 E/A-Fehler 104");
    file.OpenForReading();
    EXPECT_EQ(Outcome([&] { file.WriteBytes("x"); }), "105 E/A-Fehler 105");
}

TEST(LineFileRawBytes, ReadLimitCanBeSetAndLifted)
{
    const TempFolder folder;
    const std::string path = folder / "gross.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    // One byte more than ReadLimit, made by ftruncate so no data has to be written.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(LineFile::ReadLimit) + 1), 0); // sparse: no disk used
    close(fd);

    LineFile limited;
    limited.SetReadLimit(1000);
    limited.AssignName(path);
    limited.OpenForReading();
    // With the limit set to 1000, reading past it fails with 223.
    EXPECT_EQ(Outcome([&] { ReadAll(limited, 4096); }), "223 E/A-Fehler 223");

    LineFile unlimited;
    unlimited.SetReadLimit(LineFile::NoReadLimit);
    unlimited.AssignName(path);
    unlimited.OpenForReading();
    // With NoReadLimit, reads in 1 MiB pieces return all ReadLimit + 1 bytes; the total is kept in
    // 64 bits.
    std::string piece(1 << 20, '\0');
    std::uint64_t read = 0;
    for (std::size_t got; (got = unlimited.ReadBytes(piece.data(), piece.size())) > 0;)
        read += got;
    EXPECT_EQ(read, LineFile::ReadLimit + 1);
    unlimited.CloseFile();
}

} // namespace
