/*
 * Tests for read_array_text, which reads a C declaration of the form const u16 name[] = { ... };
 * into a list of 16-bit entries. On failure it returns a message and the 1-based line of the fault
 * instead. On success error is empty, error_line is 0 and entries holds the values in order. On
 * failure entries is empty. looks_like_array_text decides from the first word alone whether text
 * is meant as such an array.
 */
#include "preview/array_file.hpp"

#include <gtest/gtest.h>

namespace {

// Blanks, tabs, CR, LF and CR LF may sit between any two tokens, and hex digits and the X may be
// either case. Hex may have leading zeros, and a comma before the closing brace is allowed.
TEST(ArrayFile, ReadsTheEntriesWhateverTheBlanksAndLineEnds) {
    const struct {
        const char* text;
        std::vector<std::int32_t> entries;
    } cases[] = {
        {"const u16 dusk_pal[] = { 0x88, 0x1C98, 0xFF88 };\r\n", {0x88, 0x1C98, 0xFF88}},
        {"const u16 dusk_pal[] = { 0x88 };", {0x88}},
        {"const\nu16\tdusk_pal [ ] =\r\n{\n0x88 ,0x1c98,\r\n  0XFF88\n}\n;\n\n", {0x88, 0x1C98, 0xFF88}},
        {"const u16 a[]={0,136,65535};", {0, 0x88, 0xFFFF}},
        {"  \r\n\tconst u16 a_pal[] = { 0x0000, 0xffff, };  ", {0, 0xFFFF}},
        {"const u16 a_pal[] = { 0x00000088 };", {0x88}},
        {"const u16 a_pal[] = { 0x88,  \r\n0x99 };\r\n", {0x88, 0x99}},
        {"const u16 a_pal[] = { 0x88,\r0x99 };\r", {0x88, 0x99}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ArrayFile array = read_array_text(c.text);
        EXPECT_EQ("", array.error);
        // error_line 0 marks success; fault lines start at 1.
        EXPECT_EQ(0, array.error_line);
        EXPECT_EQ(c.entries, array.entries);
    }
}

// The line is where the offending token starts, or for the end of the file, the line after the
// last line break. Decimal with a leading zero is refused instead of being read as octal. Values
// above 0xFFFF are refused however many digits they have, and suffixes and signs are not numbers.
TEST(ArrayFile, EveryFaultNamesItsLine) {
    const struct {
        const char* text;
        std::int32_t line;
        const char* error;
    } cases[] = {
        {"", 1, "expected \"const\", found the end of the file"},
        {"const u8 a_pal[] = { 0x88 };", 1, "expected \"u16\", found \"u8\""},
        {"const u16 [] = { 0x88 };", 1, "expected the array's name, found \"[\""},
        {"const u16 a_pal = { 0x88 };", 1, "expected \"[\", found \"=\""},
        {"const u16 a_pal[] = {\n0x88,\n0x1G };", 3,
         "entry \"0x1G\" is not a number in hexadecimal (0x...) or decimal"},
        {"const u16 a_pal[] = {\r\n0x88,\r\n0x10000 };", 3, "entry \"0x10000\" is larger than 0xFFFF"},
        {"const u16 a_pal[] = { 65536 };", 1, "entry \"65536\" is larger than 0xFFFF"},
        {"const u16 a_pal[] = { 99999999999999999999999 };", 1,
         "entry \"99999999999999999999999\" is larger than 0xFFFF"},
        {"const u16 a_pal[] = { 010 };", 1, "entry \"010\" has a leading zero, which C reads as octal"},
        {"const u16 a_pal[] = { 0x };", 1, "entry \"0x\" has no digits"},
        {"const u16 a_pal[] = { -1 };", 1, "entry \"-1\" is not a number in hexadecimal (0x...) or decimal"},
        {"const u16 a_pal[] = { 0x88u };", 1, "entry \"0x88u\" is not a number in hexadecimal (0x...) or decimal"},
        {"const u16 a_pal[] = {\n0x88\n0x99 };", 3, "expected \",\" or \"}\" after an entry, found \"0x99\""},
        {"const u16 a_pal[] = { 0x88, , 0x99 };", 1, "expected an entry or \"}\", found \",\""},
        {"const u16 a_pal[] = { };", 1, "the array holds no entries"},
        {"const u16 a_pal[] = {\n0x88\n", 3, "expected \",\" or \"}\" after an entry, found the end of the file"},
        {"const u16 a_pal[] = { 0x88 }\n", 2, "expected \";\" after \"}\", found the end of the file"},
        {"const u16 a_pal[] = { 0x88 };\n/* end */\n", 2, "unexpected \"/*\" after the array"},
        {"const u16 a_pal[] = { 0x88 };;", 1, "unexpected \";\" after the array"},
        {"const u16 a_pal[] = { 0x\xff\x01 };", 1, "entry \"0x??\" is not a number in hexadecimal (0x...) or decimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ArrayFile array = read_array_text(c.text);
        EXPECT_EQ(c.line, array.error_line);
        EXPECT_EQ(c.error, array.error);
        // Like the palette readers, a failed read keeps none of the entries it had read before the
        // fault.
        EXPECT_TRUE(array.entries.empty());
    }
}

TEST(ArrayFile, OneToTwoHundredFiftySixEntries) {
    std::string text = "const u16 big_pal[] = { ";
    // Entries are i * 256 in decimal, up to 65280, which fits in 16 bits. A CR LF follows entries
    // 19, 39, up to 239, which makes 12 line breaks in the list.
    for (int i = 0; i < 256; ++i) text += std::to_string(i * 256) + (i % 20 == 19 ? ",\r\n" : ", ");
    const ArrayFile full = read_array_text(text + "};");
    ASSERT_EQ(256u, full.entries.size());
    EXPECT_EQ(255 * 256, full.entries.back());

    // Twelve line breaks come before the 257th entry.
    const ArrayFile over = read_array_text(text + "0x88 };");
    EXPECT_EQ(13, over.error_line);
    EXPECT_EQ("more than 256 entries", over.error);
}

TEST(ArrayFile, ALongWordIsShownCutShort) {
    const ArrayFile array = read_array_text("const u16 a_pal[] = { 0x" + std::string(1000, 'G') + " };");
    // Only a prefix of the 1002-character word is quoted, followed by ....
    EXPECT_EQ("entry \"0xGGGGGGGGGGGGGGGGGGGGGG...\" is not a number in hexadecimal (0x...) or decimal", array.error);
}

TEST(ArrayFile, TextIsMeantAsAnArrayWhenItsFirstWordIsConst) {
    // Leading blanks and line ends are skipped. The first word must be exactly const, so constant,
    // a // comment before it, a JASC-PAL header or empty text all give false. The rest of the text
    // need not be valid.
    EXPECT_TRUE(looks_like_array_text("const u16 a_pal[] = { 0x88 };"));
    EXPECT_TRUE(looks_like_array_text("\r\n  \tconst u8"));
    EXPECT_TRUE(looks_like_array_text("const"));
    EXPECT_FALSE(looks_like_array_text("constant"));
    EXPECT_FALSE(looks_like_array_text("JASC-PAL\r\n0100\r\n16\r\n"));
    EXPECT_FALSE(looks_like_array_text("// const"));
    EXPECT_FALSE(looks_like_array_text(""));
}

}  // namespace
