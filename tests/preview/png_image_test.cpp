/*
 * Tests the PNG reader and writer. decode_png must turn every colour type and bit depth into 8-bit
 * RGBA, using tRNS for transparency. It must refuse broken files and files beyond ImageLimits with
 * a reason and no pixels. encode_png picks RGB or RGBA by whether every pixel is opaque. Inputs
 * come from png_bytes::make, so each case sets its own header and sample bytes.
 */
#include "preview/png_image.hpp"

#include <gtest/gtest.h>

#include "png_bytes.hpp"

namespace {

using png_bytes::make;

// Copies the pixel bytes into ints so they compare directly with the case tables.
std::vector<int> pixels_of(const Image& image) { return {image.rgba.begin(), image.rgba.end()}; }

TEST(PngImage, EveryColourTypeAndDepthArrivesAsRgba8) {
    // Worked cases: 16-bit grey keeps the high byte, so 0x1234 gives 18. One-bit grey 0xa0 gives
    // bits 1, 0, 1 for three pixels: white, black, white. Four-bit index byte 0x01 names colours 0
    // and 1. tRNS gives index 0 alpha 0, and index 1, with no alpha listed, stays opaque. An RGB
    // tRNS keys out exactly 5 6 7, leaving 5 6 8 opaque.
    const struct {
        const char* what;
        std::string png;
        std::vector<int> rgba;
    } cases[] = {
        {"RGB 8", make(2, 1, 8, 2, {std::string("\x10\x20\x30\xff\x00\x7f", 6)}), {16, 32, 48, 255, 255, 0, 127, 255}},
        {"RGBA 8", make(1, 1, 8, 6, {std::string("\x01\x02\x03\x04", 4)}), {1, 2, 3, 4}},
        {"grey 16", make(2, 1, 16, 0, {std::string("\x12\x34\xff\xff", 4)}), {18, 18, 18, 255, 255, 255, 255, 255}},
        {"grey 1", make(3, 1, 1, 0, {std::string("\xa0", 1)}), {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey and alpha 8", make(1, 1, 8, 4, {std::string("\x40\x80", 2)}), {64, 64, 64, 128}},
        {"indexed 4 with tRNS",
         make(2, 1, 4, 3, {std::string("\x01", 1)}, std::string("\x0a\x0b\x0c\x14\x15\x16", 6), std::string("\x00", 1)),
         {10, 11, 12, 0, 20, 21, 22, 255}},
        {"RGB 8 with tRNS",
         make(2, 1, 8, 2, {std::string("\x05\x06\x07\x05\x06\x08", 6)}, "", std::string("\x00\x05\x00\x06\x00\x07", 6)),
         {5, 6, 7, 0, 5, 6, 8, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Default limits take every case here.
        const DecodedImage decoded = decode_png(c.png, ImageLimits());
        EXPECT_EQ("", decoded.error);
        EXPECT_EQ(c.rgba, pixels_of(decoded.image));
    }
}

TEST(PngImage, EncodesRgbWhenOpaqueAndRgbaOtherwise) {
    Image image;
    image.width = 2;
    image.height = 2;
    image.rgba = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    std::string png = encode_png(image);
    // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk. Width and height take bytes
    // 16 to 23, so depth sits at 24 and colour type at 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(2, png[25]);  // IHDR colour type: truecolour
    EXPECT_EQ(8, png[24]);  // bit depth
    EXPECT_EQ(pixels_of(image), pixels_of(decode_png(png, ImageLimits()).image));

    // Clearing one alpha makes the image not fully opaque, which must switch the output to RGBA.
    image.rgba[15] = 0;
    png = encode_png(image);
    EXPECT_EQ(6, png[25]);  // truecolour with alpha
    EXPECT_EQ(pixels_of(image), pixels_of(decode_png(png, ImageLimits()).image));
}

TEST(PngImage, BrokenAndOversizedImagesAreRefusedWithAReason) {
    // A 4 x 4 grey image of 16 pixels, the base for the checksum and limit cases.
    const std::string good = make(4, 4, 8, 0, std::vector<std::string>(4, std::string(4, '\x80')));
    const struct {
        const char* what;
        std::string png;
        // The first field bounds width and height, the second the pixel count, as the expected
        // messages show.
        ImageLimits limits;
        const char* error_start;
    } cases[] = {
        {"empty", "", ImageLimits(), "broken PNG image: "},
        {"signature only", std::string(png_signature), ImageLimits(), "broken PNG image: "},
        {"cut short", good.substr(0, good.size() - 20), ImageLimits(), "broken PNG image: "},
        {"bad checksum", good.substr(0, 30) + "X" + good.substr(31), ImageLimits(), "broken PNG image: "},
        {"too wide", good, ImageLimits{3, 1000}, "the image is wider or higher than the 3 pixels the preview takes"},
        {"too many pixels", good, ImageLimits{100, 15},
         "the image has 4 x 4 pixels, more than the 15 the preview takes"},
        {"a giant header", make(1000000, 1000000, 8, 2, {}), ImageLimits(),
         "the image is wider or higher than the 32768 pixels the preview takes"},
        {"pixels missing", make(4, 4, 8, 0, {std::string(4, '\0')}), ImageLimits(), "broken PNG image: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage decoded = decode_png(c.png, c.limits);
        // Only the start of the message is fixed; the detail after the prefix is free.
        EXPECT_EQ(0u, decoded.error.find(c.error_start)) << decoded.error;
        EXPECT_TRUE(decoded.image.rgba.empty());
    }
    // Limits equal to the image, 4 wide and 16 pixels, are accepted, so both bounds are inclusive.
    EXPECT_EQ("", decode_png(good, ImageLimits{4, 16}).error);
}

}  // namespace
