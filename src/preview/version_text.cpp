#include "preview/version_text.hpp"

#include <initializer_list>

#include <CLI/Version.hpp>
#include <lcms2.h>
#include <spng.h>
#include <zlib.h>

namespace {

// "0.7.3" from {0, 7, 3}.
std::string dotted(std::initializer_list<long> parts) {
    std::string text;
    for (const long part : parts) {
        if (!text.empty()) text += '.';
        text += std::to_string(part);
    }
    return text;
}

// "NAME VERSION (LICENCE)" and a line end, appended piece by piece: GCC 12
// warns falsely (-Wrestrict) on a literal added before a temporary string.
void add_line(std::string& text, const char* name, const std::string& version, const char* licence) {
    text += name;
    text += ' ';
    text += version;
    text += " (";
    text += licence;
    text += ")\n";
}

}  // namespace

// The names and licences are those of THIRD-PARTY-NOTICES.txt, which the
// package test compares with these lines.
std::string version_text(const std::string& version) {
    std::string text = "tonemill-preview ";
    text += version;
    text += '\n';
    add_line(text, "zlib", ZLIB_VERSION, "Zlib");
    add_line(text, "libspng", dotted({SPNG_VERSION_MAJOR, SPNG_VERSION_MINOR, SPNG_VERSION_PATCH}),
             "BSD-2-Clause AND Libpng-2.0");
    // LCMS_VERSION counts 2.14 as 2140.
    add_line(text, "Little CMS", dotted({LCMS_VERSION / 1000, LCMS_VERSION % 1000 / 10}), "MIT");
    add_line(text, "CLI11", CLI11_VERSION, "BSD-3-Clause");
    // The C and C++ runtime that the toolchain links in.
#if defined(__MINGW64_VERSION_STR)
    add_line(text, "MinGW-w64 runtime", __MINGW64_VERSION_STR, "ZPL-2.1 AND other permissive licences");
    add_line(text, "winpthreads (MinGW-w64)", __MINGW64_VERSION_STR, "ZPL-2.1");
#elif defined(__GLIBC__)
    add_line(text, "GNU C Library", dotted({__GLIBC__, __GLIBC_MINOR__}), "LGPL-2.1-or-later");
#endif
#if defined(__GNUC__) && !defined(__clang__)
#if defined(__MINGW64_VERSION_STR)
    // Debian's MinGW-w64 compiler calls itself 12-posix, with 0 for the minor
    // and patch numbers: there only the major number is sure.
    const std::string gcc = dotted({__GNUC__});
#else
    const std::string gcc = dotted({__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__});
#endif
    add_line(text, "GCC runtime libraries (libstdc++, libgcc)", gcc, "GPL-3.0-or-later WITH GCC-exception-3.1");
#endif
    text += "tonemill is under the MIT licence; the libraries' notices come with it, in THIRD-PARTY-NOTICES.txt "
            "(the Debian package: /usr/share/doc/tonemill/copyright)";
    return text;
}
