// Arbitrary bytes as a palette file of every format the preview reads besides
// JASC-PAL: recognised under each name, read by every reader, and as a PNG,
// its palette replaced. Whatever the bytes:
// - a reader gives colours in 0..255 and no reason, or a reason of printable
//   ASCII and no colours; a hex or Paint.NET palette has one colour for each
//   line that a line model says is a colour;
// - recognition gives the format whose reader the name or signature asks for,
//   and a .pal file that no format takes gets a printable reason;
// - a PNG whose palette reads is rewritten with other colours into a file of
//   the same length that differs only in PLTE's data and CRC and reads back
//   as those colours; written with its own colours it is the same file;
// - --pad keeps the colours and fills up with the last one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/act_palette.hpp"
#include "formats/gpl_palette.hpp"
#include "formats/hex_palette.hpp"
#include "formats/paint_net_palette.hpp"
#include "formats/palette_count.hpp"
#include "formats/palette_format.hpp"
#include "formats/png_palette.hpp"
#include "formats/riff_palette.hpp"
#include "fuzz_support.hpp"

namespace {

bool printable(const std::string& text) {
    for (const char c : text) {
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

bool same(const Colour& one, const Colour& other) {
    return one.red == other.red && one.green == other.green && one.blue == other.blue;
}

void check_read(const PaletteRead& read) {
    if (!read.error.empty()) {
        FUZZ_CHECK(read.colours.empty(), "colours beside a reason");
        FUZZ_CHECK(printable(read.error), "a reason that is not printable ASCII");
        return;
    }
    FUZZ_CHECK(read.colours.size() <= most_colours, "more colours than any palette holds");
    for (const Colour& c : read.colours) {
        FUZZ_CHECK(c.red >= 0 && c.red <= 255 && c.green >= 0 && c.green <= 255 && c.blue >= 0 && c.blue <= 255,
                   "a colour component outside 0..255");
    }
    const std::vector<Colour> padded = pad_palette(read.colours);
    FUZZ_CHECK(padded.size() == padded_count(read.colours.size()), "padded to another count");
    for (std::size_t i = 0; i < padded.size(); ++i) {
        FUZZ_CHECK(same(padded[i], i < read.colours.size() ? read.colours[i] : read.colours.back()),
                   "padding changed a colour or used another than the last");
    }
    FUZZ_CHECK(count_message(padded.size()).empty() == takes_count(padded.size()), "a count message for 16 or 256");
}

// The lines of the bytes as the text formats take them (byte-order mark
// dropped, the data ended by a DOS end-of-file byte, split at LF, one CR
// before it dropped), blanks and tabs trimmed.
std::vector<std::string> model_lines(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string line(bytes.substr(0, lf));
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.erase(0, 1);
        lines.push_back(line);
    }
    return lines;
}

void check_line_count(const PaletteRead& read, std::string_view bytes, bool comments) {
    if (!read.error.empty()) return;
    std::size_t colours = 0;
    for (const std::string& line : model_lines(bytes)) {
        if (!line.empty() && !(comments && line[0] == ';')) ++colours;
    }
    FUZZ_CHECK(colours == read.colours.size(), "a colour count other than the colour lines'");
}

void check_png(std::string_view bytes) {
    const PaletteRead read = read_png_palette(bytes);
    std::string error;
    std::vector<Colour> other;
    for (const Colour& c : read.colours) other.push_back({255 - c.red, c.blue, c.green});
    const std::string fitted = replace_png_palette(bytes, read.error.empty() ? other : std::vector<Colour>{}, error);
    if (!read.error.empty()) {
        FUZZ_CHECK(fitted.empty() && error == read.error, "a palette replaced in a PNG whose palette does not read");
        return;
    }
    FUZZ_CHECK(error.empty() && fitted.size() == bytes.size(), "the replaced PNG has another length");
    const PaletteRead again = read_png_palette(fitted);
    FUZZ_CHECK(again.error.empty() && again.colours.size() == other.size(), "the replaced PNG does not read");
    for (std::size_t i = 0; i < other.size(); ++i) FUZZ_CHECK(same(again.colours[i], other[i]), "not the new colours");
    // The bytes that changed lie within one PLTE chunk's data and CRC.
    std::size_t first = bytes.size(), last = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != fitted[i]) {
            if (first == bytes.size()) first = i;
            last = i;
        }
    }
    if (first < bytes.size()) {
        FUZZ_CHECK(last - first < read.colours.size() * 3 + 4, "bytes changed beyond one chunk's data and CRC");
    }
    FUZZ_CHECK(replace_png_palette(bytes, read.colours, error) == bytes, "its own colours changed the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PaletteRead gpl = read_gpl_palette(bytes);
    const PaletteRead hex = read_hex_palette(bytes);
    const PaletteRead paint_net = read_paint_net_palette(bytes);
    for (const PaletteRead& read : {gpl, hex, paint_net, read_act_palette(bytes), read_riff_palette(bytes)}) {
        check_read(read);
    }
    check_line_count(hex, bytes, false);
    check_line_count(paint_net, bytes, true);
    check_png(bytes);

    for (const char* name : {"a.pal", "a.gpl", "a.hex", "a.txt", "a.act", "a.PNG", "a"}) {
        const PaletteFormat format = recognise_palette(bytes, name);
        if (has_gpl_signature(bytes))
            FUZZ_CHECK(format == PaletteFormat::gpl || format == PaletteFormat::png || format == PaletteFormat::riff,
                       "a GIMP palette not recognised");
        if (has_riff_palette_signature(bytes))
            FUZZ_CHECK(format == PaletteFormat::riff || format == PaletteFormat::png, "a RIFF palette not recognised");
        if (format == PaletteFormat::other) {
            const std::string reason = unrecognised_palette_reason(bytes, name);
            FUZZ_CHECK(reason.empty() == (std::string_view(name) != "a.pal"), "a .pal without a reason");
            FUZZ_CHECK(printable(reason), "a reason that is not printable ASCII");
        } else {
            check_read(read_palette_as(format, bytes));
        }
    }
    return 0;
}
