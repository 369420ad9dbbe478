// The colours that --keep holds: indices from 0, separated by commas, each
// a single index or a range "first-last" ("0,16,32", "0-3,8").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KeepList {
    std::vector<std::int32_t> indices;  // ascending, each once
    std::string error;                  // why the text is refused, after "TEXT is " ("not a list of ...",
                                        // "past the last colour of any palette, 255"); empty when it is a list
    std::string past;                   // the index past 255 that the error names, as written; else empty
};

// Never holds more than one mark per colour a palette can have, whatever the
// text: an index past 255 is refused as it is read.
KeepList parse_keep_list(const std::string& text);

// One mark per colour of a palette with count colours; an error text when an
// index is past the input's last colour. padded_from, when not 0, is the
// input's own count, which --pad filled up with copies of the last colour:
// --keep names the input's own colours, and a copy is none of them.
std::string keep_marks(const KeepList& list, std::size_t count, std::vector<bool>& marks, std::size_t padded_from = 0);
