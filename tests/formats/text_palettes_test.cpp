/*
 * Tests for the three text palette readers (GIMP, plain hex and Paint.NET) and for the line
 * splitter and line quoting they share. Each reader takes the file's bytes and returns a
 * PaletteRead: a colour list, or an error naming the first bad line. On success the error is an
 * empty string. On refusal it is an exact message and no colours are returned. expect_reads and
 * expect_refuses run tables of cases against any reader with that signature. TextLines is checked
 * on its own: what it hands out, and the 1-based line number it reports, which the readers'
 * messages rely on.
 */
#include <string>

#include <gtest/gtest.h>

#include "formats/colour_list.hpp"
#include "formats/gpl_palette.hpp"
#include "formats/hex_palette.hpp"
#include "formats/paint_net_palette.hpp"
#include "formats/bytes_and_text.hpp"
#include "formats/text_lines.hpp"

namespace {

// One input that must be read: the label shown in gtest's trace, the file's bytes, and every
// colour expected, in file order.
struct GoodCase {
    const char* name;
    std::string bytes;
    std::vector<Rgb> colours;
};

// One input that must be refused; error is the whole message, line prefix included, compared
// character for character.
struct BadCase {
    const char* name;
    std::string bytes;
    const char* error;
};

// A read passes only if the error is exactly empty and the colours, reduced by rgb_list, equal the
// expected list in order and length.
void expect_reads(PaletteRead (*reader)(std::string_view), const std::vector<GoodCase>& cases) {
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRead read = reader(c.bytes);
        EXPECT_EQ("", read.error);
        EXPECT_EQ(c.colours, rgb_list(read.colours));
    }
}

// A refusal must give the exact message and no colours at all, so a reader may not return the
// colours it read before the bad line.
void expect_refuses(PaletteRead (*reader)(std::string_view), const std::vector<BadCase>& cases) {
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRead read = reader(c.bytes);
        EXPECT_EQ(c.error, read.error);
        EXPECT_TRUE(read.colours.empty());
    }
}

// The rules pinned here: LF ends a line, and one CR just before it or at the very end is dropped.
// A final line end adds no empty line, but "\n\n" is two empty lines. A byte-order mark is skipped
// only at offset 0, and Ctrl-Z ends the data even mid-file.
TEST(TextLines, SplitsAtLfAndCrLfAfterAByteOrderMark) {
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\xEF\xBB\xBF"
         "a\r\nb",
         {"a", "b"}},
        {"a\rb\n", {"a\rb"}},  // a lone CR stays inside its line
        {"a\r\r\n", {"a\r"}},  // one CR before the LF goes
        {"a\r", {"a"}},        // and one at the very end
        {"\n\n", {"", ""}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"x\xEF\xBB\xBF", {"x\xEF\xBB\xBF"}},  // a mark only counts at the start
        {"a\nb\x1a\nc", {"a", "b"}},             // Ctrl-Z ends the data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TextLines lines(c.bytes);
        std::vector<std::string> got;
        std::string_view line;
        while (lines.next(line)) {
            got.emplace_back(line);
            // number() must equal the count of lines handed out so far, so the first line is 1 and
            // a blank line still counts.
            EXPECT_EQ(static_cast<std::int32_t>(got.size()), lines.number());
        }
        EXPECT_EQ(c.lines, got);
    }
}

TEST(TextLines, QuotesALineSafelyForAMessage) {
    EXPECT_EQ("\"12 300 4\"", shown_line("12 300 4"));
    EXPECT_EQ("\"1 2 3 name\"", shown_line("1 2 3\tname"));
    EXPECT_EQ("\"?[2J caf??\"", shown_line("\x1b[2J caf\xC3\xA9"));
    EXPECT_EQ("\"" + std::string(40, 'x') + "...\"", shown_line(std::string(41, 'x')));
}

// Numbers may have leading zeros and any mix of tabs and blanks. Anything after the third number
// is a name, and with RGBA the fourth number is read and dropped. Header words, # comments and
// blank lines are skipped wherever they are.
TEST(GplPalette, ReadsWhatGimpInkscapeAndAsepriteWrite) {
    expect_reads(read_gpl_palette,
                 {
                     {"GIMP's layout",
                      "GIMP Palette\nName: Two\nColumns: 2\n#\n  0   0   0\tBlack\n255 128   7\tOrange\n",
                      {{0, 0, 0}, {255, 128, 7}}},
                     {"CR LF, no names", "GIMP Palette\r\n1 2 3\r\n4 5 6\r\n", {{1, 2, 3}, {4, 5, 6}}},
                     {"leading zeros", "GIMP Palette\n153 102 000\n", {{153, 102, 0}}},
                     {"tabs and blanks", "GIMP Palette\n\t1\t2 \t3  a name with  blanks\t\n", {{1, 2, 3}}},
                     {"a fourth number is a name", "GIMP Palette\n1 2 3 4\n", {{1, 2, 3}}},
                     {"comments and blank lines anywhere", "GIMP Palette\n# a\n\n  \n1 2 3\n  # b\n", {{1, 2, 3}}},
                     {"trailing blanks after the signature", "GIMP Palette \t\r\n9 9 9", {{9, 9, 9}}},
                     {"byte-order mark", "\xEF\xBB\xBFGIMP Palette\n1 1 1\n", {{1, 1, 1}}},
                     {"RGBA: the alpha is dropped",
                      "GIMP Palette\nChannels: RGBA\n1 2 3 0 clear\n4 5 6 255\n",
                      {{1, 2, 3}, {4, 5, 6}}},
                     {"RGB said outright", "GIMP Palette\nChannels: RGB\n1 2 3 77\n", {{1, 2, 3}}},
                     {"no colours", "GIMP Palette\nName: empty\n", {}},
                 });
}

TEST(GplPalette, NamesTheFirstLineThatIsNoColour) {
    expect_refuses(
        read_gpl_palette,
        {
            {"out of range", "GIMP Palette\nName: sky\n#\n0 0 0\n1 1 1\n2 2 2\n12 300 4\n",
             "line 7: \"12 300 4\" is not three numbers from 0 to 255"},
            {"a missing number", "GIMP Palette\r\n12 30\r\n", "line 2: \"12 30\" is not three numbers from 0 to 255"},
            {"a sign", "GIMP Palette\n-1 0 0\n", "line 2: \"-1 0 0\" is not three numbers from 0 to 255"},
            {"a fraction", "GIMP Palette\n1.5 0 0\n", "line 2: \"1.5 0 0\" is not three numbers from 0 to 255"},
            {"hexadecimal", "GIMP Palette\n0x10 0 0\n", "line 2: \"0x10 0 0\" is not three numbers from 0 to 255"},
            {"a name glued on", "GIMP Palette\n1 2 3red\n", "line 2: \"1 2 3red\" is not three numbers from 0 to 255"},
            {"many digits", "GIMP Palette\n99999999999999999999 0 0\n",
             "line 2: \"99999999999999999999 0 0\" is not three numbers from 0 to 255"},
            {"RGBA without alpha", "GIMP Palette\nChannels: RGBA\n1 2 3\n",
             "line 3: \"1 2 3\" is not four numbers from 0 to 255"},
            {"other channels", "GIMP Palette\nChannels: CMYK\n",
             "line 2: \"Channels: CMYK\": a GIMP palette's channels are RGB or RGBA"},
            {"a stray word", "GIMP Palette\nDescription: x\n",
             "line 2: \"Description: x\" is not three numbers from 0 to 255"},
            {"no signature", "1 2 3\n", "line 1: \"1 2 3\" is not \"GIMP Palette\", the first line of a GIMP palette"},
            {"lower case signature", "gimp palette\n",
             "line 1: \"gimp palette\" is not \"GIMP Palette\", the first line of a GIMP palette"},
            {"empty", "", "line 1: \"\" is not \"GIMP Palette\", the first line of a GIMP palette"},
            {"Channels after colours", "GIMP Palette\n1 2 3\nChannels: RGBA\n4 5 6 7\n",
             "line 3: \"Channels: RGBA\" comes after colour lines; it belongs before the first"},
        });
}

// Lines that end in CR alone read as one line, which is said as such rather
// than shown as a line refused for not being what it starts with.
TEST(TextPalettes, SayThatLinesEndInCrAlone) {
    // The CR shows as ? because shown_line shows control bytes that way, so "GIMP Palette\r1 2
    // 3\r" quotes as "GIMP Palette?1 2 3". Only the error is compared here, not the colours.
    const std::string cr_only = "the lines end in CR alone, which is no line end here, so ";
    const struct {
        const char* name;
        PaletteRead (*reader)(std::string_view);
        std::string bytes;
        std::string error;
    } cases[] = {
        {"GIMP", read_gpl_palette, "GIMP Palette\r1 2 3\r", "line 1: " + cr_only + "\"GIMP Palette?1 2 3\" is read as one line"},
        {"GIMP colour lines", read_gpl_palette, "GIMP Palette\n1 2 3\r4 5 6\r",
         "line 2: " + cr_only + "\"1 2 3?4 5 6\" is read as one line"},
        {"hex", read_hex_palette, "000000\rffffff\r", "line 1: " + cr_only + "\"000000?ffffff\" is read as one line"},
        {"Paint.NET", read_paint_net_palette, ";x\rFF000000\r",
         "line 1: " + cr_only + "\";x?FF000000\" is read as one line"},
    };
    // Each reader, on meeting a line that holds a CR, gives this message instead of its own
    // complaint about the line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error, c.reader(c.bytes).error);
    }
    // Still known for a GIMP palette by its first line, so that it gets this reason.
    EXPECT_TRUE(has_gpl_signature("GIMP Palette\r1 2 3\r"));
}

// A DOS end-of-file byte ends the data in every text format, as it ends a
// JASC-PAL palette's for tonemill's reader.
TEST(TextPalettes, EndAtCtrlZ) {
    // Whatever follows the Ctrl-Z byte is ignored, whether it comes after a line end or inside a
    // line. In that second case, 010203 right before it is still read as a colour.
    const struct {
        const char* name;
        PaletteRead (*reader)(std::string_view);
        std::string bytes;
        std::vector<Rgb> colours;
    } cases[] = {
        {"GIMP", read_gpl_palette, "GIMP Palette\r\n1 2 3\r\n\x1a", {{1, 2, 3}}},
        {"GIMP, junk after", read_gpl_palette, "GIMP Palette\n1 2 3\n\x1a\x00\xff not a colour", {{1, 2, 3}}},
        {"hex", read_hex_palette, "ff8007\r\n\x1a", {{255, 128, 7}}},
        {"hex, inside a line", read_hex_palette, "ff8007\n010203\x1a", {{255, 128, 7}, {1, 2, 3}}},
        {"Paint.NET", read_paint_net_palette, ";x\r\nFF0A0B0C\r\n\x1a\x1a", {{10, 11, 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRead read = c.reader(c.bytes);
        EXPECT_EQ("", read.error);
        EXPECT_EQ(c.colours, rgb_list(read.colours));
    }
}

// Blanks around the six digits and blank lines are allowed, letters may be either case, and an
// empty file is a palette with no colours.
TEST(HexPalette, ReadsSixDigitsALine) {
    expect_reads(read_hex_palette,
                 {
                     {"lower case, LF", "000000\nff8007\n", {{0, 0, 0}, {255, 128, 7}}},
                     {"upper case, CR LF, no last line end", "FF8007\r\n0A0b0C", {{255, 128, 7}, {10, 11, 12}}},
                     {"blank lines and blanks around", "\n  123456 \n\n", {{0x12, 0x34, 0x56}}},
                     {"byte-order mark",
                      "\xEF\xBB\xBF"
                      "ffffff\n",
                      {{255, 255, 255}}},
                     {"nothing", "", {}},
                 });
}

TEST(HexPalette, NamesTheFirstLineThatIsNotSixDigits) {
    expect_refuses(read_hex_palette,
                   {
                       {"a hash", "000000\n#ffffff\n", "line 2: \"#ffffff\" is not a colour of 6 hex digits (RRGGBB)"},
                       {"five digits", "\n\nfffff\n", "line 3: \"fffff\" is not a colour of 6 hex digits (RRGGBB)"},
                       {"eight digits", "ffffffff\n", "line 1: \"ffffffff\" is not a colour of 6 hex digits (RRGGBB)"},
                       {"not a digit", "12345g\n", "line 1: \"12345g\" is not a colour of 6 hex digits (RRGGBB)"},
                       {"a comment", "; hex\n000000\n", "line 1: \"; hex\" is not a colour of 6 hex digits (RRGGBB)"},
                       {"a blank inside", "12 3456\n", "line 1: \"12 3456\" is not a colour of 6 hex digits (RRGGBB)"},
                   });
}

// The first two hex digits are alpha and are dropped, so 80FF8007 reads as 255, 128, 7. Lines
// starting with ; are comments, and a file of comments alone has no colours.
TEST(PaintNetPalette, ReadsEightDigitsALineWithoutTheAlpha) {
    expect_reads(read_paint_net_palette,
                 {
                     {"Paint.NET's layout",
                      "\xEF\xBB\xBF;paint.net Palette File\r\n;Colors: 2\r\nFF000000\r\n80FF8007\r\n",
                      {{0, 0, 0}, {255, 128, 7}}},
                     {"LF, lower case, blank lines", "\n;x\n\nff0a0b0c\n", {{10, 11, 12}}},
                     {"comments only", ";nothing\n", {}},
                 });
}

// Only ; starts a comment, and a colour needs exactly eight hex digits; six digits or a # line
// stop the read.
TEST(PaintNetPalette, NamesTheFirstLineThatIsNeitherCommentNorColour) {
    expect_refuses(read_paint_net_palette,
                   {
                       {"six digits", ";x\r\nFF000000\r\nFFFFFF\r\n",
                        "line 3: \"FFFFFF\" is neither a ; comment nor a colour of 8 hex digits (AARRGGBB)"},
                       {"a hash comment", "# x\n",
                        "line 1: \"# x\" is neither a ; comment nor a colour of 8 hex digits (AARRGGBB)"},
                       {"not a digit", "FF00000G\n",
                        "line 1: \"FF00000G\" is neither a ; comment nor a colour of 8 hex digits (AARRGGBB)"},
                   });
}

TEST(TextPalettes, StopPastTheMostColoursAnyPaletteHolds) {
    std::string hex;
    for (std::size_t i = 0; i <= most_colours; ++i) hex += "000000\n";
    EXPECT_EQ("line 65537: more than 65536 colours", read_hex_palette(hex).error);
    std::string gpl = "GIMP Palette\n";
    // Exactly most_colours colour lines are still read in full; the limit is inclusive.
    for (std::size_t i = 0; i < most_colours; ++i) gpl += "0 0 0\n";
    EXPECT_EQ(most_colours, read_gpl_palette(gpl).colours.size());
    EXPECT_EQ("line 65538: more than 65536 colours", read_gpl_palette(gpl + "0 0 0\n").error);
}

}  // namespace
