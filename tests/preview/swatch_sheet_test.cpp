/*
 * Checks the layout of swatch_sheet: square cells of the given side, sixteen to a row, each with
 * an upper and a lower colour. Places past the last cell are transparent, and marked cells carry a
 * black and white frame. The local pixel helper reads RGBA bytes in row-major order, and cells
 * builds inputs that differ cell by cell so that a misplaced cell shows.
 */
#include "preview/swatch_sheet.hpp"

#include <gtest/gtest.h>

namespace {

struct Rgba {
    int red, green, blue, alpha;
    bool operator==(const Rgba&) const = default;
};

// Widening y to size_t before the multiply keeps the offset from wrapping on large sheets.
Rgba pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Rgba opaque(const Colour& c) { return {c.red, c.green, c.blue, 255}; }

// The red channel is set to the cell's index, so every cell's colours differ from its neighbours'.
std::vector<SwatchCell> cells(std::size_t n) {
    std::vector<SwatchCell> result(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int v = static_cast<int>(i);
        result[i].upper = {v, 100, 200};
        result[i].lower = {v, 50, 10};
    }
    return result;
}

// The sheet is always sixteen cells wide, even for one cell: 1 cell of 9 gives 144 by 9, and 17
// cells of 10 give 160 by 20, two rows.
TEST(SwatchSheet, SixteenCellsARowAndEachHalfPlainInItsMiddle) {
    const struct {
        std::size_t cells;
        std::int32_t cell;
        std::uint32_t width, height;
    } cases[] = {{16, 32, 512, 32}, {256, 32, 512, 512}, {256, 8, 128, 128}, {1, 9, 144, 9}, {17, 10, 160, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        SCOPED_TRACE(c.cell);
        std::vector<SwatchCell> sheet_cells = cells(c.cells);
        // Every third cell is marked, so the samples below also show that a frame leaves each
        // half's quarter-height point in the middle column plain.
        for (std::size_t i = 0; i < c.cells; i += 3) sheet_cells[i].marked = true;
        const Image image = swatch_sheet(sheet_cells, c.cell);
        EXPECT_EQ(c.width, image.width);
        EXPECT_EQ(c.height, image.height);
        ASSERT_EQ(std::size_t{c.width} * c.height * 4, image.rgba.size());
        const auto n = static_cast<std::uint32_t>(c.cell);
        for (std::size_t i = 0; i < c.cells; ++i) {
            const std::uint32_t left = static_cast<std::uint32_t>(i % 16) * n;
            const std::uint32_t top = static_cast<std::uint32_t>(i / 16) * n;
            const std::uint32_t middle = left + n / 2;
            EXPECT_EQ(opaque(sheet_cells[i].upper), pixel(image, middle, top + n / 4));
            EXPECT_EQ(opaque(sheet_cells[i].lower), pixel(image, middle, top + 3 * n / 4));
        }
    }
}

// With 17 cells of side 8, the second row holds only cell 16, at x 0 to 7, so (12, 10) and the
// sheet's last pixel (127, 15) fall in empty places.
TEST(SwatchSheet, PlacesPastTheLastCellAreTransparent) {
    const Image image = swatch_sheet(cells(17), 8);
    EXPECT_EQ((Rgba{0, 0, 0, 0}), pixel(image, 8 + 4, 8 + 2));
    EXPECT_EQ((Rgba{0, 0, 0, 0}), pixel(image, 127, 15));
    EXPECT_EQ(opaque({16, 100, 200}), pixel(image, 4, 8 + 2));
}

TEST(SwatchSheet, AMarkedCellHasABlackAndWhiteFrameInItsOuterEighth) {
    const std::int32_t n = 32;
    std::vector<SwatchCell> sheet_cells = cells(16);
    sheet_cells[5].marked = true;
    const Image image = swatch_sheet(sheet_cells, n);
    const std::uint32_t left = 5 * n;
    const std::uint32_t frame = static_cast<std::uint32_t>(frame_width(n));
    // frame_width(32) is 4, an eighth of the side.
    ASSERT_EQ(4u, frame);
    int black = 0, white = 0, other = 0;
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            const Rgba p = pixel(image, left + x, y);
            // A pixel is in the frame when it lies within frame pixels of any edge; inside it,
            // rows above n/2 show the upper colour and rows from n/2 down show the lower one.
            const bool in_frame = x < frame || y < frame || x >= n - frame || y >= n - frame;
            if (!in_frame) {
                EXPECT_EQ(opaque(y < n / 2 ? sheet_cells[5].upper : sheet_cells[5].lower), p) << x << "," << y;
            } else if (p == Rgba{0, 0, 0, 255}) {
                ++black;
            } else if (p == Rgba{255, 255, 255, 255}) {
                ++white;
            } else {
                ++other;
            }
        }
    }
    EXPECT_EQ(0, other);
    EXPECT_GT(black, 100);
    EXPECT_GT(white, 100);
    // Along one side, across the frame's width, both black and white show.
    EXPECT_NE(pixel(image, left + 0, 10), pixel(image, left + 2, 10));
    // The neighbour, unmarked, is plain to its edge.
    EXPECT_EQ(opaque(sheet_cells[4].upper), pixel(image, left - 1, 0));
}

}  // namespace
