/*
 * Holds one in-memory file for serve_file, which sets or clears its path and bytes. open_served
 * matches a path and rewinds the read position, and read_served copies on from where the last read
 * stopped. Only one file is served at a time, and each open of it shares that one position.
 */
#include "platform/served_file.hpp"

#include <cstring>

namespace platform {

namespace {

// The file being served and how far it has been read.
struct ServedFile {
    const std::string* path = nullptr;
    const std::string* bytes = nullptr;
    std::size_t next = 0;
};
ServedFile served;

}  // namespace

void serve_file(const std::string* path, const std::string* bytes) {
    // Cleared first, so a null path or null bytes ends the serving.
    served = ServedFile();
    if (path != nullptr && bytes != nullptr) {
        served.path = path;
        served.bytes = bytes;
    }
}

Handle open_served(const std::string& path, std::uint64_t& length) {
    if (served.path == nullptr || *served.path != path) return no_handle;
    served.next = 0;
    length = served.bytes->size();
    return served_handle;
}

std::size_t read_served(char* buffer, std::size_t size) {
    if (served.bytes == nullptr) return 0;
    const std::size_t left = served.bytes->size() - served.next;
    const std::size_t part = size < left ? size : left;
    std::memcpy(buffer, served.bytes->data() + served.next, part);
    served.next += part;
    return part;
}

}  // namespace platform
