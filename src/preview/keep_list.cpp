#include "preview/keep_list.hpp"

#include <algorithm>

namespace {

// No palette has more than 256 colours: more digits than this only say
// "past the count", and stopping here keeps the value in 32 bits.
constexpr std::size_t most_digits = 6;

bool read_index(const std::string& text, std::size_t& at, std::int32_t& index) {
    const std::size_t start = at;
    index = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (at - start == most_digits) return false;
        index = index * 10 + (text[at] - '0');
        ++at;
    }
    return at > start;
}

}  // namespace

KeepList parse_keep_list(const std::string& text) {
    KeepList list;
    std::size_t at = 0;
    for (;;) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        bool good = read_index(text, at, first);
        last = first;
        if (good && at < text.size() && text[at] == '-') {
            ++at;
            good = read_index(text, at, last) && last >= first;
        }
        if (!good || (at < text.size() && text[at] != ',')) {
            list.indices.clear();
            list.error = "not a list of colour indices such as 0,16,32 or 0-3";
            return list;
        }
        for (std::int32_t index = first; index <= last; ++index) list.indices.push_back(index);
        if (at == text.size()) break;
        ++at;  // the comma
    }
    std::sort(list.indices.begin(), list.indices.end());
    list.indices.erase(std::unique(list.indices.begin(), list.indices.end()), list.indices.end());
    return list;
}

std::string keep_marks(const KeepList& list, std::size_t count, std::vector<bool>& marks) {
    marks.assign(count, false);
    for (const std::int32_t index : list.indices) {
        if (static_cast<std::size_t>(index) >= count) {
            return "--keep names colour " + std::to_string(index) + ", past the palette's last colour, " +
                   std::to_string(count - 1);
        }
        marks[static_cast<std::size_t>(index)] = true;
    }
    return std::string();
}
