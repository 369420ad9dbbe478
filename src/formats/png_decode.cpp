#include "formats/png_decode.hpp"

#include <cstring>
#include <memory>
#include <utility>

#include <spng.h>

#include "formats/bytes_and_text.hpp"
#include "formats/png_palette.hpp"

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Ancillary chunks (text, profiles) are kept in memory while decoding; these
// bound what a file can make the library hold.
constexpr std::size_t largest_chunk = std::size_t{16} << 20;
constexpr std::size_t most_chunk_memory = std::size_t{64} << 20;

// The file as libspng reads it, through a callback so that a refusal can be
// placed in it: the decoder stands just past the last byte it was given.
struct Source {
    std::string_view bytes;
    std::size_t at = 0;
    bool ran_out = false;
};

int read_source(spng_ctx*, void* user, void* destination, std::size_t length) {
    Source& source = *static_cast<Source*>(user);
    if (length > source.bytes.size() - source.at) {
        source.ran_out = true;
        return SPNG_IO_EOF;
    }
    std::memcpy(destination, source.bytes.data() + source.at, length);
    source.at += length;
    return 0;
}

constexpr std::string_view broken_start = "broken PNG image: ";

std::string chunk_label(std::string_view type) {
    for (const char c : type) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return "chunk " + shown_line(type);
    }
    return "chunk " + std::string(type);
}

// The compressed pixels run across the IDAT chunks: no one chunk is to blame.
bool in_pixel_stream(int code) {
    return code == SPNG_EIDAT_TOO_SHORT || code == SPNG_EIDAT_STREAM || code == SPNG_EZLIB || code == SPNG_EFILTER;
}

// libspng's reason for refusing the file, with the chunk it was reading.
std::string broken(const Source& source, int code) {
    const std::string start(broken_start);
    if (!has_png_signature(source.bytes)) return start + "it lacks the PNG signature";
    const std::vector<PngChunk> chunks = png_chunks(source.bytes);
    if (source.ran_out) {
        const std::size_t whole = chunks.empty() ? png_signature.size() : chunks.back().at;
        const std::size_t left = source.bytes.size() - whole;
        if (!chunks.empty() && left < 12 + std::size_t{chunks.back().length}) {
            return start + "the file ends inside " + chunk_label(chunks.back().type) + " at byte " +
                   std::to_string(whole);
        }
        const std::size_t next = chunks.empty() ? whole : whole + 12 + std::size_t{chunks.back().length};
        if (next < source.bytes.size()) {
            return start + "the file ends inside the header of a chunk at byte " + std::to_string(next);
        }
        return start + "the file ends without IEND";
    }
    if (!in_pixel_stream(code)) {
        for (const PngChunk& chunk : chunks) {
            if (source.at > chunk.at && source.at - chunk.at <= 12 + std::size_t{chunk.length}) {
                return start + at_byte(chunk.at) + chunk_label(chunk.type) + ": " + spng_strerror(code);
            }
        }
    }
    return start + spng_strerror(code);
}

// What libspng 0.7.3 lets through without a word: it drops a tRNS that does
// not fit the image as it drops any ancillary chunk it finds invalid, and it
// keeps the last of two PLTE chunks. A PNG decoder must refuse the first and
// may not guess at the second.
std::string misplaced_chunk(const std::vector<PngChunk>& chunks, bool transparency_kept, const spng_ihdr& header,
                            std::uint32_t entries) {
    const PngChunk* palette = nullptr;
    const PngChunk* transparency = nullptr;
    bool seen_data = false;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == "PLTE") {
            if (palette != nullptr) return at_byte(chunk.at) + "a second PLTE chunk";
            palette = &chunk;
        } else if (chunk.type == "tRNS") {
            if (transparency != nullptr) return at_byte(chunk.at) + "a second tRNS chunk";
            transparency = &chunk;
            if (transparency_kept) continue;
            const std::string at = at_byte(chunk.at);
            if (seen_data) return at + "tRNS after IDAT";
            if (header.color_type == SPNG_COLOR_TYPE_INDEXED && palette == nullptr) return at + "tRNS before PLTE";
            if (header.color_type == SPNG_COLOR_TYPE_INDEXED) {
                return at + "tRNS of " + std::to_string(chunk.length) + " alphas for a PLTE of " +
                       std::to_string(entries) + " colours";
            }
            return at + "tRNS of " + std::to_string(chunk.length) + " bytes, which does not fit colour type " +
                   std::to_string(header.color_type);
        } else if (chunk.type == "IDAT") {
            seen_data = true;
        }
    }
    return std::string();
}

enum class Want { rgba, indices };

// The whole file through libspng, row by row.
struct Decoding {
    std::string error;
    spng_ihdr header{};
    // The rows as decoded: an indexed image's indices as the file packs them,
    // 1 to 8 bits each; another image's RGBA when asked for; else nothing.
    std::vector<std::uint8_t> pixels;
    std::size_t row_bytes = 0;
    spng_plte palette{};
    spng_trns transparency{};
    bool has_transparency = false;
};

Decoding decode(std::string_view bytes, const ImageLimits& limits, Want want) {
    Decoding result;
    Source source{bytes};
    const Context context(spng_ctx_new(0));
    if (!context) {
        result.error = "out of memory";
        return result;
    }
    spng_ctx* const png = context.get();
    spng_set_image_limits(png, limits.longest_side, limits.longest_side);
    spng_set_chunk_limits(png, largest_chunk, most_chunk_memory);
    // By default libspng drops an ancillary chunk whose CRC is wrong unread.
    spng_set_crc_action(png, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_ihdr& header = result.header;
    int code = spng_set_png_stream(png, read_source, &source);
    if (code == 0) code = spng_get_ihdr(png, &header);
    if (code == SPNG_EUSER_WIDTH || code == SPNG_EUSER_HEIGHT) {
        result.error = "the image is wider or higher than the " + std::to_string(limits.longest_side) +
                       " pixels the preview takes";
        return result;
    }
    if (code != 0) {
        result.error = broken(source, code);
        return result;
    }
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels > limits.most_pixels) {
        result.error = "the image has " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                       " pixels, more than the " + std::to_string(limits.most_pixels) + " the preview takes";
        return result;
    }

    const bool indexed = header.color_type == SPNG_COLOR_TYPE_INDEXED;
    const int format = indexed ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    // Rows that make no image asked for are checked one at a time and dropped.
    const bool keep = indexed || want == Want::rgba;
    std::size_t size = 0;
    code = spng_decoded_image_size(png, format, &size);
    if (code == 0) {
        result.row_bytes = size / header.height;
        code = spng_decode_image(png, nullptr, 0, format,
                                 (indexed ? 0 : SPNG_DECODE_TRNS) | SPNG_DECODE_PROGRESSIVE);
    }
    std::vector<std::uint8_t> scratch(keep ? 0 : result.row_bytes);
    while (code == 0) {
        spng_row_info row{};
        code = spng_get_row_info(png, &row);
        if (code != 0) break;
        std::uint8_t* out = scratch.data();
        if (keep) {
            // The image grows as its rows arrive, so that a header that promises
            // more than the stream holds costs no more than what it holds. The
            // new rows start cleared: an interlaced image of fewer than 8 bits
            // is put together by or-ing each pass's indices into them.
            const std::size_t end = (std::size_t{row.row_num} + 1) * result.row_bytes;
            if (result.pixels.size() < end) result.pixels.resize(end);
            out = result.pixels.data() + std::size_t{row.row_num} * result.row_bytes;
        }
        code = spng_decode_row(png, out, result.row_bytes);
    }
    // The chunks after the pixels, through IEND.
    if (code == SPNG_EOI) code = spng_decode_chunks(png);
    // libspng 0.7.3 takes the end of the file inside IEND's CRC for a CRC
    // to ignore, and calls it success.
    if ((code != 0 && code != SPNG_EOI) || source.ran_out) {
        result.error = broken(source, code);
        result.pixels = {};
        return result;
    }
    if (source.at < bytes.size()) {
        const std::size_t left = bytes.size() - source.at;
        result.error = std::string(broken_start) + at_byte(source.at) + std::to_string(left) +
                       (left == 1 ? " byte" : " bytes") + " after IEND";
        result.pixels = {};
        return result;
    }
    if (indexed) spng_get_plte(png, &result.palette);
    result.has_transparency = spng_get_trns(png, &result.transparency) == 0;
    const std::string misplaced =
        misplaced_chunk(png_chunks(bytes), result.has_transparency, header, result.palette.n_entries);
    if (!misplaced.empty()) {
        result.error = std::string(broken_start) + misplaced;
        result.pixels = {};
    }
    return result;
}

// An indexed image's indices one byte a pixel, each checked against PLTE.
std::string unpack_indices(Decoding& decoding, IndexedImage& image) {
    const spng_ihdr& header = decoding.header;
    image.width = header.width;
    image.height = header.height;
    image.entries = decoding.palette.n_entries;
    for (std::uint32_t i = 0; i < image.entries; ++i) {
        const spng_plte_entry& entry = decoding.palette.entries[i];
        image.palette.push_back({entry.red, entry.green, entry.blue});
    }
    image.alphas.fill(255);
    if (decoding.has_transparency) {
        for (std::uint32_t i = 0; i < decoding.transparency.n_type3_entries && i < 256; ++i) {
            image.alphas[i] = decoding.transparency.type3_alpha[i];
        }
    }
    const unsigned depth = header.bit_depth;
    if (depth == 8) {
        image.indices = std::move(decoding.pixels);
    } else {
        const unsigned mask = (1u << depth) - 1;
        image.indices.resize(std::size_t{header.width} * header.height);
        std::size_t at = 0;
        for (std::uint32_t y = 0; y < header.height; ++y) {
            const std::uint8_t* row = decoding.pixels.data() + y * decoding.row_bytes;
            for (std::uint32_t x = 0; x < header.width; ++x) {
                // The leftmost pixel in the highest bits.
                const std::size_t bit = std::size_t{x} * depth;
                const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
                image.indices[at++] = static_cast<std::uint8_t>((row[bit / 8] >> shift) & mask);
            }
        }
        decoding.pixels = {};
    }
    // Decoders draw such a pixel in colours of their own (libspng black,
    // Pillow grey): there is no colour to preview or fit it to.
    for (std::size_t at = 0; at < image.indices.size(); ++at) {
        if (image.indices[at] >= image.entries) {
            return std::string(broken_start) + "the pixel at x " + std::to_string(at % header.width) + ", y " +
                   std::to_string(at / header.width) + " has index " + std::to_string(image.indices[at]) +
                   ", past the " + std::to_string(image.entries) + " colours of PLTE";
        }
    }
    return std::string();
}

}  // namespace

DecodedImage decode_png(std::string_view bytes, const ImageLimits& limits) {
    DecodedImage result;
    Decoding decoding = decode(bytes, limits, Want::rgba);
    result.error = std::move(decoding.error);
    if (!result.error.empty()) return result;
    Image& image = result.image;
    if (decoding.header.color_type != SPNG_COLOR_TYPE_INDEXED) {
        image.width = decoding.header.width;
        image.height = decoding.header.height;
        image.rgba = std::move(decoding.pixels);
        return result;
    }
    IndexedImage indexed;
    result.error = unpack_indices(decoding, indexed);
    if (!result.error.empty()) return result;
    image = indexed_pixels(indexed);
    return result;
}

Image indexed_pixels(const IndexedImage& indexed) {
    Image image;
    image.width = indexed.width;
    image.height = indexed.height;
    image.rgba.resize(indexed.indices.size() * 4);
    for (std::size_t at = 0; at < indexed.indices.size(); ++at) {
        const std::uint8_t index = indexed.indices[at];
        const Colour& colour = indexed.palette[index];
        std::uint8_t* const pixel = &image.rgba[at * 4];
        pixel[0] = static_cast<std::uint8_t>(colour.red);
        pixel[1] = static_cast<std::uint8_t>(colour.green);
        pixel[2] = static_cast<std::uint8_t>(colour.blue);
        pixel[3] = indexed.alphas[index];
    }
    return image;
}

DecodedIndices decode_png_indices(std::string_view bytes, const ImageLimits& limits) {
    DecodedIndices result;
    Decoding decoding = decode(bytes, limits, Want::indices);
    result.error = std::move(decoding.error);
    if (!result.error.empty()) return result;
    if (decoding.header.color_type != SPNG_COLOR_TYPE_INDEXED) {
        result.error = "an image without a palette (colour type " + std::to_string(decoding.header.color_type) + ")";
        result.without_palette = true;
        return result;
    }
    result.error = unpack_indices(decoding, result.image);
    if (!result.error.empty()) result.image = IndexedImage();
    return result;
}
