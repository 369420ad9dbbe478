#include "preview/image_preview.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "fit/colour_difference.hpp"

namespace {

std::uint32_t rgb_of(const std::uint8_t* pixel) {
    return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

Colour colour_of(std::uint32_t rgb) {
    return {static_cast<std::int32_t>(rgb >> 16), static_cast<std::int32_t>((rgb >> 8) & 0xFF),
            static_cast<std::int32_t>(rgb & 0xFF)};
}

// The distinct colours of an image, each numbered in order of appearance: an
// open-addressing table over 24-bit keys, kept at most half full. Neighbouring
// pixels mostly share a colour, so the last look-up is remembered.
class ColourTable {
  public:
    ColourTable() : slots_(1024, empty) {}

    // The colour's number, adding it when new.
    std::uint32_t number_of(std::uint32_t rgb) {
        if (rgb == last_rgb_) return last_number_;
        std::size_t at = slot_of(rgb);
        if (slots_[at] == empty) {
            if (2 * (colours_.size() + 1) > slots_.size()) {
                grow();
                at = slot_of(rgb);
            }
            slots_[at] = static_cast<std::uint64_t>(rgb) << 32 | colours_.size();
            colours_.push_back(rgb);
        }
        last_rgb_ = rgb;
        last_number_ = static_cast<std::uint32_t>(slots_[at]);
        return last_number_;
    }

    const std::vector<std::uint32_t>& colours() const { return colours_; }

  private:
    static constexpr std::uint64_t empty = ~std::uint64_t{0};

    // The slot that holds rgb, or the empty slot where it belongs.
    std::size_t slot_of(std::uint32_t rgb) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = (rgb * std::size_t{0x9E3779B1}) >> 7 & mask;
        while (slots_[at] != empty && slots_[at] >> 32 != rgb) at = (at + 1) & mask;
        return at;
    }

    void grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2, empty);
        old.swap(slots_);
        for (const std::uint64_t slot : old) {
            if (slot != empty) slots_[slot_of(static_cast<std::uint32_t>(slot >> 32))] = slot;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::vector<std::uint32_t> colours_;
    std::uint32_t last_rgb_ = ~std::uint32_t{0};
    std::uint32_t last_number_ = 0;
};

}  // namespace

ImagePreview preview_png(std::string_view png_bytes, const ImageLimits& limits) {
    ImagePreview preview;
    DecodedImage decoded = decode_png(png_bytes, limits);
    if (!decoded.error.empty()) {
        preview.error = decoded.error;
        return preview;
    }
    Image& image = decoded.image;
    preview.width = image.width;
    preview.height = image.height;

    ColourTable table;
    for (std::size_t at = 0; at < image.rgba.size(); at += 4) table.number_of(rgb_of(&image.rgba[at]));

    // Each distinct colour packed, decoded and compared once.
    std::vector<Colour> before;
    std::vector<Colour> after;
    std::vector<std::uint32_t> after_rgb;
    for (const std::uint32_t rgb : table.colours()) {
        const Colour colour = colour_of(rgb);
        const Colour encoded = decode_entry(pack_colour(colour.red, colour.green, colour.blue));
        before.push_back(colour);
        after.push_back(encoded);
        after_rgb.push_back(static_cast<std::uint32_t>(encoded.red) << 16 |
                            static_cast<std::uint32_t>(encoded.green) << 8 | static_cast<std::uint32_t>(encoded.blue));
    }
    const std::vector<double> differences = colour_differences(before, after);
    for (std::size_t i = 0; i < differences.size(); ++i) {
        if (differences[i] > preview.largest_difference) {
            preview.largest_difference = differences[i];
            preview.farthest = before[i];
        }
    }
    ColourTable encoded_colours;
    for (const std::uint32_t rgb : after_rgb) encoded_colours.number_of(rgb);
    preview.colours_before = table.colours().size();
    preview.colours_after = encoded_colours.colours().size();

    for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
        const std::uint32_t rgb = after_rgb[table.number_of(rgb_of(&image.rgba[at]))];
        image.rgba[at] = static_cast<std::uint8_t>(rgb >> 16);
        image.rgba[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
        image.rgba[at + 2] = static_cast<std::uint8_t>(rgb);
    }
    preview.png = encode_png(std::move(image));
    if (preview.png.empty()) preview.error = "out of memory while writing the preview";
    return preview;
}
