// The preview's work against the PNG work it cannot avoid, in one process:
// a 4096 x 4096 image in 256 colours and one whose pixels all differ, each
// previewed against decoding and encoding it alone, and a 256-colour palette's swatch sheet made and encoded against
// encoding a sheet of the same size. bench/preview.sh measures whole runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/colour_packing.hpp"
#include "preview/image_preview.hpp"
#include "preview/palette_preview.hpp"
#include "preview/png_image.hpp"
#include "preview/swatch_sheet.hpp"

namespace {

constexpr std::uint32_t image_side = 4096;

// 256 colours in blocks of 4 x 4 pixels, scattered as bench/png_baseline.c
// scatters them, so that the image compresses like a sprite sheet.
const std::string& sprite_sheet_png() {
    static const std::string png = [] {
        Image image;
        image.width = image.height = image_side;
        image.rgba.resize(std::size_t{image_side} * image_side * 4);
        for (std::uint32_t y = 0; y < image_side; ++y) {
            for (std::uint32_t x = 0; x < image_side; ++x) {
                const std::uint32_t block = (y / 4) * (image_side / 4) + x / 4;
                const std::uint32_t index = (block * 2654435761u) >> 24;
                std::uint8_t* pixel = &image.rgba[(std::size_t{y} * image_side + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(index);
                pixel[1] = static_cast<std::uint8_t>(index * 37);
                pixel[2] = static_cast<std::uint8_t>(255 - index);
                pixel[3] = 255;
            }
        }
        return encode_png(image);
    }();
    return png;
}

// Every one of the 2^24 colours once, scattered as bench/png_baseline.c
// scatters them: noise to the compressor.
const std::string& distinct_colours_png() {
    static const std::string png = [] {
        Image image;
        image.width = image.height = image_side;
        image.rgba.resize(std::size_t{image_side} * image_side * 4);
        for (std::uint32_t i = 0; i < image_side * image_side; ++i) {
            std::uint32_t colour = i;
            colour = (colour ^ colour >> 12) * 0x9E3779u & 0xFFFFFFu;
            colour = (colour ^ colour >> 11) * 0x2C1B3Du & 0xFFFFFFu;
            colour ^= colour >> 13;
            std::uint8_t* pixel = &image.rgba[std::size_t{i} * 4];
            pixel[0] = static_cast<std::uint8_t>(colour >> 16);
            pixel[1] = static_cast<std::uint8_t>(colour >> 8);
            pixel[2] = static_cast<std::uint8_t>(colour);
            pixel[3] = 255;
        }
        return encode_png(image);
    }();
    return png;
}

void PreviewImage4096(benchmark::State& state) {
    const std::string& png = sprite_sheet_png();
    for (auto _ : state) benchmark::DoNotOptimize(preview_png(png, ImageLimits()).png.size());
}
BENCHMARK(PreviewImage4096)->Unit(benchmark::kMillisecond)->Iterations(3);

void DecodeEncodePng4096(benchmark::State& state) {
    const std::string& png = sprite_sheet_png();
    for (auto _ : state) benchmark::DoNotOptimize(encode_png(decode_png(png, ImageLimits()).image).size());
}
BENCHMARK(DecodeEncodePng4096)->Unit(benchmark::kMillisecond)->Iterations(3);

void PreviewDistinct4096(benchmark::State& state) {
    const std::string& png = distinct_colours_png();
    for (auto _ : state) benchmark::DoNotOptimize(preview_png(png, ImageLimits()).png.size());
}
BENCHMARK(PreviewDistinct4096)->Unit(benchmark::kMillisecond)->Iterations(3);

void DecodeEncodeDistinct4096(benchmark::State& state) {
    const std::string& png = distinct_colours_png();
    for (auto _ : state) benchmark::DoNotOptimize(encode_png(decode_png(png, ImageLimits()).image).size());
}
BENCHMARK(DecodeEncodeDistinct4096)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<Colour> palette_of_256() {
    std::vector<Colour> colours;
    for (std::int32_t i = 0; i < 256; ++i) colours.push_back({i, (i * 37) % 256, 255 - i});
    return colours;
}

// Packing, decoding, colour differences, merges and the sheet, encoded.
void PreviewPalette256(benchmark::State& state) {
    const std::vector<Colour> colours = palette_of_256();
    for (auto _ : state) {
        const std::vector<PreviewRow> rows = rows_of_palette(colours);
        const std::vector<MergeGroup> merges = merge_groups(rows);
        benchmark::DoNotOptimize(encode_png(swatch_sheet(swatch_cells(rows, merges), 32)).size());
    }
}
BENCHMARK(PreviewPalette256)->Unit(benchmark::kMicrosecond);

// The same sheet from colours already at hand: only drawing and encoding.
void EncodeSwatchSheet256(benchmark::State& state) {
    std::vector<SwatchCell> cells;
    for (const Colour& colour : palette_of_256()) cells.push_back({colour, colour, false});
    for (auto _ : state) benchmark::DoNotOptimize(encode_png(swatch_sheet(cells, 32)).size());
}
BENCHMARK(EncodeSwatchSheet256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
