// The few operating-system services the tool needs, one implementation per
// platform (posix.cpp, win32.cpp). Nothing here reports errors beyond the
// return values; nothing ever writes to the error stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle no_handle = -1;

// Prepares the process before the run: round to nearest with ties to even,
// every floating-point exception masked, a 64-bit significand on x87 units;
// a broken pipe must not kill the process; closed standard streams are
// reopened on the null device so that no file can take their place.
void start_process();

// The arguments after the program name, as this platform forms them
// (on Windows with wildcards expanded to the matching names).
std::vector<std::string> program_arguments(int argc, char** argv);

// Opens an existing file for reading and learns its length by seeking to its
// end. A directory, a device that cannot be sought or a file that cannot be
// read gives no_handle; a file that opens but has no length to seek to (a
// pipe, a FIFO, a terminal, a file of /proc) gives not_a_regular_file as
// last_error(). While serve_file serves path, its bytes instead.
Handle open_for_reading(const std::string& path, std::uint64_t& length);

// From now on open_for_reading of exactly this path gives these bytes, as a
// file of their length, and opens nothing: a program that has read a file
// whole hands it to a reader that takes a path, and the file is read once,
// whatever happens to it meanwhile. nullptr ends it. The strings must outlive
// the serving.
void serve_file(const std::string* path, const std::string* bytes);

// Creates the file, or cuts an existing one to length 0. no_handle on failure.
Handle create_for_writing(const std::string& path);

// Reads up to size bytes; 0 at the end of the file or on any error.
std::size_t read_some(Handle file, char* buffer, std::size_t size);

// Writes every byte; false when any write was refused or cut short.
bool write_all(Handle file, const char* data, std::size_t size);

// Closes the file; false when the system reports a failure (a write that
// was deferred and failed, say).
bool close_file(Handle file);

// True when path names the very file that is open as file (the same
// device and inode, or volume and file index), however the path is spelt.
bool is_same_file(Handle file, const std::string& path);

// What the system gave as the reason for a failure: errno on POSIX, the
// GetLastError() code on Windows.
using SystemError = std::uint32_t;

// The reason for the failure of the call just made; taken before anything
// else can change it.
SystemError last_error();

// The reason open_for_reading gives for a file without a length to read up
// to; no code of either system has bit 29 set, which Windows leaves to
// programs for their own reasons.
inline constexpr SystemError not_a_regular_file = 0x20000001;

// True for the failure of a write to a pipe whose reader has gone away.
bool is_reader_gone(SystemError error);

// The system's own words for the reason, without a full stop or a line end:
// "No such file or directory", "File too large"; "not a regular file" for
// not_a_regular_file.
std::string error_text(SystemError error);

// True for a byte that ends a directory in a path: "/" on POSIX; "/", "\"
// and the ":" after a drive letter on Windows, as tonemill reads names.
bool is_separator(char c);

enum class PathKind { missing, directory, file, unknown };

// What path names now: missing when nothing has that name (or a directory on
// the way is missing); unknown when the system cannot tell, and last_error()
// says why (no permission, a loop of links, a name too long).
PathKind path_kind(const std::string& path);

// What tells one file from every other while both exist: the device and
// inode, or the volume and file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or directory that path names, however the path
// is spelt; false when there is none or the system cannot tell.
bool file_identity(const std::string& path, FileIdentity& identity);

// A name in the form in which the file system compares names, so that two
// names of files not yet made compare as the files would: unchanged on
// POSIX, where names differ in any byte; in upper case on Windows, where
// "Hero.png" and "hero.png" name one file.
std::string compared_name(const std::string& name);

// Makes the directory and any missing parents; true when it is a directory
// afterwards. On false, last_error() says why.
bool make_directories(const std::string& path);

// Creates a file that did not exist, for writing: never one that another
// process has just made under that name. no_handle when the name is taken or
// the system refuses; last_error() says why.
Handle create_new_file(const std::string& path);

// Puts the file at from in the place of path in one step, whether or not
// path exists, so that path names the old file or the new one at every
// instant; false when the system refuses.
bool replace_file(const std::string& path, const std::string& from);

// Gives the file at path a second name, kept, in the same directory: a hard
// link, or where the file system has none a copy with the same bytes and
// permissions. False when kept is taken or neither can be made, and
// last_error() says why.
bool keep_old_file(const std::string& path, const std::string& kept);

// Gives the open file the permission bits of the file at from and, where
// the system allows it, its owner and group (on Windows its hidden and
// system attributes). False when the permissions could not be given.
bool take_permissions(Handle file, const std::string& from);

// Sends the file's data to the disk, so that a power cut after it replaces
// an old file leaves one or the other whole; false when the disk refused.
bool flush_file(Handle file);

// Sends the directory's entries to the disk: the names just moved in stay
// after a power cut. Nothing to do on Windows, where each move was written
// through. False when the system refused.
bool flush_directory(const std::string& directory);

// The file that path leads to through symbolic links, named by a path: path
// itself when it is no link (or is missing); empty when its links lead to
// no file, with last_error() saying why.
std::string followed_links(const std::string& path);

// Holds back SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and
// closing the console) until release_interrupts(), so that a set of files
// being replaced is finished or taken back first.
void hold_interrupts();

// True when an interrupt came while held.
bool interrupt_waiting();

// Lets held interrupts through again: one that came meanwhile ends the
// process now, as it would have when it came.
void release_interrupts();

// Removes the file; false when the system refuses.
bool remove_file(const std::string& path);

// Removes the directory, which must be empty; false when the system refuses,
// and last_error() says why.
bool remove_directory(const std::string& path);

// Makes path the directory that relative paths start from; false when the
// system refuses, and last_error() says why.
bool change_directory(const std::string& path);

// A number that no other process running now has.
std::uint32_t process_id();

// A write past the file-size limit (ulimit -f) fails with "File too large"
// instead of ending the process, so that the writer can tidy up. Nothing to
// do on Windows, which has no such limit.
void fail_writes_past_size_limit();

// Passes bytes to standard output at once; a failed write drops the rest and
// gives false, with last_error() saying why. While a capture is set, the
// bytes are appended to it instead.
bool write_console(const char* data, std::size_t size);

// Sends console bytes to text from now on (a front end that shows them
// itself, with no standard output to read); nullptr sends them to standard
// output again. Memory running out while appending drops the bytes.
void capture_console(std::string* text);

// Ends the process with the given status.
[[noreturn]] void exit_process(int status);

}  // namespace platform
