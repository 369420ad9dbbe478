#include "preview/image_preview.hpp"

#include <algorithm>
#include <bit>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "driver/byte_colour_packing.hpp"
#include "fit/colour_difference.hpp"

namespace {

constexpr std::uint32_t colour_count = 1u << 24;
constexpr std::uint32_t entry_count = 1u << 16;

std::uint32_t rgb_of(const std::uint8_t* pixel) {
    return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

Colour colour_of(std::uint32_t rgb) {
    return {static_cast<std::int32_t>(rgb >> 16), static_cast<std::int32_t>((rgb >> 8) & 0xFF),
            static_cast<std::int32_t>(rgb & 0xFF)};
}

std::uint32_t rgb_of(const Colour& colour) {
    return static_cast<std::uint32_t>(colour.red) << 16 | static_cast<std::uint32_t>(colour.green) << 8 |
           static_cast<std::uint32_t>(colour.blue);
}

// One bit per 24-bit colour: 2 MB whatever the image.
using ColourSet = std::vector<std::uint64_t>;

void add(ColourSet& set, std::uint32_t rgb) { set[rgb >> 6] |= std::uint64_t{1} << (rgb & 63); }

// Calls visit(rgb) for each colour of the set, in increasing order.
template <typename Visit>
void for_each_colour(const ColourSet& set, Visit visit) {
    for (std::uint32_t word = 0; word < set.size(); ++word) {
        for (std::uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
            visit(word << 6 | static_cast<std::uint32_t>(std::countr_zero(bits)));
        }
    }
}

// The largest difference over the image's colours, and the colours that reach
// it. Little CMS is asked only about colours whose bound can still reach the
// largest found so far, in batches, since a call costs more than a colour.
class LargestDifference {
  public:
    explicit LargestDifference(const std::vector<Lab>& entry_lab) : entry_lab_(entry_lab) {}

    void consider(std::uint32_t rgb, std::uint16_t entry) {
        const Lab quick = quick_lab(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                          static_cast<std::uint8_t>(rgb));
        if (ciede2000_below(quick, entry_lab_[entry], largest_)) return;
        colours_.push_back(colour_of(rgb));
        entries_.push_back(entry);
        if (colours_.size() == batch) settle();
    }

    // Compares the colours still waiting.
    void settle() {
        const std::vector<Lab> lab = lab_colours(colours_);
        for (std::size_t i = 0; i < lab.size(); ++i) {
            const double difference = lab_difference(lab[i], entry_lab_[entries_[i]]);
            if (difference > largest_) {
                largest_ = difference;
                farthest_.clear();
            }
            if (difference == largest_ && largest_ > 0) farthest_.push_back(rgb_of(colours_[i]));
        }
        colours_.clear();
        entries_.clear();
    }

    double largest() const { return largest_; }
    // In increasing order.
    const std::vector<std::uint32_t>& farthest() const { return farthest_; }

  private:
    static constexpr std::size_t batch = 4096;
    const std::vector<Lab>& entry_lab_;
    std::vector<Colour> colours_;
    std::vector<std::uint16_t> entries_;
    double largest_ = 0;
    std::vector<std::uint32_t> farthest_;
};

// Of the colours (in increasing order), the one that comes first in the image.
Colour first_in_image(const Image& image, const std::vector<std::uint32_t>& colours) {
    for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
        const std::uint32_t rgb = rgb_of(&image.rgba[at]);
        if (std::binary_search(colours.begin(), colours.end(), rgb)) return colour_of(rgb);
    }
    return colour_of(colours.front());
}

// Gives every pixel its encoded colour and fills in the summary. The tables
// live only here, so that they are gone before the encoder needs its memory.
void replace_colours(Image& image, ImagePreview& summary) {
    ColourSet colours(colour_count / 64);
    for (std::size_t at = 0; at < image.rgba.size(); at += 4) add(colours, rgb_of(&image.rgba[at]));

    // Each colour packed once. The table is 32 MB of address space, but only
    // the pages of colours the image holds are ever touched: new without "()"
    // leaves it uncleared (make_unique_for_overwrite, which emscripten's C++
    // library lacks).
    const std::unique_ptr<std::uint16_t[]> entry_of(new std::uint16_t[colour_count]);
    std::vector<bool> entry_used(entry_count);
    for_each_colour(colours, [&](std::uint32_t rgb) {
        const std::int32_t entry = pack_byte_colour(static_cast<std::uint8_t>(rgb >> 16),
                                                    static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
        entry_of[rgb] = static_cast<std::uint16_t>(entry);
        entry_used[static_cast<std::size_t>(entry)] = true;
        ++summary.colours_before;
    });

    // Each entry used decoded and brought to CIELAB once: at most 65,536,
    // however many colours share them.
    std::vector<std::uint32_t> entry_rgb(entry_count);
    std::vector<std::uint32_t> used_entries;
    std::vector<Colour> encoded;
    for (std::uint32_t entry = 0; entry < entry_count; ++entry) {
        if (!entry_used[entry]) continue;
        encoded.push_back(decode_entry(static_cast<std::int32_t>(entry)));
        entry_rgb[entry] = rgb_of(encoded.back());
        used_entries.push_back(entry);
    }
    std::vector<Lab> entry_lab(entry_count);
    const std::vector<Lab> encoded_lab = lab_colours(encoded);
    for (std::size_t i = 0; i < used_entries.size(); ++i) entry_lab[used_entries[i]] = encoded_lab[i];
    std::vector<std::uint32_t> encoded_rgb;
    for (const Colour& colour : encoded) encoded_rgb.push_back(rgb_of(colour));
    std::sort(encoded_rgb.begin(), encoded_rgb.end());
    summary.colours_after =
        static_cast<std::size_t>(std::unique(encoded_rgb.begin(), encoded_rgb.end()) - encoded_rgb.begin());

    LargestDifference largest(entry_lab);
    for_each_colour(colours, [&](std::uint32_t rgb) { largest.consider(rgb, entry_of[rgb]); });
    largest.settle();
    // Ties go to the colour met first in the image, as a reader scanning it
    // would name it; no difference at all names no colour. (Over all byte
    // colours against their own entries no two differences tie on x86-64,
    // but the rule must not hang on the last bit of a platform's libm.)
    if (largest.largest() > 0) {
        summary.largest_difference = largest.largest();
        const std::vector<std::uint32_t>& farthest = largest.farthest();
        summary.farthest = farthest.size() == 1 ? colour_of(farthest.front()) : first_in_image(image, farthest);
    }

    for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
        const std::uint32_t rgb = entry_rgb[entry_of[rgb_of(&image.rgba[at])]];
        image.rgba[at] = static_cast<std::uint8_t>(rgb >> 16);
        image.rgba[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
        image.rgba[at + 2] = static_cast<std::uint8_t>(rgb);
    }
}

}  // namespace

ImagePreview preview_png(std::string_view png_bytes, const ImageLimits& limits, bool keep_pixels) {
    DecodedImage decoded = decode_png(png_bytes, limits);
    if (decoded.error.empty()) return preview_pixels(std::move(decoded.image), keep_pixels);
    ImagePreview preview;
    preview.error = decoded.error;
    return preview;
}

ImagePreview preview_pixels(Image image, bool keep_pixels) {
    ImagePreview preview;
    preview.width = image.width;
    preview.height = image.height;

    if (keep_pixels) preview.before = image;
    replace_colours(image, preview);
    // The encoder drops an opaque image's alpha in place, so the pixels to
    // show are copied before.
    if (keep_pixels) preview.after = image;
    std::string error;
    preview.png = encode_png(std::move(image), error);
    if (!error.empty()) {
        preview.error = "cannot encode the preview: " + error;
        preview.before = Image();
        preview.after = Image();
    }
    return preview;
}

PaintedImage paint_indexed(const IndexedImage& image, const std::vector<Colour>& colours) {
    PaintedImage painted;
    if (colours.size() < image.entries) {
        painted.error = std::to_string(colours.size()) + " colours for a palette of " + std::to_string(image.entries);
        return painted;
    }
    std::array<std::array<std::uint8_t, 4>, 256> before{};
    std::array<std::array<std::uint8_t, 4>, 256> after{};
    for (std::size_t i = 0; i < 256; ++i) {
        const Colour colour = i < image.entries ? colours[i] : Colour{0, 0, 0};
        for (const std::int32_t component : {colour.red, colour.green, colour.blue}) {
            if (component < 0 || component > 255) {
                painted.error = "a colour component of " + std::to_string(component) + ", outside 0 to 255";
                return painted;
            }
        }
        // The very packing and decoding that preview_png gives each pixel.
        const Colour encoded = decode_entry(pack_byte_colour(static_cast<std::uint8_t>(colour.red),
                                                             static_cast<std::uint8_t>(colour.green),
                                                             static_cast<std::uint8_t>(colour.blue)));
        before[i] = {static_cast<std::uint8_t>(colour.red), static_cast<std::uint8_t>(colour.green),
                     static_cast<std::uint8_t>(colour.blue), image.alphas[i]};
        after[i] = {static_cast<std::uint8_t>(encoded.red), static_cast<std::uint8_t>(encoded.green),
                    static_cast<std::uint8_t>(encoded.blue), image.alphas[i]};
    }
    for (Image* painting : {&painted.before, &painted.after}) {
        painting->width = image.width;
        painting->height = image.height;
        painting->rgba.resize(image.indices.size() * 4);
    }
    std::uint8_t* const to_before = painted.before.rgba.data();
    std::uint8_t* const to_after = painted.after.rgba.data();
    for (std::size_t at = 0; at < image.indices.size(); ++at) {
        std::memcpy(to_before + 4 * at, before[image.indices[at]].data(), 4);
        std::memcpy(to_after + 4 * at, after[image.indices[at]].data(), 4);
    }
    return painted;
}
