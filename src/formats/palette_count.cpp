/*
 * Decides whether a colour count is taken, what padding makes of it, and the message explaining a
 * refusal. pad_palette and count_message both go through padded_count, so the advice matches what
 * padding does.
 */
#include "formats/palette_count.hpp"

bool takes_count(std::size_t count) { return count == 16 || count == 256; }

std::size_t padded_count(std::size_t count) {
    if (count >= 1 && count <= 16) return 16;
    if (count >= 17 && count <= 256) return 256;
    return count;
}

std::vector<Colour> pad_palette(std::vector<Colour> colours) {
    if (colours.empty()) return colours;
    // Copied before the resize, since a reference into the vector would not outlive its growth.
    const Colour last = colours.back();  // resize may move the vector
    colours.resize(padded_count(colours.size()), last);
    return colours;
}

std::string count_message(std::size_t count) {
    if (takes_count(count)) return std::string();
    std::string message = count == 0 ? "no colours" : std::to_string(count) + (count == 1 ? " colour" : " colours");
    message += "; tonemill takes 16 or 256";
    if (takes_count(padded_count(count))) message += "; --pad fills it up";
    return message;
}
