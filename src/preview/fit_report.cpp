/*
 * Builds the text reports of a palette fit: rows that pair each clamped colour with its fitted
 * entry, the colour that entry decodes to and its difference; a table of only the colours the fit
 * changed; a one-line summary; and the fitted palette as text. fitted_rows and fit_summary read
 * fit.entries, fit.differences and fit.colours at the position of each colour or row, so the fit
 * must hold at least that many of each. fit_summary rebuilds the fitted rows from the given
 * colours, counts merged colours with merge_groups, and compares each given colour with its fitted
 * colour and each fitted colour with its entry's decoding.
 */
#include "preview/fit_report.hpp"

#include <cstdio>

#include "preview/report.hpp"

namespace {

// Only red, green and blue are compared; any other member of Colour plays no part.
bool same(const Colour& a, const Colour& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

std::string colour_text(const Colour& colour) {
    // Each component is padded to width 3, so 7, 0 and 255 give "  7   0 255", and the columns of
    // fit_lines stay aligned.
    char text[48];
    std::snprintf(text, sizeof text, "%3d %3d %3d", static_cast<int>(colour.red), static_cast<int>(colour.green),
                  static_cast<int>(colour.blue));
    return text;
}

double mean_of(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) sum += value;
    // An empty vector gives 0 instead of dividing 0 by 0.
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double largest_of(const std::vector<double>& values) {
    // Starting from 0, an empty vector gives 0, and values below 0 never replace it.
    double largest = 0;
    for (const double value : values) largest = value > largest ? value : largest;
    return largest;
}

}  // namespace

std::vector<PreviewRow> fitted_rows(const std::vector<Colour>& colours, const PaletteFit& fit) {
    std::vector<PreviewRow> rows(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The given colour is clamped so the row shows the colour the fit compared, not the raw
        // input.
        rows[i].given = clamp_colour(colours[i]);
        rows[i].entry = fit.entries[i];
        // The encoded colour comes from the fitted entry, so it is what the hardware shows after
        // the fit.
        rows[i].encoded = decode_entry(fit.entries[i]);
        rows[i].difference = fit.differences[i];
    }
    return rows;
}

std::string fit_lines(const std::vector<PreviewRow>& before, const PaletteFit& fit) {
    std::string text;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // An unchanged colour gives no line, so a fit that changed nothing leaves text empty.
        if (same(before[i].given, fit.colours[i])) continue;
        char entry[16];
        // Four upper-case hexadecimal digits, so entry 1234 prints as 0x04D2.
        std::snprintf(entry, sizeof entry, "0x%04X", static_cast<unsigned>(fit.entries[i]));
        char index[16];
        std::snprintf(index, sizeof index, "%5d", static_cast<int>(i));
        const std::string before_text = format_difference(before[i].difference);
        const std::string after_text = format_difference(fit.differences[i]);
        char differences[40];
        // Both difference texts are right-aligned to width 5 so the before and after columns line
        // up under the header.
        std::snprintf(differences, sizeof differences, "%5s -> %5s", before_text.c_str(), after_text.c_str());
        text += std::string(index) + "  " + colour_text(before[i].given) + "  " + colour_text(fit.colours[i]) + "  " +
                entry + "  " + differences + "\n";
    }
    // Without any changed colour the header is left out too, and the caller gets an empty string.
    if (text.empty()) return text;
    return "index  colour       fitted       entry   dE00 before and after\n" + text;
}

std::string fit_summary(const std::string& input, const std::vector<PreviewRow>& before, const PaletteFit& fit) {
    std::vector<double> differences_before;
    // The mean and largest difference before the fit come from the rows' own differences, after
    // from fit.differences.
    for (const PreviewRow& row : before) differences_before.push_back(row.difference);
    std::size_t merged = 0;
    std::vector<Colour> colours;
    for (const PreviewRow& row : before) colours.push_back(row.given);
    // merged is the total size of all groups, so two colours that share one entry add 2.
    for (const MergeGroup& group : merge_groups(fitted_rows(colours, fit))) merged += group.indices.size();
    std::size_t changed = 0;
    std::size_t exact = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!same(before[i].given, fit.colours[i])) ++changed;
        // A colour counts as shown exactly when decoding its fitted entry gives back its fitted
        // colour.
        if (same(decode_entry(fit.entries[i]), fit.colours[i])) ++exact;
    }
    return printable_name(input) + ": fitted " + std::to_string(before.size()) + " colours, dE00 mean " +
           format_difference(mean_of(differences_before)) + " -> " + format_difference(mean_of(fit.differences)) +
           ", largest " + format_difference(largest_of(differences_before)) + " -> " +
           format_difference(largest_of(fit.differences)) + ", " + std::to_string(merged) + " merged, " +
           std::to_string(changed) + " changed, " + std::to_string(exact) + " shown exactly\n";
}

// The fitted colours are written by the same palette_text used for other palettes.
std::string fitted_palette_text(const PaletteFit& fit) { return palette_text(fit.colours); }
