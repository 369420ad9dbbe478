/*
 * Tests read_png_palette and replace_png_palette on PNG images built in memory, either whole from
 * png_bytes::make or chunk by chunk with assembled, so that one chunk can be changed, dropped,
 * repeated or moved. Reading gives the PLTE colours of an indexed image and passes by ancillary
 * chunks. Each structural fault must give an error naming its byte offset and no colours, and
 * replace_png_palette must give the same error with empty output. Replacing keeps every other
 * chunk byte for byte and rebuilds only PLTE, from exactly as many colours as it holds, each from
 * 0 to 255.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "formats/colour_list.hpp"
#include "formats/png_palette.hpp"
#include "preview/png_bytes.hpp"

namespace {

using png_bytes::big_endian;
using png_bytes::chunk;

// Offsets in the expected errors count from the start of this eight-byte signature, so the first
// chunk begins at byte 8.
const std::string signature("\x89PNG\r\n\x1a\n", 8);

// The 13 bytes of IHDR data are the big-endian width and height, the bit depth and colour type,
// then zero compression, filter and interlace methods.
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

// The sprite's IDAT chunk whole: at is its length field, four bytes before the type. Its size is
// 12 bytes of length, type and CRC plus the data length, read from the low two bytes of the
// big-endian length.
std::string idat() {
    const std::string png = sprite();
    const std::size_t at = png.find("IDAT") - 4;
    return png.substr(at,
                      12 + (static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3])));
}

// With these chunks, IHDR begins at byte 8, the chunk after it at 33 (8 + 12 + 13) and the chunk
// after PLTE at 54 (33 + 12 + 9); the errors below expect these offsets.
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
    // Colour types 0, 2, 4 and 6 are greyscale, truecolour, greyscale with alpha and truecolour
    // with alpha; only type 3 is indexed.
    for (const int type : {0, 2, 4, 6}) {
        SCOPED_TRACE(type);
        const std::string image = assembled({chunk("IHDR", header(1, 1, 8, type)), idat(), iend});
        EXPECT_EQ("an image without a palette (colour type " + std::to_string(type) + "); --fit needs a palette",
                  read_png_palette(image).error);
    }
    // A suggested palette does not make a truecolour image indexed.
    EXPECT_EQ("an image without a palette (colour type 2); --fit needs a palette",
              read_png_palette(assembled({chunk("IHDR", header(1, 1, 8, 2)), plte, idat(), iend})).error);
}

TEST(PngPalette, RefusesAnythingOddWithItsByte) {
    std::string bad_crc = sprite();
    // Flipping one bit of the second IDAT data byte, five past the start of its type, leaves the
    // stored CRC wrong.
    bad_crc[bad_crc.find("IDAT") + 5] ^= 1;
    const std::size_t idat_at = sprite().find("IDAT") - 4;
    // Faults of order or layout are reported at the chunk's start, and a bad type at its type
    // bytes: "PL E" after IHDR at 33 is at 37, and ABCD after PLTE at 54 is at 58. The CRC error
    // points at the CRC itself: chunk start plus 8 plus the data length, taken here from its
    // lowest byte.
    const struct {
        const char* name;
        // A PLTE for a 2-bit image holds 1 to 4 colours, so 4 bytes, none, or 15 bytes of five
        // colours are refused; an 8-bit image allows 1 to 256.
        std::string bytes;
        // A length of 0x80000000 is reported unsigned, as 2147483648. Cutting the last byte leaves
        // IEND, which starts 12 bytes from the end, short.
        std::string error;
    } cases[] = {
        {"no signature", "GIF89a", "not a PNG image: it lacks the PNG signature"},
        {"signature only", signature, "the PNG image ends without IEND"},
        {"a changed byte", bad_crc,
         "byte " + std::to_string(idat_at + 8 + (static_cast<unsigned char>(sprite()[idat_at + 3]))) +
             ": the CRC of chunk IDAT does not match its data"},
        {"cut inside a chunk", sprite().substr(0, sprite().size() - 1),
         "byte " + std::to_string(sprite().size() - 12) + ": a PNG chunk cut short"},
        {"a length past the end", assembled({ihdr, plte, big_endian(100) + "IDAT" + std::string(12, 'x')}),
         "byte 54: a PNG chunk of 100 bytes runs past the end of the file"},
        {"a length of 2^31", assembled({ihdr, big_endian(0x80000000u) + "IDAT"}) + std::string(8, '\0'),
         "byte 33: a PNG chunk of 2147483648 bytes runs past the end of the file"},
        {"a type not of letters", assembled({ihdr, chunk("PL E", "abc"), idat(), iend}),
         "byte 37: a PNG chunk type that is not four letters"},
        {"IHDR not first", assembled({plte, ihdr, idat(), iend}), "byte 8: IHDR must come first, and only once"},
        {"IHDR twice", assembled({ihdr, ihdr, plte, idat(), iend}), "byte 33: IHDR must come first, and only once"},
        {"IHDR too short", assembled({chunk("IHDR", header(2, 1, 2, 3).substr(0, 12)), plte, idat(), iend}),
         "byte 8: IHDR of 12 bytes, not 13"},
        {"zero width", assembled({chunk("IHDR", header(0, 1, 2, 3)), plte, idat(), iend}),
         "byte 16: IHDR holds no valid size, colour type, bit depth and methods"},
        {"16-bit indexed", assembled({chunk("IHDR", header(2, 1, 16, 3)), plte, idat(), iend}),
         "byte 16: IHDR holds no valid size, colour type, bit depth and methods"},
        {"colour type 5", assembled({chunk("IHDR", header(2, 1, 8, 5)), plte, idat(), iend}),
         "byte 16: IHDR holds no valid size, colour type, bit depth and methods"},
        {"interlace method 2",
         assembled({chunk("IHDR", header(2, 1, 2, 3).substr(0, 12) + "\x02"), plte, idat(), iend}),
         "byte 16: IHDR holds no valid size, colour type, bit depth and methods"},
        {"unknown critical chunk", assembled({ihdr, plte, chunk("ABCD", ""), idat(), iend}),
         "byte 58: an unknown critical chunk ABCD"},
        {"two palettes", assembled({ihdr, plte, plte, idat(), iend}), "byte 54: a second PLTE chunk"},
        {"palette after the data", assembled({ihdr, idat(), plte, iend}),
         "byte " + std::to_string(33 + idat().size()) + ": PLTE after IDAT"},
        {"data apart", assembled({ihdr, plte, idat(), chunk("tEXt", "a"), idat(), iend}),
         "byte " + std::to_string(54 + idat().size() + 13) + ": IDAT chunks apart from one another"},
        {"no data", assembled({ihdr, plte, iend}), "the PNG image has no IDAT chunk"},
        {"no palette", assembled({ihdr, idat(), iend}), "an indexed PNG image without a PLTE chunk"},
        {"no end", assembled({ihdr, plte, idat()}), "the PNG image ends without IEND"},
        {"an end with data", assembled({ihdr, plte, idat(), chunk("IEND", "x")}),
         "byte " + std::to_string(54 + idat().size()) + ": IEND that holds data"},
        {"bytes after the end", sprite() + "x", "byte " + std::to_string(sprite().size()) + ": 1 byte after IEND"},
        {"palette not of triples", assembled({ihdr, chunk("PLTE", "abcd"), idat(), iend}),
         "byte 33: PLTE of 4 bytes, not 1 to 4 colours of 3 bytes for a 2-bit image"},
        {"empty palette", assembled({ihdr, chunk("PLTE", ""), idat(), iend}),
         "byte 33: PLTE of 0 bytes, not 1 to 4 colours of 3 bytes for a 2-bit image"},
        {"more colours than the depth holds", assembled({ihdr, chunk("PLTE", std::string(15, 'a')), idat(), iend}),
         "byte 33: PLTE of 15 bytes, not 1 to 4 colours of 3 bytes for a 2-bit image"},
        {"empty palette, 8 bits", assembled({chunk("IHDR", header(2, 1, 8, 3)), chunk("PLTE", ""), idat(), iend}),
         "byte 33: PLTE of 0 bytes, not 1 to 256 colours of 3 bytes for an 8-bit image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRead read = read_png_palette(c.bytes);
        EXPECT_EQ(c.error, read.error);
        EXPECT_TRUE(read.colours.empty());
        std::string error;
        // replace_png_palette must refuse each of these images with the same message and return an
        // empty string.
        EXPECT_EQ("", replace_png_palette(c.bytes, {{0, 0, 0}}, error));
        EXPECT_EQ(c.error, error);
    }
}

// The tEXt before PLTE and the tRNS after it must come through unchanged. The expected file uses
// chunk() to rebuild PLTE with its new CRC, and reading the result back gives the new colours.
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

// The sprite's PLTE holds three colours, so two or four colours are refused, as are components of
// 256 and -1. Each call sets error afresh, and the output is empty every time.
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
