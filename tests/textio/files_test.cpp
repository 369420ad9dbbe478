/*
 * Tests the numbered-file layer, where a path is opened for input or output on a number from 1 up
 * to file_slots, read a line at a time, written with or without a CR LF line end and then closed.
 * Each test runs in a ScratchDirectory fixture that makes, names and reads back files. The helper
 * lines_of opens a file on the lowest free number, reads a fixed count of lines and closes it, so
 * each case lists every line and then the reads past the end. Later tests check which numbers
 * count as free, what an unopened or failed slot does, console output and how files are matched.
 */
#include "textio/files.hpp"

#include <vector>

#include "platform/platform.hpp"
#include "test_files.hpp"

namespace {

using namespace std::string_literals;

using Files = ScratchDirectory;

// Every line that file_read_line gives until the data ends, plus one more read
// to show that the end gives the empty string again.
std::vector<String> lines_of(const std::string& path, int lines) {
    // file_free_number only reports the lowest free number and does not reserve it, so the open
    // must follow before anything else opens a file.
    const std::int32_t number = file_free_number();
    file_open(path, FileMode::input, number);
    std::vector<String> result;
    // The seed makes a read that leaves the line untouched show up as a mismatch, because a read
    // at the end of the data must overwrite it with the empty string.
    String line = "unchanged";
    for (int i = 0; i < lines; ++i) {
        file_read_line(number, line);
        result.push_back(line);
    }
    file_close(number);
    return result;
}

TEST_F(Files, TextModeLineReading) {
    const struct {
        const char* about;
        String bytes;
        // Each case's lines end with one empty string per read made past the end of the data.
        std::vector<String> lines;
    } cases[] = {
        {"CR LF", "JASC-PAL\r\n0100\r\n16\r\n", {"JASC-PAL", "0100", "16", "", ""}},
        {"LF", "JASC-PAL\n0100\n16\n", {"JASC-PAL", "0100", "16", "", ""}},
        {"lone CR inside", "0 0 0\r1 1 1\n", {"0 0 0\r1 1 1", ""}},
        {"CR CR LF", "abc\r\r\n", {"abc", ""}},
        {"CR CR CR LF", "abc\r\r\r\n", {"abc\r", ""}},
        {"no final line end", "64 64 64", {"64 64 64", ""}},
        {"final lone CR", "64 64 64\r", {"64 64 64", ""}},
        {"byte 26 ends the data",
         "JASC-PAL\r\n\x1a"
         "0100\r\n",
         {"JASC-PAL", "", ""}},
        {"byte 26 mid line",
         "ab\x1a"
         "cd\n",
         {"ab", ""}},
        {"CR before byte 26", "ab\r\x1a", {"ab", ""}},
        {"byte-order mark stays", "\xEF\xBB\xBFJASC-PAL\r\n", {"\xEF\xBB\xBFJASC-PAL", ""}},
        {"empty lines", "\r\n\n", {"", "", ""}},
        {"zero bytes stay", "a\0b\n"s, {"a\0b"s, ""}},
        {"low bytes deep in a line", "0123456789\t\0\x19 abcdefgh\xFF\r\n"s, {"0123456789\t\0\x19 abcdefgh\xFF"s, ""}},
        {"CR deep in a line", "0123456789abcdef\rghijklmnopq\r\n", {"0123456789abcdef\rghijklmnopq", ""}},
        {"empty file", "", {"", ""}},
    };
    // For example, "abc\r\r\n" gives "abc" while "abc\r\r\r\n" keeps one CR, so at most two CRs
    // before the LF are dropped, and a lone CR elsewhere stays in the line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.about);
        // Reading exactly as many lines as expected makes the last read fall past the end of the
        // data.
        EXPECT_EQ(c.lines, lines_of(make_file("in.pal", c.bytes), static_cast<int>(c.lines.size())));
    }
}

TEST_F(Files, LinesOfAnyLengthAcrossBufferBoundaries) {
    const String long_line(2000, '7');
    EXPECT_EQ((std::vector<String>{long_line, "x"}), lines_of(make_file("a", long_line + "\r\nx"), 2));
    // A CR LF split between two 8192-byte reads is still one line end.
    for (std::size_t before : {8190u, 8191u, 8192u}) {
        // With 8191 bytes of 'a' the CR is the last byte of the first 8192-byte read and the LF is
        // the first byte of the next, while 8190 keeps both in one read and 8192 puts both in the
        // second.
        SCOPED_TRACE(before);
        const String first(before, 'a');
        EXPECT_EQ((std::vector<String>{first, "b", ""}), lines_of(make_file("b", first + "\r\nb\r\n"), 3));
    }
    const String huge(100000, 'z');
    // This line holds 200,001 bytes with a lone CR inside, and only one read is made, so the end
    // of the data is never reached.
    EXPECT_EQ((std::vector<String>{huge + "\r" + huge}), lines_of(make_file("c", huge + "\r" + huge + "\n"), 1));
}

TEST_F(Files, FreeNumbersAreTheLowestAndNotReserved) {
    EXPECT_EQ(1, file_free_number());
    EXPECT_EQ(1, file_free_number());
    file_open(make_file("a", "x"), FileMode::input, 1);
    EXPECT_EQ(2, file_free_number());
    // An input open of a missing file fails, while the output open below creates its file and
    // takes the number.
    file_open(path("missing"), FileMode::input, 2);
    EXPECT_EQ(2, file_free_number());  // a failed open leaves the number free
    file_open(path("out"), FileMode::output, 2);
    EXPECT_EQ(3, file_free_number());
    EXPECT_TRUE(file_close(1));
    // Closing 1 makes it the lowest free number again even though 2 is still open.
    EXPECT_EQ(1, file_free_number());
}

TEST_F(Files, OpeningTakenOrInvalidNumbersChangesNothing) {
    file_open(make_file("a", "first\n"), FileMode::input, 1);
    // The second open on an already open number is ignored, so the read below still sees the first
    // file.
    file_open(make_file("b", "second\n"), FileMode::input, 1);
    // Numbers 0, 256 and -1 are rejected without creating any file.
    file_open(path("c"), FileMode::output, 0);
    file_open(path("d"), FileMode::output, 256);
    file_open(path("e"), FileMode::output, -1);
    String line;
    file_read_line(1, line);
    EXPECT_EQ("first", line);
    EXPECT_FALSE(exists("c") || exists("d") || exists("e"));
}

// When every slot is open the result is 0, the same number that file_open rejects, so a caller
// that opens on it gets nothing.
TEST_F(Files, AllSlotsOpenGivesNumberZero) {
    const std::string name = make_file("a", "x");
    for (std::int32_t number = 1; number <= file_slots; ++number) file_open(name, FileMode::input, number);
    EXPECT_EQ(0, file_free_number());
}

TEST_F(Files, OutputIsEmptiedAtOnceAndWrittenUnchanged) {
    make_file("out", "old contents");
    // Opening for output empties the file at once, before any write.
    file_open(path("out"), FileMode::output, 1);
    EXPECT_EQ("", bytes_of("out"));
    file_write(1, "abc", LineEnd::without);
    file_write(1, "def", LineEnd::with);
    file_write(1, "", LineEnd::with);
    // Output bytes go out untranslated, including LF, CR, byte 26 and a zero byte, and only
    // LineEnd::with adds CR LF.
    file_write(1, "\n\r\x1a\0"s, LineEnd::without);
    EXPECT_TRUE(file_close(1));
    EXPECT_EQ("abcdef\r\n\r\n\n\r\x1a\0"s, bytes_of("out"));
}

TEST_F(Files, BufferedOutputLargerThanTheBufferArrivesWhole) {
    file_open(path("out"), FileMode::output, 1);
    String expected;
    // The 3000 writes of 8 bytes each make 24,000 bytes in all.
    for (int i = 0; i < 3000; ++i) {
        file_write(1, "0xFF88, ", LineEnd::without);
        expected += "0xFF88, ";
    }
    file_close_all();  // as at process exit: the buffer reaches the file
    EXPECT_EQ(expected, bytes_of("out"));
}

TEST_F(Files, NumbersThatAreNotOpenSwallowEverything) {
    String line = "kept";
    // Reads on unopened numbers leave the line as it was, unlike a read at the end of the data,
    // which empties it.
    file_read_line(7, line);
    file_read_line(0, line);
    file_read_line(300, line);
    EXPECT_EQ("kept", line);
    file_write(7, "lost", LineEnd::with);
    EXPECT_FALSE(file_close(7));
    file_open(path("out"), FileMode::output, 1);
    file_read_line(1, line);  // a slot open for output reads as empty
    EXPECT_EQ("", line);
    EXPECT_TRUE(file_close(1));
    EXPECT_FALSE(file_close(1));  // a second close does nothing
}

TEST_F(Files, ConsoleTextOfAnyLengthTakesItsLineEndWithIt) {
    std::string shown;
    platform::capture_console(&shown);
    const String long_text(1000, 'q');  // past the short lines put together on the stack
    // Each LineEnd::with becomes CR LF on the console, even after empty text.
    file_write(console, "0 0 0 -> 0x88", LineEnd::with);
    file_write(console, long_text, LineEnd::with);
    file_write(console, "ab", LineEnd::without);
    file_write(console, "", LineEnd::with);
    // Passing nullptr ends the capture, so the output below is no longer taken.
    platform::capture_console(nullptr);
    EXPECT_EQ("0 0 0 -> 0x88\r\n" + long_text + "\r\nab\r\n", shown);
}

TEST_F(Files, MissingPaletteLeavesItsNumberToTheArrayFile) {
    const std::int32_t palette = file_free_number();
    // The failed open leaves the number free, so the output file below takes the same number and
    // the palette reads then go to an output slot, which reads as empty.
    file_open(path("missing.pal"), FileMode::input, palette);
    const std::int32_t array = file_free_number();
    file_open(path("missing.yuv"), FileMode::output, array);
    EXPECT_EQ(palette, array);
    String line = "x";
    file_read_line(palette, line);
    EXPECT_EQ("", line);
    file_close(palette);
    file_close(array);
    // The output file exists but stays empty because nothing was written to it.
    EXPECT_EQ("", bytes_of("missing.yuv"));
}

TEST_F(Files, DirectoriesAndUnnamedPathsFailToOpen) {
    std::filesystem::create_directory(path("dir"));
    file_open(path("dir"), FileMode::input, 1);
    file_open(path("dir"), FileMode::output, 2);
    file_open("", FileMode::input, 3);
    // The embedded zero byte makes the open fail instead of cutting the path short at the existing
    // file "real".
    file_open(make_file("real", "x") + "\0.pal"s, FileMode::input, 4);
    EXPECT_EQ(1, file_free_number());
    EXPECT_FALSE(file_close(4));
}

// The data length is fixed when the file is opened, so bytes appended afterwards are never read.
TEST_F(Files, DataEndsAtTheLengthSeenWhenOpened) {
    const std::string name = make_file("grows", "one\n");
    file_open(name, FileMode::input, 1);
    std::ofstream(name, std::ios::binary | std::ios::app) << "two\n";
    String line;
    file_read_line(1, line);
    EXPECT_EQ("one", line);
    file_read_line(1, line);
    EXPECT_EQ("", line);
}

// The path is compared with the open file by the file it names, not by its text: another spelling
// or a hard link matches, while other content-equal files, missing paths and unopened numbers do
// not.
TEST_F(Files, SameFileIsFoundByIdentityNotByName) {
    const std::string name = make_file("sky.yuv", "JASC-PAL\n");
    file_open(name, FileMode::input, 1);
    EXPECT_TRUE(file_is_same(1, name));
    EXPECT_TRUE(file_is_same(1, path(".") + "/sky.yuv"));
    std::filesystem::create_hard_link(name, path("link.yuv"));
    EXPECT_TRUE(file_is_same(1, path("link.yuv")));
    EXPECT_FALSE(file_is_same(1, make_file("other.yuv", "JASC-PAL\n")));
    EXPECT_FALSE(file_is_same(1, path("missing.yuv")));
    EXPECT_FALSE(file_is_same(2, name));
}

}  // namespace
