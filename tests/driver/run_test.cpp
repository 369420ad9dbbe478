/*
 * Tests for derive_paths, which turns a command-line tail into a palette path, a C identifier and
 * an array path, and for convert_palette and close_run, run inside a ScratchDirectory. Each
 * conversion test checks the returned message, the array file's bytes and that file_free_number
 * reads 1 once the runs are done.
 */
#include "driver/run.hpp"

#include <filesystem>
#include <string>

#include "platform/platform.hpp"

#include "test_files.hpp"

namespace {

// The table fixes the rules. Outer spaces are trimmed and one pair of quotes is dropped. The base
// name runs from the last separator to the first dot. The array path is the palette path with its
// last four bytes replaced by ".yuv", whatever they are: "abc" gives ".yuv", "C:\\pals\\" gives
// "C:\\p.yuv", and " sky.pal " gives " sky..yuv".
TEST(DerivePaths, PaletteBaseAndArrayPaths) {
    const struct {
        const char* tail;
        const char* palette_path;
        const char* base_name;
        const char* array_path;
    } cases[] = {
        {"C:\\pals\\sky.pal", "C:\\pals\\sky.pal", "sky", "C:\\pals\\sky.yuv"},
        {"sky.pal", "sky.pal", "sky", "sky.yuv"},
        {"C:\\my.dir\\sky.night.pal", "C:\\my.dir\\sky.night.pal", "sky", "C:\\my.dir\\sky.night.yuv"},
        {".\\sky.pal", ".\\sky.pal", "sky", ".\\sky.yuv"},
        // A slash or a drive colon ends a directory prefix as a backslash does.
        {"pals/sky.pal", "pals/sky.pal", "sky", "pals/sky.yuv"},
        {"pals.old/sky.pal", "pals.old/sky.pal", "sky", "pals.old/sky.yuv"},
        {"./sky.pal", "./sky.pal", "sky", "./sky.yuv"},
        {"C:sky.pal", "C:sky.pal", "sky", "C:sky.yuv"},
        {"C:\\pals\\sky", "C:\\pals\\sky", "sky", "C:\\pals.yuv"},
        {"C:\\pals\\", "C:\\pals\\", "", "C:\\p.yuv"},
        {"abc", "abc", "abc", ".yuv"},
        {"C:\\pals\\sky.pal\"", "C:\\pals\\sky.pal", "sky", "C:\\pals\\sky.yuv"},
        {"  ", "", "", ".yuv"},
        // Bytes a C identifier cannot hold become '_'; the paths keep them.
        {"  \"my sky.pal\"  ", "my sky.pal", "my_sky", "my sky.yuv"},
        {"\" sky.pal \"", " sky.pal ", "_sky", " sky..yuv"},
        {"\"\"sky.pal\"\"", "\"sky.pal\"", "_sky", "\"sky..yuv"},
        {"my\"sky.pal", "my\"sky.pal", "my_sky", "my\"sky.yuv"},
        {"db16-graphicsgale.pal", "db16-graphicsgale.pal", "db16_graphicsgale", "db16-graphicsgale.yuv"},
        {"a\tb+c$.pal", "a\tb+c$.pal", "a_b_c_", "a\tb+c$.yuv"},
        {"\"", "", "", ".yuv"},
        {"-h", "-h", "_h", ".yuv"},
        // A leading digit gets a '_' in front; UTF-8 letters stay as they are.
        {"1up.pal", "1up.pal", "_1up", "1up.yuv"},
        {"gfx/36.pal", "gfx/36.pal", "_36", "gfx/36.yuv"},
        {"caf\xC3\xA9.pal", "caf\xC3\xA9.pal", "caf\xC3\xA9", "caf\xC3\xA9.yuv"},
        {"\xC3\xA9t\xC3\xA9.pal", "\xC3\xA9t\xC3\xA9.pal", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9.yuv"},
    };
    // Every case, even an empty or odd tail, must still come back complete.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        const RunPaths paths = derive_paths(c.tail);
        EXPECT_EQ(c.palette_path, paths.palette_path);
        EXPECT_EQ(c.base_name, paths.base_name);
        EXPECT_EQ(c.array_path, paths.array_path);
        EXPECT_TRUE(paths.complete);
    }
}

using ConvertPalette = ScratchDirectory;

// Sixteen greys from 0 to 14, then white, with CRLF lines. The expected output maps 0 0 0 to 0x88
// and 255 255 255 to 0xFF88.
const char grey16[] =
    "JASC-PAL\r\n0100\r\n16\r\n0 0 0\r\n1 1 1\r\n2 2 2\r\n3 3 3\r\n4 4 4\r\n5 5 5\r\n6 6 6\r\n7 7 7\r\n"
    "8 8 8\r\n9 9 9\r\n10 10 10\r\n11 11 11\r\n12 12 12\r\n13 13 13\r\n14 14 14\r\n255 255 255\r\n";

// The array is named from the base name "grey" with "_pal" added. Its entries follow the palette's
// order and the line ends in CRLF.
TEST_F(ConvertPalette, ConvertsAndClosesBothFiles) {
    EXPECT_EQ(success_message, convert_palette(make_file("grey.pal", grey16)));
    EXPECT_EQ(1, file_free_number());
    EXPECT_EQ(
        "const u16 grey_pal[] = { 0x88, 0x188, 0x288, 0x388, 0x488, 0x588, 0x688, 0x788, 0x888, 0x988, 0xA88, "
        "0xB88, 0xC88, 0xD88, 0xE88, 0xFF88 };\r\n",
        bytes_of("grey.yuv"));
}

// A lowercase header, a count of 32 and a missing palette are each rejected, yet each still leaves
// an empty .yuv file. A missing file is reported as a rejected header. An empty tail gives
// no_input_message instead.
TEST_F(ConvertPalette, RejectionsLeaveAnEmptyArrayFile) {
    EXPECT_EQ(header_rejected_message, convert_palette(make_file("a.pal", "jasc-pal\r\n0100\r\n16\r\n")));
    EXPECT_EQ(count_rejected_message, convert_palette(make_file("b.pal", "JASC-PAL\r\n0100\r\n32\r\n")));
    EXPECT_EQ(header_rejected_message, convert_palette(path("missing.pal")));
    for (const char* name : {"a.yuv", "b.yuv", "missing.yuv"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(exists(name));
        EXPECT_EQ("", bytes_of(name));
    }
    EXPECT_EQ(1, file_free_number());
    EXPECT_EQ(no_input_message, convert_palette(""));
}

// "sky.yuv" is its own array path, so converting it must stop before truncating the very file it
// would read.
TEST_F(ConvertPalette, NeverEmptiesThePaletteItReads) {
    const std::string palette = make_file("sky.yuv", grey16);
    EXPECT_EQ(same_file_message, convert_palette(palette));
    // Where the platform makes symbolic links, the array path may reach the
    // palette through one.
    make_file("real.pal", grey16);
    // The error_code overload lets a platform without symbolic links skip that case instead of
    // throwing.
    std::error_code no_links;
    std::filesystem::create_symlink("real.pal", path("real.yuv"), no_links);
    if (!no_links) {
        EXPECT_EQ(same_file_message, convert_palette(path("real.pal")));
    }
    EXPECT_EQ(grey16, bytes_of("sky.yuv"));
    EXPECT_EQ(grey16, bytes_of("real.pal"));
    EXPECT_EQ(1, file_free_number());
}

// A directory standing at the array path and, where /dev/full exists, a link to it both make
// writing fail, and that must not be reported as success.
TEST_F(ConvertPalette, AnArrayFileThatCannotBeWrittenIsNoSuccess) {
    std::filesystem::create_directory(path("sky.yuv"));
    EXPECT_EQ(not_written_message, convert_palette(make_file("sky.pal", grey16)));
    if (std::filesystem::exists("/dev/full")) {
        std::filesystem::create_symlink("/dev/full", path("full.yuv"));
        EXPECT_EQ(not_written_message, convert_palette(make_file("full.pal", grey16)));
    }
    EXPECT_EQ(1, file_free_number());
}

// What a front end without a terminal gets: the echo and the closing line
// in the captured text, every file closed, and the process still running.
TEST_F(ConvertPalette, ClosesARunIntoACapturedConsole) {
    // Between the two capture_console calls the console text is collected in this string.
    std::string console;
    platform::capture_console(&console);
    const String message = convert_palette(make_file("grey.pal", grey16));
    close_run(message);
    platform::capture_console(nullptr);
    EXPECT_EQ(success_message, message);
    // The echo of each colour must start the captured text at position 0.
    EXPECT_EQ(0u, console.find("0 0 0 -> 0x88\r\n1 1 1 -> 0x188\r\n"));
    const std::string ending = "255 255 255 -> 0xFF88\r\n" + success_message + "\r\n";
    // The white entry and the success line must close the text exactly, with nothing after them.
    EXPECT_EQ(console.size() - ending.size(), console.rfind(ending));
    EXPECT_EQ(1, file_free_number());
}

}  // namespace
