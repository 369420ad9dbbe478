// The array-file reader on arbitrary bytes. Whatever they are, the reader
// either gives 1 to 256 entries of 16 bits that read back the same from the
// text tonemill would write for them, or names a line that the text has
// (counting LF, CR LF and a lone CR as line ends) and gives no entries.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "preview/array_file.hpp"

namespace {

std::int32_t lines_of(std::string_view text) {
    std::int32_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
    }
    return lines;
}

std::string tonemill_text(const std::vector<std::int32_t>& entries) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "const u16 fz_pal[] = { ";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string hex;
        for (std::int32_t n = entries[i]; hex.empty() || n != 0; n >>= 4) hex.insert(hex.begin(), digits[n & 15]);
        text += "0x" + hex + (i + 1 < entries.size() ? ", " : "");
        if (i % 20 == 16) text += " \r\n";
    }
    return text + " };\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ArrayFile array = read_array_text(text);
    if (array.error_line != 0) {
        FUZZ_CHECK(array.error_line >= 1 && array.error_line <= lines_of(text), "error names a line the text lacks");
        FUZZ_CHECK(!array.error.empty(), "error without a reason");
        FUZZ_CHECK(array.entries.empty(), "entries beside an error");
        return 0;
    }
    FUZZ_CHECK(array.error.empty(), "a reason without an error line");
    FUZZ_CHECK(!array.entries.empty() && array.entries.size() <= most_array_entries, "entry count outside 1..256");
    for (const std::int32_t entry : array.entries) FUZZ_CHECK(entry >= 0 && entry <= 0xFFFF, "entry beyond 16 bits");
    FUZZ_CHECK(looks_like_array_text(text), "an array read from text that does not start with const");
    FUZZ_CHECK(read_array_text(tonemill_text(array.entries)).entries == array.entries,
               "tonemill's text of the entries reads differently");
    return 0;
}
