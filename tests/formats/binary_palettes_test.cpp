/*
 * Tests the Photoshop colour table reader and the RIFF palette reader on byte strings built in
 * memory. Small helpers write little-endian integers, a full 256-colour table whose colour i is
 * (i, 255 - i, i / 2), and RIFF forms assembled from chunks with their pad bytes. Accepted input
 * is checked by comparing rgb_list of the colours read against an expected list. Refused input is
 * checked against the exact error text, and no colours may come back with it.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "formats/act_palette.hpp"
#include "formats/colour_list.hpp"
#include "formats/riff_palette.hpp"

namespace {

// Writes the low bytes of value least significant first, one char per byte, so only the low 8 bits
// of each shift survive; value 0x0300 with bytes 2 gives 0x00 then 0x03.
std::string little_endian(std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i));
    return text;
}

// A colour table: colour i is (i, 255 - i, i / 2).
std::string act_table() {
    std::string table;
    // Three bytes per colour, so the 256 colours make exactly the 768 bytes of a table without a
    // count.
    for (int i = 0; i < 256; ++i) table += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
    return table;
}

// The expected colours for the first count entries, built from the same formula as act_table so
// the two stay in step.
std::vector<Rgb> act_colours(int count) {
    std::vector<Rgb> colours;
    for (int i = 0; i < count; ++i) colours.push_back({i, 255 - i, i / 2});
    return colours;
}

// A RIFF palette with the given chunks after "PAL ".
std::string riff(const std::string& chunks) {
    // The form's size counts "PAL " and the chunks, everything after the first 8 bytes. One data
    // chunk with one colour is 16 bytes, so the size is 20 and the file is 28.
    return "RIFF" + little_endian(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "PAL " + chunks;
}

std::string chunk(const std::string& name, const std::string& data) {
    // The size field counts only the data. An odd-length chunk gets one zero pad byte so the next
    // chunk starts on an even offset: "abc" takes 4 + 4 + 3 + 1 = 12 bytes.
    return name + little_endian(static_cast<std::uint32_t>(data.size()), 4) + data + std::string(data.size() % 2, '\0');
}

// Version and count are two bytes each, then four bytes per colour, so one colour makes 8 bytes of
// data.
std::string data_chunk(const std::string& colours, std::uint32_t count, std::uint32_t version = 0x0300) {
    return chunk("data", little_endian(version, 2) + little_endian(count, 2) + colours);
}

TEST(ActPalette, ReadsTheWholeTableOrItsCount) {
    const PaletteRead whole = read_act_palette(act_table());
    EXPECT_EQ("", whole.error);
    EXPECT_EQ(act_colours(256), rgb_list(whole.colours));
    // The count and transparent index follow the table high byte first, unlike the RIFF fields;
    // 0xFFFF marks no transparent index.
    for (const int count : {1, 16, 255, 256}) {
        SCOPED_TRACE(count);
        // The transparent index (here 3, or none) is not part of the colours.
        const std::string counted = act_table() + static_cast<char>(count >> 8) + static_cast<char>(count) +
                                    (count == 16 ? std::string("\0\3", 2) : std::string("\xFF\xFF"));
        const PaletteRead read = read_act_palette(counted);
        EXPECT_EQ("", read.error);
        EXPECT_EQ(act_colours(count), rgb_list(read.colours));
    }
    // A count of 0 after the table must give an empty colour list.
    EXPECT_TRUE(read_act_palette(act_table() + std::string(4, '\0')).colours.empty());
}

TEST(ActPalette, RefusesOtherSizesAndCounts) {
    const std::string sizes = " bytes; a Photoshop colour table has 768, or 772 with its count";
    // Only 768 and 772 bytes are sizes of a table, so 771, one short of a counted table, is
    // refused with the rest.
    EXPECT_EQ("0" + sizes, read_act_palette("").error);
    EXPECT_EQ("767" + sizes, read_act_palette(act_table().substr(1)).error);
    EXPECT_EQ("769" + sizes, read_act_palette(act_table() + "x").error);
    EXPECT_EQ("771" + sizes, read_act_palette(act_table() + std::string("\0\x10\0", 3)).error);
    // The bytes 0x01 0x01 are a count of 257, one past the table.
    EXPECT_EQ("byte 768: a count of 257 colours; a Photoshop colour table holds 256 at most",
              read_act_palette(act_table() + std::string("\x01\x01\xFF\xFF")).error);
    EXPECT_EQ("byte 768: a count of 65535 colours; a Photoshop colour table holds 256 at most",
              read_act_palette(act_table() + std::string("\xFF\xFF\xFF\xFF")).error);
    // 999 = 0x03E7 and 16 = 0x0010; the index names a colour, so the count's last is 15.
    EXPECT_EQ("byte 770: a transparent index of 999, past the table's 16 colours (0xFFFF for none)",
              read_act_palette(act_table() + std::string("\0\x10\x03\xE7", 4)).error);
    EXPECT_EQ("byte 770: a transparent index of 16, past the table's 16 colours (0xFFFF for none)",
              read_act_palette(act_table() + std::string("\0\x10\0\x10", 4)).error);
    // Index 15 names the last of 16 colours, so it is accepted.
    EXPECT_EQ("", read_act_palette(act_table() + std::string("\0\x10\0\x0F", 4)).error);
}

TEST(RiffPalette, ReadsTheDataChunkWhereverItIs) {
    // Each colour is red, green, blue and a flags byte, and the flags are not part of the expected
    // colours.
    const std::string two = std::string("\x01\x02\x03\x00\xFF\x80\x07\x04", 8);  // flags 0 and 4
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Rgb> colours;
    } cases[] = {
        {"data alone", riff(data_chunk(two, 2)), {{1, 2, 3}, {255, 128, 7}}},
        {"an odd chunk and its pad byte before",
         riff(chunk("LIST", "abc") + data_chunk(two, 2)),
         {{1, 2, 3}, {255, 128, 7}}},
        {"an empty chunk after", riff(data_chunk(two, 2) + chunk("JUNK", "")), {{1, 2, 3}, {255, 128, 7}}},
        {"no colours", riff(data_chunk("", 0)), {}},
        // Some writers leave off the pad byte after the last chunk, counted in
        // the form's size or not.
        {"an odd last chunk without its pad byte",
         riff(data_chunk(two, 2) + chunk("JUNK", "abc")).substr(0, 8 + 4 + 20 + 11),
         {{1, 2, 3}, {255, 128, 7}}},
        {"the same, the pad byte not counted either",
         "RIFF" + little_endian(4 + 20 + 11, 4) + "PAL " + data_chunk(two, 2) + "JUNK" + little_endian(3, 4) + "abc",
         {{1, 2, 3}, {255, 128, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRead read = read_riff_palette(c.bytes);
        EXPECT_EQ("", read.error);
        EXPECT_EQ(c.colours, rgb_list(read.colours));
    }
}

TEST(RiffPalette, NamesTheByteWhereItStopsBeingOne) {
    const std::string one("\x01\x02\x03\x00", 4);
    std::string long_form = riff(data_chunk(one, 1));
    // Raising the size's low byte by 2 makes the form claim 30 bytes against a 28-byte file.
    long_form[4] = static_cast<char>(long_form[4] + 2);
    std::string runs_past = riff(data_chunk(one, 1));
    // Byte 16 is the low byte of the data chunk's size, after "RIFF", the form size, "PAL " and
    // "data". Setting it to 9 claims one byte more than the 8 left.
    runs_past[16] = 9;
    std::string even_last_cut = riff(data_chunk(one, 1) + chunk("JUNK", "ab"));
    // JUNK has an even length, so it has no pad byte. Cutting its last byte leaves real data
    // missing, which is refused, unlike a missing pad.
    even_last_cut.pop_back();
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"no signature", std::string("RIFF\4\0\0\0WAVE", 12),
         "byte 0: a RIFF palette starts with \"RIFF\", its size and \"PAL \""},
        {"short", "RIFF", "byte 0: a RIFF palette starts with \"RIFF\", its size and \"PAL \""},
        {"form size past the end", long_form, "byte 4: the RIFF form's size says 30 bytes, the file has 28"},
        {"bytes after the form", riff(data_chunk(one, 1)) + "xx",
         "byte 4: the RIFF form's size says 28 bytes, the file has 30"},
        {"chunk past the end", runs_past, "byte 12: RIFF chunk \"data\" of 9 bytes runs past the end of the file"},
        {"chunk header cut", riff(data_chunk(one, 1) + "JUN"), "byte 28: a RIFF chunk's header is cut short"},
        {"an even last chunk a byte short", even_last_cut,
         "byte 28: RIFF chunk \"JUNK\" of 2 bytes runs past the end of the file"},
        {"no data chunk", riff(chunk("LIST", "abcd")), "a RIFF palette without a \"data\" chunk"},
        {"two data chunks", riff(data_chunk(one, 1) + data_chunk(one, 1)),
         "byte 28: a second \"data\" chunk in a RIFF palette"},
        {"an empty data chunk", riff(chunk("data", "")),
         "byte 16: a RIFF palette's data chunk of 0 bytes has no room for its version and count"},
        {"version", riff(data_chunk(one, 1, 0x0100)), "byte 20: RIFF palette version 0x0100, not 0x0300"},
        {"count past the data", riff(data_chunk(one, 2)),
         "byte 16: a RIFF palette's data chunk of 8 bytes, where 2 colours take 12"},
        {"data past the count", riff(data_chunk(one + one, 1)),
         "byte 16: a RIFF palette's data chunk of 12 bytes, where 1 colour takes 8"},
        {"largest count", riff(data_chunk(one, 0xFFFF)),
         "byte 16: a RIFF palette's data chunk of 8 bytes, where 65535 colours take 262144"},
    };
    // Every refusal must come with an empty colour list, not with the colours read before the
    // error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteRead read = read_riff_palette(c.bytes);
        EXPECT_EQ(c.error, read.error);
        EXPECT_TRUE(read.colours.empty());
    }
}

}  // namespace
