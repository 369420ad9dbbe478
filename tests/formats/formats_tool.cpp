// The palette readers and the PNG palette's replacement from the command
// line, for the scripts beside it that check them against Pillow and an
// independent reading of each format, and count what GIMP's and Inkscape's
// palettes give:
//   formats_tool read FILE...        one line a file: NAME, tab, the format's name, tab, the
//                                    count, tab, "R,G,B" blank-separated; or NAME, tab, "error",
//                                    tab, the reason
//   formats_tool refit IN OUT R G B...   IN with its PLTE replaced by the colours, into OUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/palette_format.hpp"
#include "formats/png_palette.hpp"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int read_files(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        const std::string bytes = read_file(paths[i]);
        const PaletteFormat format = recognise_palette(bytes, paths[i]);
        std::cout << paths[i] << '\t';
        if (format == PaletteFormat::other) {
            const std::string reason = unrecognised_palette_reason(bytes, paths[i]);
            std::cout << "error\t" << (reason.empty() ? "not recognised" : reason) << '\n';
            continue;
        }
        const PaletteRead read = read_palette_as(format, bytes);
        if (!read.error.empty()) {
            std::cout << "error\t" << read.error << '\n';
            continue;
        }
        std::cout << format_name(format) << '\t' << read.colours.size() << '\t';
        for (std::size_t c = 0; c < read.colours.size(); ++c) {
            const Colour& colour = read.colours[c];
            std::cout << (c == 0 ? "" : " ") << colour.red << ',' << colour.green << ',' << colour.blue;
        }
        std::cout << '\n';
    }
    return 0;
}

int refit(int count, char** arguments) {
    if (count < 2 || (count - 2) % 3 != 0) return 2;
    std::vector<Colour> colours;
    for (int i = 2; i < count; i += 3) {
        colours.push_back({std::atoi(arguments[i]), std::atoi(arguments[i + 1]), std::atoi(arguments[i + 2])});
    }
    std::string error;
    const std::string fitted = replace_png_palette(read_file(arguments[0]), colours, error);
    if (!error.empty()) {
        std::cerr << error << '\n';
        return 1;
    }
    std::ofstream(arguments[1], std::ios::binary) << fitted;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "read") return read_files(argc - 2, argv + 2);
    if (command == "refit") return refit(argc - 2, argv + 2);
    std::cerr << "usage: formats_tool read FILE... | refit IN OUT R G B...\n";
    return 2;
}
