// Arbitrary bytes as a PNG through the whole image preview. Whatever they are,
// the preview either gives a reason and no image, or a PNG of the same size in
// which every pixel is the colour its input pixel's entry encodes, with the
// same alpha, and no more distinct colours than before.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "preview/image_preview.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Small limits keep each run fast; the limit checks themselves are
    // exercised all the same.
    ImageLimits limits;
    limits.longest_side = 2048;
    limits.most_pixels = std::uint64_t{1} << 16;
    const ImagePreview preview = preview_png(bytes, limits);
    const DecodedImage input = decode_png(bytes, limits);
    if (!preview.error.empty()) {
        FUZZ_CHECK(preview.png.empty(), "an image beside an error");
        FUZZ_CHECK(!input.error.empty(), "a readable image gave no preview");
        return 0;
    }
    FUZZ_CHECK(input.error.empty(), "a preview of bytes that do not decode");
    const DecodedImage output = decode_png(preview.png, limits);
    FUZZ_CHECK(output.error.empty(), "the preview is no readable PNG");
    FUZZ_CHECK(output.image.width == input.image.width && output.image.height == input.image.height,
               "the preview has another size");
    FUZZ_CHECK(preview.width == input.image.width && preview.height == input.image.height, "the summary's size");
    FUZZ_CHECK(preview.colours_after >= 1 && preview.colours_after <= preview.colours_before,
               "more colours after than before");
    FUZZ_CHECK(preview.largest_difference >= 0 && preview.largest_difference < 200, "difference out of range");
    const std::vector<std::uint8_t>& in = input.image.rgba;
    const std::vector<std::uint8_t>& out = output.image.rgba;
    FUZZ_CHECK(in.size() == out.size(), "pixel data of another length");
    for (std::size_t at = 0; at < in.size(); at += 4) {
        const Colour encoded = decode_entry(pack_colour(in[at], in[at + 1], in[at + 2]));
        FUZZ_CHECK(out[at] == encoded.red && out[at + 1] == encoded.green && out[at + 2] == encoded.blue,
                   "a pixel is not its encoded colour");
        FUZZ_CHECK(out[at + 3] == in[at + 3], "a pixel's alpha changed");
    }
    return 0;
}
