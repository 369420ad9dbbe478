// tonemill-preview: shows the colours that tonemill's entries encode.
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/platform.hpp"
#include "preview/output_files.hpp"
#include "preview/preview_run.hpp"
#include "preview/report.hpp"
#include "preview/swatch_sheet.hpp"
#include "preview/version_text.hpp"

namespace {

// Every input was previewed, or help or the version was shown.
constexpr int status_previewed = 0;
// An input or its outputs could not be handled, or standard output refused the report.
constexpr int status_failed = 1;
// The command line was refused, or an input's error was flagged as a misuse.
constexpr int status_usage = 2;
// Only with --check, and only when no input failed: some palette had distinct colours sharing one
// entry.
constexpr int status_merged = 3;

// Errors and notes alike: "tonemill-preview: NAME: reason".
void report_error(const std::string& name, const std::string& reason) {
    // Only the name goes through printable_name; the reason is written as given.
    const std::string line = "tonemill-preview: " + printable_name(name) + ": " + reason + "\n";
    std::fputs(line.c_str(), stderr);
}

// Standard output that cannot take the report (a full disk, /dev/full) is a
// failure of the run, told once; a reader that went away (a closed pipe) is
// not, as with tonemill. False when the text was lost for a reason to tell;
// told notes that the reason was shown.
bool write_report(const std::string& text, bool& told) {
    // Empty text writes nothing and counts as written.
    if (text.empty() || platform::write_console(text.data(), text.size())) return true;
    const platform::SystemError reason = platform::last_error();
    // A closed pipe is not a failure of the run, so the loop in main goes on and the exit status
    // is not changed.
    if (platform::is_reader_gone(reason)) return true;
    if (!told) {
        std::fputs(("tonemill-preview: cannot write to standard output: " + platform::error_text(reason) + "\n").c_str(),
                   stderr);
    }
    // told stays set, so later failed writes in the same run return false without a second
    // message.
    told = true;
    return false;
}

// Decimal digits only, so that "017" is seventeen and "0x20" no size at all.
bool read_cell(const std::string& text, std::int32_t& cell) {
    // The value is checked after each digit, so a long run of digits is refused as soon as it
    // passes largest_cell and never overflows.
    std::int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > largest_cell) return false;
    }
    // Empty text has no digits and would otherwise give 0; on any refusal cell keeps its earlier
    // value.
    if (text.empty() || value < smallest_cell) return false;
    cell = value;
    return true;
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
    std::string cell_text;
    std::string keep_text;
    std::string quantise_text;
    std::string colour0_text;
    std::string tile_text;
    // CLI11 refuses a run with no INPUT at all, and any number of inputs is accepted.
    app.add_option("INPUT", inputs,
                   "palette (JASC-PAL, GIMP .gpl, .hex, Paint.NET .txt, Photoshop .act, RIFF .pal), array file or "
                   "PNG image")
        ->required();
    app.add_option("-o,--output-dir", settings.output_directory,
                   "write the outputs into DIR (made when missing) instead of beside each input")
        ->option_text("DIR");
    app.add_flag("-q,--quiet", settings.quiet, "leave out the table of colours");
    app.add_option("--cell", cell_text,
                   "swatch cell size in pixels, " + std::to_string(smallest_cell) + " to " +
                       std::to_string(largest_cell) + " (default 32)")
        ->option_text("N");
    // --check changes nothing but the exit status; the previews are still written.
    app.add_flag("--check", check,
                 "exit with status 3 when distinct colours of a palette become one entry (with --fit: when they "
                 "still share one after the fit)");
    CLI::Option* fit = app.add_flag("--fit", settings.fit,
                                    "also fit each palette to the entries: STEM.fitted.pal, the nearest colours "
                                    "that the entries can show, no two merged; for an indexed PNG also "
                                    "STEM.fitted.png, the sprite with those colours");
    app.add_flag("--jasc", settings.jasc,
                 "also write each palette as the JASC-PAL palette that tonemill takes (STEM.jasc.pal); an indexed "
                 "PNG's palette too");
    app.add_flag("--pad", settings.pad,
                 "fill a palette of 1 to 15 colours up to 16, and one of 17 to 255 up to 256, with copies of its "
                 "last colour");
    app.add_option("--keep", keep_text,
                   "with --fit, keep these colours as they are (indices from 0, commas and ranges: 0,16,32 or 0-3)")
        ->option_text("LIST")
        ->needs(fit);
    CLI::Option* quantise =
        app.add_option("--quantise", quantise_text,
                       "instead of a preview, make a palette of N colours (2 to 256) that the hardware shows for "
                       "each image or palette: STEM.quantised.pal, and for an image STEM.quantised.png; or, "
                       "for an image, P palettes of C colours (1 to 16 of 2 to 16) with each tile in one")
            ->option_text("N|PxC")
            ->excludes(fit)
            ->excludes("--jasc")
            ->excludes("--pad");
    // Like the other quantise-only options, --dither is a usage error without --quantise.
    app.add_flag("--dither", settings.quantise.dither, "with --quantise, diffuse each pixel's error to its neighbours")
        ->needs(quantise);
    app.add_option("--colour0", colour0_text,
                   "with --quantise, reserve index 0 for this colour (RRGGBB, with or without #) as the hardware "
                   "shows it")
        ->option_text("RRGGBB")
        ->needs(quantise);
    app.add_option("--tile", tile_text, "with --quantise PxC, the tile size in pixels (default 8x8)")
        ->option_text("WxH")
        ->needs(quantise);
    app.set_version_flag("--version", version_text(TONEMILL_VERSION));
    // Refused arguments are passed through printable_name, so odd bytes in them cannot reach the
    // terminal as they are.
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        // CLI11 quotes the arguments it refuses as they were given.
        return "tonemill-preview: " + printable_name(error.what()) + "\nRun with --help for more information.\n";
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the run with status 0, anything else is a
        // usage error. Their text goes out as a report does.
        std::ostringstream text;
        // CLI11 returns 0 for help and version; their text goes into the string stream so that it
        // goes out through write_report like any report.
        const int status = app.exit(error, text, std::cerr) == 0 ? status_previewed : status_usage;
        bool told = false;
        // If standard output cannot take the help or version text, the run fails with status 1
        // instead.
        return write_report(text.str(), told) ? status : status_failed;
    } catch (const std::exception& error) {
        // Any other exception while parsing is still a usage error, told once on standard error.
        report_error("the command line", std::string("cannot be read: ") + error.what());
        return status_usage;
    }

    // Without --cell, settings.cell keeps its default; with it, a bad size ends the run before any
    // input is read.
    if (app.count("--cell") > 0 && !read_cell(cell_text, settings.cell)) {
        report_error("--cell", printable_name(cell_text) + " is not a whole number from " +
                                   std::to_string(smallest_cell) + " to " + std::to_string(largest_cell));
        std::fputs("Run with --help for more information.\n", stderr);
        return status_usage;
    }
    if (app.count("--keep") > 0) {
        try {
            // An exception while parsing becomes the list's error, so it is reported like a
            // refused list.
            settings.keep = parse_keep_list(keep_text);
        } catch (const std::exception& error) {
            settings.keep.error = std::string("cannot be read: ") + error.what();
        }
        if (!settings.keep.error.empty()) {
            const KeepList& keep = settings.keep;
            // When the error names an index past 255 the message quotes only that index: for
            // "0,300" the 300 is held at 256 as it is read, past is "300", and the line reads
            // "--keep: colour 300 is past the last colour of any palette, 255".
            report_error("--keep", (keep.past.empty() ? printable_name(keep_text) : "colour " + keep.past) + " is " +
                                       keep.error);
            std::fputs("Run with --help for more information.\n", stderr);
            return status_usage;
        }
    }
    if (app.count("--quantise") > 0) {
        QuantiseOptions& options = settings.quantise;
        // An 'x' anywhere selects the grid form, so "4x16" goes to read_palette_grid and "16" to
        // read_quantised_count.
        const bool grid = quantise_text.find('x') != std::string::npos;
        if (grid ? !read_palette_grid(quantise_text, options.palettes, options.colours)
                 : !read_quantised_count(quantise_text, options.colours)) {
            report_error("--quantise", printable_name(quantise_text) + " is neither a whole number from " +
                                           std::to_string(fewest_quantised) + " to " + std::to_string(most_quantised) +
                                           " nor PxC, 1 to " + std::to_string(most_tile_palettes) +
                                           " palettes of 2 to " + std::to_string(most_tile_colours) + " colours");
            std::fputs("Run with --help for more information.\n", stderr);
            return status_usage;
        }
    }
    if (app.count("--tile") > 0) {
        QuantiseOptions& options = settings.quantise;
        // This check relies on --quantise having been read above, since only then does palettes
        // say whether PxC was given.
        if (options.palettes == 0) {
            report_error("--tile", "needs --quantise PxC");
            std::fputs("Run with --help for more information.\n", stderr);
            return status_usage;
        }
        if (!read_tile_size(tile_text, options.tile_width, options.tile_height)) {
            report_error("--tile", printable_name(tile_text) + " is not WxH, each side a whole number from 1 to " +
                                       std::to_string(largest_tile_side));
            std::fputs("Run with --help for more information.\n", stderr);
            return status_usage;
        }
    }
    if (app.count("--colour0") > 0) {
        // has_colour0 is set only from a successful read, so a refused colour never reaches the
        // quantiser.
        settings.quantise.has_colour0 = read_colour0(colour0_text, settings.quantise.colour0);
        if (!settings.quantise.has_colour0) {
            report_error("--colour0", printable_name(colour0_text) + " is not a colour RRGGBB in hexadecimal");
            std::fputs("Run with --help for more information.\n", stderr);
            return status_usage;
        }
    }
    // A write past the file-size limit must fail like any other, so that the
    // temporary file is removed and the reason shown.
    platform::fail_writes_past_size_limit();
    // The directory is made once, before any input, so failing to make it stops the whole run with
    // status 1 before anything is written.
    if (!settings.output_directory.empty() && !platform::make_directories(settings.output_directory)) {
        report_error(settings.output_directory,
                     "cannot make the directory: " + platform::error_text(platform::last_error()));
        return status_failed;
    }
    // Where every input leads, before any output can take its place.
    RunFiles run = run_files(inputs);
    bool failed = false;
    bool misused = false;
    bool merged = false;
    bool output_told = false;
    for (const std::string& input : inputs) {
        const InputPreview preview = preview_input(input, settings);
        // A note is told only when the input has no error, so a failed input gets its single error
        // line instead.
        if (preview.error.empty() && !preview.note.empty()) report_error(input, preview.note);
        std::string error = preview.error;
        // Outputs are checked against what earlier inputs placed and every input's path before
        // anything is written.
        if (error.empty()) error = collision(run, preview.outputs);
        std::vector<std::string> placed;
        if (error.empty()) error = write_outputs(preview.outputs, placed);
        // Whatever holds this input's new bytes is taken, even when the rest
        // failed.
        record_outputs(run, input, placed);
        if (!error.empty()) {
            report_error(input, error);
            failed = true;
            // misused is raised only together with failed, so a usage error still marks the run as
            // failed.
            misused = misused || preview.usage;
        }
        // The report and the merged flag count only for an input whose every output was placed.
        if (placed.empty() || placed.size() != preview.outputs.size()) continue;
        // output_told is shared across inputs, so a standard output that keeps failing is reported
        // only once.
        if (!write_report(preview.report, output_told)) failed = true;
        merged = merged || preview.merged;
    }
    // A usage error outranks any other failure, and either outranks the --check status.
    if (misused) return status_usage;
    if (failed) return status_failed;
    return check && merged ? status_merged : status_previewed;
}
