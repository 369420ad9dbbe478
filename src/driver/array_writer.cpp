#include "driver/array_writer.hpp"

#include <string_view>

#include "textio/files.hpp"
#include "textio/number_text.hpp"

namespace {

// The head counts as three entries, so rows break after entries 17, 37, 57...
constexpr std::int32_t last_slot_of_row = 19;

}  // namespace

void begin_array(std::int32_t array_number, const String& base_name) {
    file_write(array_number, str_concat(str_concat("const u16 ", base_name), "_pal[] = { "), LineEnd::without);
}

void echo_colour(const Colour& colour, std::int32_t entry) {
    // The whole line in one piece, put together on the stack: one console
    // write and no allocation per colour.
    char line[3 * (longest_decimal + 1) + 5 + longest_hex];
    char* end = write_decimal(colour.red, line);
    *end++ = ' ';
    end = write_decimal(colour.green, end);
    *end++ = ' ';
    end = write_decimal(colour.blue, end);
    for (const char c : {' ', '-', '>', ' ', '0', 'x'}) *end++ = c;
    end = write_hex(entry, end);
    file_write(console, std::string_view(line, static_cast<std::size_t>(end - line)), LineEnd::with);
}

void add_entry(std::int32_t array_number, std::int32_t entry, std::int32_t i, std::int32_t n,
               std::int32_t& row_counter) {
    char text[2 + longest_hex + 2] = {'0', 'x'};
    char* end = write_hex(entry, text + 2);
    if (i < n) {
        *end++ = ',';
        *end++ = ' ';
    }
    file_write(array_number, std::string_view(text, static_cast<std::size_t>(end - text)), LineEnd::without);
    ++row_counter;
    if (row_counter > last_slot_of_row) {
        row_counter = 0;
        file_write(array_number, " ", LineEnd::with);
    }
}

void end_array(std::int32_t array_number) { file_write(array_number, " };", LineEnd::with); }
