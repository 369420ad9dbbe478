// The page's words for people who draw palettes: what the programs refuse,
// said once and plainly, sizes in MB and large numbers grouped by threes,
// and the Keep field read by the preview's own --keep reader. The native
// programs keep their own messages; only the page speaks this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "1,048,576": the digits of each run of five or more grouped by threes; hex
// numbers ("0x1C98") and digits inside words are left as they are.
std::string web_grouped(const std::string& text);

// "1,100 MB; the page reads files up to 1,024 MB", empty when size is within
// most_bytes.
std::string web_size_message(std::uint64_t size, std::uint64_t most_bytes);

// The one message for a file that gave no preview or no conversion: "empty
// file", "15 colours; tonemill takes 16 or 256", or the program's own reason
// with its large numbers grouped. preview_error is the preview's reason
// (empty when it previewed the file); closing is tonemill's closing line
// (empty when tonemill was not run, or when it converted the file).
std::string web_file_message(const std::string& bytes, const std::string& preview_error, const std::string& closing);

// Why a palette of another count than 16 or 256 is refused, in the page's
// words, which name its control "Fill up to COUNT" rather than the
// preview's --pad: "7 colours; tonemill takes 16 or 256. Fill up to 16 adds
// copies of the last colour."
std::string web_pad_note(const std::string& reason, std::size_t pad_count);

struct WebKeep {
    std::vector<std::int32_t> indices;  // ascending, each once
    std::string text;                   // the list written short: "0,16,32-35"
    std::string error;                  // why the text is no list for this palette; empty when it is
};

// The Keep field's text ("0,16,32-35", blanks allowed, empty for none) read
// as tonemill-preview reads --keep, for a palette of count colours.
WebKeep web_keep_list(const std::string& text, std::size_t count);
