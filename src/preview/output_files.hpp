// The program's side of a run: each input's outputs written whole or not at
// all, and never over a file that the run reads or has just written.
#pragma once

#include <functional>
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

// Replaces an input's outputs all together or not at all. Each new file is
// written whole beside its output, under the output's name followed by
// ".tonemill-PID.new"; each old one is given a second name (".old"), and
// each new one then moved over its old one in one step, so that every
// output name holds a whole file, old or new, at every instant. The second
// names go once all are in place. A new file that replaces an old one takes
// its permissions and is flushed to the disk before it does, and the
// directory is flushed at the end; new names alone are not flushed. An output that is a symbolic link stays one: the
// file it leads to is replaced. SIGINT, SIGTERM and SIGHUP are held
// meanwhile: one that comes before the last new file is in place takes the
// set back, and then ends the process.
// On any failure every new file goes and every old one comes back, and the
// text says which output failed, the reason and that the outputs were left
// as they were ("cannot write out/dusk.preview.png: Operation not permitted;
// its outputs are left as they were"), or else what could not be put back
// and where an old file is kept. After success the text is empty, or says
// which old file's second name could not be removed and where it is left.
// placed lists the outputs that hold a new file afterwards: all of them, or
// none unless an undo failed.
std::string write_outputs(const std::vector<OutputFile>& outputs, std::vector<std::string>& placed);

// For tests: check is called before each step of a set (each new file
// written, each old one given its second name, each new one moved in) with
// the step's number, from 0 in each set, and once more when the set is in
// place. A text makes that step fail with it as the reason, as if the
// system had refused; it changes nothing once the set is in place. An empty
// function ends the watch.
using OutputStepCheck = std::function<std::string(int step)>;
void watch_output_steps(OutputStepCheck check);
