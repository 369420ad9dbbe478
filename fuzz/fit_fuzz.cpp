// Arbitrary bytes as a palette to fit: four bytes a colour (red, green, blue,
// and a byte whose low bit keeps the colour and whose next bit pushes red past
// 255, as a palette line may), 16 colours when the first byte is even, else
// 256; missing bytes are zero. Whatever the colours, the fit gives each
// distinct colour an entry of its own that a palette can give, a fitted
// colour in 0..255 that packs to it, and leaves kept colours as they are.
#include <cstdint>
#include <vector>

#include "fit/palette_fit.hpp"
#include "fit/reachable_entries.hpp"
#include "fuzz_support.hpp"

namespace {

Colour clamped(const Colour& colour) {
    return {std::clamp(colour.red, 0, 255), std::clamp(colour.green, 0, 255), std::clamp(colour.blue, 0, 255)};
}

bool same(const Colour& one, const Colour& other) {
    return one.red == other.red && one.green == other.green && one.blue == other.blue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t count = (data[0] & 1) != 0 ? 256 : 16;
    const auto byte = [&](std::size_t at) -> std::int32_t { return at < size ? data[at] : 0; };
    std::vector<Colour> colours(count);
    std::vector<bool> kept(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 1 + 4 * i;
        const std::int32_t flags = byte(at + 3);
        colours[i] = {byte(at) + ((flags & 2) != 0 ? 256 : 0), byte(at + 1), byte(at + 2)};
        kept[i] = (flags & 1) != 0;
    }

    // A copy of a kept colour, number for number, takes its numbers and
    // entry; one equal to a kept colour only once clamped takes its entry
    // with a colour in 0..255, unless no such colour packs to it. Both count
    // as kept below, and kept colours may share an entry.
    std::vector<std::size_t> anchor(count, count);
    std::vector<bool> copy(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (kept[i]) anchor[i] = i;
        for (std::size_t k = 0; k < count && anchor[i] == count; ++k) {
            if (kept[k] && same(colours[k], colours[i])) anchor[i] = k;
        }
        copy[i] = anchor[i] != count;
        for (std::size_t k = 0; k < count && anchor[i] == count; ++k) {
            if (!kept[k] || !same(clamped(colours[k]), clamped(colours[i]))) continue;
            if (is_reachable(pack_colour(colours[k].red, colours[k].green, colours[k].blue))) anchor[i] = k;
            break;
        }
    }

    const PaletteFit fit = fit_palette(colours, kept);
    FUZZ_CHECK(fit.entries.size() == count && fit.colours.size() == count && fit.differences.size() == count,
               "a fit of another length");
    for (std::size_t i = 0; i < count; ++i) {
        FUZZ_CHECK(fit.differences[i] >= 0 && fit.differences[i] < 200, "difference out of range");
        if (copy[i]) {
            const Colour& own = colours[anchor[i]];
            FUZZ_CHECK(same(fit.colours[i], own), "a kept colour changed");
            FUZZ_CHECK(fit.entries[i] == pack_colour(own.red, own.green, own.blue), "a kept colour lost its entry");
            continue;
        }
        const Colour& fitted = fit.colours[i];
        FUZZ_CHECK(same(fitted, clamped(fitted)), "a fitted colour outside 0..255");
        FUZZ_CHECK(is_reachable(fit.entries[i]), "an entry no palette can give");
        FUZZ_CHECK(pack_colour(fitted.red, fitted.green, fitted.blue) == fit.entries[i],
                   "a fitted colour does not pack to its entry");
        if (anchor[i] != count) FUZZ_CHECK(fit.entries[i] == fit.entries[anchor[i]], "a kept colour's entry not shared");
    }
    // Equal colours share an entry; a colour that is not kept shares one only
    // with colours equal to it.
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            const bool equal = same(clamped(colours[i]), clamped(colours[j]));
            const bool both_kept = anchor[i] != count && anchor[j] != count;
            if (equal && anchor[i] == count && anchor[j] == count) {
                FUZZ_CHECK(fit.entries[i] == fit.entries[j], "equal colours split");
            }
            if (!equal && !both_kept) FUZZ_CHECK(fit.entries[i] != fit.entries[j], "distinct colours merged");
        }
    }
    return 0;
}
