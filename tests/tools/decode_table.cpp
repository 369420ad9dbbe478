// Prints the colour of every entry, 0x0000 to 0xFFFF, one line each as
// "RRGGBB" in upper-case hexadecimal ending in LF, for decode_reference.py to
// compare with its exact table.
#include <cstdint>

#include "driver/colour_packing.hpp"
#include "platform/platform.hpp"
#include "textio/files.hpp"

namespace {

void append_hex_byte(String& text, std::int32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    text += digits[(value >> 4) & 0xF];
    text += digits[value & 0xF];
}

}  // namespace

int main() {
    // The same floating-point state as the tool's own runs.
    platform::start_process();
    String table;
    table.reserve(0x10000 * 7);
    for (std::int32_t entry = 0; entry <= 0xFFFF; ++entry) {
        const Colour colour = decode_entry(entry);
        append_hex_byte(table, colour.red);
        append_hex_byte(table, colour.green);
        append_hex_byte(table, colour.blue);
        table += '\n';
    }
    // The console layer passes bytes unchanged when standard output is a pipe
    // or a file, on Windows too, so the LF line ends are not turned into CR LF.
    file_write(console, table, LineEnd::without);
    return 0;
}
