/*
 * POSIX implementation of the preview_fs services, each a thin wrapper over stat, mkdir,
 * open/write/close, rename and unlink. A save goes through write_beside first, which leaves a
 * complete temporary file next to the target. That file is then either moved over the target by
 * replace_with or removed by discard.
 */
#include "preview/file_system.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace preview_fs {

namespace {

// Rejects empty paths and embedded NULs, since c_str() would silently cut the path at the first
// NUL.
bool is_usable_path(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure so the loop cannot spin forever.
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

PathKind path_kind(const std::string& path) {
    struct stat info;
    if (!is_usable_path(path) || ::stat(path.c_str(), &info) != 0) return PathKind::missing;
    return S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::other;
}

bool is_separator(char c) { return c == '/'; }

bool make_directories(const std::string& path) {
    if (!is_usable_path(path)) return false;
    // Each parent in turn, then the directory itself; one that exists already
    // (or that another process makes meanwhile) is fine.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        // For "a/b/c" this makes "a", "a/b", then "a/b/c"; starting at 1 keeps a leading "/" from
        // giving an empty part.
        if (at < path.size() && !is_separator(path[at])) continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes from an ordinary file with that name, so the final kind decides.
    return path_kind(path) == PathKind::directory;
}

std::string write_beside(const std::string& path, std::string_view bytes) {
    if (!is_usable_path(path)) return std::string();
    // O_EXCL: never a file that someone else has just made under that name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For example "out.pal.tmp4242-0", then "-1" and so on on collisions.
        const std::string name =
            path + ".tmp" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::string();
        const bool written = write_all(fd, bytes.data(), bytes.size());
        // A failed close may mean the data never reached the file, so that also discards it.
        if (::close(fd) != 0 || !written) {
            ::unlink(name.c_str());
            return std::string();
        }
        return name;
    }
    return std::string();
}

bool replace_with(const std::string& path, const std::string& written) {
    return ::rename(written.c_str(), path.c_str()) == 0;
}

void discard(const std::string& written) { ::unlink(written.c_str()); }

}  // namespace preview_fs
