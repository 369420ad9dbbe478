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

}  // namespace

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
        error = code != 0 ? spng_strerror(code) : "out of memory";
        return std::string();
    }
    std::string png(static_cast<const char*>(buffer), length);
    std::free(buffer);
    return png;
}
