#include "preview/output_files.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "preview/report.hpp"

namespace {

std::size_t name_start(const std::string& path) {
    std::size_t start = path.size();
    while (start > 0 && !platform::is_separator(path[start - 1])) --start;
    return start;
}

std::string cannot_write(const std::string& path, const std::string& reason) {
    return "cannot write " + printable_name(path) + ": " + reason;
}

// Why a temporary name is cut: the longest name POSIX file systems and
// NTFS take.
constexpr std::size_t longest_name = 255;

// The output's own name with what the file is for and this process's
// number after it, "dusk.preview.png.tonemill-4711.new", so that a file left
// by a process that could not tidy up (killed, or a power cut) says what it
// is and whose. The name is cut, at a character, when the whole would be
// longer than any name can be; with short a second time, to the output's
// own length, for a system whose limit is on the whole path.
std::string temporary_name(const std::string& path, const char* role, int attempt, bool short_form) {
    const std::size_t start = name_start(path);
    std::string tag = ".tonemill-";
    tag += std::to_string(platform::process_id());
    if (attempt > 0) {
        tag += '-';
        tag += std::to_string(attempt);
    }
    tag += role;
    std::string name = path.substr(start);
    const std::size_t limit = short_form ? std::max(name.size(), tag.size() + 1) : longest_name;
    if (name.size() + tag.size() > limit) {
        std::size_t keep = limit - tag.size();
        // Not inside a UTF-8 character.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return path.substr(0, start) + name + tag;
}

// Makes a name beside path with make(name), trying the next name while the
// one tried is taken; the name, or an empty one with error saying why.
template <typename Make>
std::string free_name(const std::string& path, const char* role, std::string& error, Make make) {
    bool short_form = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(path, role, attempt, short_form);
        if (make(name)) return name;
        const platform::SystemError reason = platform::last_error();
        if (platform::path_kind(name) == platform::PathKind::file) continue;  // taken: try the next name
        if (!short_form) {
            // A name too long for the system: the same once more, no longer
            // than the output's own.
            short_form = true;
            --attempt;
            continue;
        }
        error = platform::error_text(reason);
        return std::string();
    }
    error = "no free name for a temporary file";
    return std::string();
}

// The bytes under a temporary name beside path, made as a new file so that
// a file someone else has just made is never taken over. When they replace
// an old file, they take its permissions and reach the disk before it goes.
// Empty when they could not be written whole, with nothing left behind and
// error saying why.
std::string write_temporary(const std::string& path, const std::string& bytes, bool replacing, std::string& error) {
    platform::Handle file = platform::no_handle;
    const std::string name = free_name(path, ".new", error, [&](const std::string& tried) {
        file = platform::create_new_file(tried);
        return file != platform::no_handle;
    });
    if (name.empty()) return name;
    bool whole = (!replacing || platform::take_permissions(file, path)) &&
                 platform::write_all(file, bytes.data(), bytes.size()) && (!replacing || platform::flush_file(file));
    platform::SystemError reason = whole ? 0 : platform::last_error();
    if (!platform::close_file(file) && whole) {
        whole = false;
        reason = platform::last_error();
    }
    if (whole) return name;
    platform::remove_file(name);
    error = platform::error_text(reason);
    return std::string();
}

// One output on its way into place: the new bytes under a temporary name,
// and the old file, when there was one, under a second name until the whole
// set is in place.
struct Move {
    std::string path;     // the output's name, as messages give it
    std::string place;    // the file path leads to: path, or where its links lead
    bool replacing = false;
    std::string fresh;    // the new bytes, until they are in place
    std::string kept;     // the old file's second name; empty when there is none
    bool placed = false;  // the new file is at place
};

// Takes back whatever the moves did: each old file back in place in one
// step, each new one out, so that the outputs are all old again. What cannot
// be taken back is said, and where an old file is kept.
std::string undo(std::vector<Move>& moves) {
    std::string left;
    for (Move& move : moves) {
        if (move.placed && !move.kept.empty()) {
            if (platform::replace_file(move.place, move.kept)) {
                move.kept.clear();
                move.placed = false;
            } else {
                left += "; the old " + printable_name(move.path) + " could not be put back (" +
                        platform::error_text(platform::last_error()) + ") and is kept as " +
                        printable_name(move.kept);
            }
        } else if (move.placed) {
            if (platform::remove_file(move.place)) {
                move.placed = false;
            } else {
                left += "; the new " + printable_name(move.path) + " could not be removed";
            }
        }
        if (!move.fresh.empty()) platform::remove_file(move.fresh);
        // The old file is still in place: its second name goes.
        if (!move.placed && !move.kept.empty()) platform::remove_file(move.kept);
    }
    return left.empty() ? "; its outputs are left as they were" : left;
}

// The first failure, then what undo left.
std::string failed(std::vector<Move>& moves, const std::string& path, const std::string& reason,
                   std::vector<std::string>& placed) {
    const std::string text = cannot_write(path, reason);
    const std::string left = undo(moves);
    for (const Move& move : moves) {
        if (move.placed) placed.push_back(move.path);
    }
    return text + left;
}

OutputStepCheck step_check;

// The reason a step must not be taken: an interrupt that came, or a fault
// a test puts there; empty when it may go ahead.
std::string stopped_before(int& step) {
    std::string reason = step_check ? step_check(step) : std::string();
    ++step;
    if (reason.empty() && platform::interrupt_waiting()) reason = "interrupted";
    return reason;
}

// The directories of the places, each once, "." for the current one.
std::vector<std::string> directories_of(const std::vector<Move>& moves) {
    std::vector<std::string> directories;
    for (const Move& move : moves) {
        const std::size_t start = name_start(move.place);
        const std::string directory = start == 0 ? "." : move.place.substr(0, start);
        if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
            directories.push_back(directory);
        }
    }
    return directories;
}

// The set itself, with interrupts held by the caller.
std::string replace_outputs(const std::vector<OutputFile>& outputs, std::vector<std::string>& placed) {
    std::vector<Move> moves;
    // A directory in the way, a link to no file, or a name the system
    // cannot take, is told before anything is written.
    for (const OutputFile& output : outputs) {
        Move move;
        move.path = output.path;
        move.place = platform::followed_links(output.path);
        if (move.place.empty()) return failed(moves, output.path, "a link to no file is in the way", placed);
        const platform::PathKind kind = platform::path_kind(move.place);
        if (kind == platform::PathKind::directory) {
            return failed(moves, output.path, "a directory is in the way", placed);
        }
        if (kind == platform::PathKind::unknown) {
            return failed(moves, output.path, platform::error_text(platform::last_error()), placed);
        }
        move.replacing = kind == platform::PathKind::file;
        moves.push_back(move);
    }
    int step = 0;
    // Every new file whole beside its place, so that a full disk or a file
    // past the size limit stops the run before any old file is touched.
    for (std::size_t i = 0; i < moves.size(); ++i) {
        Move& move = moves[i];
        std::string error = stopped_before(step);
        if (error.empty()) move.fresh = write_temporary(move.place, outputs[i].bytes, move.replacing, error);
        if (move.fresh.empty()) return failed(moves, move.path, error, placed);
    }
    // Every old file under a second name, so that the set can still be taken
    // back after the new one has replaced it.
    for (Move& move : moves) {
        if (!move.replacing) continue;
        std::string error = stopped_before(step);
        if (error.empty()) {
            move.kept = free_name(move.place, ".old", error,
                                  [&](const std::string& tried) { return platform::keep_old_file(move.place, tried); });
        }
        if (move.kept.empty()) return failed(moves, move.path, error, placed);
    }
    // Each new file over its old one in one step: whoever looks meanwhile
    // finds each output whole, old or new.
    for (Move& move : moves) {
        std::string error = stopped_before(step);
        if (!error.empty()) return failed(moves, move.path, error, placed);
        if (!platform::replace_file(move.place, move.fresh)) {
            return failed(moves, move.path, platform::error_text(platform::last_error()), placed);
        }
        move.fresh.clear();
        move.placed = true;
    }
    // The set is in place, and stays so whatever comes now.
    if (step_check) step_check(step);
    std::string left;
    for (const Move& move : moves) {
        placed.push_back(move.path);
        if (!move.kept.empty() && !platform::remove_file(move.kept)) {
            left += (left.empty() ? "" : "; ") + std::string("the old ") + printable_name(move.path) +
                    " could not be removed (" + platform::error_text(platform::last_error()) + ") and is left as " +
                    printable_name(move.kept);
        }
    }
    // One flush for the moves and removals together, once an old output
    // was replaced: a set of new names only is not flushed at all, as its
    // files are not, since a power cut loses no old output of it and the
    // flush would cost more than the rest of the run (docs/performance.md).
    // A file system that cannot flush a directory has nothing to take back
    // now.
    const bool replaced = std::any_of(moves.begin(), moves.end(), [](const Move& move) { return move.replacing; });
    if (replaced) {
        for (const std::string& directory : directories_of(moves)) platform::flush_directory(directory);
    }
    return left;
}

}  // namespace

std::string normalised_path(const std::string& path) {
    const bool rooted = !path.empty() && platform::is_separator(path[0]);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !platform::is_separator(path[end])) ++end;
        const std::string name = path.substr(start, end - start);
        if (name == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
        } else if (!name.empty() && name != "." && !(name == ".." && rooted)) {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string text = rooted ? "/" : "";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? "/" : "") + names[i];
    return text.empty() ? "." : text;
}

PathKey key_of(const std::string& path) {
    PathKey key;
    if (platform::file_identity(path, key.identity)) {
        key.by = PathKey::By::file;
        return key;
    }
    const std::size_t start = name_start(path);
    const std::string directory = start == 0 ? "." : path.substr(0, start);
    if (platform::file_identity(directory, key.identity)) {
        key.by = PathKey::By::directory_and_name;
        key.name = platform::compared_name(path.substr(start));
        return key;
    }
    key.identity = {};
    key.by = PathKey::By::spelling;
    key.name = platform::compared_name(normalised_path(path));
    return key;
}

RunFiles run_files(const std::vector<std::string>& inputs) {
    RunFiles run;
    run.inputs = inputs;
    for (const std::string& input : inputs) run.input_keys.push_back(key_of(input));
    return run;
}

std::string collision(const RunFiles& run, const std::vector<OutputFile>& outputs) {
    for (const OutputFile& output : outputs) {
        const PathKey key = key_of(output.path);
        for (std::size_t i = 0; i < run.inputs.size(); ++i) {
            if (key == run.input_keys[i]) return "its outputs would replace the input " + printable_name(run.inputs[i]);
        }
        for (std::size_t i = 0; i < run.written.size(); ++i) {
            if (key == run.written[i]) return "its outputs would replace those of " + printable_name(run.writers[i]);
        }
    }
    return std::string();
}

void record_outputs(RunFiles& run, const std::string& input, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        run.writers.push_back(input);
        run.written.push_back(key_of(path));
    }
}

void watch_output_steps(OutputStepCheck check) { step_check = std::move(check); }

std::string write_outputs(const std::vector<OutputFile>& outputs, std::vector<std::string>& placed) {
    placed.clear();
    platform::hold_interrupts();
    const std::string error = replace_outputs(outputs, placed);
    // An interrupt that came meanwhile ends the process here, with the set
    // whole, old or new.
    platform::release_interrupts();
    return error;
}
