#include "web/web_calls.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "driver/palette_reader.hpp"
#include "driver/run.hpp"
#include "platform/platform.hpp"
#include "preview/array_file.hpp"
#include "preview/image_preview.hpp"
#include "preview/palette_preview.hpp"
#include "preview/preview_run.hpp"
#include "preview/report.hpp"
#include "preview/swatch_sheet.hpp"
#include "textio/files.hpp"

namespace {

// The files live in emscripten's in-memory file system. Each call works in a
// new directory of its own, so that no file of an earlier call is in its way
// and every path means what it means to the native program in an empty
// directory.
class ScratchDirectory {
public:
    ScratchDirectory() {
        static unsigned long calls = 0;
        path_ = "/scratch-" + std::to_string(++calls);
        ::mkdir(path_.c_str(), 0700);
        ::chdir(path_.c_str());
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    // Removes what the call made there: the names it was told about.
    ~ScratchDirectory() {
        for (const std::string& name : names_) ::unlink(name.c_str());
        ::chdir("/");
        ::rmdir(path_.c_str());
    }
    void add(const std::string& name) { names_.push_back(name); }

private:
    std::string path_;
    std::vector<std::string> names_;
};

void write_file(const std::string& path, const std::string& bytes) {
    const platform::Handle file = platform::create_for_writing(path);
    if (file == platform::no_handle) return;
    platform::write_all(file, bytes.data(), bytes.size());
    platform::close_file(file);
}

std::string read_file(const std::string& path) {
    std::uint64_t length = 0;
    const platform::Handle file = platform::open_for_reading(path, length);
    if (file == platform::no_handle) return std::string();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t got = platform::read_some(file, bytes.data() + filled, bytes.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    platform::close_file(file);
    bytes.resize(filled);
    return bytes;
}

// The colours through tonemill's own reader, as the preview reads a palette;
// the header's rejections as errors.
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

void preview_rows(const std::string& file_name, const std::vector<PreviewRow>& rows, bool from_array,
                  std::int32_t cell, WebPreview& result) {
    const std::vector<MergeGroup> groups = merge_groups(rows);
    result.sheet = swatch_sheet(swatch_cells(rows, groups), cell);
    const std::string sheet_png = encode_png(result.sheet);
    if (sheet_png.empty()) {
        result.error = "out of memory while drawing the swatch sheet";
        return;
    }
    result.has_sheet = true;
    result.outputs = {{stem_of(file_name) + ".encoded.pal", encoded_palette_text(rows)},
                      {stem_of(file_name) + ".preview.png", sheet_png}};
    const std::string summary = preview_summary(file_name, rows, from_array);
    const std::string merges = merge_lines(groups);
    result.report = preview_table(rows, from_array) + summary + merges;
    result.summary = without_line_end(summary);
    result.merges = lines_of(merges);

    std::vector<bool> merged(rows.size(), false);
    for (const MergeGroup& group : groups) {
        for (const std::int32_t index : group.indices) merged[static_cast<std::size_t>(index)] = true;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PreviewRow& row = rows[i];
        result.rows.push_back({static_cast<std::int32_t>(i), row.colour, entry_text(row.entry), row.encoded,
                               format_difference(row.difference), merged[i]});
    }
}

void preview_image(const std::string& file_name, const std::string& bytes, WebPreview& result) {
    const ImageLimits limits;
    const ImagePreview preview = preview_png(bytes, limits);
    if (!preview.error.empty()) {
        result.error = preview.error;
        return;
    }
    // The pixels to show, decoded from the very bytes of the input and of the
    // output.
    result.before = decode_png(bytes, limits).image;
    result.after = decode_png(preview.png, limits).image;
    result.has_image = true;
    result.report = image_summary(file_name, preview);
    result.summary = without_line_end(result.report);
    result.outputs = {{stem_of(file_name) + ".preview.png", preview.png}};
}

void preview_content(const std::string& file_name, const std::string& bytes, std::int32_t cell,
                     WebPreview& result) {
    if (has_png_signature(bytes)) {
        result.kind = "image";
        preview_image(file_name, bytes, result);
        return;
    }
    if (looks_like_array_text(bytes)) {
        result.kind = "array";
        const ArrayFile array = read_array_text(bytes);
        if (array.error_line != 0) {
            result.error = "line " + std::to_string(array.error_line) + ": " + array.error;
            return;
        }
        preview_rows(file_name, rows_of_entries(array.entries), true, cell, result);
        return;
    }
    // The palette reader reads a file through the core's file table.
    ScratchDirectory directory;
    const std::string input = "palette";
    directory.add(input);
    write_file(input, bytes);
    const std::vector<Colour> colours = read_palette(input, result.error);
    if (result.error == unknown_input_message) return;
    result.kind = "palette";
    if (!result.error.empty()) return;
    preview_rows(file_name, rows_of_palette(colours), false, cell, result);
}

}  // namespace

std::uint64_t web_most_input_bytes() { return PreviewSettings().most_input_bytes; }

Conversion web_convert(const std::string& file_name, const std::string& bytes) {
    Conversion result;
    std::string console;
    try {
        ScratchDirectory directory;
        // A name that no file can have (empty, or with a zero byte) is left
        // unwritten, as no such file can be handed to tonemill.
        if (!file_name.empty() && file_name.find('\0') == std::string::npos) {
            directory.add(file_name);
            write_file(file_name, bytes);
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
            result.array_bytes = read_file(paths.array_path);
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

WebPreview web_preview(const std::string& file_name, const std::string& bytes, std::int32_t cell) {
    WebPreview result;
    try {
        if (cell < smallest_cell || cell > largest_cell) {
            result.error = "the cell size must be from " + std::to_string(smallest_cell) + " to " +
                           std::to_string(largest_cell) + " pixels";
            return result;
        }
        const std::uint64_t most_bytes = web_most_input_bytes();
        if (bytes.size() > most_bytes) {
            result.error = "the file has " + std::to_string(bytes.size()) + " bytes, more than the " +
                           std::to_string(most_bytes) + " the preview takes";
            return result;
        }
        preview_content(file_name, bytes, cell, result);
    } catch (const std::bad_alloc&) {
        result = WebPreview();
        result.error = "out of memory";
    } catch (const std::exception& error) {
        result = WebPreview();
        result.error = error.what();
    }
    if (!result.error.empty()) {
        result.report.clear();
        result.outputs.clear();
        result.has_sheet = false;
        result.has_image = false;
    }
    return result;
}

std::string web_palette_text(const std::vector<Colour>& colours) {
    try {
        std::vector<PreviewRow> rows(colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) rows[i].encoded = colours[i];
        return encoded_palette_text(rows);
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}
