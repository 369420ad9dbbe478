/*
 * Sends each input to quantising as an image, a tiled image or a palette. For a single palette,
 * colours are gathered with weights and quantise_colours picks entries, with a reserved entry when
 * colour0 is given or the image has a transparent pixel. Pixels are then mapped plainly or
 * diffused. The palette, filled to 16 or 256, is written as text and also used as the PNG's
 * palette. Exceptions and decode or encode failures end up as InputPreview.error.
 */
#include "quantise/quantise_run.hpp"

#include <new>
#include <optional>

#include "fit/reachable_entries.hpp"
#include "preview/array_file.hpp"
#include "preview/png_image.hpp"
#include "preview/report.hpp"
#include "quantise/indexed_png.hpp"
#include "quantise/pixel_mapping.hpp"
#include "quantise/quantiser.hpp"
#include "quantise/tiled_run.hpp"

namespace {

// The written palette: the colour that stands for each entry in a palette,
// as --fit writes it, filled up to 16 or 256 with copies of the last.
std::vector<Colour> palette_colours(const QuantisedPalette& palette, std::int32_t count) {
    std::vector<Colour> colours;
    for (const std::int32_t entry : palette.entries) colours.push_back(reachable_colour(entry));
    // An image with no opaque pixel has its reserved colour; anything else
    // has at least one colour, so this is only a guard.
    if (colours.empty()) colours.push_back(reachable_colour(pack_colour(0, 0, 0)));
    // The size follows the requested count, not the number chosen: 5 entries with a count of 8
    // become 16, the fifth copied 11 times.
    const std::size_t size = count <= 16 ? 16 : 256;
    while (colours.size() < size) colours.push_back(colours.back());
    return colours;
}

}  // namespace

std::optional<std::int32_t> reserved_entry(const QuantiseOptions& options, bool transparent) {
    // colour0 wins over transparency; black is reserved only for an image with a transparent
    // pixel, and nothing is reserved otherwise.
    if (options.has_colour0) return pack_colour(options.colour0.red, options.colour0.green, options.colour0.blue);
    if (transparent) return pack_colour(0, 0, 0);
    return std::nullopt;
}

void add_quantised_palette(const std::string& input, const std::vector<Colour>& colours, const PreviewSettings& settings,
                 InputPreview& result) {
    // The rows feed the merge groups and the report first and are only then moved into result.
    std::vector<PreviewRow> rows = rows_of_palette(colours);
    const std::vector<MergeGroup> groups = merge_groups(rows);
    const std::string path = output_path(input, settings.output_directory, ".quantised.pal");
    result.outputs.push_back({path, palette_text(colours)});
    if (!settings.quiet) result.report += preview_table(rows, false);
    result.report += preview_summary(path, rows, false) + merge_lines(groups);
    result.merged = !groups.empty();
    result.rows = std::move(rows);
}

namespace {

InputPreview quantise_image(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    InputPreview result;
    result.kind = InputKind::image;
    DecodedImage decoded = decode_png(bytes, settings.limits);
    // A failed decode returns with only kind and error set.
    if (!decoded.error.empty()) {
        result.error = decoded.error;
        return result;
    }
    const Image& image = decoded.image;
    const WeightedColours colours = colours_of_pixels(image.rgba);
    bool transparent = false;
    // Scans the alpha byte of each pixel and stops at the first one below opaque_alpha.
    for (std::size_t at = 3; at < image.rgba.size() && !transparent; at += 4) transparent = image.rgba[at] < opaque_alpha;
    const QuantiseOptions& options = settings.quantise;
    const QuantisedPalette palette =
        quantise_colours(colours, static_cast<std::size_t>(options.colours), reserved_entry(options, transparent));
    // Where every pixel is already at its nearest reachable colour, a
    // diffused error could only move pixels off it.
    const MappedPixels mapped = options.dither && !palette.lossless
                                    ? diffuse_pixels(image.rgba, image.width, image.height, colours, palette)
                                    : map_pixels(image.rgba, colours, palette);
    const std::vector<Colour> written = palette_colours(palette, options.colours);
    add_quantised_palette(input, written, settings, result);
    // A single alpha of 0 is passed only for a transparent image; both mappings leave transparent
    // pixels at index 0.
    std::string png =
        encode_indexed_png(image.width, image.height, mapped.indices, written,
                           transparent ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{}, result.error);
    if (!result.error.empty()) {
        result.error = "cannot encode the quantised image: " + result.error;
        // The palette output added above is dropped too, so a failed encode leaves no outputs.
        result.outputs.clear();
        return result;
    }
    result.outputs.push_back({output_path(input, settings.output_directory, ".quantised.png"), std::move(png)});
    // The reserved entry is not counted among the chosen colours.
    const std::size_t chosen = palette.entries.size() - (palette.reserved ? 1 : 0);
    result.report += quantise_summary(input, mapped.opaque, true, colours.colours.size(), chosen,
                                      mapped.mean_difference, mapped.largest_difference, palette.lossless);
    if (settings.keep_pixels) {
        result.before = image;
        result.after.width = image.width;
        result.after.height = image.height;
        result.after.rgba.resize(image.rgba.size());
        // Rebuilds the shown image from decoded entries, with alpha set to 0 or 255 by the same
        // threshold the mappings use.
        for (std::size_t p = 0; p < mapped.indices.size(); ++p) {
            const Colour shown = decode_entry(palette.entries[mapped.indices[p]]);
            result.after.rgba[p * 4] = static_cast<std::uint8_t>(shown.red);
            result.after.rgba[p * 4 + 1] = static_cast<std::uint8_t>(shown.green);
            result.after.rgba[p * 4 + 2] = static_cast<std::uint8_t>(shown.blue);
            result.after.rgba[p * 4 + 3] = image.rgba[p * 4 + 3] < opaque_alpha ? 0 : 255;
        }
    }
    return result;
}

InputPreview quantise_palette(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    InputPreview result;
    std::vector<Colour> read;
    // An empty error means the palette was read.
    result.error = read_any_palette(input, bytes, read);
    if (!result.error.empty()) return result;
    const WeightedColours colours = colours_of_palette(read);
    const QuantiseOptions& options = settings.quantise;
    const QuantisedPalette palette =
        quantise_colours(colours, static_cast<std::size_t>(options.colours), reserved_entry(options, false));
    add_quantised_palette(input, palette_colours(palette, options.colours), settings, result);
    const std::vector<double> differences = colour_differences_shown(colours, palette);
    double total = 0, largest = 0;
    for (const double difference : differences) {
        total += difference;
        largest = std::max(largest, difference);
    }
    const std::size_t chosen = palette.entries.size() - (palette.reserved ? 1 : 0);
    // Each palette colour counts once, so the mean here is unweighted over the distinct colours.
    result.report += quantise_summary(input, differences.size(), false, differences.size(), chosen,
                                      differences.empty() ? 0 : total / static_cast<double>(differences.size()),
                                      largest, palette.lossless);
    return result;
}

}  // namespace

std::string quantise_summary(const std::string& input, std::size_t pixels, bool image, std::size_t distinct,
                             std::size_t chosen, double mean, double largest, bool lossless) {
    std::string line = printable_name(input) + ": ";
    // The pixel count appears only for images.
    if (image) line += std::to_string(pixels) + (pixels == 1 ? " opaque pixel, " : " opaque pixels, ");
    line += std::to_string(distinct) + (distinct == 1 ? " distinct colour" : " distinct colours") + " quantised to " +
            std::to_string(chosen) + ", dE00 mean " + format_difference(mean) + ", largest " +
            format_difference(largest);
    if (lossless) line += ", each at its nearest reachable colour";
    return line + "\n";
}

InputPreview quantise_bytes(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    try {
        if (has_png_signature(bytes)) {
            // palettes above 0 means PxC was given, which only tiled images take.
            return settings.quantise.palettes > 0 ? quantise_tiled_image(input, bytes, settings)
                                                  : quantise_image(input, bytes, settings);
        }
        if (looks_like_array_text(bytes)) {
            InputPreview result;
            result.error = "--quantise takes an image or a palette, not an array file";
            result.usage = true;
            return result;
        }
        if (settings.quantise.palettes > 0) {
            InputPreview result;
            result.error = "--quantise PxC takes an image, not a palette";
            result.usage = true;
            return result;
        }
        return quantise_palette(input, bytes, settings);
    } catch (const std::bad_alloc&) {
        InputPreview result;
        result.error = "out of memory";
        return result;
    } catch (const std::exception& error) {
        InputPreview result;
        result.error = error.what();
        return result;
    }
}
