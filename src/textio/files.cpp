#include "textio/files.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/platform.hpp"

namespace {

constexpr std::size_t buffer_size = 8192;
constexpr char end_of_data_byte = 26;
constexpr std::size_t longest_line = std::numeric_limits<std::int32_t>::max();

// A free slot is all zero bytes and the table has nothing to destroy: it lies
// in memory that the system hands out zero-filled, and a run that uses two
// numbers touches only their part of it, from start to exit. Each page of it
// touched would cost the run a page fault.
struct Slot {
    bool open = false;
    FileMode mode = FileMode::input;
    platform::Handle handle = 0;  // only while open
    char* buffer = nullptr;       // buffer_size bytes of its own while open
    // Input: buffer[next, filled) is still to be delivered; unread counts the
    // bytes of the file not yet in the buffer, up to its length at opening.
    std::size_t next = 0;
    std::size_t filled = 0;
    std::uint64_t unread = 0;
    bool ended = false;
    // Output: some byte written did not reach the file.
    bool lost = false;
};

std::array<Slot, file_slots + 1> table;  // index 0 unused: number 0 is the console
// No number above this one has been opened since the table was last emptied.
std::int32_t highest_opened = 0;

Slot* open_slot(std::int32_t number) {
    if (number < 1 || number > file_slots) return nullptr;
    Slot& slot = table[static_cast<std::size_t>(number)];
    return slot.open ? &slot : nullptr;
}

// Makes at least one byte available unless the data has ended.
bool refill(Slot& slot) {
    if (slot.next < slot.filled) return true;
    if (slot.ended) return false;
    slot.next = slot.filled = 0;
    const std::size_t wanted = slot.unread < buffer_size ? static_cast<std::size_t>(slot.unread) : buffer_size;
    const std::size_t got = wanted == 0 ? 0 : platform::read_some(slot.handle, slot.buffer, wanted);
    slot.unread -= got;
    if (got == 0) {
        // A file that shrank or failed to read ends here, like one that ran out.
        slot.ended = true;
        return false;
    }
    slot.filled = got;
    return true;
}

void flush(Slot& slot) {
    if (slot.filled == 0) return;
    if (!platform::write_all(slot.handle, slot.buffer, slot.filled)) slot.lost = true;
    slot.filled = 0;
}

void write_file(Slot& slot, const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t room = buffer_size - slot.filled;
        const std::size_t part = size < room ? size : room;
        std::memcpy(slot.buffer + slot.filled, data, part);
        slot.filled += part;
        data += part;
        size -= part;
        if (slot.filled == buffer_size) flush(slot);
    }
}

// Collects line bytes; once memory runs out or the line reaches the longest
// String, further bytes are counted out but dropped.
struct LineBuilder {
    String text;
    std::uint64_t expected;  // no line can be longer than what is left of the file
    bool failed = false;

    void add(const char* data, std::size_t size) {
        if (failed || size == 0) return;
        if (text.size() + size > longest_line) {
            size = longest_line - text.size();
        }
        try {
            if (text.size() + size > text.capacity()) {
                // Doubling would overshoot by up to the line's length; never
                // reserve more than the rest of the file can fill.
                std::uint64_t wanted = 2 * static_cast<std::uint64_t>(text.capacity());
                const std::uint64_t bound = text.size() + size + expected;
                if (wanted > bound) wanted = bound;
                if (wanted > longest_line) wanted = longest_line;
                if (wanted < text.size() + size) wanted = text.size() + size;
                text.reserve(static_cast<std::size_t>(wanted));
            }
            text.append(data, size);
        } catch (const std::bad_alloc&) {
            failed = true;
            String().swap(text);
        }
    }
};

std::uint64_t load_eight(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// True when a byte of word is below limit (at most 128). Each byte less than
// limit borrows into its top bit; a byte with its own top bit set is left out.
// Only whether any byte is flagged counts, so the byte order does not matter.
bool has_byte_below(std::uint64_t word, std::uint8_t limit) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t tops = 0x8080808080808080;
    return ((word - ones * limit) & ~word & tops) != 0;
}

// The common case: the whole line and its LF or CR LF are in the buffer. The
// line goes into line's own storage, so a run that reads line after line into
// the same variable allocates once.
bool read_buffered_line(Slot& slot, String& line) {
    const char* const data = slot.buffer;
    std::size_t stop = slot.next;
    // Digits, blanks and letters all lie above the three bytes that stop a
    // line, so eight bytes at a time are passed over while none is that low.
    while (stop + sizeof(std::uint64_t) <= slot.filled && !has_byte_below(load_eight(data + stop), 27)) {
        stop += sizeof(std::uint64_t);
    }
    while (stop < slot.filled && data[stop] != '\n' && data[stop] != '\r' && data[stop] != end_of_data_byte) ++stop;
    std::size_t after = stop + 1;
    if (stop < slot.filled && data[stop] == '\r') ++after;
    if (after > slot.filled || data[after - 1] != '\n') return false;
    try {
        line.assign(data + slot.next, stop - slot.next);
    } catch (const std::bad_alloc&) {
        line.clear();
    }
    slot.next = after;
    return true;
}

}  // namespace

std::int32_t file_free_number() {
    for (std::int32_t number = 1; number <= file_slots; ++number) {
        if (!table[static_cast<std::size_t>(number)].open) return number;
    }
    return 0;
}

void file_open(const String& path, FileMode mode, std::int32_t number) {
    if (number < 1 || number > file_slots || open_slot(number) != nullptr) return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[buffer_size]);
    if (!buffer) return;

    std::uint64_t length = 0;
    const platform::Handle handle =
        mode == FileMode::input ? platform::open_for_reading(path, length) : platform::create_for_writing(path);
    if (handle == platform::no_handle) return;

    Slot& slot = table[static_cast<std::size_t>(number)];
    slot = Slot();
    slot.open = true;
    slot.mode = mode;
    slot.handle = handle;
    slot.buffer = buffer.release();
    slot.unread = mode == FileMode::input ? length : 0;
    if (number > highest_opened) highest_opened = number;
}

void file_read_line(std::int32_t number, String& line) {
    Slot* slot = open_slot(number);
    if (slot == nullptr) return;
    if (slot->mode == FileMode::output || !refill(*slot)) {
        line.clear();
        return;
    }
    if (read_buffered_line(*slot, line)) return;

    LineBuilder builder{String(), slot->unread};
    while (refill(*slot)) {
        const char* const data = slot->buffer;
        std::size_t stop = slot->next;
        while (stop < slot->filled && data[stop] != '\n' && data[stop] != '\r' && data[stop] != end_of_data_byte) {
            ++stop;
        }
        builder.expected = slot->unread + (slot->filled - stop);
        builder.add(data + slot->next, stop - slot->next);
        slot->next = stop;
        if (stop == slot->filled) continue;

        const char special = data[stop];
        ++slot->next;
        if (special == end_of_data_byte) {
            slot->ended = true;
            slot->next = slot->filled = 0;
            break;
        }
        if (special == '\n') break;
        // A CR followed by LF arrives as LF; any other CR stays in the line.
        if (refill(*slot) && slot->buffer[slot->next] == '\n') {
            ++slot->next;
            break;
        }
        builder.add("\r", 1);
    }

    // The line end goes, with one CR before it; a CR that ends the data goes too.
    if (!builder.text.empty() && builder.text.back() == '\r') builder.text.pop_back();
    line = std::move(builder.text);
}

void file_write(std::int32_t number, std::string_view text, LineEnd line_end) {
    static constexpr char crlf[] = "\r\n";
    if (number == console) {
        // One platform write per line: the text and its line end together.
        if (line_end == LineEnd::without) {
            platform::write_console(text.data(), text.size());
            return;
        }
        // An echo line fits on the stack: no allocation for each colour.
        char short_line[128];
        if (text.size() + 2 <= sizeof short_line) {
            std::memcpy(short_line, text.data(), text.size());
            std::memcpy(short_line + text.size(), crlf, 2);
            platform::write_console(short_line, text.size() + 2);
            return;
        }
        try {
            const String whole = String(text) + crlf;
            platform::write_console(whole.data(), whole.size());
        } catch (const std::bad_alloc&) {
            platform::write_console(text.data(), text.size());
            platform::write_console(crlf, 2);
        }
        return;
    }
    Slot* slot = open_slot(number);
    if (slot == nullptr || slot->mode != FileMode::output) return;
    write_file(*slot, text.data(), text.size());
    if (line_end == LineEnd::with) write_file(*slot, crlf, 2);
}

bool file_close(std::int32_t number) {
    Slot* slot = open_slot(number);
    if (slot == nullptr) return false;
    if (slot->mode == FileMode::output) flush(*slot);
    const bool closed = platform::close_file(slot->handle);
    const bool intact = !slot->lost && closed;
    delete[] slot->buffer;
    *slot = Slot();
    return intact;
}

bool file_is_same(std::int32_t number, const String& path) {
    const Slot* slot = open_slot(number);
    return slot != nullptr && platform::is_same_file(slot->handle, path);
}

void file_close_all() {
    for (std::int32_t number = 1; number <= highest_opened; ++number) file_close(number);
    highest_opened = 0;
}
