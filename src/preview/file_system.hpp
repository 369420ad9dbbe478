// The file-system services the preview needs beyond the core's platform
// layer, one implementation per platform (file_system_posix.cpp,
// file_system_win32.cpp). Paths are byte strings, as in the core.
#pragma once

#include <string>
#include <string_view>

namespace preview_fs {

enum class PathKind { missing, directory, other };

// What path names now; missing also for a path the system cannot look at.
PathKind path_kind(const std::string& path);

// True for a byte that separates directories in a path on this platform.
bool is_separator(char c);

// Creates the directory and any missing parents; true when it exists after.
bool make_directories(const std::string& path);

// Writes bytes to a new file of its own name in the directory of path, so
// that path itself is not touched yet. Gives that file's name, or an empty
// string when it could not be written whole (nothing is left behind then).
std::string write_beside(const std::string& path, std::string_view bytes);

// Replaces path with the file that write_beside made, in one step, whether
// or not path exists; false when the system refuses.
bool replace_with(const std::string& path, const std::string& written);

// Removes a file that write_beside made and that is no longer wanted.
void discard(const std::string& written);

}  // namespace preview_fs
