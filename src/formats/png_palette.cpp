/*
 * Checks that a PNG's chunks are well formed and finds its PLTE data, then reads the palette
 * colours from it or writes new ones over it. find_palette walks the chunks once, checking each
 * chunk's length, type, CRC and order. It returns the offset of PLTE's length field and its data
 * length, or a reason for refusing the file. Both public functions call it first. The replacing
 * one copies the file and rewrites only PLTE's colour bytes and that chunk's CRC, so no length or
 * offset moves.
 */
#include "formats/png_palette.hpp"

#include <cstdint>

#include <zlib.h>

namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);

// Reads the four bytes from at as an unsigned big-endian number, the way PNG stores lengths and
// CRCs; bytes 00 00 00 0D give 13. The caller must make sure that four bytes lie there.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// zlib's CRC-32 with a starting value of 0; callers pass a chunk's type and data together, which
// is the span a PNG chunk's CRC covers.
std::uint32_t crc_of(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string at_byte(std::size_t at) { return "byte " + std::to_string(at) + ": "; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The bit depths the PNG standard allows for each colour type; an unknown colour type gives false.
bool depth_fits(std::int32_t colour_type, std::int32_t depth) {
    switch (colour_type) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// data is IHDR's 13 bytes: width and height, then the bit depth at 8, colour type at 9,
// compression and filter method (both must be 0) and interlace method (0 or 1).
bool header_fits(std::string_view data) {
    const std::uint32_t width = big_endian(data, 0);
    const std::uint32_t height = big_endian(data, 4);
    return width != 0 && height != 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
           depth_fits(static_cast<unsigned char>(data[9]), static_cast<unsigned char>(data[8])) && data[10] == 0 &&
           data[11] == 0 && (data[12] == 0 || data[12] == 1);
}

// Where PLTE's data lies in an indexed PNG, once every chunk was checked.
struct PaletteChunk {
    std::string error;
    // Stays 0 while no PLTE has been seen, since no chunk can start before byte 8.
    std::size_t start = 0;     // the offset of the chunk's length field
    std::uint32_t length = 0;  // of its data
};

PaletteChunk failure(std::string reason) {
    PaletteChunk result;
    result.error = std::move(reason);
    return result;
}

// Walks every chunk: its length within the file and below 2^31, a type of
// four letters, its CRC; IHDR first and well-formed, no unknown critical
// chunk, IDAT present and in one run, one PLTE before it with 1 to 2^depth
// entries, an empty IEND last and nothing after it.
PaletteChunk find_palette(std::string_view png) {
    if (png.substr(0, 8) != signature) return failure("not a PNG image: it lacks the PNG signature");
    PaletteChunk palette;
    std::int32_t colour_type = -1;
    std::int32_t depth = 0;
    bool seen_data = false;
    bool in_data = false;
    bool seen_end = false;
    // at is the offset of the current chunk's length field; each step skips 12 bytes (length, type
    // and CRC) plus the data.
    for (std::size_t at = 8; at < png.size();) {
        if (seen_end) {
            const std::size_t left = png.size() - at;
            return failure(at_byte(at) + std::to_string(left) + (left == 1 ? " byte" : " bytes") + " after IEND");
        }
        // Fewer than 12 bytes cannot hold a length, a type and a CRC.
        if (png.size() - at < 12) return failure(at_byte(at) + "a PNG chunk cut short");
        const std::uint32_t length = big_endian(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        // Subtracting from the size rather than adding to at cannot overflow; with 20 bytes left,
        // a length of up to 8 fits.
        if (length > 0x7FFFFFFF || length > png.size() - at - 12) {
            return failure(at_byte(at) + "a PNG chunk of " + std::to_string(length) +
                           " bytes runs past the end of the file");
        }
        for (const char c : type) {
            if (!is_letter(c)) return failure(at_byte(at + 4) + "a PNG chunk type that is not four letters");
        }
        const std::string named = "chunk " + std::string(type);
        const std::string_view data = png.substr(at + 8, length);
        // The CRC is checked before the type is acted on, so a damaged IHDR is reported as a CRC
        // mismatch rather than as a bad header.
        if (crc_of(png.substr(at + 4, length + 4)) != big_endian(png, at + 8 + length)) {
            return failure(at_byte(at + 8 + length) + "the CRC of " + named + " does not match its data");
        }
        // True only when the first chunk is IHDR or a later one is not; this refuses a missing
        // first IHDR as well as a repeated one.
        if ((at == 8) != (type == "IHDR")) return failure(at_byte(at) + "IHDR must come first, and only once");
        if (type == "IHDR") {
            if (length != 13) return failure(at_byte(at) + "IHDR of " + std::to_string(length) + " bytes, not 13");
            if (!header_fits(data)) {
                return failure(at_byte(at + 8) + "IHDR holds no valid size, colour type, bit depth and methods");
            }
            depth = static_cast<unsigned char>(data[8]);
            colour_type = static_cast<unsigned char>(data[9]);
        } else if (type == "PLTE") {
            if (palette.start != 0) return failure(at_byte(at) + "a second PLTE chunk");
            if (seen_data) return failure(at_byte(at) + "PLTE after IDAT");
            palette.start = at;
            palette.length = length;
        } else if (type == "IDAT") {
            // in_data says whether the chunk just before was IDAT, so an IDAT that comes after
            // another chunk, once data has begun, breaks the single run.
            if (seen_data && !in_data) return failure(at_byte(at) + "IDAT chunks apart from one another");
            seen_data = true;
        } else if (type == "IEND") {
            if (length != 0) return failure(at_byte(at) + "IEND that holds data");
            seen_end = true;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            // A decoder must refuse a critical chunk it does not know.
            return failure(at_byte(at + 4) + "an unknown critical " + named);
        }
        in_data = type == "IDAT";
        at += 12 + std::size_t{length};
    }
    if (!seen_end) return failure("the PNG image ends without IEND");
    if (!seen_data) return failure("the PNG image has no IDAT chunk");
    if (colour_type != 3) {
        return failure("an image without a palette (colour type " + std::to_string(colour_type) +
                       "); --fit needs a palette");
    }
    if (palette.start == 0) return failure("an indexed PNG image without a PLTE chunk");
    const std::uint32_t entries = palette.length / 3;
    // For a 2-bit image, 1 << 2 gives 4 entries, so a PLTE of up to 12 bytes is taken; a PLTE of
    // 13 bytes or of 0 bytes is refused.
    if (palette.length % 3 != 0 || entries == 0 || entries > (std::uint32_t{1} << depth)) {
        return failure(at_byte(palette.start) + "PLTE of " + std::to_string(palette.length) + " bytes, not 1 to " +
                       std::to_string(1 << depth) + " colours of 3 bytes for " + (depth == 8 ? "an " : "a ") +
                       std::to_string(depth) + "-bit image");
    }
    return palette;
}

std::int32_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

PaletteRead read_png_palette(std::string_view png) {
    const PaletteChunk palette = find_palette(png);
    if (!palette.error.empty()) return palette_failure(palette.error);
    PaletteRead result;
    // The colour bytes begin 8 past start, after the length and type fields; each group of three
    // gives red, green and blue.
    for (std::size_t at = palette.start + 8; at < palette.start + 8 + palette.length; at += 3) {
        result.colours.push_back({byte_at(png, at), byte_at(png, at + 1), byte_at(png, at + 2)});
    }
    return result;
}

std::string replace_png_palette(std::string_view png, const std::vector<Colour>& colours, std::string& error) {
    const PaletteChunk palette = find_palette(png);
    error = palette.error;
    if (!error.empty()) return std::string();
    // The count must match PLTE exactly: the chunk's length is kept, so it has room for no more
    // and no fewer.
    if (colours.size() * 3 != palette.length) {
        error = std::to_string(colours.size()) + " colours for a PLTE of " + std::to_string(palette.length / 3);
        return std::string();
    }
    std::string fitted(png);
    std::size_t at = palette.start + 8;
    for (const Colour& colour : colours) {
        for (const std::int32_t component : {colour.red, colour.green, colour.blue}) {
            if (component < 0 || component > 255) {
                error = "a colour component of " + std::to_string(component) + ", outside 0 to 255";
                return std::string();
            }
            // When the loop ends, at points just past PLTE's data, which is where its CRC lies.
            fitted[at++] = static_cast<char>(component);
        }
    }
    // The new CRC covers the type and the new data, starting 4 bytes past the length field.
    const std::uint32_t crc = crc_of(std::string_view(fitted).substr(palette.start + 4, palette.length + 4));
    // Written most significant byte first, with shifts of 24, 16, 8 and 0.
    for (std::size_t i = 0; i < 4; ++i) fitted[at + i] = static_cast<char>(crc >> (24 - 8 * i));
    return fitted;
}
