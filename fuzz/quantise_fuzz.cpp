// Arbitrary bytes as a small image to quantise: the first byte gives N (2 to
// 257 wraps to 2 to 256 by its value plus 2), the second the width (1 to 16)
// and flags (bit 4 dither, bit 5 a reserved colour 0 from the next three
// bytes), then four bytes a pixel, red, green, blue and alpha; missing bytes
// are zero. Whatever the image, the palette holds at most N entries, every
// one reachable and the chosen ones distinct; transparent pixels take index
// 0 when it is reserved and opaque ones never do; every index names a
// palette colour; and a lossless palette shows each colour at the least
// difference any reachable entry gives it.
#include <cstdint>
#include <set>
#include <vector>

#include "fit/reachable_entries.hpp"
#include "fuzz_support.hpp"
#include "quantise/pixel_mapping.hpp"
#include "quantise/quantiser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto byte = [&](std::size_t at) -> std::uint8_t { return at < size ? data[at] : 0; };
    const std::size_t count = static_cast<std::size_t>(data[0]) % 255 + 2;
    const std::uint32_t width = (data[1] & 15u) + 1;
    const bool dither = (data[1] & 16u) != 0;
    const bool colour0 = (data[1] & 32u) != 0;
    const std::size_t start = colour0 ? 5 : 2;
    const std::size_t pixels = std::min<std::size_t>(256, (size - std::min(size, start) + 3) / 4);
    const std::uint32_t height = static_cast<std::uint32_t>((pixels + width - 1) / width);
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0);
    for (std::size_t at = 0; at < rgba.size() && start + at < size; ++at) rgba[at] = byte(start + at);

    const WeightedColours colours = colours_of_pixels(rgba);
    bool transparent = false;
    for (std::size_t at = 3; at < rgba.size(); at += 4) transparent = transparent || rgba[at] < opaque_alpha;
    std::optional<std::int32_t> reserved;
    if (colour0) reserved = pack_colour(byte(2), byte(3), byte(4));
    else if (transparent) reserved = pack_colour(0, 0, 0);
    const QuantisedPalette palette = quantise_colours(colours, count, reserved);

    FUZZ_CHECK(palette.entries.size() <= count, "more entries than asked for");
    FUZZ_CHECK(palette.reserved == reserved.has_value(), "colour 0 reserved or not as asked");
    const std::size_t first = palette.reserved ? 1 : 0;
    std::set<std::int32_t> chosen(palette.entries.begin() + static_cast<std::ptrdiff_t>(first), palette.entries.end());
    FUZZ_CHECK(chosen.size() == palette.entries.size() - first, "two chosen colours share an entry");
    for (const std::int32_t entry : palette.entries) FUZZ_CHECK(is_reachable(entry), "an entry no palette gives");

    const MappedPixels mapped = dither ? diffuse_pixels(rgba, width, height, colours, palette)
                                       : map_pixels(rgba, colours, palette);
    for (std::size_t p = 0; p < mapped.indices.size(); ++p) {
        FUZZ_CHECK(mapped.indices[p] < palette.entries.size(), "an index past the palette");
        const bool clear = rgba[p * 4 + 3] < opaque_alpha;
        if (palette.reserved) FUZZ_CHECK(clear == (mapped.indices[p] == 0), "index 0 not exactly the transparent pixels");
    }
    if (palette.lossless) {
        // Every reachable entry's encoded colour, once.
        static const std::vector<Lab> every = [] {
            std::vector<Colour> encoded;
            for (const ReachableEntry& reachable : reachable_entries()) encoded.push_back(decode_entry(reachable.entry));
            return lab_colours(encoded);
        }();
        const std::vector<double> shown = colour_differences_shown(colours, palette);
        for (std::size_t i = 0; i < colours.lab.size(); ++i) {
            for (const Lab& lab : every) {
                FUZZ_CHECK(lab_difference(colours.lab[i], lab) >= shown[i], "lossless but a nearer entry exists");
            }
        }
    }
    return 0;
}
