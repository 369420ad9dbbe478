/*
 * Checks preview_png, which decodes a PNG, gives each pixel the colour its palette entry encodes
 * to, and returns a new PNG with colour counts and the largest colour difference, optionally
 * keeping the pixels before and after. Test images are built byte by byte with png_bytes::make;
 * indexed ones go through packed_rows and indexed_png, which pack indices at 1 to 8 bits and can
 * lay them out in Adam7 passes. Expected results are worked out separately with pack_colour,
 * decode_entry and colour_differences. The indexed tests require decode_png_indices with
 * paint_indexed to give the same pixels as previewing the PNG after its PLTE is replaced.
 */
#include "preview/image_preview.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "fit/colour_difference.hpp"
#include "formats/png_palette.hpp"

#include "png_bytes.hpp"

namespace {

TEST(ImagePreview, EveryPixelTakesItsEncodedColourAndKeepsItsAlpha) {
    // Red and a red close enough to share its entry, a grey, and transparent
    // red: three distinct colours (alpha not counted) that become two.
    const std::string row1(
        "\xff\x00\x00\xff"
        "\xf8\x03\x00\xff",
        8);
    const std::string row2(
        "\x80\x80\x80\x40"
        "\xff\x00\x00\x00",
        8);
    // Both reds must land in one entry for the counts below to hold: ignoring alpha, the pixels
    // are 255 0 0, 248 3 0, 128 128 128 and 255 0 0 again, which is three distinct colours, and
    // after encoding the two reds merge, leaving two.
    ASSERT_EQ(pack_colour(255, 0, 0), pack_colour(248, 3, 0));
    const ImagePreview preview = preview_png(png_bytes::make(2, 2, 8, 6, {row1, row2}), ImageLimits());
    ASSERT_EQ("", preview.error);
    EXPECT_EQ(2u, preview.width);
    EXPECT_EQ(2u, preview.height);
    EXPECT_EQ(3u, preview.colours_before);
    EXPECT_EQ(2u, preview.colours_after);
    EXPECT_GT(preview.largest_difference, 1.0);

    // The output is decoded again so the test checks the pixels actually stored and not only the
    // summary; alphas of 64 and 0 pass through while the colour part changes.
    const DecodedImage result = decode_png(preview.png, ImageLimits());
    ASSERT_EQ("", result.error);
    const Colour red = decode_entry(0x4C5F);
    const std::vector<int> expected = {red.red, red.green, red.blue, 255, red.red, red.green, red.blue, 255,
                                       128,     128,       128,      64,  red.red, red.green, red.blue, 0};
    EXPECT_EQ(expected, std::vector<int>(result.image.rgba.begin(), result.image.rgba.end()));
}

TEST(ImagePreview, KeptPixelsAreTheImageBeforeAndAfterAndChangeNoByteOfThePng) {
    // The encoder drops alpha in place only for an opaque image: both kinds.
    const Colour red = decode_entry(pack_colour(255, 0, 0));
    const Colour grey = decode_entry(pack_colour(128, 128, 128));
    // The expected pixels after encoding are built from the decoded entries, so the test follows
    // whatever the entries hold instead of fixed numbers.
    const std::uint8_t r = static_cast<std::uint8_t>(red.red), g = static_cast<std::uint8_t>(red.green),
                       b = static_cast<std::uint8_t>(red.blue), k = static_cast<std::uint8_t>(grey.red);
    // The grey is written with one byte k in all three channels, which is right only if its entry
    // decodes to equal parts.
    ASSERT_EQ(grey.red, grey.green);
    ASSERT_EQ(grey.red, grey.blue);
    struct Case {
        const char* name;
        std::int32_t colour_type;  // 2 RGB, 6 RGBA
        std::string row;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
    };
    const Case cases[] = {
        {"opaque", 2, std::string("\xff\x00\x00\x80\x80\x80", 6),
         {255, 0, 0, 255, 128, 128, 128, 255}, {r, g, b, 255, k, k, k, 255}},
        {"with alpha", 6, std::string("\xff\x00\x00\x00\x80\x80\x80\x40", 8),
         {255, 0, 0, 0, 128, 128, 128, 64}, {r, g, b, 0, k, k, k, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = png_bytes::make(2, 1, 8, c.colour_type, {c.row});
        const ImagePreview kept = preview_png(png, ImageLimits(), true);
        ASSERT_EQ("", kept.error);
        // Asking for the kept pixels must not alter the PNG: its bytes equal those of a plain
        // preview of the same image.
        EXPECT_EQ(preview_png(png, ImageLimits()).png, kept.png);
        EXPECT_EQ(2u, kept.before.width);
        EXPECT_EQ(1u, kept.after.height);
        EXPECT_EQ(c.before, kept.before.rgba);
        EXPECT_EQ(c.after, kept.after.rgba);
    }
    // Not asked for, they take no memory.
    const ImagePreview plain = preview_png(png_bytes::make(2, 1, 8, 2, {cases[0].row}), ImageLimits());
    EXPECT_TRUE(plain.before.rgba.empty());
    EXPECT_TRUE(plain.after.rgba.empty());
}

TEST(ImagePreview, ManyDistinctColoursAreEachLookedUp) {
    // 64 x 64 pixels, every one a different colour: the colour table grows
    // several times over.
    std::vector<std::string> rows;
    for (int y = 0; y < 64; ++y) {
        std::string row;
        for (int x = 0; x < 64; ++x)
            row += {static_cast<char>(x * 4), static_cast<char>(y * 4), static_cast<char>(x ^ y)};
        rows.push_back(row);
    }
    const ImagePreview preview = preview_png(png_bytes::make(64, 64, 8, 2, rows), ImageLimits());
    ASSERT_EQ("", preview.error);
    EXPECT_EQ(4096u, preview.colours_before);
    const DecodedImage result = decode_png(preview.png, ImageLimits());
    // Sampling every seventh row and every fifth column checks lookups spread across the table
    // without asserting all 4096 pixels.
    for (int y = 0; y < 64; y += 7) {
        for (int x = 0; x < 64; x += 5) {
            const Colour encoded = decode_entry(pack_colour(x * 4, y * 4, x ^ y));
            // At four bytes per pixel and 64 pixels per row, pixel (x, y) starts at (y * 64 + x) *
            // 4.
            const std::uint8_t* p = &result.image.rgba[static_cast<std::size_t>(y * 64 + x) * 4];
            EXPECT_EQ(encoded.red, p[0]);
            EXPECT_EQ(encoded.green, p[1]);
            EXPECT_EQ(encoded.blue, p[2]);
        }
    }
}

// The summary the plain way: every distinct colour in the order the image
// shows it, compared through colour_differences, the first of the largest
// named (none, 0 0 0, when every colour is kept exactly); and the distinct
// colours the entries decode to.
TEST(ImagePreview, SummaryIsThatOfEveryDistinctColourInImageOrder) {
    const struct {
        const char* name;
        std::uint32_t side;
        std::uint32_t multiplier;  // pixel i gets colour i * multiplier, 24 bits
    } cases[] = {
        {"scattered colours", 96, 2654435761u},
        {"a dark ramp", 64, 3},
        {"one grey that an entry holds exactly", 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(c.side);
        std::vector<Colour> in_order;
        std::set<std::uint32_t> seen;
        for (std::uint32_t i = 0; i < c.side * c.side; ++i) {
            // The product wraps modulo 2^32 and the mask keeps the low 24 bits; with multiplier 0
            // every pixel is 0x404040, the grey 64 64 64.
            const std::uint32_t rgb = (i * c.multiplier + 0x404040u) & 0xFFFFFFu;
            rows[i / c.side] += {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)};
            // insert reports true only on a colour's first appearance, which is how in_order keeps
            // the colours in the order they are first seen.
            if (seen.insert(rgb).second) {
                in_order.push_back({static_cast<std::int32_t>(rgb >> 16), static_cast<std::int32_t>(rgb >> 8 & 0xFF),
                                    static_cast<std::int32_t>(rgb & 0xFF)});
            }
        }
        std::vector<Colour> encoded;
        std::set<std::uint32_t> encoded_rgb;
        for (const Colour& colour : in_order) {
            // Each colour's expected encoding is its own entry decoded; colours_after counts the
            // distinct results, since several colours can share an entry.
            encoded.push_back(decode_entry(pack_colour(colour.red, colour.green, colour.blue)));
            encoded_rgb.insert(static_cast<std::uint32_t>(encoded.back().red << 16 | encoded.back().green << 8 |
                                                          encoded.back().blue));
        }
        const std::vector<double> differences = colour_differences(in_order, encoded);
        const auto largest = std::max_element(differences.begin(), differences.end());

        const ImagePreview preview = preview_png(png_bytes::make(c.side, c.side, 8, 2, rows), ImageLimits());
        ASSERT_EQ("", preview.error);
        EXPECT_EQ(in_order.size(), preview.colours_before);
        EXPECT_EQ(encoded_rgb.size(), preview.colours_after);
        // The comparison is exact, with no tolerance, so the preview's difference must equal this
        // double exactly.
        EXPECT_EQ(*largest, preview.largest_difference);
        const Colour farthest =
            *largest > 0 ? in_order[static_cast<std::size_t>(largest - differences.begin())] : Colour{};
        EXPECT_EQ(farthest.red, preview.farthest.red);
        EXPECT_EQ(farthest.green, preview.farthest.green);
        EXPECT_EQ(farthest.blue, preview.farthest.blue);
    }
}

TEST(ImagePreview, BytesThatAreNoImageGiveTheReason) {
    EXPECT_EQ(0u, preview_png("JASC-PAL\r\n", ImageLimits()).error.find("broken PNG image: "));
}

// The rows of an image of indices, depth bits each, the leftmost pixel in
// the highest bits, for the pixels (x, y) with x = x0 + k dx, y = y0 + j dy:
// a whole image, or one pass of an interlaced one.
std::vector<std::string> packed_rows(const std::vector<std::vector<int>>& indices, int depth, int x0, int dx, int y0,
                                     int dy) {
    std::vector<std::string> rows;
    // The width is taken from the first row; every row is expected to be as long, and at least one
    // row to exist.
    const int width = static_cast<int>(indices[0].size());
    for (int y = y0; y < static_cast<int>(indices.size()); y += dy) {
        std::string row;
        int bits = 0;
        // bits counts the bits used so far in the current row, and a new zero byte starts each
        // time it reaches a multiple of 8. Each index is shifted left by 8 - depth - bits % 8: at
        // depth 2 the first four pixels go to shifts 6, 4, 2 and 0, and at depth 1 a 3-wide row
        // fills the top three bits of a single byte, at shifts 7, 6 and 5.
        for (int x = x0; x < width; x += dx, bits += depth) {
            if (bits % 8 == 0) row += '\0';
            row.back() = static_cast<char>(row.back() | indices[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]
                                                            << (8 - depth - bits % 8));
        }
        // A pass whose first column lies past the width yields empty rows, for example the pass
        // that starts at x 4 on a 3-wide image; leaving them out means such a pass adds no rows.
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// An indexed PNG of the indices, interlaced (Adam7) or not.
std::string indexed_png(const std::vector<std::vector<int>>& indices, int depth, bool interlaced,
                        const std::string& plte, const std::string& trns) {
    const auto width = static_cast<std::uint32_t>(indices[0].size());
    const auto height = static_cast<std::uint32_t>(indices.size());
    std::vector<std::string> rows;
    if (!interlaced) {
        rows = packed_rows(indices, depth, 0, 1, 0, 1);
    } else {
        // The seven Adam7 passes as start x, step x, start y and step y, which is the order
        // packed_rows takes its arguments in; their rows are appended one pass after another.
        const int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                  {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes) {
            for (const std::string& row : packed_rows(indices, depth, pass[0], pass[1], pass[2], pass[3])) {
                rows.push_back(row);
            }
        }
    }
    // Colour type 3 is indexed; the image is made non-interlaced and only then marked as
    // interlaced.
    std::string png = png_bytes::make(width, height, depth, 3, rows, plte, trns);
    if (interlaced) png[28] = 1;  // IHDR's interlace byte, and its CRC made again
    const std::string ihdr = png_bytes::chunk("IHDR", png.substr(16, 13));
    // The 8-byte signature, then the rebuilt IHDR, then everything after the old one, which ends
    // at 8 + 4 length + 4 type + 13 data + 4 CRC = 33.
    return png.substr(0, 8) + ihdr + png.substr(33);
}

// What the page redraws on each edit of a sprite's palette is what the
// preview gives for the sprite with those colours in its PLTE: the pixels
// as decoded and as encoded, transparency and all.
TEST(IndexedImage, PaintedPixelsAreThePreviewsOfTheSpriteWithThoseColours) {
    const std::string three("\x10\x20\x30\xF4\xF0\xE8\xFF\x00\x00", 9);
    const std::vector<std::vector<int>> three_by_three = {{0, 1, 2}, {2, 2, 1}, {1, 0, 0}};
    std::vector<std::vector<int>> nine_by_nine(9, std::vector<int>(9));
    for (std::size_t y = 0; y < 9; ++y) {
        // Indices run from 0 to 3, so these images need the four-entry PLTE.
        for (std::size_t x = 0; x < 9; ++x) nine_by_nine[y][x] = static_cast<int>((x * 7 + y * 3) % 4);
    }
    const std::string four = three + std::string("\x80\x80\x80", 3);
    const struct {
        const char* name;
        std::vector<std::vector<int>> indices;
        int depth;
        bool interlaced;
        std::string plte;
        std::string trns;
    } images[] = {
        {"1 bit, 3 wide", {{0, 1, 1}, {1, 0, 1}}, 1, false, three.substr(0, 6), std::string(1, '\0')},
        {"2 bits, interlaced, partly transparent", nine_by_nine, 2, true, four, std::string("\x00\x80", 2)},
        {"4 bits", three_by_three, 4, false, three, ""},
        {"8 bits, interlaced", nine_by_nine, 8, true, four, std::string("\x40", 1)},
    };
    // paint_indexed gets each edit whole while the PNG's PLTE gets only its first entries, so the
    // second edit checks that colours past the palette make no difference to the pixels.
    const std::vector<Colour> edits[] = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
        {{180, 189, 246}, {25, 189, 246}, {248, 3, 0}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},  // filled up past the PLTE
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        const std::string png = indexed_png(image.indices, image.depth, image.interlaced, image.plte, image.trns);
        const DecodedIndices decoded = decode_png_indices(png, ImageLimits());
        ASSERT_EQ("", decoded.error);
        std::vector<std::uint8_t> indices;
        for (const auto& row : image.indices) indices.insert(indices.end(), row.begin(), row.end());
        EXPECT_EQ(indices, decoded.image.indices);
        const std::size_t entries = image.plte.size() / 3;
        EXPECT_EQ(entries, decoded.image.entries);
        for (const std::vector<Colour>& edit : edits) {
            const std::vector<Colour> in_plte(edit.begin(), edit.begin() + static_cast<std::ptrdiff_t>(entries));
            std::string error;
            // Passing true keeps the pixels before and after, which are what paint_indexed is
            // compared against.
            const ImagePreview expected = preview_png(replace_png_palette(png, in_plte, error), ImageLimits(), true);
            ASSERT_EQ("", expected.error);
            const PaintedImage painted = paint_indexed(decoded.image, edit);
            ASSERT_EQ("", painted.error);
            EXPECT_EQ(expected.before.rgba, painted.before.rgba);
            EXPECT_EQ(expected.after.rgba, painted.after.rgba);
            EXPECT_EQ(expected.after.width, painted.after.width);
            EXPECT_EQ(expected.before.height, painted.before.height);
        }
    }
}

TEST(IndexedImage, RefusesWhatItCannotPaint) {
    const std::string png = indexed_png({{0, 1}}, 8, false, std::string("\x10\x20\x30\x40\x50\x60", 6), "");
    const DecodedIndices decoded = decode_png_indices(png, ImageLimits());
    ASSERT_EQ("", decoded.error);
    // One colour is too few for a two-entry palette.
    EXPECT_EQ("1 colours for a palette of 2", paint_indexed(decoded.image, {{1, 2, 3}}).error);
    EXPECT_EQ("a colour component of 256, outside 0 to 255",
              paint_indexed(decoded.image, {{1, 2, 3}, {1, 256, 3}}).error);
    EXPECT_EQ("an image without a palette (colour type 2)",
              decode_png_indices(png_bytes::make(1, 1, 8, 2, {std::string(3, '\0')}), ImageLimits()).error);
    EXPECT_EQ(0u, decode_png_indices("JASC-PAL\r\n", ImageLimits()).error.find("broken PNG image: "));
    // Decoders draw an index past the PLTE each in a colour of its own: the
    // pixel is named, in raster order, interlaced or not.
    for (const bool interlaced : {false, true}) {
        // With two PLTE entries and indices up to 5 in 4 bits, the error names (1, 1) with index
        // 2, which raster order reaches before (2, 1) with index 5. The same pixel must be named
        // when the image is interlaced, and decode_png must report identical text.
        const std::string past = indexed_png({{0, 1, 1}, {1, 2, 5}}, 4, interlaced, std::string(6, '\x40'), "");
        EXPECT_EQ("broken PNG image: the pixel at x 1, y 1 has index 2, past the 2 colours of PLTE",
                  decode_png_indices(past, ImageLimits()).error);
        EXPECT_EQ(decode_png_indices(past, ImageLimits()).error, decode_png(past, ImageLimits()).error);
    }
    ImageLimits small;
    // A 2 x 1 image has two pixels, one more than this limit.
    small.most_pixels = 1;
    EXPECT_EQ("the image has 2 x 1 pixels, more than the 1 the preview takes", decode_png_indices(png, small).error);
}

}  // namespace
