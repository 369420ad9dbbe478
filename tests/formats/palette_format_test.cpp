/*
 * Tests how a palette file's format is chosen from its bytes and name, why a file left
 * unrecognised is refused, and what each format's reader gives. recognise_palette lets a PNG or
 * RIFF "PAL " signature win over any name. It answers other for any first line that tonemill's own
 * JASC-PAL reader accepts, and otherwise goes by the extension. unrecognised_palette_reason
 * explains files named .pal that were left as other. Tool-written, hand-made and broken fixtures
 * all go through recognition and then read_palette_as, and their colours or exact error are
 * compared.
 */
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "driver/palette_reader.hpp"
#include "formats/colour_list.hpp"
#include "formats/palette_format.hpp"
#include "test_files.hpp"
#include "textio/files.hpp"

namespace {

// Fixtures are read relative to the source tree, the test's working directory.
std::string fixture(const std::string& name) {
    std::ifstream in("tests/formats/fixtures/" + name, std::ios::binary);
    // A missing fixture is reported by name and then reads as an empty string, so the test fails
    // on its content instead of stopping.
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The colours make_fixtures.py wrote into the hand-made fixtures.
const std::vector<Rgb> fixture_colours = {
    {0, 0, 0},       {34, 32, 52},    {69, 40, 60},   {102, 57, 49},   {143, 86, 59},  {223, 113, 38},
    {217, 160, 102}, {238, 195, 154}, {251, 242, 54}, {153, 229, 80},  {106, 190, 48}, {55, 148, 110},
    {75, 105, 47},   {82, 75, 36},    {50, 60, 57},   {255, 255, 255},
};

// The cases keep the bytes and change the name, or the reverse. PNG and RIFF bytes keep their
// format under a .pal or .gpl name, and a .gpl name makes even "1 2 3" GIMP. Extensions match in
// any case and come from the last path part after either slash, and ".txt" alone has none. A RIFF
// of form WAVE and a 768-byte table named .pal stay other.
TEST(PaletteFormat, RecognisesSignaturesBeforeNames) {
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    // The length is given because the RIFF size holds zero bytes; without it the string would end
    // at the first of them.
    const std::string riff("RIFF\x04\0\0\0PAL ", 12);
    const struct {
        std::string bytes;
        const char* name;
        PaletteFormat format;
    } cases[] = {
        {png, "sprite.png", PaletteFormat::png},
        {png, "sprite.pal", PaletteFormat::png},
        {riff, "win.pal", PaletteFormat::riff},
        {riff, "win.gpl", PaletteFormat::riff},
        {"GIMP Palette\n", "sky.pal", PaletteFormat::gpl},
        {"GIMP Palette\n", "sky", PaletteFormat::gpl},
        {"\xEF\xBB\xBFGIMP Palette\r\n", "sky.txt", PaletteFormat::gpl},
        {"JASC-PAL\r\n0100\r\n16\r\n", "sky.gpl", PaletteFormat::other},
        {" JASC-PAL \r\r\n", "sky.hex", PaletteFormat::other},
        {"JASC-PAL\r\n", "sky.pal", PaletteFormat::other},
        // The first line as tonemill takes it, whatever the name says.
        {std::string("JASC-PAL \0\r\n", 12), "sky.gpl", PaletteFormat::other},
        {"JASC-PAL\x1a"
         "1 2 3",
         "sky.gpl", PaletteFormat::other},
        {"JASC-PAL\r\r\r\n", "sky.gpl", PaletteFormat::gpl},
        {"\tJASC-PAL\n", "sky.gpl", PaletteFormat::gpl},
        {"\xEF\xBB\xBFJASC-PAL\n", "sky.gpl", PaletteFormat::gpl},
        {"jasc-pal\n", "sky.gpl", PaletteFormat::gpl},
        {"1 2 3\n", "sky.gpl", PaletteFormat::gpl},
        {"ffffff\n", "sky.hex", PaletteFormat::hex},
        {"ffffff\n", "SKY.HEX", PaletteFormat::hex},
        {"ffffff\n", "sky.pal", PaletteFormat::other},
        {"ffffff\n", "sky", PaletteFormat::other},
        {";\n", "sky.txt", PaletteFormat::paint_net},
        {";\n", "dir.hex/sky.txt", PaletteFormat::paint_net},
        {";\n", "dir.txt\\sky", PaletteFormat::other},
        {";\n", ".txt", PaletteFormat::other},
        {std::string(768, '\0'), "sky.act", PaletteFormat::act},
        {std::string(768, '\0'), "sky.Act", PaletteFormat::act},
        {std::string(768, '\0'), "sky.pal", PaletteFormat::other},
        {std::string("RIFF\x04\0\0\0WAVE", 12), "sky.pal", PaletteFormat::other},
        {"", "sky.hex", PaletteFormat::hex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.bytes);
        EXPECT_EQ(c.format, recognise_palette(c.bytes, c.name));
    }
}

using JascFirstLine = ScratchDirectory;

// A file whose first line tonemill's own reader takes is left to that reader
// whatever its name; any other first line leaves the name to decide.
TEST_F(JascFirstLine, IsTheOneTonemillsReaderTakes) {
    // These first lines differ from a plain JASC-PAL line by blanks, tabs, NUL or carriage-return
    // bytes, an end-of-file byte, a byte-order mark, lower case, a line before it, or no line end.
    // The test needs no list of which ones the reader takes, only that both sides agree.
    const std::string lines[] = {
        "JASC-PAL\r\n",
        " JASC-PAL  \n",
        std::string("JASC-PAL\0\0\n", 11),
        std::string("JASC-PAL \0 \r\n", 13),
        "JASC-PAL\r\r\n",
        "JASC-PAL\r\r\r\n",
        "JASC-PAL\r",
        "JASC-PAL\r\r",
        "JASC-PAL\x1a\n",
        "JASC\x1a-PAL\n",
        "\tJASC-PAL\n",
        "JASC-PAL\t\n",
        "\xEF\xBB\xBFJASC-PAL\n",
        "jasc-pal\n",
        "JASC-PAL\rx\n",
        "\nJASC-PAL\n",
        std::string("\0JASC-PAL\n", 10),
        "JASC-PAL",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The same version and count lines follow each first line, so only the first line can
        // change the outcome.
        const std::string bytes = line + "0100\r\n16\r\n";
        make_file("sky.gpl", bytes);
        // The file goes through tonemill's own reader on a free file number; any result but
        // header_rejected counts as taken.
        const std::int32_t number = file_free_number();
        file_open(path("sky.gpl"), FileMode::input, number);
        String read;
        const bool taken = read_palette_header(number, read) != header_rejected;
        file_close(number);
        // The recogniser must answer other exactly when the reader takes the header, so a .gpl
        // file goes to exactly one of the two readers.
        EXPECT_EQ(taken, recognise_palette(bytes, "sky.gpl") == PaletteFormat::other);
    }
}

// Each reason names what the bytes look like and the name to give them. 768 or 772 bytes suggest
// .act whatever their content, and lines of 6 or 8 hex digits point to .hex or .txt. SKY.PAL shows
// the extension matched in any case, and a name other than .pal gives an empty reason.
TEST(PaletteFormat, SaysWhatAPalFileLooksLike) {
    const struct {
        std::string bytes;
        const char* name;
        const char* reason;
    } cases[] = {
        {std::string(768, '\0'), "sky.pal",
         "a binary palette without a header (768 bytes); if it is a Photoshop colour table, name it .act"},
        {std::string(772, '\x01'), "SKY.PAL",
         "a binary palette without a header (772 bytes); if it is a Photoshop colour table, name it .act"},
        {std::string(48, '\0'), "sky.pal", "a binary file without a palette header (48 bytes)"},
        {"", "sky.pal", "an empty file, not a palette"},
        {std::string("RIFF\x04\0\0\0WAVE", 12), "sky.pal",
         "a RIFF file of form \"WAVE\", not a palette (a RIFF palette's is \"PAL \")"},
        {"\xEF\xBB\xBFJASC-PAL\r\n0100\r\n16\r\n", "sky.pal",
         "a JASC-PAL palette behind a UTF-8 byte-order mark, which tonemill does not read; save it without one"},
        {"000000\r\nFFFFFF\r\n", "sky.pal",
         "lines of 6 hex digits without a JASC-PAL header; if it is a hex palette, name it .hex"},
        {";paint.net Palette File\nFF000000\n", "sky.pal",
         "lines of 8 hex digits without a JASC-PAL header; if it is a Paint.NET palette, name it .txt"},
        {"jasc-pal\n0100\n16\n", "sky.pal",
         "a text file whose first line \"jasc-pal\" is not JASC-PAL, GIMP Palette or any other palette's header"},
        {std::string(768, '\0'), "sky.bin", ""},
        {"jasc-pal\n", "sky", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reason, unrecognised_palette_reason(c.bytes, c.name));
    }
}

// Only the count and the first and last colours of these tool-written files are checked;
// recognition is asserted first so a wrong format is never read.
TEST(PaletteFormat, ReadsEveryFixtureWrittenByATool) {
    const struct {
        const char* name;
        PaletteFormat format;
        std::size_t count;
        Rgb first;
        Rgb last;
    } cases[] = {
        {"gimp/Paintjet.gpl", PaletteFormat::gpl, 16, {24, 20, 12}, {40, 116, 196}},
        {"gimp/Warm_Colors.gpl", PaletteFormat::gpl, 7, {196, 9, 9}, {117, 0, 0}},
        {"gimp/Plasma.gpl", PaletteFormat::gpl, 256, {240, 240, 0}, {0, 240, 0}},
        {"inkscape/Android-icon-palette.gpl", PaletteFormat::gpl, 15, {255, 255, 255}, {204, 0, 0}},
        {"inkscape/windowsXP.gpl", PaletteFormat::gpl, 31, {153, 102, 0}, {204, 244, 204}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = fixture(c.name);
        ASSERT_EQ(c.format, recognise_palette(bytes, c.name));
        const PaletteRead read = read_palette_as(c.format, bytes);
        EXPECT_EQ("", read.error);
        // The count is asserted so that front() and back() below are never taken on an empty list.
        ASSERT_EQ(c.count, read.colours.size());
        EXPECT_EQ(c.first, rgb_list(read.colours).front());
        EXPECT_EQ(c.last, rgb_list(read.colours).back());
    }
}

// The expected lists come from fixture_colours. The 768-byte fixture.act has no count, so its
// sixteen colours are followed by black up to 256, while fixture-counted.act stops at its count of
// sixteen.
TEST(PaletteFormat, ReadsEveryHandMadeFixture) {
    std::vector<Rgb> table = fixture_colours;
    table.resize(256, {0, 0, 0});
    std::vector<Rgb> twelve(fixture_colours.begin(), fixture_colours.begin() + 12);
    std::vector<Rgb> thirty_two = fixture_colours;
    // The second sixteen are each colour turned round to blue, red, green; {34, 32, 52} becomes
    // {52, 34, 32}.
    for (const Rgb& c : fixture_colours) thirty_two.push_back({c[2], c[0], c[1]});
    const struct {
        const char* name;
        PaletteFormat format;
        std::vector<Rgb> colours;
    } cases[] = {
        {"fixture.hex", PaletteFormat::hex, fixture_colours},
        {"fixture.txt", PaletteFormat::paint_net, fixture_colours},
        {"fixture.act", PaletteFormat::act, table},
        {"fixture-counted.act", PaletteFormat::act, fixture_colours},
        {"fixture-riff.pal", PaletteFormat::riff, fixture_colours},
        {"fixture-rgba.gpl", PaletteFormat::gpl, fixture_colours},
        {"sprite-trns.png", PaletteFormat::png, fixture_colours},
        {"sprite-12.png", PaletteFormat::png, twelve},
        {"sprite-32.png", PaletteFormat::png, thirty_two},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = fixture(c.name);
        ASSERT_EQ(c.format, recognise_palette(bytes, c.name));
        const PaletteRead read = read_palette_as(c.format, bytes);
        EXPECT_EQ("", read.error);
        EXPECT_EQ(c.colours, rgb_list(read.colours));
    }
}

// Each broken fixture must give its exact reason, naming the offending line or byte, and no
// colours at all.
TEST(PaletteFormat, GivesEachBrokenFixtureItsReason) {
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"broken/sky.gpl", "line 7: \"12 300 4\" is not three numbers from 0 to 255"},
        {"broken/fixture.hex", "line 3: \"#123456\" is not a colour of 6 hex digits (RRGGBB)"},
        {"broken/fixture.txt", "line 3: \"FFFFFF\" is neither a ; comment nor a colour of 8 hex digits (AARRGGBB)"},
        {"broken/fixture.act", "700 bytes; a Photoshop colour table has 768, or 772 with its count"},
        {"broken/fixture-counted.act", "byte 768: a count of 300 colours; a Photoshop colour table holds 256 at most"},
        {"broken/version.pal", "byte 20: RIFF palette version 0x0100, not 0x0300"},
        {"broken/crc.png", "broken PNG image: byte 163: chunk IDAT: invalid chunk checksum"},
        {"broken/cut.png", "broken PNG image: the file ends inside the header of a chunk at byte 221"},
        {"truecolour.png", "an image without a palette (colour type 2); --fit needs a palette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = fixture(c.name);
        // The format comes from recognition without an assertion, so whatever it picks is read and
        // must give the listed reason.
        const PaletteRead read = read_palette_as(recognise_palette(bytes, c.name), bytes);
        EXPECT_EQ(c.reason, read.error);
        EXPECT_TRUE(read.colours.empty());
    }
    // A 768-byte table named .pal is left unrecognised and gets the same advice as in
    // SaysWhatAPalFileLooksLike.
    const std::string table = fixture("broken/table.pal");
    EXPECT_EQ(PaletteFormat::other, recognise_palette(table, "broken/table.pal"));
    EXPECT_EQ("a binary palette without a header (768 bytes); if it is a Photoshop colour table, name it .act",
              unrecognised_palette_reason(table, "broken/table.pal"));
}

}  // namespace
