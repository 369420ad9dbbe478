#pragma once
// The file that serve_file hands out in place of one on disk, shared by the
// POSIX and the Windows layer: its handle, its opening and its reading.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.hpp"

namespace platform {

// A handle that neither system ever gives: no descriptor is negative but -1,
// and Windows hands out no handle this far below zero.
inline constexpr Handle served_handle = INTPTR_MIN;

// served_handle, rewound, when path is the one being served; no_handle else.
Handle open_served(const std::string& path, std::uint64_t& length);

// Up to size bytes of the served file from where the last read ended.
std::size_t read_served(char* buffer, std::size_t size);

}  // namespace platform
