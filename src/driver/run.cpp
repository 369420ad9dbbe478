#include "driver/run.hpp"

#include "driver/array_writer.hpp"
#include "driver/byte_colour_packing.hpp"
#include "driver/colour_packing.hpp"
#include "driver/palette_reader.hpp"
#include "platform/platform.hpp"
#include "textio/files.hpp"

#include <new>

namespace {

const String double_quote = "\"";
const String array_extension = ".yuv";

bool is_identifier_byte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '_';
}

// The base name as a C identifier: any other ASCII byte (blank, hyphen,
// quote, ...) becomes '_', and a leading digit gets a '_' in front. Bytes from
// 0x80 up stay: they spell UTF-8 letters, which GCC and Clang accept.
void make_identifier(String& name) {
    for (char& byte : name) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80 && !is_identifier_byte(value)) byte = '_';
    }
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(0, 1, '_');
}

// pack_byte_colour gives a colour whose components are bytes, as nearly every
// palette colour is, the same entry as pack_colour in a fraction of its time.
std::int32_t entry_of(const Colour& colour) {
    const auto is_byte = [](std::int32_t component) { return component >= 0 && component <= 255; };
    if (is_byte(colour.red) && is_byte(colour.green) && is_byte(colour.blue)) {
        return pack_byte_colour(static_cast<std::uint8_t>(colour.red), static_cast<std::uint8_t>(colour.green),
                                static_cast<std::uint8_t>(colour.blue));
    }
    return pack_colour(colour.red, colour.green, colour.blue);
}

}  // namespace

RunPaths derive_paths(const String& tail) {
    // Whole or not at all: a path cut short by a failed allocation would name
    // some other file, which the run would then create or empty.
    try {
        RunPaths paths;
        paths.palette_path = str_trim(String(tail));
        // At most one quote comes off each end, the leading one first; the
        // blanks inside the quotes stay part of the path.
        if (str_equal(str_left(paths.palette_path, 1), double_quote)) paths.palette_path.erase(0, 1);
        if (str_equal(str_right(paths.palette_path, 1), double_quote)) paths.palette_path.pop_back();

        // The file name starts after the last backslash, slash or colon: each
        // ends a directory or drive prefix on one platform or another. Its
        // base name ends at its first dot.
        const std::size_t separator = paths.palette_path.find_last_of("\\/:");
        paths.base_name = paths.palette_path.substr(separator == String::npos ? 0 : separator + 1);
        const std::size_t dot = paths.base_name.find('.');
        if (dot != String::npos) paths.base_name.resize(dot);
        make_identifier(paths.base_name);

        // The last four characters go whatever they are.
        const std::size_t length = paths.palette_path.size();
        paths.array_path = paths.palette_path.substr(0, length > 4 ? length - 4 : 0) + array_extension;
        paths.complete = true;
        return paths;
    } catch (const std::bad_alloc&) {
        return RunPaths();
    }
}

String convert_palette(const String& tail) {
    if (str_equal(tail, String())) return no_input_message;
    const RunPaths paths = derive_paths(tail);
    if (!paths.complete) return header_rejected_message;

    const std::int32_t palette_number = file_free_number();
    file_open(paths.palette_path, FileMode::input, palette_number);
    // Creating the array file would empty the palette before it is read.
    if (file_is_same(palette_number, paths.array_path)) {
        file_close(palette_number);
        return same_file_message;
    }
    // When the palette did not open, its number is still free and the array
    // file takes it: the header read below then finds the empty array file.
    const std::int32_t array_number = file_free_number();
    file_open(paths.array_path, FileMode::output, array_number);

    String line;
    const std::int32_t count = read_palette_header(palette_number, line);
    if (count == header_rejected || count == count_rejected) {
        file_close(palette_number);
        file_close(array_number);
        return count == header_rejected ? header_rejected_message : count_rejected_message;
    }

    std::int32_t row_counter = row_counter_start;
    begin_array(array_number, paths.base_name);
    for (std::int32_t i = 1; i <= count; ++i) {
        const Colour colour = read_palette_colour(palette_number, line);
        const std::int32_t entry = entry_of(colour);
        echo_colour(colour, entry);
        add_entry(array_number, entry, i, count, row_counter);
    }
    end_array(array_number);

    // A full disk or a device that refuses writes must not pass for success.
    const bool written = file_close(array_number);
    file_close(palette_number);
    return written ? success_message : not_written_message;
}

void close_run(const String& message) {
    file_write(console, message, LineEnd::with);
    file_close_all();
}

void finish_run(const String& message) {
    close_run(message);
    platform::exit_process(0);
}
