/*
 * Checks that bytes form a RIFF palette and reads its colours. The signature is checked first. The
 * form's size is then matched against the file's length, and the chunks are walked in order to
 * find exactly one "data" chunk, whose version and count are checked before any colour is read.
 * Every refusal goes through palette_failure with the byte where reading stopped. A success gives
 * three bytes per colour and, for each of them, its offset and a length of 1 in fields.
 */
#include "formats/riff_palette.hpp"

#include <cstdint>

#include "formats/bytes_and_text.hpp"

namespace {

// Four upper-case hex digits after "0x", from the top nibble down; bits above 16 are dropped, so
// 0x12345 reads "0x2345".
std::string hex4(std::uint32_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
    return text;
}

// A chunk's four-letter name as a message shows it.
std::string chunk_name(std::string_view bytes, std::size_t at) {
    std::string name = "\"";
    // Bytes outside printable ASCII show as '?'.
    for (std::size_t i = at; i < at + 4; ++i) name += bytes[i] >= ' ' && bytes[i] <= '~' ? bytes[i] : '?';
    return name + "\"";
}

}  // namespace

bool has_riff_palette_signature(std::string_view bytes) {
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "PAL ";
}

PaletteRead read_riff_palette(std::string_view bytes) {
    if (!has_riff_palette_signature(bytes)) {
        return palette_failure("byte 0: a RIFF palette starts with \"RIFF\", its size and \"PAL \"");
    }
    // Widened to 64 bits so that 8 plus a size of 0xFFFFFFFF cannot wrap.
    const std::uint64_t form_end = std::uint64_t{8} + little_endian_at(bytes, 4, 4);
    const std::string form_misfit = "byte 4: the RIFF form's size says " + std::to_string(form_end) +
                                    " bytes, the file has " + std::to_string(bytes.size());
    // One byte more is the pad byte that a writer counted and left off.
    if (form_end != bytes.size() && form_end != bytes.size() + std::uint64_t{1}) return palette_failure(form_misfit);
    // Set only when a last chunk's pad byte is missing; that alone excuses a form size one past
    // the file once the walk is done.
    bool pad_left_off = false;
    std::size_t data = 0;  // where the data chunk's contents start, 0 for none yet
    std::uint32_t data_size = 0;
    // Chunks follow each other from byte 12: an eight-byte header of name and size, then the
    // contents, rounded up to an even length.
    for (std::size_t at = 12; at < bytes.size();) {
        if (bytes.size() - at < 8) return palette_failure(at_byte(at) + "a RIFF chunk's header is cut short");
        const std::uint32_t size = little_endian_at(bytes, at + 4, 4);
        // A chunk at 12 of size 5 ends at 12 + 8 + 5 + 1 = 26.
        std::uint64_t end = std::uint64_t{at} + 8 + size + (size & 1);
        // Some writers leave off the pad byte after a last chunk of odd size.
        if (end == bytes.size() + std::uint64_t{1} && (size & 1) != 0) {
            end = bytes.size();
            pad_left_off = true;
        }
        if (end > bytes.size()) {
            return palette_failure(at_byte(at) + "RIFF chunk " + chunk_name(bytes, at) + " of " + std::to_string(size) +
                                   " bytes runs past the end of the file");
        }
        // A data chunk's contents start at 20 or later, so 0 in data can mean none yet.
        if (bytes.substr(at, 4) == "data") {
            if (data != 0) return palette_failure(at_byte(at) + "a second \"data\" chunk in a RIFF palette");
            data = at + 8;
            data_size = size;
        }
        // end is at most the file's length here, so the cast loses nothing and the walk stops
        // exactly at the end.
        at = static_cast<std::size_t>(end);
    }
    if (form_end != bytes.size() && !pad_left_off) return palette_failure(form_misfit);
    if (data == 0) return palette_failure("a RIFF palette without a \"data\" chunk");
    // data - 4 is the data chunk's size field.
    if (data_size < 4) {
        return palette_failure(at_byte(data - 4) + "a RIFF palette's data chunk of " + std::to_string(data_size) +
                               " bytes has no room for its version and count");
    }
    const std::uint32_t version = little_endian_at(bytes, data, 2);
    if (version != 0x0300) {
        return palette_failure(at_byte(data) + "RIFF palette version " + hex4(version) + ", not 0x0300");
    }
    const std::uint32_t count = little_endian_at(bytes, data + 2, 2);
    // Four bytes of version and count, then four per colour: a count of 256 needs exactly 1028
    // bytes.
    if (data_size != 4 + std::uint64_t{count} * 4) {
        return palette_failure(at_byte(data - 4) + "a RIFF palette's data chunk of " + std::to_string(data_size) +
                               " bytes, where " + std::to_string(count) +
                               (count == 1 ? " colour takes " : " colours take ") +
                               std::to_string(4 + std::uint64_t{count} * 4));
    }
    PaletteRead result;
    for (std::size_t i = 0; i < count; ++i) {
        // The flags byte at at + 3 is not read.
        const std::size_t at = data + 4 + i * 4;
        result.colours.push_back({static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
                                  static_cast<unsigned char>(bytes[at + 2])});
        for (std::size_t c = 0; c < 3; ++c) result.fields.push_back({at + c, 1});
    }
    return result;
}
