#include "formats/palette_rewrite.hpp"

#include <cstdint>

#include "formats/png_palette.hpp"

namespace {

constexpr char upper_digits[] = "0123456789ABCDEF";
constexpr char lower_digits[] = "0123456789abcdef";

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The case a colour's hex digits are written in: that of its own letters,
// else of the first letter among all colours, else the format's own.
class HexCase {
  public:
    HexCase(std::string_view bytes, const std::vector<ComponentField>& fields, bool upper_by_default)
        : bytes_(bytes), fields_(fields), file_upper_(upper_by_default) {
        for (const ComponentField& field : fields) {
            if (letter_case(field, file_upper_)) break;
        }
    }

    // The digits for the colour whose red field is the first'th.
    const char* digits(std::size_t first) const {
        bool upper = file_upper_;
        for (std::size_t i = first; i < first + 3; ++i) {
            if (letter_case(fields_[i], upper)) break;
        }
        return upper ? upper_digits : lower_digits;
    }

  private:
    // Sets upper and gives true when the field holds a letter.
    bool letter_case(const ComponentField& field, bool& upper) const {
        for (std::size_t at = field.at; at < field.at + field.size; ++at) {
            const char c = bytes_[at];
            if (c >= 'a' && c <= 'f') upper = false;
            if (c >= 'A' && c <= 'F') upper = true;
            if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return true;
        }
        return false;
    }

    std::string_view bytes_;
    const std::vector<ComponentField>& fields_;
    bool file_upper_;
};

// A GIMP palette's number in place of the field: right-aligned in the column
// that the field and the blanks just before it take, as GIMP writes "%3d",
// and zero-filled to its width where it was ("000"); longer, it takes the
// blanks it needs, leaving one between it and a number before it. Gives
// where the replaced text starts, the blanks included.
std::size_t decimal_in_place(std::string_view bytes, const ComponentField& field, std::int32_t value,
                             std::string& text) {
    std::size_t start = field.at;
    while (start > 0 && bytes[start - 1] == ' ') --start;
    const std::size_t column = field.at + field.size - start;
    const std::size_t fewest_blanks = start > 0 && is_decimal_digit(bytes[start - 1]) ? 1 : 0;
    std::string number = std::to_string(value);
    if (field.size > 1 && bytes[field.at] == '0' && number.size() < field.size) {
        number.insert(0, field.size - number.size(), '0');
    }
    const std::size_t blanks = column >= number.size() + fewest_blanks ? column - number.size() : fewest_blanks;
    text = std::string(blanks, ' ') + number;
    return start;
}

}  // namespace

std::string rewrite_palette(PaletteFormat format, std::string_view bytes, const std::vector<Colour>& colours,
                            std::string& error) {
    error.clear();
    const PaletteRead read = read_palette_as(format, bytes);
    if (!read.error.empty()) {
        error = read.error;
        return std::string();
    }
    const std::size_t count = read.colours.size();
    if (colours.size() < count) {
        error = std::to_string(colours.size()) + " colours for a palette of " + std::to_string(count);
        return std::string();
    }
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::int32_t component : {colours[i].red, colours[i].green, colours[i].blue}) {
            if (component < 0 || component > 255) {
                error = "a colour component of " + std::to_string(component) + ", outside 0 to 255";
                return std::string();
            }
        }
    }
    const std::vector<Colour> own(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(count));
    if (format == PaletteFormat::png) return replace_png_palette(bytes, own, error);

    const HexCase hex_case(bytes, read.fields, format == PaletteFormat::paint_net);
    std::string written;
    written.reserve(bytes.size() + bytes.size() / 4);
    std::size_t copied = 0;
    for (std::size_t i = 0; i < read.fields.size(); ++i) {
        const ComponentField& field = read.fields[i];
        const Colour& colour = own[i / 3];
        const std::int32_t value = i % 3 == 0 ? colour.red : i % 3 == 1 ? colour.green : colour.blue;
        std::string text;
        std::size_t start = field.at;
        switch (format) {
            case PaletteFormat::gpl: start = decimal_in_place(bytes, field, value, text); break;
            case PaletteFormat::hex:
            case PaletteFormat::paint_net: {
                const char* digits = hex_case.digits(i - i % 3);
                text = {digits[value >> 4], digits[value & 15]};
                break;
            }
            default: text = std::string(1, static_cast<char>(value)); break;
        }
        written.append(bytes.substr(copied, start - copied));
        written += text;
        copied = field.at + field.size;
    }
    written.append(bytes.substr(copied));
    return written;
}
