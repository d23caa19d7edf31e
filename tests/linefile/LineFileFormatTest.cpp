// The bytes a LineFile writes and the lines it reads from them.
#include "FileTestSupport.h"
#include "NamedRows.h"

#include "linefile/LineFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {
using Call = FaultyFileSystem::Call;

// Turns a braced list into a vector, so table rows can give their lines inline, including strings
// built with the s suffix that hold NUL bytes.
std::vector<std::string> Lines(std::initializer_list<std::string> lines)
{
    return lines;
}

class LineFileFormatTest : public ::testing::Test
{
protected:
    // Writes every line through the default file system and closes, so the file on disk holds the
    // whole save.
    void Save(const std::string &path, const std::vector<std::string> &lines)
    {
        LineFile file;
        file.AssignName(path);
        file.OpenForWriting();
        for (const std::string &line : lines)
            file.WriteLine(line);
        file.CloseFile();
    }

    // Reads as the load command does: a line, then the end test, and AtEnd
    // asked twice each time to show that it consumes nothing.
    std::vector<std::string> Load(const std::string &bytes)
    {
        const std::string path = folder / "in.txt";
        WriteBytes(path, bytes);
        LineFile file;
        file.AssignName(path);
        file.OpenForReading();
        std::vector<std::string> lines;
        // The do-while takes one line before any end test, so an empty file still yields one empty
        // line, as the empty file row expects.
        do
            lines.push_back(file.ReadLine());
        while (!file.AtEnd() && !file.AtEnd());
        // The end stays where it is: nothing more comes, however often one asks.
        EXPECT_TRUE(file.AtEnd());
        // ReadLine past the end returns an empty string instead of failing.
        EXPECT_EQ(file.ReadLine(), "");
        EXPECT_TRUE(file.AtEnd());
        file.CloseFile();
        EXPECT_EQ(file.GetState(), LineFile::State::Closed);
        return lines;
    }

    TempFolder folder;
};

struct WriteCase
{
    const char *Name;
    std::vector<std::string> lines;
    std::string bytes;
};

class WriteFormatTest : public LineFileFormatTest, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(WriteFormatTest, WritesEachLineThenCrLf)
{
    const std::string path = folder / "out.txt";
    Save(path, GetParam().lines);
    EXPECT_EQ(ReadBytes(path), GetParam().bytes);
}

// Every line is followed by CR LF, the last one too. NUL, TAB, lone CR, LF, Ctrl-Z and high bytes
// go out as they stand. Lines of 127 and 300 bytes cross the 128-byte buffer boundary.
INSTANTIATE_TEST_SUITE_P(
    Bytes, WriteFormatTest,
    ::testing::Values(WriteCase{"AB then an empty line", Lines({"AB", ""}), "\x41\x42\x0D\x0A\x0D\x0A"},
                      WriteCase{"no lines", {}, ""}, WriteCase{"one empty line", Lines({""}), "\r\n"},
                      WriteCase{"bytes as they stand", Lines({"a\0b\tc\xE4\xDF"s, "x\ry\nz\x1Aw"}),
                                "a\0b\tc\xE4\xDF\r\nx\ry\nz\x1Aw\r\n"s},
                      WriteCase{"lines across the buffer", Lines({std::string(127, 'a'), std::string(300, 'b')}),
                                std::string(127, 'a') + "\r\n" + std::string(300, 'b') + "\r\n"}),
    NameOfRow());

TEST_F(LineFileFormatTest, ZeroLinesOverAnExistingFileLeaveItEmpty)
{
    const std::string path = folder / "old.txt";
    WriteBytes(path, "old content\r\n");
    // Saving no lines cuts the old file to zero bytes and leaves no other entry in the folder.
    Save(path, {});
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"old.txt"});
}

TEST_F(LineFileFormatTest, AFileIsCreatedWhenMissing)
{
    // A save creates a missing file, and no other entry appears beside it.
    const std::string path = folder / "new.txt";
    Save(path, Lines({"abc"}));
    EXPECT_EQ(ReadBytes(path), "abc\r\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"new.txt"});
}

struct ReadCase
{
    const char *Name;
    std::string bytes;
    std::vector<std::string> lines;
};

class ReadRulesTest : public LineFileFormatTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadRulesTest, SplitsIntoLines)
{
    // Load also checks that AtEnd stays true and ReadLine stays empty after the last line.
    EXPECT_EQ(Load(GetParam().bytes), GetParam().lines);
}

// One byte short of the 128-byte buffer, so the byte after it is the last of the first buffer and
// the next is the first of the second.
const std::string Block127(127, 'x');

// CR ends a line, and an LF right after it belongs to that line end. A lone LF is data. Ctrl-Z
// ends the data wherever it stands, even between CR and LF. A final line end adds no empty line.
// In CR CR LF, the first CR ends AB on its own and the CR LF then ends an empty line.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadRulesTest,
    ::testing::Values(
        ReadCase{"CR LF between lines, none at the end", "AB\r\nCD", Lines({"AB", "CD"})},
        ReadCase{"CR LF at the end", "AB\r\n", Lines({"AB"})}, ReadCase{"lone CR", "AB\rCD", Lines({"AB", "CD"})},
        ReadCase{"lone CR at the end", "AB\r", Lines({"AB"})},
        ReadCase{"CR CR LF", "AB\r\r\nCD", Lines({"AB", "", "CD"})},
        ReadCase{"LF CR is LF then a line end", "AB\n\rCD", Lines({"AB\n", "CD"})},
        ReadCase{"LF inside lines", "AB\nCD\n", Lines({"AB\nCD\n"})},
        ReadCase{"Ctrl-Z ends the data", "AB\032CD\r\n", Lines({"AB"})},
        ReadCase{"Ctrl-Z after a CR", "AB\r\x1A\r\nCD", Lines({"AB"})},
        ReadCase{"Ctrl-Z after CR LF", "AB\r\n\032CD", Lines({"AB"})}, ReadCase{"empty file", "", Lines({""})},
        ReadCase{"Ctrl-Z first", "\032AB\r\n", Lines({""})}, ReadCase{"only CR LF", "\r\n", Lines({""})},
        ReadCase{"two empty lines", "\r\n\r\n", Lines({"", ""})},
        ReadCase{"NUL, TAB and high bytes pass", "a\0\tb\xE4\xFF\r\n\0"s, Lines({"a\0\tb\xE4\xFF"s, "\0"s})},
        ReadCase{"CR last in a buffer, LF first in the next", Block127 + "\r\nCD", Lines({Block127, "CD"})},
        ReadCase{"lone CR last in a buffer", Block127 + "\rCD", Lines({Block127, "CD"})},
        ReadCase{"Ctrl-Z first in the second buffer", Block127 + "y\032CD", Lines({Block127 + "y"})},
        ReadCase{"Ctrl-Z first in the second buffer, after CR", Block127 + "\r\032CD", Lines({Block127})},
        ReadCase{"exactly one buffer", Block127 + "\r", Lines({Block127})}),
    NameOfRow());

TEST_F(LineFileFormatTest, ReadsLinesOfManyBuffersWhole)
{
    std::string longLine;
    for (int i = 0; i < 20000; ++i) {
        // i % 251 runs through bytes 0 to 250. CR and Ctrl-Z would split or end the line, so they
        // become dots, while LF stays as data. The 20000 bytes span more than 150 buffers.
        const char byte = static_cast<char>(i % 251);
        longLine += byte == '\r' || byte == '\x1A' ? '.' : byte;
    }
    // The last line has no line end and still comes back whole.
    EXPECT_EQ(Load(longLine + "\r\nshort\r\n" + longLine), Lines({longLine, "short", longLine}));

    const std::string path = folder / "long.txt";
    Save(path, Lines({longLine, longLine}));
    EXPECT_EQ(ReadBytes(path), longLine + "\r\n" + longLine + "\r\n");
}

TEST_F(LineFileFormatTest, WritesWholeBuffersAndTheRestAtClose)
{
    struct Case
    {
        std::vector<std::string> lines;
        std::size_t wholeBuffers; // written before the close
        std::size_t rest;         // written by the close
    };
    // Each line gains CR LF. Three 100-byte lines make 300 = 2 × 128 + 44. 2002 = 15 × 128 + 82.
    // 128 bytes is exactly one buffer, so the close writes nothing. a and b make 6 bytes, all
    // written at the close.
    const Case cases[] = {
        {Lines({std::string(98, 'a'), std::string(98, 'b'), std::string(98, 'c')}), 2, 44},
        {Lines({std::string(2000, 'a')}), 15, 82},
        {Lines({std::string(126, 'a')}), 1, 0},
        {Lines({"a", "b"}), 0, 6},
    };
    const std::string path = folder / "out.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wholeBuffers);
        // A fresh system for each case, so WriteSizes holds only this case's writes.
        FaultyFileSystem system;
        LineFile file(system);
        file.AssignName(path);
        file.OpenForWriting();
        for (const std::string &line : c.lines)
            file.WriteLine(line);
        const std::vector<std::size_t> whole(c.wholeBuffers, LineFile::BufferSize);
        // Before the close, only whole buffers have gone out.
        EXPECT_EQ(system.WriteSizes(), whole);
        file.CloseFile();
        std::vector<std::size_t> all = whole;
        // A close with nothing buffered makes no write call, so no 0 is expected.
        if (c.rest > 0)
            all.push_back(c.rest);
        EXPECT_EQ(system.WriteSizes(), all);
        EXPECT_EQ(ReadBytes(path).size(), c.wholeBuffers * LineFile::BufferSize + c.rest);
    }
}

TEST_F(LineFileFormatTest, ReadsInBuffersAndStopsAskingAtTheEnd)
{
    struct Case
    {
        std::size_t size;
        std::vector<std::size_t> reads; // the bytes each read call brought
    };
    // reads lists the bytes each call returned, ending with a read that returns 0; every call asks
    // for BufferSize. 300 = 128 + 128 + 44, then 0. Once that zero read has been seen, the three
    // further AtEnd and ReadLine calls make no more read calls.
    for (const Case &c : {Case{300, {128, 128, 44, 0}}, Case{256, {128, 128, 0}}, Case{0, {0}}}) {
        SCOPED_TRACE(c.size);
        const std::string path = folder / "in.txt";
        WriteBytes(path, std::string(c.size, 'x'));

        FaultyFileSystem system;
        LineFile file(system);
        file.AssignName(path);
        file.OpenForReading();
        // With no line end, the whole file is one line.
        EXPECT_EQ(file.ReadLine().size(), c.size);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(file.AtEnd());
            EXPECT_EQ(file.ReadLine(), "");
        }
        file.CloseFile();
        EXPECT_EQ(system.Count(Call::Read), static_cast<int>(c.reads.size()));
        EXPECT_EQ(system.ReadSizes(), std::vector<std::size_t>(c.reads.size(), LineFile::BufferSize));
    }
}

TEST_F(LineFileFormatTest, ReadsNoFurtherThanTheCtrlZ)
{
    // The Ctrl-Z stands in the second buffer; the third is never asked for.
    WriteBytes(folder / "in.txt", std::string(200, 'x') + "\x1A" + std::string(200, 'y'));
    // The x's are bytes 0 to 199 and the Ctrl-Z is byte 200, inside the second 128-byte buffer.
    FaultyFileSystem system;
    LineFile file(system);
    file.AssignName(folder / "in.txt");
    file.OpenForReading();
    EXPECT_EQ(file.ReadLine(), std::string(200, 'x'));
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.ReadLine(), "");
    file.CloseFile();
    // Only two reads: the y's after the Ctrl-Z are never fetched.
    EXPECT_EQ(system.Count(Call::Read), 2);
}

TEST_F(LineFileFormatTest, ACharacterDeviceGetsEveryLineAtOnce)
{
    FaultyFileSystem system;
    LineFile file(system);
    file.AssignName("/dev/null");
    file.OpenForWriting();
    file.WriteLine("one");
    file.WriteLine(std::string(200, 'x'));
    file.WriteLine("");
    // A device gets each line when it is written, not when a buffer fills, but in pieces of at
    // most 128 bytes: one with CR LF is 5, the 202-byte line is 128 and 74, and the empty line is
    // 2.
    EXPECT_EQ(system.WriteSizes(), (std::vector<std::size_t>{5, 128, 74, 2}));
    file.CloseFile();
    // The close adds no write, as nothing was left in the buffer.
    EXPECT_EQ(system.Count(Call::Write), 4);
}

TEST_F(LineFileFormatTest, AssignNameMakesTheVariableClosed)
{
    WriteBytes(folder / "a.txt", "first\r\n");
    WriteBytes(folder / "b.txt", "second\r\n");
    LineFile file;
    file.AssignName(folder / "a.txt");
    file.OpenForReading();
    // AssignName on an open variable closes it before taking the new name.
    file.AssignName(folder / "b.txt");
    EXPECT_EQ(file.GetState(), LineFile::State::Closed);
    EXPECT_EQ(file.Name(), folder / "b.txt");
    file.OpenForReading();
    EXPECT_EQ(file.ReadLine(), "second");
    file.CloseFile();

    // The file that was open is free again.
    LineFile writer;
    writer.AssignName(folder / "a.txt");
    // a.txt opens for writing again, so its read lock went with that close.
    EXPECT_EQ(Outcome([&] { writer.OpenForWriting(); }), "ok");
}
} // namespace
