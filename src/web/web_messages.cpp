#include "web/web_messages.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "driver/run.hpp"
#include "preview/keep_list.hpp"
#include "preview/preview_run.hpp"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string group_digits(std::string_view digits) {
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The third line of a JASC-PAL palette, the colour count, without its line
// end and the blanks around it; empty when the file has no third line.
std::string count_line(const std::string& bytes) {
    std::size_t start = 0;
    for (int line = 0; line < 2; ++line) {
        start = bytes.find('\n', start);
        if (start == std::string::npos) return std::string();
        ++start;
    }
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return std::string(line);
}

std::string count_message(const std::string& bytes) {
    const std::string count = count_line(bytes);
    const bool number = !count.empty() && count.size() <= 12 &&
                        std::all_of(count.begin(), count.end(), [](char c) { return is_digit(c); });
    if (!number) return "no colour count of 16 or 256 on the palette's third line";
    return group_digits(count) + (count == "1" ? " colour" : " colours") + "; tonemill takes 16 or 256";
}

// The preview's advice for its command line, which the page gives with its
// own control instead.
constexpr std::string_view pad_advice = "; --pad fills it up";

// tonemill-preview names itself and the file before its reason; the page
// shows the reason in the file's own section, without the command line's
// advice.
std::string reason_of(std::string message) {
    if (message.size() >= pad_advice.size() &&
        message.compare(message.size() - pad_advice.size(), pad_advice.size(), pad_advice) == 0) {
        message.erase(message.size() - pad_advice.size());
    }
    return web_grouped(message);
}

}  // namespace

std::string web_grouped(const std::string& text) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!is_digit(text[at])) {
            result += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && is_digit(text[end])) ++end;
        const std::string_view digits(text.data() + at, end - at);
        // Digits that are part of a word or a hex number ("x4", "0x1C98")
        // stay as they are, and so do those after a decimal point.
        const bool in_word = (at > 0 && (std::isalpha(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '.')) ||
                             (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])));
        result += digits.size() >= 5 && !in_word ? group_digits(digits) : std::string(digits);
        at = end;
    }
    return result;
}

std::string web_size_message(std::uint64_t size, std::uint64_t most_bytes) {
    if (size <= most_bytes) return std::string();
    constexpr std::uint64_t megabyte = std::uint64_t{1} << 20;
    // Rounded up, so that a file just over the limit never reads as the limit.
    const std::uint64_t size_mb = (size + megabyte - 1) / megabyte;
    return group_digits(std::to_string(size_mb)) + " MB; the page reads files up to " +
           group_digits(std::to_string(most_bytes / megabyte)) + " MB";
}

std::string web_file_message(const std::string& bytes, const std::string& preview_error, const std::string& closing) {
    if (bytes.empty() && (!preview_error.empty() || !closing.empty())) return "empty file";
    if (preview_error == count_rejected_message || (preview_error.empty() && closing == count_rejected_message)) {
        return count_message(bytes);
    }
    if (preview_error == unknown_input_message) return "not a JASC-PAL palette, a tonemill array file or a PNG image";
    if (!preview_error.empty()) return reason_of(preview_error);
    if (closing == header_rejected_message) return "not a JASC-PAL palette";
    return reason_of(closing);
}

std::string web_pad_note(const std::string& reason, std::size_t pad_count) {
    return reason_of(reason) + ". Fill up to " + std::to_string(pad_count) + " adds copies of the last colour.";
}

WebKeep web_keep_list(const std::string& text, std::size_t count) {
    WebKeep result;
    // Blanks are for reading; --keep takes the list without them.
    std::string list;
    for (const char c : text) {
        if (c != ' ' && c != '\t') list += c;
    }
    if (list.empty()) return result;
    const KeepList keep = parse_keep_list(list);
    if (!keep.error.empty()) {
        result.error = "write colour numbers and ranges, such as 0,16,32-35";
        return result;
    }
    std::vector<bool> marks;
    if (!keep_marks(keep, count, marks).empty()) {
        result.error = "no colour " + group_digits(std::to_string(keep.indices.back())) + ": the last is " +
                       std::to_string(count == 0 ? 0 : count - 1);
        return result;
    }
    result.indices = keep.indices;
    for (std::size_t i = 0; i < keep.indices.size();) {
        std::size_t last = i;
        while (last + 1 < keep.indices.size() && keep.indices[last + 1] == keep.indices[last] + 1) ++last;
        // Three or more in a row are written as a range.
        if (last < i + 2) last = i;
        if (!result.text.empty()) result.text += ",";
        result.text += std::to_string(keep.indices[i]);
        if (last > i) result.text += "-" + std::to_string(keep.indices[last]);
        i = last + 1;
    }
    return result;
}
