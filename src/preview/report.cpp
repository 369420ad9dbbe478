#include "preview/report.hpp"

#include <cmath>
#include <cstdio>

namespace {

// snprintf into a string of the length it asks for.
template <typename... Values>
std::string formatted(const char* format, Values... values) {
    const int length = std::snprintf(nullptr, 0, format, values...);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    // The terminating null lands on the string's own.
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

// Counts as decimal text; std::to_string, not printf, whose size_t format
// older Windows C runtimes lack.
std::string count(std::size_t n) { return std::to_string(n); }

std::string colour_text(const Colour& colour) {
    return formatted("%3d %3d %3d", static_cast<int>(colour.red), static_cast<int>(colour.green),
                     static_cast<int>(colour.blue));
}

}  // namespace

std::string format_difference(double difference) {
    // Rounded in integers rather than by printf, whose halfway cases differ
    // between C runtimes: every platform prints the same text.
    const long long hundredths = difference > 0 ? std::llround(difference * 100) : 0;
    const std::string fraction = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + (fraction.size() < 2 ? ".0" : ".") + fraction;
}

std::string preview_table(const std::vector<PreviewRow>& rows, bool from_array) {
    std::string text = from_array ? "index  entry   encoded\n" : "index  colour       entry   encoded       dE00\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PreviewRow& row = rows[i];
        if (from_array) {
            text += formatted("%5d  0x%04X  ", static_cast<int>(i), static_cast<unsigned>(row.entry)) +
                    colour_text(row.encoded) + "\n";
        } else {
            text += formatted("%5d  ", static_cast<int>(i)) + colour_text(row.colour) +
                    formatted("  0x%04X  ", static_cast<unsigned>(row.entry)) + colour_text(row.encoded) +
                    formatted("  %5s\n", format_difference(row.difference).c_str());
        }
    }
    return text;
}

std::string preview_summary(const std::string& input, const std::vector<PreviewRow>& rows, bool from_array) {
    const std::size_t distinct = distinct_entries(rows);
    if (from_array) return input + ": " + count(rows.size()) + " entries, " + count(distinct) + " distinct\n";
    double sum = 0;
    std::size_t farthest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sum += rows[i].difference;
        if (rows[i].difference > rows[farthest].difference) farthest = i;
    }
    const double mean = rows.empty() ? 0 : sum / static_cast<double>(rows.size());
    return input + ": " + count(rows.size()) + " colours, " + count(distinct) + " distinct entries, dE00 mean " +
           format_difference(mean) + ", largest " + format_difference(rows.empty() ? 0 : rows[farthest].difference) +
           " at colour " + count(farthest) + "\n";
}

std::string merge_lines(const std::vector<MergeGroup>& groups) {
    std::string text;
    for (const MergeGroup& group : groups) {
        text += "colours ";
        for (std::size_t i = 0; i < group.indices.size(); ++i) {
            text += (i > 0 ? ", " : "") + std::to_string(group.indices[i]);
        }
        text += formatted(" become 0x%04X\n", static_cast<unsigned>(group.entry));
    }
    return text;
}

std::string image_summary(const std::string& input, const ImagePreview& preview) {
    std::string text = input + ": " + count(preview.width) + " x " + count(preview.height) + " pixels, " +
                       count(preview.colours_before) + " distinct colours become " + count(preview.colours_after) +
                       ", largest dE00 " + format_difference(preview.largest_difference);
    if (preview.largest_difference > 0) {
        text += " at " + formatted("%d %d %d", static_cast<int>(preview.farthest.red),
                                   static_cast<int>(preview.farthest.green), static_cast<int>(preview.farthest.blue));
    }
    return text + "\n";
}

std::string palette_text(const std::vector<Colour>& colours) {
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
    for (const Colour& colour : colours) {
        text += std::to_string(colour.red) + " " + std::to_string(colour.green) + " " + std::to_string(colour.blue) +
                "\r\n";
    }
    return text;
}

std::string encoded_palette_text(const std::vector<PreviewRow>& rows) {
    std::vector<Colour> encoded;
    for (const PreviewRow& row : rows) encoded.push_back(row.encoded);
    return palette_text(encoded);
}
