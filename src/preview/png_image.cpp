#include "preview/png_image.hpp"

#include <cstdlib>
#include <memory>
#include <utility>

#include <spng.h>

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Ancillary chunks (text, profiles) are kept in memory while decoding; these
// bound what a file can make the library hold.
constexpr std::size_t largest_chunk = std::size_t{16} << 20;
constexpr std::size_t most_chunk_memory = std::size_t{64} << 20;

DecodedImage failure(std::string reason) {
    DecodedImage result;
    result.error = std::move(reason);
    return result;
}

std::string library_error(int code) { return spng_strerror(code); }

// A decoder over the bytes with the header read and checked against the
// limits; the reason when it cannot go on.
std::string open_png(const Context& context, std::string_view bytes, const ImageLimits& limits, spng_ihdr& header) {
    if (!context) return "out of memory";
    spng_set_image_limits(context.get(), limits.longest_side, limits.longest_side);
    spng_set_chunk_limits(context.get(), largest_chunk, most_chunk_memory);
    int code = spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
    if (code == 0) code = spng_get_ihdr(context.get(), &header);
    if (code == SPNG_EUSER_WIDTH || code == SPNG_EUSER_HEIGHT) {
        return "the image is wider or higher than the " + std::to_string(limits.longest_side) +
               " pixels the preview takes";
    }
    if (code != 0) return "broken PNG image: " + library_error(code);
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels > limits.most_pixels) {
        return "the image has " + std::to_string(header.width) + " x " + std::to_string(header.height) +
               " pixels, more than the " + std::to_string(limits.most_pixels) + " the preview takes";
    }
    return std::string();
}

}  // namespace

bool has_png_signature(std::string_view bytes) { return bytes.substr(0, 8) == std::string_view(png_signature, 8); }

DecodedImage decode_png(std::string_view bytes, const ImageLimits& limits) {
    const Context context(spng_ctx_new(0));
    spng_ihdr header{};
    const std::string error = open_png(context, bytes, limits, header);
    if (!error.empty()) return failure(error);

    int code = 0;
    std::size_t size = 0;
    code = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
    if (code != 0) return failure("broken PNG image: " + library_error(code));
    DecodedImage result;
    result.image.width = header.width;
    result.image.height = header.height;
    result.image.rgba.resize(size);
    code = spng_decode_image(context.get(), result.image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (code != 0) return failure("broken PNG image: " + library_error(code));
    return result;
}

DecodedIndices decode_png_indices(std::string_view bytes, const ImageLimits& limits) {
    DecodedIndices result;
    const Context context(spng_ctx_new(0));
    spng_ihdr header{};
    result.error = open_png(context, bytes, limits, header);
    if (!result.error.empty()) return result;
    if (header.color_type != SPNG_COLOR_TYPE_INDEXED) {
        result.error = "an image without a palette (colour type " + std::to_string(header.color_type) + ")";
        return result;
    }
    // The rows as the file packs them, 1 to 8 bits an index. The buffer starts
    // cleared: an interlaced image of fewer than 8 bits is put together by
    // or-ing each pass's indices into it.
    std::size_t size = 0;
    int code = spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &size);
    std::vector<std::uint8_t> packed;
    if (code == 0) {
        packed.resize(size);
        code = spng_decode_image(context.get(), packed.data(), size, SPNG_FMT_PNG, 0);
    }
    spng_plte palette{};
    if (code == 0) code = spng_get_plte(context.get(), &palette);
    spng_trns transparency{};
    const int trns_code = code == 0 ? spng_get_trns(context.get(), &transparency) : 0;
    if (code == 0 && trns_code != 0 && trns_code != SPNG_ECHUNKAVAIL) code = trns_code;
    if (code != 0) {
        result.error = "broken PNG image: " + library_error(code);
        return result;
    }

    IndexedImage& image = result.image;
    image.width = header.width;
    image.height = header.height;
    image.entries = palette.n_entries;
    image.alphas.fill(255);
    if (trns_code == 0) {
        for (std::uint32_t i = 0; i < transparency.n_type3_entries && i < 256; ++i) {
            image.alphas[i] = transparency.type3_alpha[i];
        }
    }
    const unsigned depth = header.bit_depth;
    const std::size_t row_bytes = (std::size_t{header.width} * depth + 7) / 8;
    const unsigned mask = (1u << depth) - 1;
    image.indices.resize(std::size_t{header.width} * header.height);
    std::size_t at = 0;
    for (std::uint32_t y = 0; y < header.height; ++y) {
        const std::uint8_t* row = packed.data() + y * row_bytes;
        for (std::uint32_t x = 0; x < header.width; ++x) {
            // The leftmost pixel in the highest bits.
            const std::size_t bit = std::size_t{x} * depth;
            const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
            image.indices[at++] = static_cast<std::uint8_t>((row[bit / 8] >> shift) & mask);
        }
    }
    return result;
}

std::string encode_png(Image image) {
    std::string error;
    return encode_png(std::move(image), error);
}

std::string encode_png(Image image, std::string& error) {
    bool opaque = true;
    for (std::size_t at = 3; at < image.rgba.size() && opaque; at += 4) opaque = image.rgba[at] == 255;
    // An opaque image drops its alpha in place: a second buffer the size of
    // the image costs as much in fresh pages as the encoding of a swatch sheet.
    std::vector<std::uint8_t>& pixels = image.rgba;
    if (opaque) {
        std::size_t out = 0;
        for (std::size_t in = 0; in < pixels.size(); in += 4, out += 3) {
            pixels[out] = pixels[in];
            pixels[out + 1] = pixels[in + 1];
            pixels[out + 2] = pixels[in + 2];
        }
        pixels.resize(out);
    }

    const Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        error = "out of memory";
        return std::string();
    }
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    header.bit_depth = 8;
    header.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int code = spng_set_ihdr(context.get(), &header);
    if (code == 0) code = spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    // The buffer becomes ours and is released with free().
    void* const buffer = code == 0 ? spng_get_png_buffer(context.get(), &length, &code) : nullptr;
    if (buffer == nullptr || code != 0) {
        std::free(buffer);
        error = code != 0 ? library_error(code) : "out of memory";
        return std::string();
    }
    std::string png(static_cast<const char*>(buffer), length);
    std::free(buffer);
    return png;
}
