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
// output name the system takes can be written; made exclusively, so that a
// file someone else has just made is never taken over. Empty when the bytes
// could not be written whole, with nothing left behind and error saying why.
std::string write_temporary(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string directory = path.substr(0, name_start(path));
    const std::string process = std::to_string(platform::process_id());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = directory + "tonemill-" + process + "-" + std::to_string(attempt) + ".tmp";
        const platform::Handle file = platform::create_new_file(name);
        if (file == platform::no_handle) {
            const platform::SystemError reason = platform::last_error();
            if (platform::path_kind(name) == platform::PathKind::file) continue;  // taken: try the next name
            error = platform::error_text(reason);
            return std::string();
        }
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
    error = "no free name for a temporary file";
    return std::string();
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
        key.name = path.substr(start);
        return key;
    }
    key.identity = {};
    key.by = PathKey::By::spelling;
    key.name = normalised_path(path);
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

void record_outputs(RunFiles& run, const std::string& input, const std::vector<OutputFile>& outputs) {
    for (const OutputFile& output : outputs) {
        run.writers.push_back(input);
        run.written.push_back(key_of(output.path));
    }
}

std::string write_outputs(const std::vector<OutputFile>& outputs) {
    // A directory in the way, or a name the system cannot take, would only
    // show at the rename, after an earlier output had taken its place.
    for (const OutputFile& output : outputs) {
        const platform::PathKind kind = platform::path_kind(output.path);
        if (kind == platform::PathKind::directory) return cannot_write(output.path, "a directory is in the way");
        if (kind == platform::PathKind::unknown) {
            return cannot_write(output.path, platform::error_text(platform::last_error()));
        }
    }
    std::vector<std::string> written;
    for (const OutputFile& output : outputs) {
        std::string error;
        const std::string name = write_temporary(output.path, output.bytes, error);
        if (name.empty()) {
            for (const std::string& done : written) platform::remove_file(done);
            return cannot_write(output.path, error);
        }
        written.push_back(name);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!platform::replace_file(outputs[i].path, written[i])) {
            const platform::SystemError reason = platform::last_error();
            for (std::size_t j = i; j < written.size(); ++j) platform::remove_file(written[j]);
            return cannot_write(outputs[i].path, platform::error_text(reason));
        }
    }
    return std::string();
}
