// Prints how fitting changes the given palettes, over the distinct colours
// of each palette tonemill accepts (each palette on its own, no colours
// kept): CIEDE2000 mean, 95th percentile and largest before and after,
// merged groups and colours before and after, and the share of colours that
// the fitted palette shows exactly.
//
//     build/tests/fit_figures examples/*.pal /work/shared/palettes/*.pal
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "driver/palette_reader.hpp"
#include "fit/colour_difference.hpp"
#include "fit/palette_fit.hpp"
#include "textio/files.hpp"

namespace {

using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// A header count of zero or less leaves the list empty, which main reports as not accepted.
std::vector<Colour> read_palette(const std::string& path) {
    const std::int32_t number = file_free_number();
    file_open(path, FileMode::input, number);
    String line;
    const std::int32_t count = read_palette_header(number, line);
    std::vector<Colour> colours;
    for (std::int32_t i = 0; i < count; ++i) colours.push_back(read_palette_colour(number, line));
    file_close(number);
    return colours;
}

// Groups of distinct colours on one entry, and the colours in them.
std::pair<std::size_t, std::size_t> merges(const std::vector<Key>& colours, const std::vector<std::int32_t>& entries) {
    // Maps each entry to the set of distinct colours that land on it, and entries is indexed
    // alongside colours, so it must be at least as long.
    std::map<std::int32_t, std::set<Key>> by_entry;
    for (std::size_t i = 0; i < colours.size(); ++i) by_entry[entries[i]].insert(colours[i]);
    std::size_t groups = 0, members = 0;
    for (const auto& [entry, group] : by_entry) {
        // Only entries shared by two or more distinct colours count, so colours A, A and B all on
        // one entry make 1 group of 2 members.
        if (group.size() > 1) {
            ++groups;
            members += group.size();
        }
    }
    return {groups, members};
}

void print_spread(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double value : values) sum += value;
    // Nearest-rank index: 20 values give (1900 + 99) / 100 - 1 = 18, and 1 value gives 0. main
    // calls this only after accepting a palette, which adds at least one value.
    const std::size_t p95 = values.empty() ? 0 : (values.size() * 95 + 99) / 100 - 1;
    std::printf("%s: mean %.2f, 95th percentile %.2f, largest %.2f\n", what, sum / static_cast<double>(values.size()),
                values[p95], values.back());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> before_all, after_all;
    std::size_t groups_before = 0, members_before = 0, groups_after = 0, members_after = 0, exact = 0, palettes = 0;
    for (int a = 1; a < argc; ++a) {
        const std::vector<Colour> read = read_palette(argv[a]);
        if (read.empty()) {
            std::printf("%s: not accepted\n", argv[a]);
            continue;
        }
        ++palettes;
        // The all-false vector keeps no colour fixed during fitting.
        const PaletteFit fit = fit_palette(read, std::vector<bool>(read.size(), false));
        std::vector<Key> keys;
        std::vector<std::int32_t> today;
        std::vector<Colour> wanted, encoded;
        for (const Colour& c : read) {
            // Keys and wanted colours are clamped to 0..255, while pack_colour gets the raw values
            // as read.
            const Colour w{std::clamp(c.red, 0, 255), std::clamp(c.green, 0, 255), std::clamp(c.blue, 0, 255)};
            keys.emplace_back(w.red, w.green, w.blue);
            today.push_back(pack_colour(c.red, c.green, c.blue));
            wanted.push_back(w);
            encoded.push_back(decode_entry(today.back()));
        }
        // Finds the difference for each colour between the clamped colour and the decoded colour
        // of today's packing.
        const std::vector<double> before = colour_differences(wanted, encoded);
        std::set<Key> seen;
        for (std::size_t i = 0; i < read.size(); ++i) {
            // Only the first copy of each clamped colour counts, so repeats weigh once, and fit's
            // arrays are indexed by the same position i.
            if (!seen.insert(keys[i]).second) continue;
            before_all.push_back(before[i]);
            after_all.push_back(fit.differences[i]);
            const Colour shown = decode_entry(fit.entries[i]);
            // A colour counts as exact when the fitted entry decodes to precisely fit.colours[i].
            if (shown.red == fit.colours[i].red && shown.green == fit.colours[i].green && shown.blue == fit.colours[i].blue) {
                ++exact;
            }
        }
        // Merges are counted under both today's packing and the fitted entries, over the same
        // keys.
        const auto [g0, m0] = merges(keys, today);
        const auto [g1, m1] = merges(keys, fit.entries);
        groups_before += g0, members_before += m0, groups_after += g1, members_after += m1;
        std::printf("%s: %zu distinct colours, %zu merged groups before, %zu after\n", argv[a], seen.size(), g0, g1);
    }
    // Exits with 1 and prints no figures when no palette was accepted.
    if (palettes == 0) return 1;
    std::printf("%zu palettes, %zu distinct colours\n", palettes, before_all.size());
    print_spread("dE00 before", before_all);
    print_spread("dE00 after ", after_all);
    std::printf("merged: %zu groups (%zu colours) before, %zu groups (%zu colours) after\n", groups_before,
                members_before, groups_after, members_after);
    std::printf("shown exactly after fitting: %zu of %zu (%.1f %%)\n", exact, after_all.size(),
                100.0 * static_cast<double>(exact) / static_cast<double>(after_all.size()));
    return 0;
}
