// Lines of the text palette formats, as the paint programs write them: LF or
// CR LF at the ends, a UTF-8 byte-order mark at the start where a Windows tool
// puts one.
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

// True when the bytes start with the UTF-8 byte-order mark.
bool has_byte_order_mark(std::string_view bytes);

// The text without blanks and tabs at either end.
std::string_view trim_blanks(std::string_view text);

// A line as a message shows it: quoted, cut short when long, a tab as a blank
// and any other byte outside printable ASCII as "?".
std::string shown_line(std::string_view text);

// "line N: " for a reason.
std::string line_prefix(std::int32_t number);

// "line N: more than 65536 colours".
std::string too_many_colours(std::int32_t number);

// The value of two hexadecimal digits, or -1 when either is not one.
std::int32_t hex_byte(char high, char low);

// True when the text is exactly n hexadecimal digits, either case.
bool is_hex_digits(std::string_view text, std::size_t n);
