#include "preview/keep_list.hpp"

#include <array>

namespace {

// No palette has more than 256 colours.
constexpr std::int32_t colours_past_any_palette = 256;

// The digits at at as an index; a larger index reads as 256, whatever its
// number of digits, so that it says "past the last colour" and never
// overflows.
bool read_index(const std::string& text, std::size_t& at, std::int32_t& index) {
    const std::size_t start = at;
    index = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        index = index * 10 + (text[at] - '0');
        if (index > colours_past_any_palette) index = colours_past_any_palette;
        ++at;
    }
    return at > start;
}

}  // namespace

KeepList parse_keep_list(const std::string& text) {
    KeepList list;
    // One mark per colour a palette can have: a range is marked, never listed
    // index by index, so that no text can make the list large.
    std::array<bool, colours_past_any_palette> kept{};
    std::size_t at = 0;
    for (;;) {
        std::size_t start = at;
        std::int32_t first = 0;
        bool good = read_index(text, at, first);
        std::int32_t last = first;
        if (good && first < colours_past_any_palette && at < text.size() && text[at] == '-') {
            start = ++at;
            good = read_index(text, at, last) && last >= first;
        }
        if (good && last == colours_past_any_palette) {
            list.error = "past the last colour of any palette, " + std::to_string(colours_past_any_palette - 1);
            list.past = text.substr(start, at - start);
            return list;
        }
        if (!good || (at < text.size() && text[at] != ',')) {
            list.error = "not a list of colour indices such as 0,16,32 or 0-3";
            return list;
        }
        for (std::int32_t index = first; index <= last; ++index) kept[static_cast<std::size_t>(index)] = true;
        if (at == text.size()) break;
        ++at;  // the comma
    }
    for (std::int32_t index = 0; index < colours_past_any_palette; ++index) {
        if (kept[static_cast<std::size_t>(index)]) list.indices.push_back(index);
    }
    return list;
}

std::string keep_marks(const KeepList& list, std::size_t count, std::vector<bool>& marks, std::size_t padded_from) {
    marks.assign(count, false);
    const std::size_t own = padded_from != 0 && padded_from < count ? padded_from : count;
    for (const std::int32_t index : list.indices) {
        if (static_cast<std::size_t>(index) >= own) {
            std::string text = "--keep names colour " + std::to_string(index) + ", past the palette's last colour, " +
                               std::to_string(own - 1);
            if (own < count) {
                text += "; colours " + std::to_string(own) + " to " + std::to_string(count - 1) +
                        " are copies made by --pad";
            }
            return text;
        }
        marks[static_cast<std::size_t>(index)] = true;
    }
    return std::string();
}
