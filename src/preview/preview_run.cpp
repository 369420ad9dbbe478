#include "preview/preview_run.hpp"

#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "driver/palette_reader.hpp"
#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "fit/palette_fit.hpp"
#include "formats/bytes_and_text.hpp"
#include "formats/palette_count.hpp"
#include "formats/palette_format.hpp"
#include "formats/palette_rewrite.hpp"
#include "preview/array_file.hpp"
#include "preview/fit_report.hpp"
#include "preview/image_preview.hpp"
#include "preview/report.hpp"
#include "preview/swatch_sheet.hpp"
#include "quantise/quantise_run.hpp"
#include "textio/files.hpp"
#include "textio/number_text.hpp"

namespace {

// The suffix of each file an input of the kind gives, in the order they are
// made. A new kind of output is one more suffix here.
std::vector<std::string> output_suffixes(InputKind kind, const PreviewSettings& settings, PaletteFormat format) {
    if (kind == InputKind::image) return {".preview.png"};
    if (kind == InputKind::array_file) return {".encoded.pal", ".preview.png"};
    std::vector<std::string> suffixes;
    if (kind == InputKind::indexed_image) suffixes = {".preview.png", ".encoded.pal", ".swatches.png"};
    else suffixes = {".encoded.pal", ".preview.png"};
    if (settings.jasc) suffixes.push_back(".jasc.pal");
    if (!settings.fit) return suffixes;
    suffixes.push_back(".fitted.pal");
    const std::string own = format_extension(kind == InputKind::indexed_image ? PaletteFormat::png : format);
    if (!own.empty()) suffixes.push_back(".fitted" + own);
    return suffixes;
}

// The swatch sheet's suffix: an indexed PNG's STEM.preview.png is its image.
std::string sheet_suffix(InputKind kind) { return kind == InputKind::indexed_image ? ".swatches.png" : ".preview.png"; }

// While it lives, the reader that opens path reads bytes, and no file.
class ServedFile {
  public:
    ServedFile(const std::string& path, const std::string& bytes) { platform::serve_file(&path, &bytes); }
    ~ServedFile() { platform::serve_file(nullptr, nullptr); }
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;
};

// The colours through tonemill's own reader, so that every entry is the one
// tonemill writes; the header's rejections as errors. The reader takes a
// path and is handed the bytes already read under it: a file replaced or
// removed since cannot give other colours or another reason.
// With pad, a count of 1 to 255, which the reader refuses, is worked out as
// the reader works out any count, and that many colours are read; with
// any_count, a count of 1 to most_any_count.
constexpr std::int32_t most_any_count = 65536;
std::vector<Colour> read_palette(const std::string& path, const std::string& bytes, bool pad, std::string& error,
                                 bool any_count = false) {
    const ServedFile served(path, bytes);
    const std::int32_t number = file_free_number();
    file_open(path, FileMode::input, number);
    String line;
    const std::int32_t count = read_palette_header(number, line);
    std::vector<Colour> colours;
    if (count == header_rejected) {
        error = unknown_input_message;
    } else if (count == count_rejected) {
        // The count line is still in line.
        const std::int32_t given = round_to_integer(parse_number(line));
        if ((pad || any_count) && given >= 1 && given <= (any_count ? most_any_count : 255)) {
            for (std::int32_t i = 0; i < given; ++i) colours.push_back(read_palette_colour(number, line));
        } else {
            error = given >= 0 ? count_message(static_cast<std::size_t>(given)) : count_rejected_message;
        }
    } else {
        for (std::int32_t i = 0; i < count; ++i) colours.push_back(read_palette_colour(number, line));
    }
    file_close(number);
    return colours;
}

InputPreview preview_rows(const std::string& input, std::vector<PreviewRow> rows, InputKind kind,
                          const PreviewSettings& settings, std::size_t padded_from = 0) {
    InputPreview result;
    result.kind = kind;
    const bool from_array = kind == InputKind::array_file;
    const std::vector<MergeGroup> groups = merge_groups(rows);
    std::string sheet = encode_png(swatch_sheet(swatch_cells(rows, groups), settings.cell), result.error);
    if (!result.error.empty()) {
        result.error = "cannot encode the swatch sheet: " + result.error;
        return result;
    }
    const std::string& directory = settings.output_directory;
    result.outputs = {{output_path(input, directory, ".encoded.pal"), encoded_palette_text(rows)},
                      {output_path(input, directory, sheet_suffix(kind)), std::move(sheet)}};
    result.merged = !groups.empty();
    result.padded_from = padded_from;
    if (!settings.quiet) result.report = preview_table(rows, from_array);
    result.report += preview_summary(input, rows, from_array, padded_from) + merge_lines(groups);
    result.rows = std::move(rows);
    return result;
}

// The fit of a palette after its preview: the fitted palette as one more
// output, its lines and summary after the preview's, and the merges that
// remain (kept colours) in place of the preview's.
void add_fit(const std::string& input, const std::vector<Colour>& colours, std::size_t padded_from,
             const PreviewSettings& settings, InputPreview& result) {
    std::vector<bool> kept;
    result.error = keep_marks(settings.keep, colours.size(), kept, padded_from);
    if (!result.error.empty()) {
        result.usage = true;
        return;
    }
    const PaletteFit fit = fit_palette(colours, kept);
    const std::vector<MergeGroup> groups = merge_groups(fitted_rows(colours, fit));
    result.outputs.push_back({output_path(input, settings.output_directory, ".fitted.pal"), fitted_palette_text(fit)});
    if (!settings.quiet) result.report += fit_lines(result.rows, fit);
    result.report += fit_summary(input, result.rows, fit) + merge_lines(groups);
    result.merged = !groups.empty();
    result.fit = fit;
}

// --fit and --jasc take palettes only: anything else is a usage error, told
// before any work is done.
InputPreview refuse_usage(const char* reason) {
    InputPreview result;
    result.error = reason;
    result.usage = true;
    return result;
}

// An image's preview from its preview_png or preview_pixels.
InputPreview preview_image(const std::string& input, ImagePreview preview, const PreviewSettings& settings) {
    InputPreview result;
    result.kind = InputKind::image;
    result.error = preview.error;
    if (!result.error.empty()) return result;
    result.report = image_summary(input, preview);
    result.outputs = {{output_path(input, settings.output_directory, ".preview.png"), std::move(preview.png)}};
    result.before = std::move(preview.before);
    result.after = std::move(preview.after);
    return result;
}

// tonemill takes 16 or 256 colours: another count is refused, or with --pad
// filled up by copies of the last colour, which merge with nothing.
std::string fill_count(std::vector<Colour>& colours, const PreviewSettings& settings, std::size_t& padded_from) {
    padded_from = 0;
    if (takes_count(colours.size())) return std::string();
    if (!settings.pad || !takes_count(padded_count(colours.size()))) return count_message(colours.size());
    padded_from = colours.size();
    colours = pad_palette(std::move(colours));
    return std::string();
}

// A palette's preview, then STEM.jasc.pal with --jasc and the fit with --fit.
InputPreview preview_palette(const std::string& input, const std::vector<Colour>& colours, std::size_t padded_from,
                             InputKind kind, const PreviewSettings& settings) {
    InputPreview result = preview_rows(input, rows_of_palette(colours), kind, settings, padded_from);
    if (!result.error.empty()) return result;
    // The numbers as read, so that tonemill reads the same colours back and
    // packs them to the entries shown.
    if (settings.jasc) result.outputs.push_back({output_path(input, settings.output_directory, ".jasc.pal"),
                                                 palette_text(colours)});
    if (settings.fit) add_fit(input, colours, padded_from, settings, result);
    return result;
}

// A palette as the preview reads it.
struct PaletteReading {
    std::string error;  // why it cannot be read; nothing else is set then
    std::vector<Colour> colours;
    std::size_t padded_from = 0;  // with --pad, the palette's own count; 0 when not padded
    PaletteFormat format = PaletteFormat::other;
    std::string note;  // what the reading took for granted, for standard error
};

// An indexed PNG's PLTE as a palette, from its decoding, which has checked
// the whole file as a plain preview does: a PNG is taken or refused alike
// in every mode.
PaletteReading read_png_colours(const DecodedIndices& decoded, const PreviewSettings& settings) {
    PaletteReading reading;
    reading.format = PaletteFormat::png;
    reading.error = decoded.error;
    if (decoded.without_palette) reading.error += "; --fit needs a palette";
    if (!reading.error.empty()) return reading;
    reading.colours = decoded.image.palette;
    reading.error = fill_count(reading.colours, settings, reading.padded_from);
    return reading;
}

// The colours of a palette as the preview reads them: a palette file's, or
// with indexed an indexed PNG's PLTE, filled up with --pad where the count
// asks for it.
PaletteReading read_colours(const std::string& input, const std::string& bytes, bool indexed,
                            const PreviewSettings& settings, bool any_count = false) {
    if (indexed) return read_png_colours(decode_png_indices(bytes, settings.limits), settings);
    PaletteReading reading;
    reading.format = recognise_palette(bytes, input);
    if (reading.format == PaletteFormat::other) {
        // JASC-PAL, read as tonemill reads it.
        reading.colours = read_palette(input, bytes, settings.pad, reading.error, any_count);
        if (reading.error == unknown_input_message) {
            const std::string looks = unrecognised_palette_reason(bytes, input);
            if (!looks.empty()) reading.error = looks;
        }
        // tonemill reads missing colour lines as 0 0 0, and stored palettes
        // rely on it; the preview only says so.
        const std::size_t held = jasc_colour_lines(bytes);
        if (reading.error.empty() && held < reading.colours.size()) {
            reading.note = missing_colours_note(held, reading.colours.size());
        }
    } else {
        PaletteRead read = read_palette_as(reading.format, bytes);
        reading.error = std::move(read.error);
        reading.colours = std::move(read.colours);
    }
    if (any_count && reading.error.empty() && reading.colours.empty()) reading.error = "holds no colours";
    if (reading.error.empty() && !any_count) reading.error = fill_count(reading.colours, settings, reading.padded_from);
    return reading;
}

// With --fit, the fitted palette in the input's own format as well, when that
// is not JASC-PAL.
void add_own_format(const std::string& input, const std::string& bytes, const PreviewSettings& settings,
                    InputPreview& result) {
    if (!settings.fit) return;
    std::vector<OutputFile> own =
        own_format_outputs(input, bytes, result.fit.colours, "fitted", settings.output_directory, result.error);
    for (OutputFile& output : own) result.outputs.push_back(std::move(output));
}

// An indexed PNG with --fit or --jasc: its image preview, then its PLTE as a
// palette, and with --fit the sprite with the fitted colours in its PLTE.
InputPreview preview_indexed_image(const std::string& input, const std::string& bytes,
                                   const PreviewSettings& settings) {
    InputPreview result;
    const DecodedIndices decoded = decode_png_indices(bytes, settings.limits);
    const PaletteReading reading = read_png_colours(decoded, settings);
    result.error = reading.error;
    if (!result.error.empty()) return result;
    // The pixels from the indices already decoded: the file is read once.
    InputPreview image =
        preview_image(input, preview_pixels(indexed_pixels(decoded.image), settings.keep_pixels), settings);
    if (!image.error.empty()) return image;
    result = preview_palette(input, reading.colours, reading.padded_from, InputKind::indexed_image, settings);
    if (!result.error.empty()) return result;
    result.kind = InputKind::indexed_image;
    result.outputs.insert(result.outputs.begin(), std::move(image.outputs.front()));
    result.report = image.report + result.report;
    result.before = std::move(image.before);
    result.after = std::move(image.after);
    add_own_format(input, bytes, settings, result);
    return result;
}

InputPreview preview_content(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    InputPreview result;
    const bool as_palette = settings.fit || settings.jasc;
    if (has_png_signature(bytes)) {
        if (as_palette) return preview_indexed_image(input, bytes, settings);
        return preview_image(input, preview_png(bytes, settings.limits, settings.keep_pixels), settings);
    }
    if (looks_like_array_text(bytes)) {
        if (settings.fit) return refuse_usage("--fit takes a palette, not an array file");
        if (settings.jasc) return refuse_usage("--jasc takes a palette, not an array file");
        const ArrayFile array = read_array_text(bytes);
        if (array.error_line != 0) {
            result.error = "line " + std::to_string(array.error_line) + ": " + array.error;
            return result;
        }
        return preview_rows(input, rows_of_entries(array.entries), InputKind::array_file, settings);
    }
    const PaletteReading reading = read_colours(input, bytes, false, settings);
    result.error = reading.error;
    if (!result.error.empty()) return result;
    result = preview_palette(input, reading.colours, reading.padded_from, InputKind::palette, settings);
    if (result.error.empty()) add_own_format(input, bytes, settings, result);
    result.note = reading.note;
    return result;
}

}  // namespace

std::string read_any_palette(const std::string& input, const std::string& bytes, std::vector<Colour>& colours) {
    try {
        PaletteReading reading = read_colours(input, bytes, false, PreviewSettings(), true);
        colours = std::move(reading.colours);
        return reading.error;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::string palette_read_error(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    try {
        const bool image = has_png_signature(bytes);
        if (!image && looks_like_array_text(bytes)) return "--jasc takes a palette, not an array file";
        return read_colours(input, bytes, image, settings).error;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::size_t palette_read_count(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    try {
        const bool image = has_png_signature(bytes);
        if (!image && looks_like_array_text(bytes)) return 0;
        const PaletteReading reading = read_colours(input, bytes, image, settings);
        return reading.error.empty() ? reading.colours.size() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::string read_whole_file(const std::string& path, std::uint64_t most_bytes, std::string& bytes) {
    std::uint64_t length = 0;
    const platform::Handle file = platform::open_for_reading(path, length);
    if (file == platform::no_handle) {
        const platform::SystemError reason = platform::last_error();
        // A directory is refused by the layer after Linux opened it, or by
        // Windows as "Access is denied": neither reason says what happened.
        if (platform::path_kind(path) == platform::PathKind::directory) return "is a directory";
        return reason == 0 ? "cannot be read" : platform::error_text(reason);
    }
    if (length > most_bytes) {
        platform::close_file(file);
        return "the file has " + std::to_string(length) + " bytes, more than the " + std::to_string(most_bytes) +
               " the preview takes";
    }
    bytes.resize(static_cast<std::size_t>(length));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t got = platform::read_some(file, bytes.data() + filled, bytes.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    platform::close_file(file);
    bytes.resize(filled);
    return std::string();
}

std::string stem_of(const std::string& path) {
    const std::string name = path.substr(name_start(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string output_path(const std::string& input, const std::string& directory, const std::string& suffix) {
    const std::string name = stem_of(input) + suffix;
    if (directory.empty()) return input.substr(0, name_start(input)) + name;
    return platform::is_separator(directory.back()) ? directory + name : directory + "/" + name;
}

std::vector<std::string> output_paths(const std::string& input, InputKind kind, const PreviewSettings& settings,
                                      PaletteFormat format) {
    std::vector<std::string> paths;
    for (const std::string& suffix : output_suffixes(kind, settings, format)) {
        paths.push_back(output_path(input, settings.output_directory, suffix));
    }
    return paths;
}

std::vector<OutputFile> own_format_outputs(const std::string& input, const std::string& bytes,
                                           const std::vector<Colour>& colours, const std::string& word,
                                           const std::string& directory, std::string& error) {
    error.clear();
    const PaletteFormat format = recognise_palette(bytes, input);
    if (format == PaletteFormat::other) return {};
    std::string written = rewrite_palette(format, bytes, colours, error);
    if (!error.empty()) return {};
    return {{output_path(input, directory, "." + word + format_extension(format)), std::move(written)}};
}

InputPreview preview_input(const std::string& input, const PreviewSettings& settings) {
    std::string bytes;
    InputPreview result;
    try {
        result.error = read_whole_file(input, settings.most_input_bytes, bytes);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    if (!result.error.empty()) return result;
    return preview_bytes(input, bytes, settings);
}

InputPreview preview_bytes(const std::string& input, const std::string& bytes, const PreviewSettings& settings) {
    if (settings.quantise.colours != 0) return quantise_bytes(input, bytes, settings);
    try {
        return preview_content(input, bytes, settings);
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
