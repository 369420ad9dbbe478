/*
 * Picks a palette's format, reads it, and explains why a .pal file was refused. recognise_palette
 * tries signatures before the extension, so the bytes win over the name. read_palette_as hands the
 * bytes to one reader per format. unrecognised_palette_reason probes a .pal file with the same
 * readers and signature checks to suggest a name under which it would read.
 */
#include "formats/palette_format.hpp"

#include "formats/act_palette.hpp"
#include "formats/bytes_and_text.hpp"
#include "formats/gpl_palette.hpp"
#include "formats/hex_palette.hpp"
#include "formats/jasc_header.hpp"
#include "formats/paint_net_palette.hpp"
#include "formats/png_palette.hpp"
#include "formats/riff_palette.hpp"
#include "formats/text_lines.hpp"

namespace {

// Bytes no text palette holds: a zero byte, or another control character
// than tab, CR, LF and Ctrl-Z.
bool looks_binary(std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Tab, CR, LF and Ctrl-Z count as text. Any other byte below 0x20, or DEL, marks the bytes
        // as binary. Bytes from 0x80 up do not, so UTF-8 text passes.
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != 0x1A) return true;
        if (b == 0x7F) return true;
    }
    return false;
}

// True when the reader takes the bytes and finds at least one colour.
bool reads_as(PaletteRead (*reader)(std::string_view), std::string_view bytes) {
    const PaletteRead read = reader(bytes);
    // A read with no error and no colours, as from a blank file, is not a match.
    return read.error.empty() && !read.colours.empty();
}

}  // namespace

PaletteFormat recognise_palette(std::string_view bytes, std::string_view file_name) {
    // Signatures come before the name, so a PNG named .act is still read as PNG.
    if (has_png_signature(bytes)) return PaletteFormat::png;
    if (has_riff_palette_signature(bytes)) return PaletteFormat::riff;
    if (has_gpl_signature(bytes)) return PaletteFormat::gpl;
    // A JASC-PAL first line gives other for tonemill's own reader. Checking it before the
    // extension keeps a JASC file named .txt from being read as Paint.NET.
    if (has_jasc_header(bytes)) return PaletteFormat::other;
    const std::string extension = extension_of(file_name);
    if (extension == ".gpl") return PaletteFormat::gpl;
    if (extension == ".hex") return PaletteFormat::hex;
    if (extension == ".txt") return PaletteFormat::paint_net;
    if (extension == ".act") return PaletteFormat::act;
    return PaletteFormat::other;
}

std::string format_name(PaletteFormat format) {
    switch (format) {
        case PaletteFormat::gpl: return "GIMP palette";
        case PaletteFormat::hex: return "hex palette";
        case PaletteFormat::paint_net: return "Paint.NET palette";
        case PaletteFormat::act: return "Photoshop colour table";
        case PaletteFormat::riff: return "RIFF palette";
        case PaletteFormat::png: return "indexed PNG image";
        case PaletteFormat::other: break;
    }
    return "palette";
}

std::string format_extension(PaletteFormat format) {
    switch (format) {
        case PaletteFormat::gpl: return ".gpl";
        case PaletteFormat::hex: return ".hex";
        case PaletteFormat::paint_net: return ".txt";
        case PaletteFormat::act: return ".act";
        // Not ".pal" alone: a RIFF palette is found by its signature, while a name ending in .pal
        // is otherwise taken for JASC-PAL.
        case PaletteFormat::riff: return ".riff.pal";
        case PaletteFormat::png: return ".png";
        case PaletteFormat::other: break;
    }
    return std::string();
}

PaletteRead read_palette_as(PaletteFormat format, std::string_view bytes) {
    switch (format) {
        case PaletteFormat::gpl: return read_gpl_palette(bytes);
        case PaletteFormat::hex: return read_hex_palette(bytes);
        case PaletteFormat::paint_net: return read_paint_net_palette(bytes);
        case PaletteFormat::act: return read_act_palette(bytes);
        case PaletteFormat::riff: return read_riff_palette(bytes);
        case PaletteFormat::png: return read_png_palette(bytes);
        case PaletteFormat::other: break;
    }
    return palette_failure("not a palette in a format read here");
}

std::size_t jasc_colour_lines(std::string_view bytes) {
    // With no Ctrl-Z, find gives npos and substr keeps every byte.
    bytes = bytes.substr(0, bytes.find('\x1a'));  // as tonemill's reader ends the data
    std::size_t lines = 0;
    for (const char c : bytes) lines += c == '\n' ? 1 : 0;
    // "JASC-PAL\n0100\n2\n1 2 3\n4 5 6" has four LFs plus an unterminated last line: 5 lines, so 2
    // colour lines.
    if (!bytes.empty() && bytes.back() != '\n') ++lines;
    // Three lines or fewer give 0 rather than wrapping below zero.
    return lines > 3 ? lines - 3 : 0;
}

std::string unrecognised_palette_reason(std::string_view bytes, std::string_view file_name) {
    if (extension_of(file_name) != ".pal") return std::string();
    const std::string size = std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes");
    if (bytes.empty()) return "an empty file, not a palette";
    // Bytes 8 to 11 are the RIFF form type, quoted so the message shows what form the file has.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF")) {
        return "a RIFF file of form " + shown_line(bytes.substr(8, 4)) +
               ", not a palette (a RIFF palette's is \"PAL \")";
    }
    // The three-byte mark is skipped and the JASC check asked again, so this advice is only given
    // for a file the reader would take without the mark.
    if (has_byte_order_mark(bytes) && has_jasc_header(bytes.substr(3))) {
        return "a JASC-PAL palette behind a UTF-8 byte-order mark, which tonemill does not read; save it without one";
    }
    if (looks_binary(bytes)) {
        // 768 and 772 are the two sizes read_act_palette accepts.
        if (bytes.size() == 768 || bytes.size() == 772) {
            return "a binary palette without a header (" + size + "); if it is a Photoshop colour table, name it .act";
        }
        return "a binary file without a palette header (" + size + ")";
    }
    // Tried only after the binary test, so these readers see text. Lines of 6 and of 8 digits
    // exclude each other, and a match needs at least one colour, so at most one of the two
    // suggestions applies.
    if (reads_as(read_hex_palette, bytes)) {
        return "lines of 6 hex digits without a JASC-PAL header; if it is a hex palette, name it .hex";
    }
    if (reads_as(read_paint_net_palette, bytes)) {
        return "lines of 8 hex digits without a JASC-PAL header; if it is a Paint.NET palette, name it .txt";
    }
    TextLines lines(bytes);
    std::string_view first;
    lines.next(first);
    // Only the first line is quoted, cut to 40 characters by shown_line.
    return "a text file whose first line " + shown_line(first) +
           " is not JASC-PAL, GIMP Palette or any other palette's header";
}
