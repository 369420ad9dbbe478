#include "preview/swatch_sheet.hpp"

#include <algorithm>

namespace {

void put(Image& image, std::uint32_t x, std::uint32_t y, const Colour& colour) {
    std::uint8_t* const pixel = &image.rgba[(std::size_t{y} * image.width + x) * 4];
    pixel[0] = static_cast<std::uint8_t>(colour.red);
    pixel[1] = static_cast<std::uint8_t>(colour.green);
    pixel[2] = static_cast<std::uint8_t>(colour.blue);
    pixel[3] = 255;
}

}  // namespace

std::int32_t frame_width(std::int32_t cell) { return cell / 8; }

Image swatch_sheet(const std::vector<SwatchCell>& cells, std::int32_t cell) {
    const auto size = static_cast<std::uint32_t>(cell);
    const auto rows = static_cast<std::uint32_t>((cells.size() + cells_per_row - 1) / cells_per_row);
    Image image;
    image.width = cells_per_row * size;
    image.height = rows * size;
    image.rgba.assign(std::size_t{image.width} * image.height * 4, 0);

    const auto frame = static_cast<std::uint32_t>(frame_width(cell));
    // Checker squares half the frame wide, so that each side of a frame of
    // two pixels or more shows both black and white across its width. Cells
    // of 8 to 15 pixels have a frame one pixel wide, which alternates along
    // its length only.
    const std::uint32_t square = std::max<std::uint32_t>(1, frame / 2);
    const Colour black{0, 0, 0};
    const Colour white{255, 255, 255};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::uint32_t left = static_cast<std::uint32_t>(i % cells_per_row) * size;
        const std::uint32_t top = static_cast<std::uint32_t>(i / cells_per_row) * size;
        for (std::uint32_t y = 0; y < size; ++y) {
            const Colour& half = y < size / 2 ? cells[i].upper : cells[i].lower;
            for (std::uint32_t x = 0; x < size; ++x) {
                const bool in_frame = x < frame || y < frame || x >= size - frame || y >= size - frame;
                if (cells[i].marked && in_frame) {
                    put(image, left + x, top + y, (x / square + y / square) % 2 == 0 ? black : white);
                } else {
                    put(image, left + x, top + y, half);
                }
            }
        }
    }
    return image;
}
