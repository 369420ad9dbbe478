#include "formats/png_palette.hpp"

#include <zlib.h>

#include "formats/bytes_and_text.hpp"
#include "formats/png_decode.hpp"

namespace {

std::uint32_t crc_of(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::vector<PngChunk> png_chunks(std::string_view png) {
    std::vector<PngChunk> chunks;
    if (!has_png_signature(png)) return chunks;
    for (std::size_t at = png_signature.size(); png.size() - at >= 8;) {
        const PngChunk chunk{at, big_endian_at(png, at), png.substr(at + 4, 4)};
        chunks.push_back(chunk);
        if (chunk.type == "IEND" || chunk.length > png.size() - at - 8) break;
        at += 12 + std::size_t{chunk.length};
        if (at > png.size()) break;
    }
    return chunks;
}

PaletteRead read_png_palette(std::string_view png) {
    DecodedIndices decoded = decode_png_indices(png, ImageLimits());
    if (!decoded.error.empty()) {
        if (decoded.without_palette) decoded.error += "; --fit needs a palette";
        return palette_failure(decoded.error);
    }
    PaletteRead result;
    result.colours = std::move(decoded.image.palette);
    return result;
}

std::string replace_png_palette(std::string_view png, const std::vector<Colour>& colours, std::string& error) {
    const PaletteRead read = read_png_palette(png);
    error = read.error;
    if (!error.empty()) return std::string();
    if (colours.size() != read.colours.size()) {
        error = std::to_string(colours.size()) + " colours for a PLTE of " + std::to_string(read.colours.size());
        return std::string();
    }
    // The decoder took the file, so it holds one PLTE and every length fits.
    std::size_t start = 0;
    for (const PngChunk& chunk : png_chunks(png)) {
        if (chunk.type == "PLTE") start = chunk.at;
    }
    std::string fitted(png);
    std::size_t at = start + 8;
    for (const Colour& colour : colours) {
        for (const std::int32_t component : {colour.red, colour.green, colour.blue}) {
            if (component < 0 || component > 255) {
                error = "a colour component of " + std::to_string(component) + ", outside 0 to 255";
                return std::string();
            }
            fitted[at++] = static_cast<char>(component);
        }
    }
    const std::uint32_t crc = crc_of(std::string_view(fitted).substr(start + 4, colours.size() * 3 + 4));
    for (std::size_t i = 0; i < 4; ++i) fitted[at + i] = static_cast<char>(crc >> (24 - 8 * i));
    return fitted;
}
