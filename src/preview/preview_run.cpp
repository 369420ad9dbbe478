#include "preview/preview_run.hpp"

#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "driver/palette_reader.hpp"
#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "preview/array_file.hpp"
#include "preview/file_system.hpp"
#include "preview/image_preview.hpp"
#include "preview/palette_preview.hpp"
#include "preview/report.hpp"
#include "preview/swatch_sheet.hpp"
#include "textio/files.hpp"

namespace {

struct Output {
    std::string path;
    std::string bytes;
};

std::size_t name_start(const std::string& path) {
    std::size_t start = path.size();
    while (start > 0 && !preview_fs::is_separator(path[start - 1])) --start;
    return start;
}

// The whole file through the core's platform layer; an error text when it
// cannot be had or is larger than most_bytes.
std::string read_input(const std::string& path, std::uint64_t most_bytes, std::string& bytes) {
    std::uint64_t length = 0;
    const platform::Handle file = platform::open_for_reading(path, length);
    if (file == platform::no_handle) {
        switch (preview_fs::path_kind(path)) {
            case preview_fs::PathKind::missing: return "no such file";
            case preview_fs::PathKind::directory: return "is a directory";
            case preview_fs::PathKind::other: break;
        }
        return "cannot be read";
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

// The colours through tonemill's own reader, so that every entry is the one
// tonemill writes; the header's rejections as errors.
std::vector<Colour> read_palette(const std::string& path, std::string& error) {
    const std::int32_t number = file_free_number();
    file_open(path, FileMode::input, number);
    String line;
    const std::int32_t count = read_palette_header(number, line);
    std::vector<Colour> colours;
    if (count == header_rejected) {
        error = unknown_input_message;
    } else if (count == count_rejected) {
        error = count_rejected_message;
    } else {
        for (std::int32_t i = 0; i < count; ++i) colours.push_back(read_palette_colour(number, line));
    }
    file_close(number);
    return colours;
}

// Every output is written under a name of its own first and renamed into
// place only when all of them were written whole.
std::string write_outputs(const std::vector<Output>& outputs) {
    // A directory in the way would only show at the rename, after an earlier
    // output had taken its place.
    for (const Output& output : outputs) {
        if (preview_fs::path_kind(output.path) == preview_fs::PathKind::directory) {
            return "cannot write " + output.path + ": a directory is in the way";
        }
    }
    std::vector<std::string> written;
    for (const Output& output : outputs) {
        const std::string name = preview_fs::write_beside(output.path, output.bytes);
        if (name.empty()) {
            for (const std::string& done : written) preview_fs::discard(done);
            return "cannot write " + output.path;
        }
        written.push_back(name);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!preview_fs::replace_with(outputs[i].path, written[i])) {
            for (std::size_t j = i; j < written.size(); ++j) preview_fs::discard(written[j]);
            return "cannot write " + outputs[i].path;
        }
    }
    return std::string();
}

InputResult preview_rows(const std::string& input, const std::vector<PreviewRow>& rows, bool from_array,
                         const PreviewSettings& settings) {
    InputResult result;
    const std::vector<MergeGroup> groups = merge_groups(rows);
    const std::string sheet = encode_png(swatch_sheet(swatch_cells(rows, groups), settings.cell));
    if (sheet.empty()) {
        result.error = "out of memory while drawing the swatch sheet";
        return result;
    }
    result.error =
        write_outputs({{output_path(input, settings.output_directory, ".encoded.pal"), encoded_palette_text(rows)},
                       {output_path(input, settings.output_directory, ".preview.png"), sheet}});
    if (!result.error.empty()) return result;
    result.merged = !groups.empty();
    if (!settings.quiet) result.report = preview_table(rows, from_array);
    result.report += preview_summary(input, rows, from_array) + merge_lines(groups);
    return result;
}

InputResult preview_image(const std::string& input, std::string_view bytes, const PreviewSettings& settings) {
    InputResult result;
    const ImagePreview preview = preview_png(bytes, settings.limits);
    result.error = preview.error;
    if (result.error.empty()) {
        result.error = write_outputs({{output_path(input, settings.output_directory, ".preview.png"), preview.png}});
    }
    if (!result.error.empty()) return result;
    result.report = image_summary(input, preview);
    return result;
}

InputResult preview_bytes(const std::string& input, std::string& bytes, const PreviewSettings& settings) {
    InputResult result;
    if (has_png_signature(bytes)) return preview_image(input, bytes, settings);
    if (looks_like_array_text(bytes)) {
        const ArrayFile array = read_array_text(bytes);
        if (array.error_line != 0) {
            result.error = "line " + std::to_string(array.error_line) + ": " + array.error;
            return result;
        }
        return preview_rows(input, rows_of_entries(array.entries), true, settings);
    }
    // The palette reader reads the file again through the core's file table.
    std::string().swap(bytes);
    const std::vector<Colour> colours = read_palette(input, result.error);
    if (!result.error.empty()) return result;
    return preview_rows(input, rows_of_palette(colours), false, settings);
}

}  // namespace

std::string stem_of(const std::string& path) {
    const std::string name = path.substr(name_start(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string output_path(const std::string& input, const std::string& directory, const std::string& suffix) {
    const std::string name = stem_of(input) + suffix;
    if (directory.empty()) return input.substr(0, name_start(input)) + name;
    return preview_fs::is_separator(directory.back()) ? directory + name : directory + "/" + name;
}

InputResult preview_input(const std::string& input, const PreviewSettings& settings) {
    try {
        std::string bytes;
        InputResult result;
        result.error = read_input(input, settings.most_input_bytes, bytes);
        if (!result.error.empty()) return result;
        return preview_bytes(input, bytes, settings);
    } catch (const std::bad_alloc&) {
        InputResult result;
        result.error = "out of memory";
        return result;
    } catch (const std::exception& error) {
        InputResult result;
        result.error = error.what();
        return result;
    }
}
