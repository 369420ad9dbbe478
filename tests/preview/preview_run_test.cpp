#include "preview/preview_run.hpp"

#include <gtest/gtest.h>

#include "platform/platform.hpp"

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

}  // namespace
