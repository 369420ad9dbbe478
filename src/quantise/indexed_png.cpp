/*
 * Encodes an 8-bit indexed PNG into memory with libspng. It creates an encoder context, sets the
 * header, the palette and, when alphas are given, the tRNS chunk. It then encodes the index rows
 * and copies libspng's output buffer into a string. Each step runs only while every earlier one
 * returned 0, so the first failure's code is the one reported.
 */
#include "quantise/indexed_png.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <spng.h>

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

std::string encode_indexed_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& indices,
                               const std::vector<Colour>& palette, const std::vector<std::uint8_t>& alphas,
                               std::string& error) {
    // The unique_ptr frees the context through ContextDeleter on every return below, early or
    // late.
    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        error = "out of memory";
        return std::string();
    }
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(palette.size());
    // The copy stops at 256 because libspng's entry table holds that many. Only red, green and
    // blue come from the palette; alpha is set in tRNS.
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
        plte.entries[i] = {static_cast<std::uint8_t>(palette[i].red), static_cast<std::uint8_t>(palette[i].green),
                           static_cast<std::uint8_t>(palette[i].blue), 255};
    }
    int code = spng_set_ihdr(context.get(), &header);
    if (code == 0) code = spng_set_plte(context.get(), &plte);
    if (code == 0 && !alphas.empty()) {
        spng_trns trns{};
        // At most 256 alphas are written; palette colours past the last alpha stay opaque.
        trns.n_type3_entries = static_cast<std::uint32_t>(std::min<std::size_t>(alphas.size(), 256));
        for (std::size_t i = 0; i < trns.n_type3_entries; ++i) trns.type3_alpha[i] = alphas[i];
        code = spng_set_trns(context.get(), &trns);
    }
    if (code == 0) {
        code = spng_encode_image(context.get(), indices.data(), indices.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    std::size_t length = 0;
    // The buffer becomes ours and is released with free().
    void* const buffer = code == 0 ? spng_get_png_buffer(context.get(), &length, &code) : nullptr;
    // A failed step leaves buffer null, and free(nullptr) does nothing. The message is libspng's
    // own, or "out of memory" when no code was set.
    if (buffer == nullptr || code != 0) {
        std::free(buffer);
        error = code != 0 ? spng_strerror(code) : "out of memory";
        return std::string();
    }
    // The bytes are copied out before the buffer is freed, so the string owns its data.
    std::string png(static_cast<const char*>(buffer), length);
    std::free(buffer);
    return png;
}
