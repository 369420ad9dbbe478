// PNG files made by hand for the tests, with zlib and the chunk layout, so
// that every colour type and bit depth can be fed to the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace png_bytes {

inline std::string big_endian(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

inline std::string chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return big_endian(static_cast<std::uint32_t>(data.size())) + body + big_endian(crc);
}

// A PNG of the given rows (raw sample bytes, no filter byte: each row gets
// filter 0), plus optional PLTE and tRNS chunk data.
inline std::string make(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
                        const std::vector<std::string>& rows, const std::string& plte = "",
                        const std::string& trns = "") {
    std::string raw;
    for (const std::string& row : rows) raw += '\0' + row;
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    std::string header = big_endian(width) + big_endian(height);
    header += {static_cast<char>(bit_depth), static_cast<char>(colour_type), 0, 0, 0};
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
    if (!plte.empty()) png += chunk("PLTE", plte);
    if (!trns.empty()) png += chunk("tRNS", trns);
    return png + chunk("IDAT", packed) + chunk("IEND", "");
}

}  // namespace png_bytes
