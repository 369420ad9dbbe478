// The page's module (embind): the calls of web_calls.hpp as JavaScript
// functions. Bytes come in as Uint8Array and go out as Uint8Array copied out
// of the heap; text as strings. The page in web/ relies on these names and
// fields, which each function's comment lists.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "web/web_calls.hpp"
#include "web/web_messages.hpp"

using emscripten::val;

namespace {

// The Uint8Array's bytes, copied into the heap in one piece.
std::string bytes_of(const val& array) {
    std::string bytes(array["length"].as<std::size_t>(), '\0');
    const val heap(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())));
    heap.call<void>("set", array);
    return bytes;
}

// The same, into bytes of their own for a buffer of pixels.
std::vector<std::uint8_t> byte_vector_of(const val& array) {
    std::vector<std::uint8_t> bytes(array["length"].as<std::size_t>());
    const val heap(emscripten::typed_memory_view(bytes.size(), bytes.data()));
    heap.call<void>("set", array);
    return bytes;
}

// A Uint8Array of its own, so that the heap may grow or be reused afterwards.
val uint8_array(const std::string& bytes) {
    const val view(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data())));
    return val::global("Uint8Array").new_(view);
}

val uint8_array(const std::vector<std::uint8_t>& bytes) {
    const val view(emscripten::typed_memory_view(bytes.size(), bytes.data()));
    return val::global("Uint8Array").new_(view);
}

val colour_value(const Colour& colour) {
    val components = val::array();
    components.call<void>("push", colour.red);
    components.call<void>("push", colour.green);
    components.call<void>("push", colour.blue);
    return components;
}

val outputs_value(const std::vector<NamedBytes>& outputs) {
    val list = val::array();
    for (const NamedBytes& output : outputs) {
        val item = val::object();
        item.set("name", output.name);
        item.set("bytes", uint8_array(output.bytes));
        list.call<void>("push", item);
    }
    return list;
}

// { mostInputBytes }: the preview's input-size limit.
val limits() {
    val result = val::object();
    result.set("mostInputBytes", static_cast<double>(web_most_input_bytes()));
    return result;
}

// A conversion as the page takes it; see convert() for its fields.
val conversion_value(const Conversion& conversion) {
    val result = val::object();
    result.set("console", conversion.console);
    result.set("closing", conversion.closing);
    result.set("arrayFileName", conversion.array_file_name);
    result.set("arrayBytes", conversion.converted ? uint8_array(conversion.array_bytes) : val::null());
    return result;
}

// convert(fileName, bytes) -> { console, closing, arrayFileName, arrayBytes }:
// what `tonemill fileName` prints and writes; arrayBytes null unless the
// conversion succeeded.
val convert(const std::string& file_name, const val& bytes) {
    return conversion_value(web_convert(file_name, bytes_of(bytes)));
}

// { jasc, pad }: tonemill-preview's --jasc and --pad, each off when missing.
WebOptions options_of(const val& options) {
    WebOptions result;
    if (options.isUndefined() || options.isNull()) return result;
    result.jasc = options["jasc"].isTrue();
    result.pad = options["pad"].isTrue();
    return result;
}

// A preview as the page takes it; see preview_with() for its fields.
val preview_value(const WebPreview& preview) {
    val result = val::object();
    result.set("kind", preview.kind);
    result.set("error", preview.error);
    result.set("report", preview.report);
    result.set("note", preview.note);
    result.set("summary", preview.summary);
    result.set("paletteSummary", preview.palette_summary);
    val merges = val::array();
    for (const std::string& line : preview.merges) merges.call<void>("push", line);
    result.set("merges", merges);
    val rows = val::array();
    for (const WebRow& row : preview.rows) {
        val item = val::object();
        item.set("index", row.index);
        item.set("colour", colour_value(row.colour));
        item.set("entry", row.entry);
        item.set("encoded", colour_value(row.encoded));
        item.set("difference", row.difference);
        item.set("merged", row.merged);
        val merged_with = val::array();
        for (const std::int32_t other : row.merged_with) merged_with.call<void>("push", other);
        item.set("mergedWith", merged_with);
        rows.call<void>("push", item);
    }
    result.set("rows", rows);
    if (preview.has_sheet) {
        val sheet = val::object();
        sheet.set("width", preview.sheet.width);
        sheet.set("height", preview.sheet.height);
        sheet.set("rgba", uint8_array(preview.sheet.rgba));
        result.set("sheet", sheet);
    } else {
        result.set("sheet", val::null());
    }
    if (preview.has_image) {
        val image = val::object();
        image.set("width", preview.before.width);
        image.set("height", preview.before.height);
        image.set("before", uint8_array(preview.before.rgba));
        image.set("after", uint8_array(preview.after.rgba));
        result.set("image", image);
    } else {
        result.set("image", val::null());
    }
    if (!preview.tile_palettes.empty()) {
        val tiles = val::object();
        tiles.set("width", preview.tile_width);
        tiles.set("height", preview.tile_height);
        tiles.set("palettes", uint8_array(preview.tile_palettes));
        result.set("tiles", tiles);
    } else {
        result.set("tiles", val::null());
    }
    result.set("outputs", outputs_value(preview.outputs));
    return result;
}

// preview(fileName, bytes, cell[, options]) -> { kind, error, report, note,
// summary, paletteSummary, merges, rows, sheet, image, outputs }: what
// `tonemill-preview --cell CELL [--jasc] [--pad] fileName` prints and writes,
// with the table's cells and the pixels to show; each row { index, colour,
// entry, encoded, difference, merged, mergedWith }. options is { jasc, pad }.
// note is what the program adds on standard error after "NAME: " without
// failing, such as "holds 2 colour lines; colours 2 to 15 are read as 0 0 0"
// for a JASC-PAL palette short of colour lines; empty otherwise.
// An indexed PNG with jasc has both image and the palette's rows and sheet;
// summary is then the image's line, paletteSummary the palette's.
val preview_with(const std::string& file_name, const val& bytes, int cell, const val& options) {
    return preview_value(web_preview(file_name, bytes_of(bytes), cell, options_of(options)));
}

val preview(const std::string& file_name, const val& bytes, int cell) {
    return preview_with(file_name, bytes, cell, val::undefined());
}

// open(fileName, bytes, cell, pad) -> { preview, conversion, editName,
// canPad, paletteError, padCount, canQuantise, message }: what the page
// shows of a file opened
// (web_open): preview as preview() gives it, conversion as convert() gives it
// or null for an array file or an image, paletteError (in the page's words)
// empty and padCount (what Fill up gives) 0 unless canPad,
// message empty unless the file was refused.
val open(const std::string& file_name, const val& bytes, int cell, bool pad) {
    const WebOpening opening = web_open(file_name, bytes_of(bytes), cell, pad);
    val result = val::object();
    result.set("preview", preview_value(opening.preview));
    result.set("conversion", opening.has_conversion ? conversion_value(opening.conversion) : val::null());
    result.set("editName", opening.edit_name);
    result.set("canPad", opening.can_pad);
    result.set("paletteError", opening.palette_error);
    result.set("padCount", static_cast<double>(opening.pad_count));
    result.set("canQuantise", opening.can_quantise);
    result.set("message", opening.message);
    return result;
}

std::vector<Colour> colours_of(const val& colours) {
    std::vector<Colour> list;
    const int count = colours.isArray() ? colours["length"].as<int>() : 0;
    for (int i = 0; i < count; ++i) {
        const val colour = colours[i];
        list.push_back({colour[0].as<std::int32_t>(), colour[1].as<std::int32_t>(), colour[2].as<std::int32_t>()});
    }
    return list;
}

// previewColours(fileName, colours, cell) -> the same fields as preview() for
// a palette of [r, g, b] colours, but no report and no outputs: what an edit
// changes, quickly.
val preview_colours(const std::string& file_name, const val& colours, int cell) {
    return preview_value(web_preview_colours(file_name, colours_of(colours), cell));
}

// fit(fileName, bytes, keep[, options]) -> { error, report, summary, rows,
// outputs }: what `tonemill-preview --fit [--keep LIST] [--pad] fileName`
// adds to what `tonemill-preview --jasc [--pad] fileName` prints, each row
// { index, colour, fitted, entry, before, after, changed }; outputs
// STEM.fitted.pal, then for a file of another format than JASC-PAL the fitted
// palette in that format as editedFiles gives it with "fitted"
// (STEM.fitted.gpl, STEM.fitted.riff.pal, STEM.fitted.png for an indexed
// PNG). options is { pad }.
val fit_with(const std::string& file_name, const val& bytes, const val& keep, const val& options) {
    std::vector<double> indices;
    const int count = keep.isArray() ? keep["length"].as<int>() : 0;
    for (int i = 0; i < count; ++i) indices.push_back(keep[i].as<double>());
    const WebFit fit = web_fit(file_name, bytes_of(bytes), indices, options_of(options));
    val result = val::object();
    result.set("error", fit.error);
    result.set("report", fit.report);
    result.set("summary", fit.summary);
    val rows = val::array();
    for (const WebFitRow& row : fit.rows) {
        val item = val::object();
        item.set("index", row.index);
        item.set("colour", colour_value(row.colour));
        item.set("fitted", colour_value(row.fitted));
        item.set("entry", row.entry);
        item.set("before", row.before);
        item.set("after", row.after);
        item.set("changed", row.changed);
        rows.call<void>("push", item);
    }
    result.set("rows", rows);
    result.set("outputs", outputs_value(fit.outputs));
    return result;
}

val fit(const std::string& file_name, const val& bytes, const val& keep) {
    return fit_with(file_name, bytes, keep, val::undefined());
}

// editedFiles(fileName, bytes, colours, word) -> { error, outputs }: the
// opened file (its name and bytes as opened) in its own format with the
// [r, g, b] colours in place of its own, outputs [{ name, bytes }] as fit()
// gives them: STEM.WORD.gpl, .hex, .txt, .act, STEM.WORD.riff.pal for a RIFF
// palette, STEM.WORD.png for an indexed PNG (only PLTE's colours and CRC
// changed); word is "edited" or "fitted". Colours past the file's own count
// (filled up) are left out. outputs is empty for a JASC-PAL palette.
val edited_files(const std::string& file_name, const val& bytes, const val& colours, const std::string& word) {
    const WebFiles files = web_edited_files(file_name, bytes_of(bytes), colours_of(colours), word);
    val result = val::object();
    result.set("error", files.error);
    result.set("outputs", outputs_value(files.outputs));
    return result;
}

// indexedPixels(bytes) -> { error, width, height, indices, entries, alphas }:
// an indexed PNG's palette index of each pixel (Uint8Array, rows from the
// top), its PLTE's number of colours, and the alpha of each of the 256
// indices as the image is drawn (Uint8Array of 256: tRNS's, else 255). Made
// once; paintIndexed takes it back on each edit. indices empty with error.
val indexed_sprite(const val& bytes) {
    const DecodedIndices decoded = web_indexed_pixels(bytes_of(bytes));
    const IndexedImage& image = decoded.image;
    val result = val::object();
    result.set("error", decoded.error);
    result.set("width", image.width);
    result.set("height", image.height);
    result.set("indices", uint8_array(image.indices));
    result.set("entries", image.entries);
    result.set("alphas", uint8_array(std::vector<std::uint8_t>(image.alphas.begin(), image.alphas.end())));
    return result;
}

// paintIndexed(sprite, colours) -> { error, width, height, before, after }:
// the sprite that indexedPixels gave, drawn with the [r, g, b] colours in
// its palette (at least entries of them; any past are not used), as
// preview() shows an indexed PNG whose PLTE holds them: before, RGBA
// Uint8Array of the colours as they are, and after, in the colours their
// entries encode, both with the sprite's alpha. Quick enough for each step
// of a colour-picker drag: a table of 256 colours, then a lookup a pixel.
val paint_sprite(const val& sprite, const val& colours) {
    IndexedImage image;
    image.width = sprite["width"].as<std::uint32_t>();
    image.height = sprite["height"].as<std::uint32_t>();
    image.entries = sprite["entries"].as<std::uint32_t>();
    image.indices = byte_vector_of(sprite["indices"]);
    const std::vector<std::uint8_t> alphas = byte_vector_of(sprite["alphas"]);
    for (std::size_t i = 0; i < alphas.size() && i < image.alphas.size(); ++i) {
        image.alphas[i] = alphas[i];
    }
    PaintedImage painted;
    if (image.indices.size() != std::size_t{image.width} * image.height) {
        painted.error = "the sprite's indices are not width x height";
    } else {
        painted = web_paint_indexed(image, colours_of(colours));
    }
    val result = val::object();
    result.set("error", painted.error);
    result.set("width", image.width);
    result.set("height", image.height);
    result.set("before", uint8_array(painted.before.rgba));
    result.set("after", uint8_array(painted.after.rgba));
    return result;
}

// quantise(fileName, bytes, n[, options]) -> { kind, error, report, note,
// summary, paletteSummary, merges, rows, sheet, image, outputs }, the fields
// of preview(): what `tonemill-preview --quantise N [--dither] [--colour0
// RRGGBB] fileName` prints and writes. outputs are STEM.quantised.pal and,
// for an image, STEM.quantised.png, byte for byte the program's; summary is
// the line with the dE00 over the pixels ("NAME: 4096 opaque pixels, 300
// distinct colours quantised to 16, dE00 mean 1.23, largest 4.56"),
// paletteSummary the quantised palette's preview line, rows and sheet the
// quantised palette's; image { width, height, before, after } holds the
// decoded pixels and the quantised ones as the hardware shows them (null for
// a palette). options is { dither, colour0, tiles, cell }: colour0 "RRGGBB"
// or "#RRGGBB", empty or missing for none; tiles "PxC" for --quantise PxC
// (n is then unused), the result's tiles { width, height, palettes } each
// tile's palette row by row (null otherwise); cell the sheet's, 32 when
// missing.
val quantise_with(const std::string& file_name, const val& bytes, int colours, const val& options) {
    WebQuantiseOptions choices;
    if (!options.isUndefined() && !options.isNull()) {
        choices.dither = options["dither"].isTrue();
        if (options["colour0"].isString()) choices.colour0 = options["colour0"].as<std::string>();
        if (options["tiles"].isString()) choices.tiles = options["tiles"].as<std::string>();
        if (options["cell"].isNumber()) choices.cell = options["cell"].as<std::int32_t>();
    }
    return preview_value(web_quantise(file_name, bytes_of(bytes), colours, choices));
}

val quantise(const std::string& file_name, const val& bytes, int colours) {
    return quantise_with(file_name, bytes, colours, val::undefined());
}

// paletteText(colours) -> Uint8Array: a JASC-PAL palette of [r, g, b]
// colours, written as the preview writes STEM.encoded.pal.
val palette_text(const val& colours) { return uint8_array(web_palette_text(colours_of(colours))); }

// fileMessage(bytes, previewError, closing) -> string: the page's one
// message for a file the preview or tonemill refused (web_messages.hpp).
std::string file_message(const val& bytes, const std::string& preview_error, const std::string& closing) {
    return web_file_message(bytes_of(bytes), preview_error, closing);
}

// sizeMessage(size) -> string: why a file of size bytes is not read; empty
// when it is within the limit.
std::string size_message(double size) {
    return web_size_message(static_cast<std::uint64_t>(size), web_most_input_bytes());
}

// grouped(text) -> text with its large numbers grouped by threes.
std::string grouped(const std::string& text) { return web_grouped(text); }

// keepList(text, count) -> { indices, text, error }: the Keep field read as
// tonemill-preview reads --keep, for a palette of count colours.
val keep_list(const std::string& text, int count) {
    const WebKeep keep = web_keep_list(text, static_cast<std::size_t>(count < 0 ? 0 : count));
    val indices = val::array();
    for (const std::int32_t index : keep.indices) indices.call<void>("push", index);
    val result = val::object();
    result.set("indices", indices);
    result.set("text", keep.text);
    result.set("error", keep.error);
    return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(tonemill) {
    emscripten::function("limits", &limits);
    emscripten::function("convert", &convert);
    // Overloaded by the number of arguments: the options may be left out.
    emscripten::function("preview", &preview);
    emscripten::function("preview", &preview_with);
    emscripten::function("open", &open);
    emscripten::function("previewColours", &preview_colours);
    emscripten::function("fit", &fit);
    emscripten::function("fit", &fit_with);
    emscripten::function("quantise", &quantise);
    emscripten::function("quantise", &quantise_with);
    emscripten::function("paletteText", &palette_text);
    emscripten::function("editedFiles", &edited_files);
    emscripten::function("indexedPixels", &indexed_sprite);
    emscripten::function("paintIndexed", &paint_sprite);
    emscripten::function("fileMessage", &file_message);
    emscripten::function("sizeMessage", &size_message);
    emscripten::function("grouped", &grouped);
    emscripten::function("keepList", &keep_list);
}
