#include "preview/array_file.hpp"

#include <utility>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_punctuation(char c) { return c == '[' || c == ']' || c == '=' || c == '{' || c == '}' || c == ',' || c == ';'; }

struct Token {
    std::string_view text;  // empty at the end of the text
    std::int32_t line = 1;
};

// Splits the text into punctuation and words (runs of anything else),
// counting lines: LF, CR LF and a lone CR each end one.
class Tokens {
  public:
    explicit Tokens(std::string_view text) : text_(text) {}

    Token next() {
        while (at_ < text_.size() && (is_blank(text_[at_]) || is_line_end(text_[at_]))) {
            if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
            if (is_line_end(text_[at_])) ++line_;
            ++at_;
        }
        const std::size_t start = at_;
        if (at_ < text_.size() && is_punctuation(text_[at_])) {
            ++at_;
        } else {
            while (at_ < text_.size() && !is_blank(text_[at_]) && !is_line_end(text_[at_]) &&
                   !is_punctuation(text_[at_])) {
                ++at_;
            }
        }
        return {text_.substr(start, at_ - start), line_};
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::int32_t line_ = 1;
};

// A token as an error message shows it: quoted, cut short when long, any
// byte outside printable ASCII as "?".
std::string shown(const Token& token) {
    if (token.text.empty()) return "the end of the file";
    constexpr std::size_t longest = 24;
    std::string text = "\"";
    for (std::size_t i = 0; i < token.text.size() && i < longest; ++i) {
        const char c = token.text[i];
        text += c >= ' ' && c <= '~' ? c : '?';
    }
    if (token.text.size() > longest) text += "...";
    return text + "\"";
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// The entry a word stands for, or an empty string with the value set; a
// reason when the word is no entry.
std::string read_entry(std::string_view word, std::int32_t& value) {
    const bool hexadecimal = word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string_view digits = hexadecimal ? word.substr(2) : word;
    const int radix = hexadecimal ? 16 : 10;
    if (digits.empty()) return "has no digits";
    // Values beyond 0xFFFF stop growing, so any number of digits is safe.
    std::int64_t number = 0;
    for (const char c : digits) {
        if (digit_value(c) >= radix) return "is not a number in hexadecimal (0x...) or decimal";
        number = number * radix + digit_value(c);
        if (number > 0x10000) number = 0x10000;
    }
    if (!hexadecimal && digits.size() > 1 && digits[0] == '0') return "has a leading zero, which C reads as octal";
    if (number > 0xFFFF) return "is larger than 0xFFFF";
    value = static_cast<std::int32_t>(number);
    return std::string();
}

ArrayFile failure(std::int32_t line, std::string reason) {
    ArrayFile result;
    result.error_line = line;
    result.error = std::move(reason);
    return result;
}

}  // namespace

ArrayFile read_array_text(std::string_view text) {
    Tokens tokens(text);
    Token token = tokens.next();
    // The fixed head: "const u16 NAME [ ] = {"; any word names the array.
    const char* const head[] = {"const", "u16", nullptr, "[", "]", "=", "{"};
    for (const char* expected : head) {
        const bool fits =
            expected == nullptr ? !token.text.empty() && !is_punctuation(token.text[0]) : token.text == expected;
        if (!fits) {
            std::string what = "expected ";
            if (expected == nullptr) {
                what += "the array's name";
            } else {
                what.append(1, '"').append(expected).append(1, '"');
            }
            return failure(token.line, what.append(", found ").append(shown(token)));
        }
        token = tokens.next();
    }

    ArrayFile result;
    // Entries separated by commas; a comma may also follow the last, as in C.
    while (token.text != "}") {
        if (token.text.empty() || is_punctuation(token.text[0])) {
            return failure(token.line, "expected an entry or \"}\", found " + shown(token));
        }
        std::int32_t value = 0;
        const std::string fault = read_entry(token.text, value);
        if (!fault.empty()) return failure(token.line, "entry " + shown(token) + " " + fault);
        if (result.entries.size() == most_array_entries) {
            return failure(token.line, "more than " + std::to_string(most_array_entries) + " entries");
        }
        result.entries.push_back(value);
        token = tokens.next();
        if (token.text == ",") {
            token = tokens.next();
        } else if (token.text != "}") {
            return failure(token.line, "expected \",\" or \"}\" after an entry, found " + shown(token));
        }
    }
    if (result.entries.empty()) return failure(token.line, "the array holds no entries");
    token = tokens.next();
    if (token.text != ";") return failure(token.line, "expected \";\" after \"}\", found " + shown(token));
    token = tokens.next();
    if (!token.text.empty()) return failure(token.line, "unexpected " + shown(token) + " after the array");
    return result;
}

bool looks_like_array_text(std::string_view text) { return Tokens(text).next().text == "const"; }
