#include "formats/palette_rewrite.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "formats/colour_list.hpp"
#include "formats/png_palette.hpp"
#include "preview/png_bytes.hpp"

namespace {

std::string little_endian(std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i));
    return text;
}

// Three colours that every fixture below takes in place of its own, and a
// fourth, a padded copy, that none of them has room for.
const std::vector<Colour> new_colours = {{7, 130, 25}, {255, 0, 171}, {0, 64, 10}, {0, 64, 10}};
const std::vector<Rgb> new_rgb = {{7, 130, 25}, {255, 0, 171}, {0, 64, 10}};

// A colour table of 772 bytes: three colours, zeros, count 3, transparent
// index 2; colour i at byte 3 i.
std::string act_file(const std::vector<Rgb>& colours) {
    std::string table(768, '\0');
    for (std::size_t i = 0; i < colours.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) table[3 * i + c] = static_cast<char>(colours[i][c]);
    }
    return table + std::string("\0\x03\0\x02", 4);
}

// A RIFF palette with an odd chunk and its pad byte before the data chunk,
// whose colours carry flags 1, 2 and 4; colour i at byte 38 + 4 i.
std::string riff_file(const std::vector<Rgb>& colours) {
    std::string data = little_endian(0x0300, 2) + little_endian(3, 2);
    const char flags[] = {1, 2, 4};
    for (std::size_t i = 0; i < 3; ++i) {
        data += {static_cast<char>(colours[i][0]), static_cast<char>(colours[i][1]), static_cast<char>(colours[i][2]),
                 flags[i]};
    }
    const std::string chunks = "note" + little_endian(5, 4) + "hello" + std::string(1, '\0') + "data" +
                               little_endian(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + little_endian(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "PAL " + chunks;
}

// A 3 x 1 sprite of 8 bits with tRNS and a text chunk.
std::string png_file(const std::vector<Rgb>& colours) {
    std::string plte;
    for (const Rgb& c : colours) plte += {static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])};
    std::string png = png_bytes::make(3, 1, 8, 3, {std::string("\x00\x01\x02", 3)}, plte, std::string(1, '\0'));
    const std::size_t end = png.size() - 12;
    return png.substr(0, end) + png_bytes::chunk("tEXt", std::string("Title\0hero", 10)) + png.substr(end);
}

const std::vector<Rgb> old_rgb = {{24, 20, 12}, {244, 240, 232}, {0, 0, 0}};

// Each format with what it carries besides its colours; the expected file is
// written out by hand, or for a binary one laid out from the format's
// description.
TEST(PaletteRewrite, OnlyTheColoursChangeInEachFormat) {
    const struct {
        const char* name;
        PaletteFormat format;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"GIMP palette with a name, columns, comments and colour names", PaletteFormat::gpl,
         "GIMP Palette\r\nName: Paintjet 24 20 12\r\nColumns: 4\r\n#\r\n# 3 colours\r\n 24  20  12\tSoot\r\n"
         "244 240 232\tPaper white\r\n\r\n  0   0   0\r\n",
         "GIMP Palette\r\nName: Paintjet 24 20 12\r\nColumns: 4\r\n#\r\n# 3 colours\r\n  7 130  25\tSoot\r\n"
         "255   0 171\tPaper white\r\n\r\n  0  64  10\r\n"},
        {"GIMP palette with alpha, as Aseprite writes it", PaletteFormat::gpl,
         "GIMP Palette\nChannels: RGBA\n24 20 12 255 Soot\n244 240 232 128\n0 0 0 0\n",
         "GIMP Palette\nChannels: RGBA\n 7 130 25 255 Soot\n255   0 171 128\n0 64 10 0\n"},
        {"hex palette, one colour in upper case", PaletteFormat::hex, "18140c\nF4F0E8\n000000",
         "078219\nFF00AB\n00400a"},
        {"Paint.NET palette with a byte-order mark, comments and alpha", PaletteFormat::paint_net,
         "\xEF\xBB\xBF; paint.net Palette File\r\n;Colors: 3\r\nFF18140C\r\n80f4f0e8\r\n; black\r\n00000000\r\n",
         "\xEF\xBB\xBF; paint.net Palette File\r\n;Colors: 3\r\nFF078219\r\n80ff00ab\r\n; black\r\n0000400A\r\n"},
        {"Photoshop colour table of 772 bytes, count and transparent index", PaletteFormat::act, act_file(old_rgb),
         act_file(new_rgb)},
        {"RIFF palette with flags and another chunk", PaletteFormat::riff, riff_file(old_rgb), riff_file(new_rgb)},
        {"indexed PNG with tRNS and text", PaletteFormat::png, png_file(old_rgb), png_file(new_rgb)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(old_rgb, rgb_list(read_palette_as(c.format, c.bytes).colours));
        std::string error;
        const std::string written = rewrite_palette(c.format, c.bytes, new_colours, error);
        EXPECT_EQ("", error);
        EXPECT_EQ(c.expected, written);
        const PaletteRead read = read_palette_as(c.format, written);
        EXPECT_EQ("", read.error);
        EXPECT_EQ(new_rgb, rgb_list(read.colours));
    }
}

// A GIMP palette's numbers stay in their columns where they fit, keep leading
// zeros, and never run into the number before.
TEST(PaletteRewrite, GimpNumbersKeepTheirColumns) {
    const struct {
        const char* line;
        Colour colour;
        const char* expected;
    } cases[] = {
        {"  0   0   0\tBlack", {255, 255, 255}, "255 255 255\tBlack"},
        {"255 255 255", {0, 10, 200}, "  0  10 200"},
        {"000 102 000", {7, 130, 25}, "007 130 025"},
        {"153 102 000", {7, 130, 25}, "  7 130 025"},
        {"255 255   0", {1, 2, 3}, "  1   2   3"},
        {"1 2 3 Three", {100, 200, 255}, "100 200 255 Three"},
        {"0\t0\t0\tTabs", {100, 20, 3}, "100\t20\t3\tTabs"},
        {"0\t 0\t  0", {100, 20, 3}, "100\t20\t  3"},
        {" 00 0 0", {5, 20, 3}, " 05 20 3"},
        {" 00 0 0", {100, 20, 3}, "100 20 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        EXPECT_EQ("GIMP Palette\n" + std::string(c.expected) + "\n",
                  rewrite_palette(PaletteFormat::gpl, "GIMP Palette\n" + std::string(c.line) + "\n", {c.colour}, error));
        EXPECT_EQ("", error);
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line after its first three numbers, or the whole line when it does
// not start with a number after blanks.
std::string after_three_numbers(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] < '0' || line[at] > '9') return line;
    for (int n = 0; n < 3 && at != std::string::npos; ++n) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_not_of("0123456789", at);
    }
    return at == std::string::npos ? std::string() : line.substr(at);
}

// GIMP's and Inkscape's own palettes, and Aseprite's with alpha: every line
// that is no colour comes back as it was, and every colour line keeps what
// follows its numbers.
TEST(PaletteRewrite, RealGimpPalettesKeepEveryLineButTheNumbers) {
    for (const char* name : {"gimp/Paintjet.gpl", "gimp/Plasma.gpl", "inkscape/windowsXP.gpl",
                             "inkscape/Android-icon-palette.gpl", "fixture-rgba.gpl"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string("tests/formats/fixtures/") + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const PaletteRead read = read_palette_as(PaletteFormat::gpl, bytes);
        ASSERT_EQ("", read.error);
        // Each colour's channels turned round, and its red a long way off.
        std::vector<Colour> turned;
        for (const Colour& c : read.colours) turned.push_back({c.green, c.blue, (c.red + 128) % 256});
        std::string error;
        const std::string written = rewrite_palette(PaletteFormat::gpl, bytes, turned, error);
        EXPECT_EQ("", error);
        EXPECT_EQ(rgb_list(turned), rgb_list(read_palette_as(PaletteFormat::gpl, written).colours));
        const std::vector<std::string> before = lines_of(bytes);
        const std::vector<std::string> after = lines_of(written);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after_three_numbers(before[i]), after_three_numbers(after[i])) << "line " << i + 1;
        }
    }
}

TEST(PaletteRewrite, RefusesWhatTheFileCannotTake) {
    const std::string gpl = "GIMP Palette\n1 2 3\n4 5 6\n";
    const struct {
        const char* name;
        PaletteFormat format;
        std::string bytes;
        std::vector<Colour> colours;
        const char* error;
    } cases[] = {
        {"fewer colours", PaletteFormat::gpl, gpl, {{1, 1, 1}}, "1 colours for a palette of 2"},
        {"a component past 255", PaletteFormat::gpl, gpl, {{1, 1, 1}, {1, 256, 1}},
         "a colour component of 256, outside 0 to 255"},
        {"a negative component", PaletteFormat::hex, "010203\n", {{-1, 0, 0}}, "a colour component of -1, outside 0 to 255"},
        {"a file its reader refuses", PaletteFormat::gpl, "GIMP Palette\n1 2\n", {{1, 1, 1}},
         "line 2: \"1 2\" is not three numbers from 0 to 255"},
        {"JASC-PAL, which is no format of its own here", PaletteFormat::other, "JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n",
         {{1, 1, 1}}, "not a palette in a format read here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ("", rewrite_palette(c.format, c.bytes, c.colours, error));
        EXPECT_EQ(c.error, error);
    }
}

}  // namespace
