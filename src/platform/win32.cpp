// Windows services through the ANSI (*A) functions of the system: a path is a
// byte string in the ANSI code page, the same code page in which the C runtime
// hands over the argument vector, so a name typed on the command line reaches
// CreateFileA byte for byte.
#include "platform/platform.hpp"
#include "platform/served_file.hpp"

#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <new>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The C runtime of MinGW-w64 reads this flag when it forms the argument
// vector: when set, an argument holding * or ? arrives as the names of the
// files that it matches, one argument each, as cmd.exe users expect.
extern "C" {
int _dowildcard = -1;
}

namespace platform {

namespace {

std::string* console_capture = nullptr;

// A path with a zero byte inside names no file: the system would read only
// the part before it and open some other file.
bool is_usable_path(const std::string& path) { return path.find('\0') == std::string::npos; }

HANDLE to_system(Handle file) { return reinterpret_cast<HANDLE>(file); }

Handle from_system(HANDLE file) { return reinterpret_cast<Handle>(file); }

// Opened without any sharing restriction: a palette that an editor holds open
// can still be read, and a second open of the same file is not refused.
constexpr DWORD share_everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t largest_transfer = 1u << 30;

void set_floating_point_environment() {
    std::fesetround(FE_TONEAREST);
    std::fenv_t environment;
    std::feholdexcept(&environment);  // clears the flags and masks every exception
#if defined(__x86_64__) || defined(__i386__)
    // A program started by Windows may find the x87 unit at a 53-bit
    // significand; the tool's floating-point environment is set explicitly
    // whatever start-up left. 0x037F: every exception masked, round to
    // nearest, 64-bit significand.
    const unsigned short x87_control = 0x037F;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87_control));
    // 0x1F80: every SSE exception masked, round to nearest, subnormals kept.
    const unsigned int sse_control = 0x1F80;
    __asm__ volatile("ldmxcsr %0" : : "m"(sse_control));
#endif
}

// A process started without standard output has no handle there; the null
// device takes its place so that console text simply goes nowhere.
void reopen_closed_standard_streams() {
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (const DWORD stream : streams) {
        const HANDLE current = GetStdHandle(stream);
        if (current != nullptr && current != INVALID_HANDLE_VALUE) continue;
        const HANDLE null_device = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, share_everything, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(stream, null_device);
    }
}

bool is_interactive_console(HANDLE output) {
    DWORD mode = 0;
    return GetFileType(output) == FILE_TYPE_CHAR && GetConsoleMode(output, &mode) != 0;
}

// Shown at the cursor in the console's current colours; the console itself
// moves to the start of a new line at CR LF.
bool write_to_console(HANDLE output, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(size < largest_transfer ? size : largest_transfer);
        DWORD put = 0;
        if (!WriteConsoleA(output, data, part, &put, nullptr) || put == 0) return false;
        data += put;
        size -= put;
    }
    return true;
}

}  // namespace

void start_process() {
    set_floating_point_environment();
    // A path on an empty drive or a crash must never stop the run with a
    // dialog box waiting for a user who may not be there.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    // Windows sends no signal for a reader that went away: WriteFile just
    // fails with a broken pipe, and write_console drops the text.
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
    if (!is_usable_path(path)) return no_handle;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, share_everything, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return no_handle;
    // Pipes, consoles and devices such as NUL or COM1 report success for a
    // seek that means nothing; only a file on a disk has a length.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(not_a_regular_file);
        return no_handle;
    }
    LARGE_INTEGER end;
    const LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, &end, FILE_END) || !SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error);
        return no_handle;
    }
    length = static_cast<std::uint64_t>(end.QuadPart);
    return from_system(file);
}

Handle create_for_writing(const std::string& path) {
    if (!is_usable_path(path)) return no_handle;
    // OPEN_ALWAYS and then cutting to length 0, rather than CREATE_ALWAYS,
    // because CREATE_ALWAYS refuses an existing hidden or system file.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, share_everything, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return no_handle;
    // A device such as NUL has no length to cut.
    if (GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
        CloseHandle(file);
        return no_handle;
    }
    return from_system(file);
}

std::size_t read_some(Handle file, char* buffer, std::size_t size) {
    if (file == served_handle) return read_served(buffer, size);
    const DWORD wanted = static_cast<DWORD>(size < largest_transfer ? size : largest_transfer);
    DWORD got = 0;
    if (!ReadFile(to_system(file), buffer, wanted, &got, nullptr)) return 0;
    return got;
}

bool write_all(Handle file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(size < largest_transfer ? size : largest_transfer);
        DWORD put = 0;
        if (!WriteFile(to_system(file), data, part, &put, nullptr) || put == 0) return false;
        data += put;
        size -= put;
    }
    return true;
}

bool close_file(Handle file) { return file == served_handle || CloseHandle(to_system(file)) != 0; }

bool is_same_file(Handle file, const std::string& path) {
    // A served file is bytes in memory, the same as no file on disk.
    if (file == served_handle || !is_usable_path(path)) return false;
    // Access 0 asks for nothing but the file's identity, so even a file that
    // cannot be read is found; FILE_FLAG_BACKUP_SEMANTICS lets a directory open.
    const HANDLE named =
        CreateFileA(path.c_str(), 0, share_everything, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    // The volume serial number and the file index name a file however the path
    // is spelt: another letter case, a short 8.3 name, a relative path.
    BY_HANDLE_FILE_INFORMATION open_info;
    BY_HANDLE_FILE_INFORMATION named_info;
    const bool known = GetFileInformationByHandle(to_system(file), &open_info) != 0 &&
                       GetFileInformationByHandle(named, &named_info) != 0;
    CloseHandle(named);
    return known && open_info.dwVolumeSerialNumber == named_info.dwVolumeSerialNumber &&
           open_info.nFileIndexHigh == named_info.nFileIndexHigh && open_info.nFileIndexLow == named_info.nFileIndexLow;
}

SystemError last_error() { return GetLastError(); }

// ERROR_NO_DATA ("The pipe is being closed") is what Windows gives a writer
// whose reader went away; the other two say the same of a pipe's other end.
bool is_reader_gone(SystemError error) {
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

std::string error_text(SystemError error) {
    if (error == not_a_regular_file) return "not a regular file";
    char* buffer = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length)
                                                       : "system error " + std::to_string(error);
    if (buffer != nullptr) LocalFree(buffer);
    // The system's messages are sentences ending in a full stop and CR LF;
    // after a path and a colon they read as the POSIX ones do.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

PathKind path_kind(const std::string& path) {
    if (!is_usable_path(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return PathKind::unknown;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::missing : PathKind::unknown;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::directory : PathKind::file;
}

bool file_identity(const std::string& path, FileIdentity& identity) {
    if (!is_usable_path(path)) return false;
    // Access 0 asks for nothing but the identity; FILE_FLAG_BACKUP_SEMANTICS
    // lets a directory open.
    const HANDLE named =
        CreateFileA(path.c_str(), 0, share_everything, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(named, &info) != 0;
    CloseHandle(named);
    if (!known) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    return true;
}

std::string compared_name(const std::string& name) {
    // The system upper-cases names in UTF-16 to compare them; the key is that
    // upper case in UTF-8. A name that does not convert stays as it is.
    if (name.empty() || name.size() > 32767) return name;
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (units <= 0) return name;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), units);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(units));
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return name;
    std::string compared(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, compared.data(), bytes, nullptr, nullptr);
    return compared;
}

bool make_directories(const std::string& path) {
    if (path.empty() || !is_usable_path(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Each parent in turn, then the directory itself. A drive ("C:") or a
    // share cannot be made and is simply passed over; the ":" of a drive
    // ends no directory to make ("C:" alone would make one named "C").
    DWORD failure = 0;
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/' && path[at] != '\\') continue;
        const std::string part = path.substr(0, at);
        if (path_kind(part) == PathKind::directory) continue;
        if (!CreateDirectoryA(part.c_str(), nullptr)) failure = GetLastError();
    }
    const PathKind kind = path_kind(path);
    if (kind == PathKind::directory) return true;
    SetLastError(kind == PathKind::file ? ERROR_ALREADY_EXISTS : failure != 0 ? failure : ERROR_PATH_NOT_FOUND);
    return false;
}

Handle create_new_file(const std::string& path) {
    if (!is_usable_path(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return no_handle;
    }
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? no_handle : from_system(file);
}

bool replace_file(const std::string& path, const std::string& from) {
    if (!is_usable_path(path) || !is_usable_path(from)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Unlike rename() in the C runtime, this replaces a file that exists;
    // written through, so that the move is on the disk when it returns. A
    // read-only file is refused, as Windows lets no file replace it.
    return MoveFileExA(from.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool keep_old_file(const std::string& path, const std::string& kept) {
    if (!is_usable_path(path) || !is_usable_path(kept)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // A read-only file, or one that another program holds open without
    // letting it be deleted, could neither be replaced nor lose its second
    // name again: refused before it gets one.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const HANDLE removable = CreateFileA(path.c_str(), DELETE, share_everything, nullptr, OPEN_EXISTING, 0, nullptr);
    if (removable == INVALID_HANDLE_VALUE) return false;
    CloseHandle(removable);
    if (CreateHardLinkA(kept.c_str(), path.c_str(), nullptr)) return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) return false;
    // FAT, exFAT and many network shares have no hard links. CopyFile keeps
    // the attributes, and refuses a name that is taken.
    return CopyFileA(path.c_str(), kept.c_str(), TRUE) != 0;
}

bool take_permissions(Handle file, const std::string& from) {
    if (!is_usable_path(from)) return false;
    const DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // A new file takes its access rights from its directory; of the old
    // file's attributes, those a user sets on purpose carry over. Read-only
    // is left out: no file could replace the old one anyway.
    const DWORD carried = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (carried == 0) return true;
    FILE_BASIC_INFO info{};
    info.FileAttributes = carried;
    return SetFileInformationByHandle(to_system(file), FileBasicInfo, &info, sizeof info) != 0;
}

bool flush_file(Handle file) { return FlushFileBuffers(to_system(file)) != 0; }

bool flush_directory(const std::string&) { return true; }

std::string followed_links(const std::string& path) {
    if (!is_usable_path(path)) return path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
    // Opening the name opens the file its links lead to; the system names
    // that file in full.
    const HANDLE file =
        CreateFileA(path.c_str(), 0, share_everything, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    char name[MAX_PATH + 8];
    const DWORD length = GetFinalPathNameByHandleA(file, name, sizeof name, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (length == 0 || length >= sizeof name) {
        SetLastError(length == 0 ? error : ERROR_FILENAME_EXCED_RANGE);
        return std::string();
    }
    // "\\?\C:\dir\file" or "\\?\UNC\server\share\file", in the
    // forms the ANSI calls take.
    std::string followed(name, length);
    if (followed.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + followed.substr(8);
    if (followed.rfind("\\\\?\\", 0) == 0) return followed.substr(4);
    return followed;
}

namespace {

// Set by the console's handler thread, read by the run.
volatile LONG interrupt_came = 0;
// Signalled when interrupts are let through again: closing the console ends
// the process as soon as its handler returns, so the handler waits for the
// set to be finished or taken back (Windows allows it a few seconds).
HANDLE interrupts_released = nullptr;

BOOL WINAPI hold_interrupt(DWORD event) {
    InterlockedExchange(&interrupt_came, 1);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && interrupts_released != nullptr) {
        WaitForSingleObject(interrupts_released, INFINITE);
    }
    return TRUE;
}

}  // namespace

void hold_interrupts() {
    InterlockedExchange(&interrupt_came, 0);
    if (interrupts_released == nullptr) interrupts_released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (interrupts_released != nullptr) ResetEvent(interrupts_released);
    SetConsoleCtrlHandler(hold_interrupt, TRUE);
}

bool interrupt_waiting() { return InterlockedCompareExchange(&interrupt_came, 0, 0) != 0; }

void release_interrupts() {
    SetConsoleCtrlHandler(hold_interrupt, FALSE);
    if (interrupts_released != nullptr) SetEvent(interrupts_released);
    // As the system's own handler ends a process on Ctrl+C.
    if (interrupt_waiting()) ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool remove_file(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool remove_directory(const std::string& path) {
    if (!is_usable_path(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return RemoveDirectoryA(path.c_str()) != 0;
}

bool change_directory(const std::string& path) {
    if (!is_usable_path(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return SetCurrentDirectoryA(path.c_str()) != 0;
}

std::uint32_t process_id() { return GetCurrentProcessId(); }

void fail_writes_past_size_limit() {}

bool write_console(const char* data, std::size_t size) {
    if (console_capture != nullptr) {
        try {
            console_capture->append(data, size);
            return true;
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
    }
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return true;
    const bool interactive = is_interactive_console(output);
    // A write that puts nothing without a reason still lost the bytes.
    SetLastError(ERROR_WRITE_FAULT);
    if (interactive) return write_to_console(output, data, size);
    // Redirected to a file or a pipe: the bytes unchanged. A failed write
    // (a reader that went away) drops the rest.
    return write_all(from_system(output), data, size);
}

void capture_console(std::string* text) { console_capture = text; }

void exit_process(int status) { std::exit(status); }

}  // namespace platform
