// tonemill-preview: shows the colours that tonemill's entries encode.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/platform.hpp"
#include "preview/file_system.hpp"
#include "preview/preview_run.hpp"
#include "preview/swatch_sheet.hpp"

namespace {

constexpr int status_previewed = 0;
constexpr int status_failed = 1;
constexpr int status_usage = 2;
constexpr int status_merged = 3;

void report_error(const std::string& what, const std::string& reason) {
    const std::string line = "tonemill-preview: " + what + ": " + reason + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
    platform::start_process();

    CLI::App app(
        "Shows the colours that tonemill's packed entries encode: for each palette, array file or PNG "
        "image, an encoded palette and a swatch sheet, or the image in the encoded colours.",
        "tonemill-preview");
    std::vector<std::string> inputs;
    PreviewSettings settings;
    bool check = false;
    app.add_option("INPUT", inputs, "JASC-PAL palette, array file or PNG image, told apart by content")->required();
    app.add_option("-o,--output-dir", settings.output_directory,
                   "write the outputs into DIR (made when missing) instead of beside each input")
        ->option_text("DIR");
    app.add_flag("-q,--quiet", settings.quiet, "leave out the table of colours");
    app.add_option("--cell", settings.cell, "swatch cell size in pixels (default 32)")
        ->check(CLI::Range(smallest_cell, largest_cell))
        ->option_text("N");
    app.add_flag("--check", check, "exit with status 3 when distinct colours of a palette become one entry");
    app.set_version_flag("--version", std::string("tonemill-preview ") + TONEMILL_VERSION);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "tonemill-preview: " + std::string(error.what()) + "\nRun with --help for more information.\n";
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the run with status 0, anything else is a
        // usage error.
        return app.exit(error) == 0 ? status_previewed : status_usage;
    }

    if (!settings.output_directory.empty() && !preview_fs::make_directories(settings.output_directory)) {
        report_error(settings.output_directory, "cannot make the directory");
        return status_failed;
    }
    bool failed = false;
    bool merged = false;
    for (const std::string& input : inputs) {
        const InputResult result = preview_input(input, settings);
        if (!result.error.empty()) {
            report_error(input, result.error);
            failed = true;
            continue;
        }
        platform::write_console(result.report.data(), result.report.size());
        merged = merged || result.merged;
    }
    if (failed) return status_failed;
    return check && merged ? status_merged : status_previewed;
}
