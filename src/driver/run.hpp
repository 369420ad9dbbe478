// The run sequence: from the argument tail to the closing message.
#pragma once

#include "textio/strings.hpp"

inline const String no_input_message = "No input file specified";
inline const String header_rejected_message = "Only JASC-PAL is supported";
inline const String count_rejected_message = "Only 16 or 256 color palettes are supported";
inline const String success_message = "TONEMILL conversion was successful";
inline const String same_file_message = "Array file would overwrite the palette file";
inline const String not_written_message = "Array file could not be written";

struct RunPaths {
    String palette_path;
    String base_name;
    String array_path;
    // False when memory ran out before the array path was whole.
    bool complete = false;
};

// The palette path trimmed and unquoted, its base name as a C identifier
// (the file name after the last backslash, slash or colon, up to its first
// dot) and the array path (the palette path less its last four characters,
// then ".yuv").
RunPaths derive_paths(const String& tail);

// Opens both files, converts the palette and closes everything again.
// Gives the closing message; the console echo is written along the way.
String convert_palette(const String& tail);

// Prints the message with a line end and closes what is still open: the end
// of a run, for a front end whose process goes on.
void close_run(const String& message);

// close_run, then ends the process with status 0.
[[noreturn]] void finish_run(const String& message);
