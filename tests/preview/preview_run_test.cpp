#include "preview/preview_run.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/palette_format.hpp"
#include "platform/platform.hpp"
#include "png_bytes.hpp"

namespace {

// Grey x packs to luma x with both chroma fields 8: entry x * 256 + 0x88.
std::string greys_palette() {
    std::string text = "JASC-PAL\r\n0100\r\n16\r\n";
    for (int x = 0; x < 16; ++x) text += std::to_string(x) + " " + std::to_string(x) + " " + std::to_string(x) + "\r\n";
    return text;
}

// What is told apart and what is read are the same bytes: the palette reader,
// which takes a path, never opens the file again, so a file replaced or
// removed since the bytes were read changes nothing.
TEST(PreviewRun, APaletteIsReadFromTheBytesAlreadyRead) {
    const std::string name = "no-such-directory/greys.pal";
    const InputPreview preview = preview_bytes(name, greys_palette(), PreviewSettings());
    ASSERT_EQ("", preview.error);
    EXPECT_EQ(InputKind::palette, preview.kind);
    ASSERT_EQ(16u, preview.rows.size());
    for (int x = 0; x < 16; ++x) EXPECT_EQ(x * 256 + 0x88, preview.rows[static_cast<std::size_t>(x)].entry) << x;
    ASSERT_EQ(2u, preview.outputs.size());
    EXPECT_EQ("no-such-directory/greys.encoded.pal", preview.outputs[0].path);
    // The bytes are no longer served under the name afterwards.
    std::uint64_t length = 0;
    EXPECT_EQ(platform::no_handle, platform::open_for_reading(name, length));
}

// A JASC-PAL palette of five colours, one out of range, padded: STEM.jasc.pal
// holds the numbers as tonemill read them, then copies of the last colour, and
// the outputs are the ones output_paths lists.
TEST(PreviewRun, APaddedPaletteWrittenAsTonemillReadIt) {
    const std::string text = "JASC-PAL\r\n0100\r\n5\r\n-5 300 0\r\n1 1 1\r\n2 2 2\r\n3 3 3\r\n4.5 4 4\r\n";
    PreviewSettings settings;
    settings.pad = true;
    settings.jasc = true;
    settings.fit = true;
    const InputPreview preview = preview_bytes("few.pal", text, settings);
    ASSERT_EQ("", preview.error);
    EXPECT_EQ(5u, preview.padded_from);
    std::vector<std::string> paths;
    for (const OutputFile& output : preview.outputs) paths.push_back(output.path);
    EXPECT_EQ(output_paths("few.pal", InputKind::palette, settings), paths);
    std::string expected = "JASC-PAL\r\n0100\r\n16\r\n-5 300 0\r\n1 1 1\r\n2 2 2\r\n3 3 3\r\n";
    for (int i = 4; i < 16; ++i) expected += "4 4 4\r\n";  // 4.5 rounds to even
    ASSERT_EQ(4u, preview.outputs.size());
    EXPECT_EQ(expected, preview.outputs[2].bytes);
    EXPECT_FALSE(preview.merged);

    settings.pad = false;
    EXPECT_EQ("5 colours; tonemill takes 16 or 256; --pad fills it up", preview_bytes("few.pal", text, settings).error);
}

// The reading alone says what --jasc says of a palette, with --pad and
// without.
TEST(PreviewRun, APalettesReadingSaysWhatItsPreviewSays) {
    const std::string few = "JASC-PAL\r\n0100\r\n5\r\n1 1 1\r\n2 2 2\r\n3 3 3\r\n4 4 4\r\n5 5 5\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"greys.pal", greys_palette()},
        {"few.pal", few},
        {"three.gpl", "GIMP Palette\n1 2 3\n4 5 6\n7 8 9\n"},
        {"notes.pal", "shopping list\n"},
        {"none.pal", "JASC-PAL\r\n0100\r\n0\r\n"},
    };
    for (const auto& input : inputs) {
        for (const bool pad : {false, true}) {
            SCOPED_TRACE(std::string(input.name) + (pad ? " with --pad" : ""));
            PreviewSettings settings;
            settings.jasc = true;
            settings.pad = pad;
            EXPECT_EQ(preview_bytes(input.name, input.bytes, settings).error,
                      palette_read_error(input.name, input.bytes, settings));
        }
    }
}

// With --fit a palette of another format is also written in that format,
// with the fitted colours of its own count; a JASC-PAL palette is not
// written twice.
TEST(PreviewRun, AFittedPaletteKeepsItsOwnFormatToo) {
    const std::string riff_colours("\x01\x02\x03\x01\xFF\x80\x07\x02", 8);
    const std::string riff = std::string("RIFF\x18\0\0\0PAL data\x0C\0\0\0\0\x03\x02\0", 24) + riff_colours;
    const struct {
        const char* name;
        std::string bytes;
        PaletteFormat format;
        const char* own_name;  // empty for none
    } cases[] = {
        {"gfx/warm.gpl", "GIMP Palette\nName: Warm\n255 0 0 Red\n255 128 0\n# yellow\n255 255 0\n", PaletteFormat::gpl,
         "out/warm.fitted.gpl"},
        {"gfx/warm.pal", riff, PaletteFormat::riff, "out/warm.fitted.riff.pal"},
        {"gfx/warm.pal", "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n255 128 0\r\n255 255 0\r\n", PaletteFormat::other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own_name);
        PreviewSettings settings;
        settings.fit = true;
        settings.pad = true;
        settings.output_directory = "out";
        const InputPreview preview = preview_bytes(c.name, c.bytes, settings);
        ASSERT_EQ("", preview.error);
        std::vector<std::string> paths;
        for (const OutputFile& output : preview.outputs) paths.push_back(output.path);
        EXPECT_EQ(output_paths(c.name, InputKind::palette, settings, c.format), paths);
        ASSERT_EQ(std::string(c.own_name).empty() ? 3u : 4u, paths.size());
        if (paths.size() < 4) continue;
        EXPECT_EQ(c.own_name, paths.back());
        // Read back, the file gives the first fitted colours, as many as it had.
        const PaletteRead read = read_palette_as(c.format, preview.outputs.back().bytes);
        ASSERT_EQ("", read.error);
        const std::size_t own = c.format == PaletteFormat::riff ? 2 : 3;
        ASSERT_EQ(16u, preview.fit.colours.size());
        ASSERT_EQ(own, read.colours.size());
        for (std::size_t i = 0; i < own; ++i) {
            const Colour& fitted = preview.fit.colours[i];
            EXPECT_EQ((std::vector<int>{fitted.red, fitted.green, fitted.blue}),
                      (std::vector<int>{read.colours[i].red, read.colours[i].green, read.colours[i].blue}));
        }
    }
}

// tonemill reads a JASC-PAL colour line that is not there as 0 0 0, and the
// preview reads it so too, with a note; it is no error.
TEST(PreviewRun, AJascPaletteShortOfColourLinesGetsANote) {
    const std::string header = "JASC-PAL\r\n0100\r\n";
    std::string fifteen = header + "16\r\n";
    for (int i = 1; i <= 15; ++i) fifteen += "9 9 9\r\n";
    const struct {
        std::string bytes;
        bool pad;
        std::size_t zeros;  // colours read as 0 0 0 from the end
        const char* note;
    } cases[] = {
        {header + "16\r\n180 189 246\r\n1 2 3\r\n", false, 14,
         "holds 2 colour lines; colours 2 to 15 are read as 0 0 0"},
        {header + "16\r\n180 189 246", false, 15, "holds 1 colour line; colours 1 to 15 are read as 0 0 0"},
        {header + "16\r\n", false, 16, "holds no colour lines; colours 0 to 15 are read as 0 0 0"},
        {header + "16\r\n1 2 3\r\n\x1a" + "4 5 6\r\n", false, 15,
         "holds 1 colour line; colours 1 to 15 are read as 0 0 0"},
        {fifteen, false, 1, "holds 15 colour lines; colour 15 is read as 0 0 0"},
        {fifteen + "9 9 9", false, 0, ""},
        {header + "7\r\n1 2 3\r\n4 5 6\r\n", true, 14, "holds 2 colour lines; colours 2 to 6 are read as 0 0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        PreviewSettings settings;
        settings.pad = c.pad;
        const InputPreview preview = preview_bytes("short.pal", c.bytes, settings);
        EXPECT_EQ("", preview.error);
        EXPECT_EQ(c.note, preview.note);
        ASSERT_EQ(16u, preview.rows.size());
        for (std::size_t i = 16 - c.zeros; i < 16; ++i) EXPECT_EQ(0x88, preview.rows[i].entry) << i;
        if (c.zeros < 16) {
            EXPECT_NE(0x88, preview.rows[15 - c.zeros].entry);
        }
    }
}

// A PNG chunk: length, type, data and the CRC-32 of type and data.
std::string png_chunk(const std::string& type, const std::string& data) {
    std::string chunk;
    for (const int shift : {24, 16, 8, 0}) chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    const std::string covered = type + data;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : covered) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    chunk += covered;
    for (const int shift : {24, 16, 8, 0}) chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

// An indexed PNG of 8 x 8 pixels over a PLTE of 16 greys, put together chunk
// by chunk so that each case can change one; the offsets of the chunks follow
// from their sizes: IHDR at 8, then each chunk takes 12 bytes and its data.
struct Layout {
    std::string bytes = std::string("\x89PNG\r\n\x1A\n", 8);
    void add(const std::string& type, const std::string& data) { bytes += png_chunk(type, data); }
};

const std::string header_8x8("\0\0\0\x08\0\0\0\x08\x08\x03\0\0\0", 13);

std::string sixteen_greys() {
    std::string plte;
    for (int i = 0; i < 16; ++i) plte += std::string(3, static_cast<char>(i * 17));
    return plte;
}

// The rows of indices, each after filter byte 0, compressed by zlib with no
// compression: a stored block is the 0x78 0x01 header, the block's header
// byte, its length and that length's complement, the bytes and the Adler-32.
std::string stored_idat(const std::string& raw) {
    std::string stream("\x78\x01\x01", 3);
    const std::size_t n = raw.size();
    stream += {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), static_cast<char>(~n & 0xFF),
               static_cast<char>((~n >> 8) & 0xFF)};
    stream += raw;
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    for (const int shift : {24, 16, 8, 0}) stream += static_cast<char>((adler >> shift) & 0xFF);
    return stream;
}

std::string rows_of(char index) {
    std::string raw;
    for (int y = 0; y < 8; ++y) raw += '\0' + std::string(8, index);
    return raw;
}

// Whether a PNG is taken, and with what reason, is the decoder's to say, the
// same for a plain preview, --jasc and --fit; nothing is written for one it
// refuses.
TEST(PreviewRun, APngIsTakenOrRefusedAlikeInEveryMode) {
    const std::string plte = sixteen_greys();
    const std::string idat = stored_idat(rows_of(1));
    // IHDR at 8 (25 bytes), PLTE at 33 (60 bytes), the next chunk at 93.
    const std::size_t after_plte = 93;
    const std::size_t after_idat = after_plte + 12 + idat.size();
    const auto build = [&](const std::vector<std::pair<std::string, std::string>>& chunks) {
        Layout png;
        for (const auto& [type, data] : chunks) png.add(type, data);
        return png.bytes;
    };
    const std::string good = build({{"IHDR", header_8x8}, {"PLTE", plte}, {"IDAT", idat}, {"IEND", ""}});
    std::string bad_text_crc = build(
        {{"IHDR", header_8x8}, {"PLTE", plte}, {"IDAT", idat}, {"tEXt", std::string("a\0b", 3)}, {"IEND", ""}});
    bad_text_crc[after_idat + 14] ^= 1;  // the tEXt chunk's CRC, after its 3 bytes of data
    // 8192 x 8192 in the IHDR: the stream holds 8 rows of 8.
    const std::string eight_k = build({{"IHDR", std::string("\0\0\x20\0\0\0\x20\0\x08\x03\0\0\0", 13)}, {"PLTE", plte},
                     {"IDAT", idat}, {"IEND", ""}});
    const std::string start = "broken PNG image: ";
    const struct {
        const char* name;
        std::string bytes;
        std::string error;  // empty: taken
    } cases[] = {
        {"sound", good, ""},
        {"two zero bytes after IEND", good + std::string(2, '\0'),
         start + "byte " + std::to_string(good.size()) + ": 2 bytes after IEND"},
        {"a tEXt with a bad CRC", bad_text_crc,
         start + "byte " + std::to_string(after_idat) + ": chunk tEXt: invalid chunk checksum"},
        {"no IEND", good.substr(0, good.size() - 12), start + "the file ends without IEND"},
        {"two PLTE chunks", build({{"IHDR", header_8x8}, {"PLTE", plte}, {"PLTE", plte}, {"IDAT", idat}, {"IEND", ""}}),
         start + "byte " + std::to_string(after_plte) + ": a second PLTE chunk"},
        {"a tRNS longer than PLTE",
         build({{"IHDR", header_8x8}, {"PLTE", plte}, {"tRNS", std::string(20, '\x80')}, {"IDAT", idat}, {"IEND", ""}}),
         start + "byte " + std::to_string(after_plte) + ": tRNS of 20 alphas for a PLTE of 16 colours"},
        {"a tRNS before PLTE",
         build({{"IHDR", header_8x8}, {"tRNS", std::string(4, '\x80')}, {"PLTE", plte}, {"IDAT", idat}, {"IEND", ""}}),
         start + "byte 33: tRNS before PLTE"},
        {"pixels of colour 200 in a PLTE of 16",
         build({{"IHDR", header_8x8}, {"PLTE", plte}, {"IDAT", stored_idat(rows_of('\xC8'))}, {"IEND", ""}}),
         start + "the pixel at x 0, y 0 has index 200, past the 16 colours of PLTE"},
        {"8192 x 8192 with the pixels of 8 rows", eight_k, start + "IDAT stream too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool jasc : {false, true}) {
            for (const bool fit : {false, true}) {
                SCOPED_TRACE(std::string(jasc ? "--jasc " : "") + (fit ? "--fit" : ""));
                PreviewSettings settings;
                settings.jasc = jasc;
                settings.fit = fit;
                const InputPreview preview = preview_bytes("sprite.png", c.bytes, settings);
                EXPECT_EQ(c.error, preview.error);
                EXPECT_FALSE(preview.usage);
                if (!c.error.empty()) {
                    EXPECT_TRUE(preview.outputs.empty());
                }
                // What the page asks before it previews a sprite as a palette.
                if (jasc || fit) {
                    EXPECT_EQ(c.error, palette_read_error("sprite.png", c.bytes, settings));
                }
            }
        }
    }
}

// --keep names the input's own colours: with --pad, an index into the
// copies that fill it up is past its last colour, a usage error, in a
// palette and in an indexed PNG's PLTE alike.
TEST(PreviewRun, KeepNamesOnlyTheInputsOwnColours) {
    const std::string seven = "GIMP Palette\n10 20 30\n200 10 10\n10 200 10\n10 10 200\n90 90 90\n250 250 0\n77 51 117\n";
    std::string ten_entries;
    for (int i = 0; i < 10; ++i) ten_entries += {static_cast<char>(i * 20), static_cast<char>(i * 9), 'x'};
    const std::string sprite = png_bytes::make(2, 1, 4, 3, {std::string(1, '\x09')}, ten_entries);
    const std::string past_six = "past the palette's last colour, 6; colours 7 to 15 are copies made by --pad";
    const struct {
        const char* name;
        const std::string& bytes;
        const char* keep;
        std::string error;
    } cases[] = {
        {"s.gpl", seven, "6", ""},
        {"s.gpl", seven, "0,7", "--keep names colour 7, " + past_six},
        {"s.gpl", seven, "10", "--keep names colour 10, " + past_six},
        {"s.gpl", seven, "2-12", "--keep names colour 7, " + past_six},
        {"sprite.png", sprite, "9", ""},
        {"sprite.png", sprite, "12",
         "--keep names colour 12, past the palette's last colour, 9; colours 10 to 15 are copies made by --pad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " --keep " + c.keep);
        PreviewSettings settings;
        settings.pad = true;
        settings.fit = true;
        settings.keep = parse_keep_list(c.keep);
        const InputPreview preview = preview_bytes(c.name, c.bytes, settings);
        EXPECT_EQ(c.error, preview.error);
        EXPECT_EQ(!c.error.empty(), preview.usage);
        EXPECT_EQ(c.error.empty(), preview.fit.colours.size() == 16);
    }
}

}  // namespace
