#include "preview/preview_run.hpp"

#include <gtest/gtest.h>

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

// An indexed PNG's palette is read from its chunks: pixels that cannot be
// decoded stop the preview, never the reading, which decodes none.
TEST(PreviewRun, AnIndexedImagesPaletteIsReadWithoutItsPixels) {
    const std::string header("\0\0\0\x02\0\0\0\x02\x08\x03\0\0\0", 13);
    const std::string five_colours("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0", 15);
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + png_chunk("IHDR", header) +
                            png_chunk("PLTE", five_colours) + png_chunk("IDAT", "no pixels here") +
                            png_chunk("IEND", "");
    PreviewSettings settings;
    settings.jasc = true;
    EXPECT_EQ("5 colours; tonemill takes 16 or 256; --pad fills it up", palette_read_error("five.png", png, settings));
    settings.pad = true;
    EXPECT_EQ("", palette_read_error("five.png", png, settings));
    EXPECT_NE("", preview_bytes("five.png", png, settings).error);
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
