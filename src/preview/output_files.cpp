#include "preview/output_files.hpp"

#include <cstdint>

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

// A name of a few bytes beside path whatever path's own length, so that any
// output name the system takes can be written, made as a new file so that a
// file someone else has just made is never taken over; the name and the file
// open for writing, or an empty name with error saying why.
std::string make_temporary(const std::string& path, platform::Handle& file, std::string& error) {
    const std::string directory = path.substr(0, name_start(path));
    const std::string process = std::to_string(platform::process_id());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = directory + "tonemill-" + process + "-" + std::to_string(attempt) + ".tmp";
        file = platform::create_new_file(name);
        if (file != platform::no_handle) return name;
        const platform::SystemError reason = platform::last_error();
        if (platform::path_kind(name) == platform::PathKind::file) continue;  // taken: try the next name
        error = platform::error_text(reason);
        return std::string();
    }
    error = "no free name for a temporary file";
    return std::string();
}

// The bytes under a temporary name beside path; empty when they could not be
// written whole, with nothing left behind and error saying why.
std::string write_temporary(const std::string& path, const std::string& bytes, std::string& error) {
    platform::Handle file = platform::no_handle;
    const std::string name = make_temporary(path, file, error);
    if (name.empty()) return name;
    bool whole = platform::write_all(file, bytes.data(), bytes.size());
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
// and the old file, when there was one, under another while the new one
// takes its place.
struct Move {
    std::string path;
    std::string fresh;    // the new bytes, until they are in place
    std::string old;      // the old file set aside; empty when there was none
    bool placed = false;  // the new file is at path
};

// Takes back whatever the moves did, new files out first and then old files
// in, so that the outputs are never some new and some old. What cannot be
// taken back is said, and where an old file is kept.
std::string undo(std::vector<Move>& moves) {
    std::string left;
    for (Move& move : moves) {
        if (move.placed && platform::remove_file(move.path)) move.placed = false;
    }
    for (Move& move : moves) {
        if (!move.fresh.empty()) platform::remove_file(move.fresh);
        if (!move.old.empty()) {
            // In one step when the new file could not be removed.
            if (platform::replace_file(move.path, move.old)) {
                move.placed = false;
            } else {
                left += "; the old " + printable_name(move.path) + " could not be put back (" +
                        platform::error_text(platform::last_error()) + ") and is kept as " +
                        printable_name(move.old);
            }
        } else if (move.placed) {
            left += "; the new " + printable_name(move.path) + " could not be removed";
        }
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

std::string write_outputs(const std::vector<OutputFile>& outputs, std::vector<std::string>& placed) {
    placed.clear();
    std::vector<Move> moves;
    // A directory in the way, or a name the system cannot take, is told
    // before anything is written.
    for (const OutputFile& output : outputs) {
        const platform::PathKind kind = platform::path_kind(output.path);
        if (kind == platform::PathKind::directory) {
            return failed(moves, output.path, "a directory is in the way", placed);
        }
        if (kind == platform::PathKind::unknown) {
            return failed(moves, output.path, platform::error_text(platform::last_error()), placed);
        }
    }
    // Every new file whole beside its place, so that a full disk or a file
    // past the size limit stops the run before any old file is touched.
    for (const OutputFile& output : outputs) {
        std::string error;
        Move move;
        move.path = output.path;
        move.fresh = write_temporary(output.path, output.bytes, error);
        if (move.fresh.empty()) return failed(moves, output.path, error, placed);
        moves.push_back(move);
    }
    // Every old file aside before any new one comes in: whoever looks at the
    // outputs meanwhile finds some missing, never old ones beside new ones.
    // A file the system will not let go stops the run here, and the old files
    // already aside go back.
    for (Move& move : moves) {
        const platform::PathKind kind = platform::path_kind(move.path);
        if (kind == platform::PathKind::missing) continue;
        if (kind != platform::PathKind::file) {
            const std::string reason = kind == platform::PathKind::directory
                                           ? std::string("a directory is in the way")
                                           : platform::error_text(platform::last_error());
            return failed(moves, move.path, reason, placed);
        }
        std::string error;
        platform::Handle file = platform::no_handle;
        const std::string aside = make_temporary(move.path, file, error);
        if (aside.empty()) return failed(moves, move.path, error, placed);
        platform::close_file(file);
        if (!platform::move_aside(move.path, aside)) {
            const platform::SystemError reason = platform::last_error();
            platform::remove_file(aside);
            return failed(moves, move.path, platform::error_text(reason), placed);
        }
        move.old = aside;
    }
    for (Move& move : moves) {
        if (!platform::replace_file(move.path, move.fresh)) {
            return failed(moves, move.path, platform::error_text(platform::last_error()), placed);
        }
        move.fresh.clear();
        move.placed = true;
    }
    // The new outputs are all in place; the old files go.
    std::string left;
    for (const Move& move : moves) {
        placed.push_back(move.path);
        if (!move.old.empty() && !platform::remove_file(move.old)) {
            left += (left.empty() ? "" : "; ") + std::string("the old ") + printable_name(move.path) +
                    " could not be removed (" + platform::error_text(platform::last_error()) + ") and is left as " +
                    printable_name(move.old);
        }
    }
    return left;
}
