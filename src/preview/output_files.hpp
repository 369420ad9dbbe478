// The program's side of a run: each input's outputs written whole or not at
// all, and never over a file that the run reads or has just written.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "preview/preview_run.hpp"

// Where a path leads, so that two spellings of one file compare equal: the
// file's identity when it exists; else its directory's identity and its name;
// else, when not even the directory exists, the path with "." and ".." taken
// out and one separator between names.
struct PathKey {
    enum class By { file, directory_and_name, spelling };
    By by = By::spelling;
    platform::FileIdentity identity;  // of the file, or of its directory
    std::string name;                 // the name in the directory, or the whole path
    bool operator==(const PathKey&) const = default;
};

PathKey key_of(const std::string& path);

// The path with "." and ".." resolved in its text and separators made one
// "/": "out/./a/../dusk.pal" gives "out/dusk.pal".
std::string normalised_path(const std::string& path);

// What a run has to keep apart: where its inputs lead, taken before anything
// is written, and the outputs written so far with the input that gave them.
struct RunFiles {
    std::vector<std::string> inputs;
    std::vector<PathKey> input_keys;
    std::vector<std::string> writers;
    std::vector<PathKey> written;
};

RunFiles run_files(const std::vector<std::string>& inputs);

// Why the outputs may not be written: "its outputs would replace the input
// NAME" or "... those of NAME" (an earlier input of the run); empty when
// they replace neither.
std::string collision(const RunFiles& run, const std::vector<OutputFile>& outputs);

// Notes that input's new files are at these paths, so that no later input of
// the run replaces them.
void record_outputs(RunFiles& run, const std::string& input, const std::vector<std::string>& paths);

// Replaces an input's outputs all together or not at all. Each is written
// whole under a short name of its own in its directory; then every old file
// is moved aside under another, then every new one moved in, then the old
// ones removed. On any failure every new file goes and every old one comes
// back, and the text says which output failed, the system's reason and that
// the outputs were left as they were ("cannot write out/dusk.preview.png:
// Operation not permitted; its outputs are left as they were"), or else
// what could not be put back and where an old file is kept. After success
// the text is empty, or says which old file could not be removed and where
// it is left. placed lists the outputs that hold a new file afterwards: all
// of them, or none unless an undo failed.
std::string write_outputs(const std::vector<OutputFile>& outputs, std::vector<std::string>& placed);
