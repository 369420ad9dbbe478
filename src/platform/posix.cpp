#include "platform/platform.hpp"
#include "platform/served_file.hpp"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string* console_capture = nullptr;

// A path with a zero byte inside names no file: the system would read only
// the part before it and open some other file.
bool is_usable_path(const std::string& path) { return path.find('\0') == std::string::npos; }

// O_NONBLOCK keeps a FIFO without a writer (or reader) from blocking the open;
// it is cleared again before any data moves.
int open_without_blocking(const std::string& path, int flags) {
    if (!is_usable_path(path)) return -1;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

void set_floating_point_environment() {
    std::fesetround(FE_TONEAREST);
    std::fenv_t environment;
    std::feholdexcept(&environment);  // clears the flags and masks every exception
#if defined(__x86_64__) || defined(__i386__)
    // Precision control (bits 8 and 9) to a 64-bit significand.
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>(control | 0x0300);
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

// A closed standard stream would let the palette or array file take its
// descriptor, and console text would then land in that file.
void reopen_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null_fd = ::open("/dev/null", O_RDWR);
            if (null_fd >= 0 && null_fd != fd) {
                ::dup2(null_fd, fd);
                ::close(null_fd);
            }
        }
    }
}

}  // namespace

void start_process() {
    set_floating_point_environment();
    // A reader that went away must not end the run: the write fails with EPIPE
    // and the console text is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    reopen_closed_standard_streams();
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

Handle open_for_reading(const std::string& path, std::uint64_t& length) {
    const Handle served = open_served(path, length);
    if (served != no_handle) return served;
    const int fd = open_without_blocking(path, O_RDONLY);
    if (fd < 0) return no_handle;
    struct stat info;
    // Linux opens directories for reading; they hold no palette.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return no_handle;
    }
    // The length at this moment bounds the data: /dev/zero reads as empty and
    // a file that grows while it is read cannot keep the run going.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        // ESPIPE for a pipe or a FIFO, EINVAL for a file of /proc: neither
        // says what is wrong with the file.
        errno = static_cast<int>(not_a_regular_file);
        return no_handle;
    }
    length = static_cast<std::uint64_t>(end);
    return fd;
}

Handle create_for_writing(const std::string& path) {
    const int fd = open_without_blocking(path, O_WRONLY | O_CREAT | O_TRUNC);
    return fd < 0 ? no_handle : fd;
}

std::size_t read_some(Handle file, char* buffer, std::size_t size) {
    if (file == served_handle) return read_served(buffer, size);
    ssize_t got;
    do {
        got = ::read(static_cast<int>(file), buffer, size);
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool write_all(Handle file, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(static_cast<int>(file), data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool close_file(Handle file) { return file == served_handle || ::close(static_cast<int>(file)) == 0; }

bool is_same_file(Handle file, const std::string& path) {
    // A served file is bytes in memory, the same as no file on disk.
    if (file == served_handle || !is_usable_path(path)) return false;
    struct stat open_file;
    struct stat named_file;
    if (::fstat(static_cast<int>(file), &open_file) != 0 || ::stat(path.c_str(), &named_file) != 0) return false;
    return open_file.st_dev == named_file.st_dev && open_file.st_ino == named_file.st_ino;
}

SystemError last_error() { return static_cast<SystemError>(errno); }

std::string error_text(SystemError error) {
    if (error == not_a_regular_file) return "not a regular file";
    return std::strerror(static_cast<int>(error));
}

bool is_reader_gone(SystemError error) { return error == EPIPE; }

bool is_separator(char c) { return c == '/'; }

PathKind path_kind(const std::string& path) {
    if (!is_usable_path(path)) {
        errno = EINVAL;
        return PathKind::unknown;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? PathKind::missing : PathKind::unknown;
    return S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::file;
}

bool file_identity(const std::string& path, FileIdentity& identity) {
    struct stat info;
    if (!is_usable_path(path) || ::stat(path.c_str(), &info) != 0) return false;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

std::string compared_name(const std::string& name) { return name; }

bool make_directories(const std::string& path) {
    if (path.empty() || !is_usable_path(path)) {
        errno = EINVAL;
        return false;
    }
    // Each parent in turn, then the directory itself; one that exists already
    // (or that another process makes meanwhile) is fine.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && !is_separator(path[at])) continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    const PathKind kind = path_kind(path);
    if (kind == PathKind::file) errno = EEXIST;
    return kind == PathKind::directory;
}

Handle create_new_file(const std::string& path) {
    if (!is_usable_path(path)) {
        errno = EINVAL;
        return no_handle;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? no_handle : fd;
}

bool replace_file(const std::string& path, const std::string& from) {
    return ::rename(from.c_str(), path.c_str()) == 0;
}

namespace {

// A copy of the file at path as a new file named kept, with its bytes and
// permissions; nothing is left under kept when it fails.
bool copy_file(const std::string& path, const std::string& kept) {
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (from < 0) return false;
    const Handle to = create_new_file(kept);
    if (to == no_handle) {
        ::close(from);
        return false;
    }
    char buffer[65536];
    bool whole = take_permissions(to, path);
    while (whole) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) break;
        whole = got > 0 && write_all(to, buffer, static_cast<std::size_t>(got));
    }
    int reason = errno;
    if (!close_file(to) && whole) {
        whole = false;
        reason = errno;
    }
    ::close(from);
    if (whole) return true;
    ::unlink(kept.c_str());
    errno = reason;
    return false;
}

}  // namespace

bool keep_old_file(const std::string& path, const std::string& kept) {
    if (!is_usable_path(path) || !is_usable_path(kept)) {
        errno = EINVAL;
        return false;
    }
    if (::link(path.c_str(), kept.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    // FAT and some network file systems have no hard links, and Linux lets
    // no one link a file of another user that they cannot write
    // (protected_hardlinks): a copy keeps the bytes instead.
    return copy_file(path, kept);
}

bool take_permissions(Handle file, const std::string& from) {
    struct stat info;
    if (!is_usable_path(from) || ::stat(from.c_str(), &info) != 0) return false;
    const int fd = static_cast<int>(file);
    // The owner only for root, the group only for one of its members; the
    // mode after them, since a change of owner clears the set-ID bits.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    }
    return ::fchmod(fd, info.st_mode & 07777) == 0;
}

bool flush_file(Handle file) {
    int result;
    do {
        result = ::fsync(static_cast<int>(file));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool flush_directory(const std::string& directory) {
    if (!is_usable_path(directory)) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = flush_file(fd);
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return flushed;
}

std::string followed_links(const std::string& path) {
    struct stat info;
    if (!is_usable_path(path) || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* target = ::realpath(path.c_str(), nullptr);
    if (target == nullptr) return std::string();
    std::string followed(target);
    std::free(target);
    return followed;
}

namespace {

sigset_t interrupts_before_hold;

// The interrupts that would end the process now. One that is ignored (a
// command started in the background by a shell without job control, or
// under nohup) is not held: held, it would wait as if it were to come
// through.
sigset_t interrupt_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action;
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&signals, signal);
    }
    return signals;
}

}  // namespace

void hold_interrupts() {
    const sigset_t signals = interrupt_signals();
    ::sigprocmask(SIG_BLOCK, &signals, &interrupts_before_hold);
}

bool interrupt_waiting() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}

void release_interrupts() { ::sigprocmask(SIG_SETMASK, &interrupts_before_hold, nullptr); }

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool remove_directory(const std::string& path) {
    if (!is_usable_path(path)) {
        errno = EINVAL;
        return false;
    }
    return ::rmdir(path.c_str()) == 0;
}

bool change_directory(const std::string& path) {
    if (!is_usable_path(path)) {
        errno = EINVAL;
        return false;
    }
    return ::chdir(path.c_str()) == 0;
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

void fail_writes_past_size_limit() { std::signal(SIGXFSZ, SIG_IGN); }

bool write_console(const char* data, std::size_t size) {
    if (console_capture == nullptr) {
        errno = 0;
        if (write_all(STDOUT_FILENO, data, size)) return true;
        // A write that puts nothing without a reason still lost the bytes.
        if (errno == 0) errno = EIO;
        return false;
    }
    try {
        console_capture->append(data, size);
        return true;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
}

void capture_console(std::string* text) { console_capture = text; }

void exit_process(int status) { std::exit(status); }

}  // namespace platform
