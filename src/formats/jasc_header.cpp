#include "formats/jasc_header.hpp"

#include <string>

#include "driver/palette_reader.hpp"
#include "platform/platform.hpp"
#include "textio/files.hpp"

bool has_jasc_header(std::string_view bytes) {
    // The reader reads three lines: only they are handed over, so that a large
    // file that is no palette is not copied whole.
    std::size_t end = 0;
    for (int line = 0; line < 3 && end != std::string_view::npos; ++line) {
        end = bytes.find('\n', end);
        if (end != std::string_view::npos) ++end;
    }
    const std::string head(bytes.substr(0, end));
    // A name no file on disk is opened by: the reader gets the bytes.
    const std::string path = "\x01served JASC-PAL header";
    platform::serve_file(&path, &head);
    const std::int32_t number = file_free_number();
    if (number == console) {  // every slot taken: no file to read
        platform::serve_file(nullptr, nullptr);
        return false;
    }
    file_open(path, FileMode::input, number);
    String line;
    const bool header = read_palette_header(number, line) != header_rejected;
    file_close(number);
    platform::serve_file(nullptr, nullptr);
    return header;
}
