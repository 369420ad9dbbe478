// Through the ANSI (*A) functions, like the core's platform layer: a path is
// a byte string in the ANSI code page.
#include "preview/file_system.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace preview_fs {

namespace {

bool is_usable_path(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

// WriteFile takes a 32-bit count.
constexpr std::size_t largest_transfer = 1u << 30;

bool write_all(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(size < largest_transfer ? size : largest_transfer);
        DWORD put = 0;
        if (!WriteFile(file, data, part, &put, nullptr) || put == 0) return false;
        data += put;
        size -= put;
    }
    return true;
}

}  // namespace

PathKind path_kind(const std::string& path) {
    if (!is_usable_path(path)) return PathKind::missing;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::directory : PathKind::other;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool make_directories(const std::string& path) {
    if (!is_usable_path(path)) return false;
    // Each parent in turn, then the directory itself. A drive ("C:") or a
    // share cannot be made and is simply passed over.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && !is_separator(path[at])) continue;
        const std::string part = path.substr(0, at);
        if (path_kind(part) == PathKind::directory) continue;
        CreateDirectoryA(part.c_str(), nullptr);
    }
    return path_kind(path) == PathKind::directory;
}

std::string write_beside(const std::string& path, std::string_view bytes) {
    if (!is_usable_path(path)) return std::string();
    // CREATE_NEW: never a file that someone else has just made under that name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        const HANDLE file =
            CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (file == INVALID_HANDLE_VALUE) return std::string();
        const bool written = write_all(file, bytes.data(), bytes.size());
        if (!CloseHandle(file) || !written) {
            DeleteFileA(name.c_str());
            return std::string();
        }
        return name;
    }
    return std::string();
}

bool replace_with(const std::string& path, const std::string& written) {
    // Unlike rename() in the C runtime, this replaces a file that exists.
    return MoveFileExA(written.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void discard(const std::string& written) { DeleteFileA(written.c_str()); }

}  // namespace preview_fs
