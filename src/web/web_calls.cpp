#include "web/web_calls.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "preview/array_file.hpp"
#include "preview/fit_report.hpp"
#include "preview/keep_list.hpp"
#include "preview/palette_preview.hpp"
#include "preview/preview_run.hpp"
#include "preview/report.hpp"
#include "preview/swatch_sheet.hpp"
#include "textio/files.hpp"
#include "web/web_messages.hpp"

namespace {

// False when the file cannot be made or written whole.
bool write_file(const std::string& path, const std::string& bytes) {
    const platform::Handle file = platform::create_for_writing(path);
    if (file == platform::no_handle) return false;
    const bool written = platform::write_all(file, bytes.data(), bytes.size());
    return platform::close_file(file) && written;
}

// The files live in emscripten's in-memory file system. Each call works in a
// new directory of its own, so that no file of an earlier call is in its way
// and every path means what it means to the native program in an empty
// directory.
class ScratchDirectory {
public:
    ScratchDirectory() {
        static unsigned long calls = 0;
        path_ = "/scratch-" + std::to_string(++calls);
        ready_ = platform::make_directories(path_) && platform::change_directory(path_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    // Removes what the call made there: the names it was told about.
    ~ScratchDirectory() {
        for (const std::string& name : names_) platform::remove_file(name);
        platform::change_directory("/");
        platform::remove_directory(path_);
    }
    void add(const std::string& name) { names_.push_back(name); }

    // Writes the input under its name and says why the call cannot go on,
    // or nothing. A name that no file can have here (empty, with a zero
    // byte, "." or "..", or a path through a directory that is not there)
    // is left unwritten: the programs would find no such file in an empty
    // directory either, and say so in their own words.
    std::string place_input(const std::string& name, const std::string& bytes) {
        if (!ready_) return "cannot make a working directory in the page's memory";
        if (name.empty() || name.find('\0') != std::string::npos) return std::string();
        add(name);
        written_ = write_file(name, bytes);
        const bool plain_name = name != "." && name != ".." && name.find('/') == std::string::npos;
        if (!written_ && plain_name) return "cannot hold " + name + " in the page's memory";
        return std::string();
    }
    bool written() const { return written_; }

private:
    std::string path_;
    bool ready_ = false;
    bool written_ = false;
    std::vector<std::string> names_;
};

std::string without_line_end(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

std::string entry_text(std::int32_t entry) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(entry));
    return text;
}

// What the input is, by the preview's own tests of its content; an error
// leaves the library's kind at its default, so the page learns it here.
std::string kind_of(const std::string& bytes) {
    if (has_png_signature(bytes)) return "image";
    if (looks_like_array_text(bytes)) return "array";
    return "palette";
}

// The summary, merge lines, table cells and swatch pixels of a palette or an
// array file, from the preview's rows by the preview's own functions.
void show_rows(const std::string& file_name, const std::vector<PreviewRow>& rows, bool from_array,
               std::size_t padded_from, std::int32_t cell, WebPreview& result) {
    const std::vector<MergeGroup> groups = merge_groups(rows);
    result.palette_summary = without_line_end(preview_summary(file_name, rows, from_array, padded_from));
    if (!result.has_image) result.summary = result.palette_summary;
    result.merges = lines_of(merge_lines(groups));
    result.sheet = swatch_sheet(swatch_cells(rows, groups), cell);
    result.has_sheet = true;

    std::vector<std::vector<std::int32_t>> merged_with(rows.size());
    for (const MergeGroup& group : groups) {
        for (const std::int32_t index : group.indices) {
            for (const std::int32_t other : group.indices) {
                if (other != index) merged_with[static_cast<std::size_t>(index)].push_back(other);
            }
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PreviewRow& row = rows[i];
        result.rows.push_back({static_cast<std::int32_t>(i), row.given, entry_text(row.entry), row.encoded,
                               format_difference(row.difference), !merged_with[i].empty(), merged_with[i]});
    }
}

void preview_content(const std::string& file_name, const std::string& bytes, std::int32_t cell,
                     const WebOptions& options, WebPreview& result) {
    // The preview reads its input by name, and names its outputs and its
    // summary after it.
    ScratchDirectory directory;
    result.error = directory.place_input(file_name, bytes);
    if (!result.error.empty()) return;
    PreviewSettings settings;
    settings.cell = cell;
    settings.keep_pixels = true;
    settings.jasc = options.jasc;
    settings.pad = options.pad;
    InputPreview preview = preview_input(file_name, settings);
    result.error = preview.error;
    if (!directory.written() || preview.error == unknown_input_message) return;
    result.kind = kind_of(bytes);
    if (!preview.error.empty()) return;

    result.report = preview.report;
    result.note = preview.note;
    for (const OutputFile& output : preview.outputs) result.outputs.push_back({output.path, output.bytes});
    if (preview.kind == InputKind::image || preview.kind == InputKind::indexed_image) {
        // The pixels the preview held before and after encoding, the very
        // ones its PNG file holds; the image's summary is the report's
        // first line.
        result.before = std::move(preview.before);
        result.after = std::move(preview.after);
        result.has_image = true;
        result.summary = without_line_end(result.report.substr(0, result.report.find('\n') + 1));
    }
    if (preview.kind != InputKind::image) {
        show_rows(file_name, preview.rows, preview.kind == InputKind::array_file, preview.padded_from, cell, result);
    }
}

// "0,16,32": the indices as --keep takes them, so that the preview's own
// reader judges them.
std::string keep_text(const std::vector<double>& keep) {
    std::string text;
    for (const double index : keep) {
        if (!text.empty()) text += ",";
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", index);
        text += number;
    }
    return text;
}

std::string too_large_error(std::size_t size) {
    // The preview refuses such a file before reading it, with these words;
    // here the bytes need not go into a file first.
    const std::uint64_t most_bytes = PreviewSettings().most_input_bytes;
    if (size <= most_bytes) return std::string();
    return "the file has " + std::to_string(size) + " bytes, more than the " + std::to_string(most_bytes) +
           " the preview takes";
}

void fit_content(const std::string& file_name, const std::string& bytes, const std::vector<double>& keep,
                 const WebOptions& options, WebFit& result) {
    PreviewSettings fitting;
    fitting.fit = true;
    fitting.pad = options.pad;
    const std::string keep_list = keep_text(keep);
    if (!keep_list.empty()) {
        fitting.keep = parse_keep_list(keep_list);
        if (!fitting.keep.error.empty()) {
            // As tonemill-preview says it of --keep.
            result.error = (fitting.keep.past.empty() ? keep_list : "colour " + fitting.keep.past) + " is " +
                           fitting.keep.error;
            return;
        }
    }
    ScratchDirectory directory;
    result.error = directory.place_input(file_name, bytes);
    if (!result.error.empty()) return;
    const InputPreview fitted = preview_input(file_name, fitting);
    result.error = fitted.error;
    if (!result.error.empty()) return;
    // The fit adds its text after the preview's and its outputs after the
    // preview's; the preview alone, without the fit (and with --jasc, which
    // takes an indexed PNG's palette too and adds no text), gives the length
    // of its own text.
    PreviewSettings previewing;
    previewing.pad = options.pad;
    previewing.jasc = true;
    const InputPreview preview = preview_input(file_name, previewing);
    result.report = fitted.report.substr(fitted.report.compare(0, preview.report.size(), preview.report) == 0
                                             ? preview.report.size()
                                             : 0);
    PreviewSettings unfitted = fitting;
    unfitted.fit = false;
    const std::size_t first = output_paths(file_name, fitted.kind, unfitted).size();
    for (std::size_t i = first; i < fitted.outputs.size(); ++i) {
        result.outputs.push_back({fitted.outputs[i].path, fitted.outputs[i].bytes});
    }

    // The table's cells, from the fit the preview made.
    const PaletteFit& fit = fitted.fit;
    result.summary = without_line_end(fit_summary(file_name, fitted.rows, fit));
    for (std::size_t i = 0; i < fitted.rows.size(); ++i) {
        const Colour& given = fitted.rows[i].given;
        const Colour& now = fit.colours[i];
        const bool changed = given.red != now.red || given.green != now.green || given.blue != now.blue;
        result.rows.push_back({static_cast<std::int32_t>(i), given, now, entry_text(fit.entries[i]),
                               format_difference(fitted.rows[i].difference), format_difference(fit.differences[i]),
                               changed});
    }
}

// The preview's STEM.jasc.pal, or null when it wrote none.
const NamedBytes* jasc_output(const std::string& file_name, const WebPreview& preview) {
    const std::string name = output_path(file_name, std::string(), ".jasc.pal");
    for (const NamedBytes& output : preview.outputs) {
        if (output.name == name) return &output;
    }
    return nullptr;
}

// "the cell size must be ..." for a swatch cell outside what the preview
// draws, or nothing.
std::string cell_size_error(std::int32_t cell) {
    if (cell >= smallest_cell && cell <= largest_cell) return std::string();
    return "the cell size must be from " + std::to_string(smallest_cell) + " to " + std::to_string(largest_cell) +
           " pixels";
}

// What an error leaves of an answer: the error alone, for the page never
// shows half of a report, its files, its rows or its pixels.
void keep_error_alone(WebPreview& result) {
    result.report.clear();
    result.outputs.clear();
    result.has_sheet = false;
    result.has_image = false;
}

void keep_error_alone(WebFit& result) {
    result.report.clear();
    result.summary.clear();
    result.rows.clear();
    result.outputs.clear();
}

// An answer made by fill, or, where it fails or runs out of memory, its error
// alone.
template <typename Answer, typename Fill>
Answer guarded(Fill fill) {
    Answer result;
    try {
        fill(result);
    } catch (const std::bad_alloc&) {
        result = Answer();
        result.error = "out of memory";
    } catch (const std::exception& error) {
        result = Answer();
        result.error = error.what();
    }
    if (!result.error.empty()) keep_error_alone(result);
    return result;
}

}  // namespace

std::uint64_t web_most_input_bytes() { return PreviewSettings().most_input_bytes; }

Conversion web_convert(const std::string& file_name, const std::string& bytes) {
    Conversion result;
    std::string console;
    try {
        ScratchDirectory directory;
        const std::string error = directory.place_input(file_name, bytes);
        if (!error.empty()) {
            result.closing = error;
            return result;
        }
        const String tail = command_tail({file_name});
        const RunPaths paths = derive_paths(tail);
        if (paths.complete) directory.add(paths.array_path);

        platform::capture_console(&console);
        result.closing = convert_palette(tail);
        close_run(result.closing);
        platform::capture_console(nullptr);

        result.console = std::move(console);
        result.array_file_name = paths.array_path;
        if (result.closing == success_message) {
            std::string bytes;
            if (read_whole_file(paths.array_path, PreviewSettings().most_input_bytes, bytes).empty()) {
                result.array_bytes = std::move(bytes);
            }
            result.converted = true;
        }
    } catch (const std::bad_alloc&) {
        platform::capture_console(nullptr);
        file_close_all();
        result = Conversion();
        result.closing = "out of memory";
    }
    return result;
}

WebPreview web_preview(const std::string& file_name, const std::string& bytes, std::int32_t cell,
                       const WebOptions& options) {
    return guarded<WebPreview>([&](WebPreview& result) {
        result.error = cell_size_error(cell);
        if (result.error.empty()) result.error = too_large_error(bytes.size());
        if (result.error.empty()) preview_content(file_name, bytes, cell, options, result);
    });
}

WebOpening web_open(const std::string& file_name, const std::string& bytes, std::int32_t cell, bool pad) {
    WebOpening result;
    result.edit_name = file_name;
    PreviewSettings reading;
    reading.pad = pad;
    WebOptions options;
    options.pad = pad;
    // A palette's preview with --jasc costs no more than without, and gives
    // the JASC-PAL that tonemill may need. An image is previewed with its
    // palette only where the palette reads; reading it checks the whole
    // image, as every reading of a PNG does, so an indexed image is decoded
    // twice.
    const bool image = has_png_signature(bytes);
    std::string palette_error;
    if (image) {
        palette_error = palette_read_error(file_name, bytes, reading);
        options.jasc = palette_error.empty();
    } else {
        options.jasc = !looks_like_array_text(bytes);
    }
    result.preview = web_preview(file_name, bytes, cell, options);
    const WebPreview& preview = result.preview;
    std::string refused;
    if (preview.kind != "array" && preview.kind != "image") {
        palette_error = preview.error;
        result.has_conversion = true;
        result.conversion = web_convert(file_name, bytes);
        const bool converted = result.conversion.closing == success_message;
        const NamedBytes* jasc = preview.error.empty() ? jasc_output(file_name, preview) : nullptr;
        if (jasc && (!converted || pad)) {
            result.conversion = web_convert(jasc->name, jasc->bytes);
            result.edit_name = jasc->name;
        } else if (jasc) {
            // tonemill reads the file itself: STEM.jasc.pal is not offered.
            result.preview.outputs.erase(result.preview.outputs.begin() + (jasc - preview.outputs.data()));
        }
        if (result.conversion.closing != success_message) refused = result.conversion.closing;
    } else if (options.jasc && preview.error.empty()) {
        if (const NamedBytes* jasc = jasc_output(file_name, preview)) result.edit_name = jasc->name;
    }
    if (!pad && !palette_error.empty()) {
        reading.pad = true;
        result.pad_count = palette_read_count(file_name, bytes, reading);
        result.can_pad = result.pad_count != 0;
        if (result.can_pad) result.palette_error = web_pad_note(palette_error, result.pad_count);
    }
    if (!preview.error.empty() || !refused.empty()) result.message = web_file_message(bytes, preview.error, refused);
    // A palette can be made from an image, or from a palette of any count.
    if (preview.kind == "image") {
        result.can_quantise = preview.error.empty();
    } else if (preview.kind != "array") {
        std::vector<Colour> colours;
        result.can_quantise = read_any_palette(file_name, bytes, colours).empty();
    }
    return result;
}

WebPreview web_preview_colours(const std::string& file_name, const std::vector<Colour>& colours, std::int32_t cell) {
    WebPreview result;
    try {
        if (cell < smallest_cell || cell > largest_cell) return web_preview(file_name, std::string(), cell);
        result.kind = "palette";
        show_rows(file_name, rows_of_palette(colours), false, 0, cell, result);
    } catch (const std::bad_alloc&) {
        result = WebPreview();
        result.error = "out of memory";
    }
    return result;
}

WebFit web_fit(const std::string& file_name, const std::string& bytes, const std::vector<double>& keep,
               const WebOptions& options) {
    return guarded<WebFit>([&](WebFit& result) {
        result.error = too_large_error(bytes.size());
        if (result.error.empty()) fit_content(file_name, bytes, keep, options, result);
    });
}

WebPreview web_quantise(const std::string& file_name, const std::string& bytes, std::int32_t colours,
                        const WebQuantiseOptions& options) {
    return guarded<WebPreview>([&](WebPreview& result) {
        PreviewSettings settings;
        settings.keep_pixels = true;
        settings.quantise.dither = options.dither;
        if (!options.tiles.empty()) {
            if (!read_palette_grid(options.tiles, settings.quantise.palettes, settings.quantise.colours)) {
                result.error = "palettes for tiles: \"" + printable_name(options.tiles) +
                               "\" is not PxC, from 1 to 16 palettes of 2 to 16 colours";
                return;
            }
        } else if (colours < fewest_quantised || colours > most_quantised) {
            result.error = "colours: " + std::to_string(colours) + " is not a whole number from " +
                           std::to_string(fewest_quantised) + " to " + std::to_string(most_quantised);
            return;
        } else {
            settings.quantise.colours = colours;
        }
        if (!options.colour0.empty()) {
            settings.quantise.has_colour0 = read_colour0(options.colour0, settings.quantise.colour0);
            if (!settings.quantise.has_colour0) {
                result.error = "colour 0: \"" + printable_name(options.colour0) + "\" is not a colour #RRGGBB in hexadecimal";
                return;
            }
        }
        result.error = cell_size_error(options.cell);
        if (result.error.empty()) result.error = too_large_error(bytes.size());
        if (!result.error.empty()) return;
        InputPreview quantised = preview_bytes(file_name, bytes, settings);
        result.error = web_grouped(quantised.error);
        if (!result.error.empty()) return;
        result.kind = quantised.kind == InputKind::image ? "image" : "palette";
        result.report = quantised.report;
        result.has_image = quantised.kind == InputKind::image;
        result.before = std::move(quantised.before);
        result.after = std::move(quantised.after);
        result.tile_palettes = std::move(quantised.tile_palettes);
        result.tile_width = quantised.tile_width;
        result.tile_height = quantised.tile_height;
        show_rows(file_name, quantised.rows, false, 0, options.cell, result);
        // The palette's preview line names STEM.quantised.pal, as the report does.
        result.palette_summary = without_line_end(
            preview_summary(quantised.outputs.front().path, quantised.rows, false));
        result.summary = lines_of(quantised.report).back();
        for (OutputFile& output : quantised.outputs) result.outputs.push_back({output.path, std::move(output.bytes)});
    });
}

std::string web_palette_text(const std::vector<Colour>& colours) {
    try {
        return palette_text(colours);
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

WebFiles web_edited_files(const std::string& file_name, const std::string& bytes, const std::vector<Colour>& colours,
                          const std::string& word) {
    WebFiles result;
    try {
        if (word != "edited" && word != "fitted") {
            result.error = "the files are named \"edited\" or \"fitted\", not \"" + word + "\"";
            return result;
        }
        std::vector<OutputFile> outputs =
            own_format_outputs(file_name, bytes, colours, word, std::string(), result.error);
        for (OutputFile& output : outputs) result.outputs.push_back({output.path, std::move(output.bytes)});
    } catch (const std::bad_alloc&) {
        result = WebFiles();
        result.error = "out of memory";
    }
    return result;
}

DecodedIndices web_indexed_pixels(const std::string& bytes) {
    try {
        return decode_png_indices(bytes, PreviewSettings().limits);
    } catch (const std::bad_alloc&) {
        DecodedIndices result;
        result.error = "out of memory";
        return result;
    }
}

PaintedImage web_paint_indexed(const IndexedImage& image, const std::vector<Colour>& colours) {
    try {
        return paint_indexed(image, colours);
    } catch (const std::bad_alloc&) {
        PaintedImage result;
        result.error = "out of memory";
        return result;
    }
}
