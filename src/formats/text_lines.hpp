// Lines of the text palette formats, as the paint programs write them: LF or
// CR LF at the ends, a UTF-8 byte-order mark at the start where a Windows tool
// puts one, and the data ended by a DOS end-of-file byte (Ctrl-Z) where an old
// editor left one, as tonemill's own reader ends a JASC-PAL palette there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One line after another, without its line end. A CR is dropped only before
// a LF or at the very end; a lone CR inside a line stays part of it.
class TextLines {
  public:
    explicit TextLines(std::string_view bytes);

    // The next line and true, or false past the last one. A file that ends in
    // a line end has no empty line after it.
    bool next(std::string_view& line);

    // The number of the line next() gave last, counted from 1.
    std::int32_t number() const { return number_; }

  private:
    std::string_view rest_;
    std::int32_t number_ = 0;
};

// The bytes a text palette's lines are read from: after a byte-order mark,
// up to the first Ctrl-Z.
std::string_view text_data(std::string_view bytes);

// Why line `number` is refused: "line N: " then the line as shown_line gives
// it and reason. A line that holds a lone CR comes from a file whose lines end
// in CR alone, which is said instead, since the line shown is then several.
std::string refused_line(std::int32_t number, std::string_view line, std::string_view reason);
