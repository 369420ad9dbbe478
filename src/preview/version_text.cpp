#include "preview/version_text.hpp"

#include <CLI/Version.hpp>
#include <lcms2.h>
#include <spng.h>
#include <zlib.h>

// The names and licences are those of THIRD-PARTY-NOTICES.txt, which the
// package test compares with these lines.
std::string version_text(const std::string& version) {
    const auto number = [](long value) { return std::to_string(value); };
    std::string text = "tonemill-preview " + version + "\n";
    text += "zlib " ZLIB_VERSION " (Zlib)\n";
    text += "libspng " + number(SPNG_VERSION_MAJOR) + "." + number(SPNG_VERSION_MINOR) + "." +
            number(SPNG_VERSION_PATCH) + " (BSD-2-Clause AND Libpng-2.0)\n";
    // LCMS_VERSION counts 2.14 as 2140.
    text += "Little CMS " + number(LCMS_VERSION / 1000) + "." + number(LCMS_VERSION % 1000 / 10) + " (MIT)\n";
    text += "CLI11 " CLI11_VERSION " (BSD-3-Clause)\n";
    // The C and C++ runtime that the toolchain links in.
#if defined(__MINGW64_VERSION_STR)
    text += "MinGW-w64 runtime " __MINGW64_VERSION_STR " (ZPL-2.1 AND other permissive licences)\n";
    text += "winpthreads (MinGW-w64) " __MINGW64_VERSION_STR " (ZPL-2.1)\n";
#elif defined(__GLIBC__)
    text += "GNU C Library " + number(__GLIBC__) + "." + number(__GLIBC_MINOR__) + " (LGPL-2.1-or-later)\n";
#endif
#if defined(__GNUC__) && !defined(__clang__)
    text += "GCC runtime libraries (libstdc++, libgcc) " + number(__GNUC__) + "." + number(__GNUC_MINOR__) + "." +
            number(__GNUC_PATCHLEVEL__) + " (GPL-3.0-or-later WITH GCC-exception-3.1)\n";
#endif
    text += "tonemill is under the MIT licence; the libraries' notices come with it, in THIRD-PARTY-NOTICES.txt "
            "(the Debian package: /usr/share/doc/tonemill/copyright)";
    return text;
}
