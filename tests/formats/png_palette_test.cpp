#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "formats/bytes_and_text.hpp"
#include "formats/colour_list.hpp"
#include "formats/png_decode.hpp"
#include "formats/png_palette.hpp"
#include "preview/png_bytes.hpp"

namespace {

using png_bytes::big_endian;
using png_bytes::chunk;

const std::string signature(png_signature);

std::string header(std::uint32_t width, std::uint32_t height, int depth, int colour_type) {
    return big_endian(width) + big_endian(height) +
           std::string{static_cast<char>(depth), static_cast<char>(colour_type), 0, 0, 0};
}

// A 2 x 1 indexed image of 2 bits over a PLTE of three colours, with tRNS
// and a text chunk on either side of the palette.
std::string sprite() {
    return png_bytes::make(2, 1, 2, 3, {std::string("\x60", 1)}, std::string("\x01\x02\x03\xFF\x80\x07\x0A\x0B\x0C", 9),
                           std::string("\x00", 1));
}

// The same image put together chunk by chunk, so that each test can change one.
std::string assembled(const std::vector<std::string>& chunks) {
    std::string png = signature;
    for (const std::string& c : chunks) png += c;
    return png;
}

std::string idat() {
    const std::string png = sprite();
    const std::size_t at = png.find("IDAT") - 4;
    return png.substr(at,
                      12 + (static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3])));
}

const std::string ihdr = chunk("IHDR", header(2, 1, 2, 3));
const std::string plte = chunk("PLTE", std::string("\x01\x02\x03\xFF\x80\x07\x0A\x0B\x0C", 9));
const std::string iend = chunk("IEND", "");

TEST(PngPalette, ReadsThePlteOfAnIndexedImage) {
    const PaletteRead read = read_png_palette(sprite());
    EXPECT_EQ("", read.error);
    EXPECT_EQ((std::vector<Rgb>{{1, 2, 3}, {255, 128, 7}, {10, 11, 12}}), rgb_list(read.colours));
    // Ancillary chunks, known or not, are passed by.
    EXPECT_EQ(3u, read_png_palette(assembled({ihdr, chunk("tEXt", "a\0b"), plte, chunk("zzZz", "?"), idat(), iend}))
                      .colours.size());
}

TEST(PngPalette, SaysWhatAnImageWithoutAPaletteIs) {
    for (const int type : {0, 2, 4, 6}) {
        SCOPED_TRACE(type);
        const std::size_t samples = type == 0 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
        const std::string image = png_bytes::make(1, 1, 8, type, {std::string(samples, '\x10')});
        EXPECT_EQ("an image without a palette (colour type " + std::to_string(type) + "); --fit needs a palette",
                  read_png_palette(image).error);
    }
    // A suggested palette does not make a truecolour image indexed.
    EXPECT_EQ("an image without a palette (colour type 2); --fit needs a palette",
              read_png_palette(png_bytes::make(1, 1, 8, 2, {std::string(3, '\0')}, "abc")).error);
}

// The decoder's reasons, the same whether the palette is read, replaced or
// the image decoded; the byte is where the chunk at fault starts.
TEST(PngPalette, RefusesWhatTheDecoderRefuses) {
    const std::string start = "broken PNG image: ";
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"no signature", "GIF89a", start + "it lacks the PNG signature"},
        {"signature only", signature, start + "the file ends without IEND"},
        {"cut inside IEND", sprite().substr(0, sprite().size() - 1),
         start + "the file ends inside chunk IEND at byte " + std::to_string(sprite().size() - 12)},
        {"a length past the end", assembled({ihdr, plte, big_endian(100) + "IDAT" + std::string(12, 'x')}),
         start + "the file ends inside chunk IDAT at byte 54"},
        {"IHDR twice", assembled({ihdr, ihdr, plte, idat(), iend}), start + "byte 33: chunk IHDR: invalid chunk position"},
        {"16-bit indexed", assembled({chunk("IHDR", header(2, 1, 16, 3)), plte, idat(), iend}),
         start + "byte 8: chunk IHDR: invalid bit depth"},
        {"unknown critical chunk", assembled({ihdr, plte, chunk("ABCD", ""), idat(), iend}),
         start + "byte 54: chunk ABCD: unknown critical chunk"},
        {"no palette", assembled({ihdr, idat(), iend}), start + "byte 33: chunk IDAT: missing PLTE for indexed image"},
        {"more colours than the depth holds", assembled({ihdr, chunk("PLTE", std::string(15, 'a')), idat(), iend}),
         start + "byte 33: chunk PLTE: invalid chunk length"},
        {"two palettes", assembled({ihdr, plte, plte, idat(), iend}), start + "byte 54: a second PLTE chunk"},
        {"bytes after the end", sprite() + "x",
         start + "byte " + std::to_string(sprite().size()) + ": 1 byte after IEND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRead read = read_png_palette(c.bytes);
        EXPECT_EQ(c.error, read.error);
        EXPECT_TRUE(read.colours.empty());
        std::string error;
        EXPECT_EQ("", replace_png_palette(c.bytes, {{0, 0, 0}}, error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.error, decode_png(c.bytes, ImageLimits()).error);
        EXPECT_EQ(c.error, decode_png_indices(c.bytes, ImageLimits()).error);
    }
}

TEST(PngPalette, ReplacesOnlyThePaletteBytesAndItsCrc) {
    const std::string png =
        assembled({ihdr, chunk("tEXt", "a\0b"), plte, chunk("tRNS", std::string(1, '\0')), idat(), iend});
    std::string error;
    const std::string fitted = replace_png_palette(png, {{9, 8, 7}, {0, 0, 0}, {255, 255, 255}}, error);
    EXPECT_EQ("", error);
    // The expected file from the chunk layout: the same chunks, PLTE made anew.
    EXPECT_EQ(assembled({ihdr, chunk("tEXt", "a\0b"), chunk("PLTE", std::string("\x09\x08\x07\0\0\0\xFF\xFF\xFF", 9)),
                         chunk("tRNS", std::string(1, '\0')), idat(), iend}),
              fitted);
    EXPECT_EQ((std::vector<Rgb>{{9, 8, 7}, {0, 0, 0}, {255, 255, 255}}), rgb_list(read_png_palette(fitted).colours));
}

TEST(PngPalette, RefusesColoursThatDoNotFitThePalette) {
    std::string error;
    EXPECT_EQ("", replace_png_palette(sprite(), {{1, 2, 3}, {4, 5, 6}}, error));
    EXPECT_EQ("2 colours for a PLTE of 3", error);
    EXPECT_EQ("", replace_png_palette(sprite(), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}}, error));
    EXPECT_EQ("4 colours for a PLTE of 3", error);
    EXPECT_EQ("", replace_png_palette(sprite(), {{1, 2, 3}, {4, 256, 6}, {7, 8, 9}}, error));
    EXPECT_EQ("a colour component of 256, outside 0 to 255", error);
    EXPECT_EQ("", replace_png_palette(sprite(), {{1, 2, 3}, {4, 5, 6}, {-1, 8, 9}}, error));
    EXPECT_EQ("a colour component of -1, outside 0 to 255", error);
}

}  // namespace
