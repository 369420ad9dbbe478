/*
 * Turns rows and image results computed elsewhere into the preview's text: a per-colour table,
 * one-line summaries for palettes, array files and images, merge lines, the note on missing colour
 * lines, and JASC-PAL palette bytes. Numbers pass through two private helpers: formatted, which
 * sizes its string with a measuring snprintf, and count, which uses std::to_string. Each input
 * name is escaped by printable_name and each difference is rounded by format_difference before it
 * reaches the text. The palette text ends its lines in CR LF; the other texts end theirs in LF.
 */
#include "preview/report.hpp"

#include <cmath>
#include <cstdio>

namespace {

// snprintf into a string of the length it asks for.
template <typename... Values>
std::string formatted(const char* format, Values... values) {
    // With a null buffer and size 0, snprintf only measures. A negative result (an encoding error)
    // or zero gives an empty string.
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

// "1 entry", "2 entries".
std::string counted(std::size_t n, const char* one, const char* more) {
    // Only a count of exactly 1 takes the singular, so 0 reads "0 entries".
    return count(n) + " " + (n == 1 ? one : more);
}

// The length of the UTF-8 sequence at text[at] when it is well formed and no
// C1 control character (U+0080 to U+009F, which terminals obey); 0 otherwise.
std::size_t utf8_length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Lead bytes 0x80 to 0xC1 and 0xF5 up return 0: continuation bytes, overlong two-byte leads,
    // and leads past U+10FFFF.
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        // After 0xC2 the second byte must be 0xA0 or above, which refuses 0xC2 0x80 to 0xC2 0x9F,
        // the C1 controls.
        if (lead == 0xC2) low = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // 0xE0 needs 0xA0 on to refuse overlong forms; 0xED stops at 0x9F to refuse the surrogates
        // U+D800 to U+DFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // 0xF0 needs 0x90 on to refuse overlong forms; 0xF4 stops at 0x8F so nothing passes
        // U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is checked before any byte is read, so a sequence cut off at the end returns 0.
    // Only the second byte has narrowed limits; the others take any continuation byte.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

std::string colour_text(const Colour& colour) {
    return formatted("%3d %3d %3d", static_cast<int>(colour.red), static_cast<int>(colour.green),
                     static_cast<int>(colour.blue));
}

}  // namespace

std::string printable_name(const std::string& name) {
    std::string text;
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        // Only 0x20 to 0x7E is copied as a single byte; DEL and the C0 controls fall through to
        // the octal escape.
        if (c >= 0x20 && c < 0x7F) {
            text += name[at++];
            continue;
        }
        // A failed sequence escapes just its lead byte and resumes at the next byte, so its
        // continuation bytes are escaped one by one. ESC (0x1B) gives "\033" and 0xFF gives
        // "\377".
        const std::size_t length = c >= 0x80 ? utf8_length(name, at) : 0;
        if (length > 0) {
            text += name.substr(at, length);
            at += length;
            continue;
        }
        const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                              static_cast<char>('0' + (c & 7)), '\0'};
        text += octal;
        ++at;
    }
    return text;
}

std::string format_difference(double difference) {
    // Rounded in integers rather than by printf, whose halfway cases differ
    // between C runtimes: every platform prints the same text.
    const long long hundredths = difference > 0 ? std::llround(difference * 100) : 0;
    const std::string fraction = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + (fraction.size() < 2 ? ".0" : ".") + fraction;
}

std::string preview_table(const std::vector<PreviewRow>& rows, bool from_array) {
    // The array header lacks the colour and dE00 columns, as its rows do.
    std::string text = from_array ? "index  entry   encoded\n" : "index  colour       entry   encoded       dE00\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PreviewRow& row = rows[i];
        if (from_array) {
            text += formatted("%5d  0x%04X  ", static_cast<int>(i), static_cast<unsigned>(row.entry)) +
                    colour_text(row.encoded) + "\n";
        } else {
            text += formatted("%5d  ", static_cast<int>(i)) + colour_text(row.given) +
                    formatted("  0x%04X  ", static_cast<unsigned>(row.entry)) + colour_text(row.encoded) +
                    formatted("  %5s\n", format_difference(row.difference).c_str());
        }
    }
    return text;
}

std::string preview_summary(const std::string& input, const std::vector<PreviewRow>& rows, bool from_array,
                            std::size_t padded_from) {
    const std::size_t distinct = distinct_entries(rows);
    const std::string name = printable_name(input);
    if (from_array) return name + ": " + counted(rows.size(), "entry", "entries") + ", " + count(distinct) + " distinct\n";
    double sum = 0;
    std::size_t farthest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sum += rows[i].difference;
        // The strict comparison keeps the first index of the largest difference. Empty rows leave
        // farthest at 0 and are never indexed.
        if (rows[i].difference > rows[farthest].difference) farthest = i;
    }
    const double mean = rows.empty() ? 0 : sum / static_cast<double>(rows.size());
    // A padded_from of 0 means the palette was not padded, and nothing is added.
    const std::string padded = padded_from > 0 ? ", padded from " + count(padded_from) : std::string();
    return name + ": " + counted(rows.size(), "colour", "colours") + padded + ", " +
           counted(distinct, "distinct entry", "distinct entries") + ", dE00 mean " +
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
    std::string text = printable_name(input) + ": " + count(preview.width) + " x " + count(preview.height) +
                       " pixels, " + counted(preview.colours_before, "distinct colour becomes ", "distinct colours become ") +
                       count(preview.colours_after) + ", largest dE00 " + format_difference(preview.largest_difference);
    // The farthest colour is named only when the largest difference is above zero.
    if (preview.largest_difference > 0) {
        text += " at " + formatted("%d %d %d", static_cast<int>(preview.farthest.red),
                                   static_cast<int>(preview.farthest.green), static_cast<int>(preview.farthest.blue));
    }
    return text + "\n";
}

std::string missing_colours_note(std::size_t held, std::size_t count) {
    std::string note = "holds ";
    note += held == 0 ? "no colour lines" : std::to_string(held) + (held == 1 ? " colour line" : " colour lines");
    // Called with held below count. Held 15 of 16 gives "colour 15 is read as 0 0 0"; held 2 of 16
    // gives "colours 2 to 15 are".
    if (count - held == 1) return note + "; colour " + std::to_string(held) + " is read as 0 0 0";
    return note + "; colours " + std::to_string(held) + " to " + std::to_string(count - 1) + " are read as 0 0 0";
}

std::string palette_text(const std::vector<Colour>& colours) {
    // The count line is the vector's size, so the header always agrees with the colour lines that
    // follow.
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
    for (const Colour& colour : colours) {
        text += std::to_string(colour.red) + " " + std::to_string(colour.green) + " " + std::to_string(colour.blue) +
                "\r\n";
    }
    return text;
}

std::string encoded_palette_text(const std::vector<PreviewRow>& rows) {
    std::vector<Colour> encoded;
    // Rows keep their order, so line i of the palette is row i's encoded colour.
    for (const PreviewRow& row : rows) encoded.push_back(row.encoded);
    return palette_text(encoded);
}
