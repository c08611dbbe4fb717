#include "file_io.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fail.hpp"

#if defined(_WIN32)
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool is_directory(const char* path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::FILE* open_input_file(const char* path) {
#if defined(_WIN32)
    return std::fopen(path, "rb");
#else
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    // Non-blocking only for the open: reads wait for data as usual.
    const int flags = fcntl(descriptor, F_GETFL);
    std::FILE* file = nullptr;
    if (flags != -1 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        const int saved_errno = errno;
        close(descriptor);
        errno = saved_errno;
    }
    return file;
#endif
}

bool read_whole_file(const char* path, const char* name, byte_buffer& bytes, std::size_t max_bytes) {
    std::FILE* file = open_input_file(path);
    if (file == nullptr) {
        const int open_errno = errno;
        // POSIX opens a directory and then refuses to read it; Windows refuses the open. The
        // read error is the message on both, so a directory in a file's place reads the same.
        if (is_directory(path)) fail("cannot read %s (%s)", name, std::strerror(EISDIR));
        errno = open_errno;
        return false;
    }
    bytes.clear();
    unsigned char chunk[65536];
    while (bytes.size() < max_bytes) {
        const std::size_t room = max_bytes - bytes.size();
        const std::size_t wanted = room < sizeof chunk ? room : sizeof chunk;
        const std::size_t got = std::fread(chunk, 1, wanted, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < wanted) break;
    }
    bool failed = std::ferror(file) != 0;
    int saved_errno = errno;
    std::fclose(file);
    if (failed) fail("cannot read %s (%s)", name, std::strerror(saved_errno));
    return true;
}

bool can_open_for_reading(const char* path) {
    if (std::FILE* file = open_input_file(path)) {
        std::fclose(file);
        return true;
    }
    return is_directory(path);
}

// ---- Outputs under way.
//
// Every output between its open and its rename has a slot here, in static storage, so that
// a signal handler can remove the named temporary files without allocating or taking locks:
// it reads only `named` and `temporary`, which change while those signals are blocked.

namespace {

constexpr int max_outputs = 8;
constexpr std::size_t max_path = 4096;
constexpr int temporary_name_attempts = 100;

struct output_slot {
    bool in_use;
    bool held;          // complete, waiting for `commit_held_outputs`
    bool unnamed;       // an O_TMPFILE file, nameless until its rename
    std::FILE* stream;  // open until the rename for an unnamed file
    char path[max_path];
    char name[256];
    volatile std::sig_atomic_t named;  // `temporary` names a file of this run on disk
    char temporary[max_path];
};

output_slot slots[max_outputs];

// A program's own temporary files and folders besides the outputs' (`remove_on_signal`),
// removed in order by the signal handler: a file is unlinked, a folder, by then empty, removed.
constexpr int max_removals = 64;
char removals[max_removals][max_path];
volatile std::sig_atomic_t removal_count = 0;

bool holding = false;
bool unnamed_allowed = true;
unsigned temporary_counter = 0;

#if !defined(_WIN32)

/// The signals that end a run and whose handler removes its temporary files.
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporaries_on_signal(int signal_number) {
    const int saved_errno = errno;
    for (output_slot& slot : slots) {
        if (slot.named) unlink(slot.temporary);
    }
    for (int i = 0; i < removal_count; ++i) {
        if (unlink(removals[i]) != 0) rmdir(removals[i]);
    }
    errno = saved_errno;
    // The handler was reset to the default on entry (SA_RESETHAND): the signal, raised
    // again, ends the process as it would have, once this handler returns.
    raise(signal_number);
}

void install_signal_cleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal_number : cleanup_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) != 0) continue;
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_temporaries_on_signal;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

/// Holds the cleanup signals off while a temporary name comes or goes.
struct signals_held {
    sigset_t previous;
    signals_held() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal_number : cleanup_signals) sigaddset(&blocked, signal_number);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    }
    ~signals_held() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};

#else

extern "C" void remove_temporaries_on_signal(int signal_number) {
    for (output_slot& slot : slots) {
        if (slot.named) _unlink(slot.temporary);
    }
    for (int i = 0; i < removal_count; ++i) {
        if (_unlink(removals[i]) != 0) _rmdir(removals[i]);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_signal_cleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::signal(SIGINT, remove_temporaries_on_signal);
    std::signal(SIGTERM, remove_temporaries_on_signal);
}

// Windows raises these signals on a thread of its own; nothing to hold off here.
struct signals_held {
    signals_held() {}
    ~signals_held() {}
};

#endif

int current_process_id() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

/// The folder part of `path` with its separator ("" for a bare name), and the bare name.
void split_path(const char* path, std::string& folder, std::string& base) {
    const std::string text = path;
    std::size_t cut = text.find_last_of('/');
#if defined(_WIN32)
    const std::size_t backslash = text.find_last_of("\\:");
    if (backslash != std::string::npos && (cut == std::string::npos || backslash > cut)) cut = backslash;
#endif
    folder = cut == std::string::npos ? "" : text.substr(0, cut + 1);
    base = cut == std::string::npos ? text : text.substr(cut + 1);
}

/// A fresh temporary name beside `path`: ".NAME.tmp-<process>-<counter>".
std::string temporary_name(const char* path) {
    std::string folder, base;
    split_path(path, folder, base);
    return folder + "." + base + ".tmp-" + std::to_string(current_process_id()) + "-" +
           std::to_string(temporary_counter++);
}

void forget_named(output_slot& slot) {
    signals_held held;
    slot.named = 0;
    slot.temporary[0] = '\0';
}

void release_slot(output_slot& slot) {
    forget_named(slot);
    slot.in_use = false;
    slot.held = false;
    slot.unnamed = false;
    slot.stream = nullptr;
}

/// What `fail` runs: every output under way is dropped, its temporary file removed.
void discard_outputs() {
    for (output_slot& slot : slots) {
        if (!slot.in_use) continue;
        if (slot.stream != nullptr) std::fclose(slot.stream);
        if (slot.named) std::remove(slot.temporary);
        release_slot(slot);
    }
}

output_slot* take_slot(const char* path, const char* name) {
    for (output_slot& slot : slots) {
        if (slot.in_use) continue;
        if (std::strlen(path) >= sizeof slot.path || std::strlen(name) >= sizeof slot.name) return nullptr;
        slot.in_use = true;
        slot.held = false;
        slot.unnamed = false;
        slot.stream = nullptr;
        slot.named = 0;
        std::snprintf(slot.path, sizeof slot.path, "%s", path);
        std::snprintf(slot.name, sizeof slot.name, "%s", name);
        add_fail_cleanup(discard_outputs);
        install_signal_cleanup();
        return &slot;
    }
    return nullptr;
}

[[noreturn]] void abandon_output(output_file& out, const std::string& reason) {
    if (out.stream != nullptr) std::fclose(out.stream);
    out.stream = nullptr;
    if (out.slot >= 0) {
        output_slot& slot = slots[out.slot];
        slot.stream = nullptr;
        if (slot.named) std::remove(slot.temporary);
        release_slot(slot);
    }
    out.slot = -1;
    fail("cannot write %s (%s)", out.name.c_str(), reason.c_str());
}

std::string last_error() { return std::strerror(errno); }

/// Creates a new file for writing, never opening one that is already there (errno EEXIST)
/// and never following a link.
std::FILE* create_new_file(const char* path) {
#if defined(_WIN32)
    // The Windows C runtime's fopen does not know "x" and would truncate a file that is there.
    int descriptor = _open(path, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return nullptr;
    std::FILE* stream = _fdopen(descriptor, "wb");
#else
    int descriptor = open(path, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    std::FILE* stream = fdopen(descriptor, "wb");
#endif
    if (stream == nullptr) {
        int saved_errno = errno;
#if defined(_WIN32)
        _close(descriptor);
#else
        close(descriptor);
#endif
        std::remove(path);
        errno = saved_errno;
    }
    return stream;
}

#if defined(__linux__) && defined(O_TMPFILE)
/// A file without a name in the folder of `path`, or null where the file system has no such
/// files (or /proc, through which it is given a name, is not there).
std::FILE* create_unnamed_file(const char* path) {
    std::string folder, base;
    split_path(path, folder, base);
    const std::string directory = folder.empty() ? "." : folder;
    int descriptor = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    std::FILE* stream = access(link.c_str(), F_OK) == 0 ? fdopen(descriptor, "wb") : nullptr;
    if (stream == nullptr) close(descriptor);
    return stream;
}

/// Gives the unnamed file of `slot` the name `temporary`; errno on failure.
bool link_unnamed_file(output_slot& slot, const std::string& temporary) {
    const int descriptor = fileno(slot.stream);
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    return linkat(descriptor, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0;
}
#endif

bool sync_to_disk(std::FILE* stream) {
#if defined(_WIN32)
    return _commit(_fileno(stream)) == 0;
#else
    return fsync(fileno(stream)) == 0;
#endif
}

/// Whether the thing at `path`, if any, may be replaced: a regular file that could be opened
/// for writing, or a symbolic link, which the rename replaces without following it.
bool replaceable(const char* path) {
#if defined(_WIN32)
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status)) return true;
    if (std::filesystem::is_symlink(status)) return true;
    if (!std::filesystem::is_regular_file(status)) return false;
    std::FILE* writable = std::fopen(path, "ab");
    if (writable == nullptr) return false;
    std::fclose(writable);
    return true;
#else
    struct stat status;
    if (lstat(path, &status) != 0) return true;
    if (S_ISLNK(status.st_mode)) return true;
    if (!S_ISREG(status.st_mode)) return false;
    // A file the user has made read-only is not replaced: the rename would not ask, so ask
    // the question an open for writing would. The open neither creates, follows nor waits.
    int descriptor = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
#endif
}

/// The new file keeps the permissions of the regular file it replaces.
void keep_permissions(output_file& out) {
#if defined(_WIN32)
    std::error_code error;
    std::filesystem::file_status old_status = std::filesystem::symlink_status(out.path, error);
    if (!error && std::filesystem::is_regular_file(old_status) && !out.temporary_path.empty()) {
        std::filesystem::permissions(out.temporary_path, old_status.permissions(), error);
    }
#else
    struct stat status;
    if (lstat(out.path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        if (fchmod(fileno(out.stream), status.st_mode & 07777) != 0) abandon_output(out, last_error());
    }
#endif
}

/// Renames the complete output of `slot` into place; false with `reason` on failure, after
/// which no temporary file of it is left.
bool install_output(output_slot& slot, std::string& reason) {
    // One stretch with the cleanup signals held: from the name the file gets to the rename,
    // nothing else happens, not even a system call, so that a process killed outright
    // (which no mask holds off) almost never finds the temporary name on disk.
    signals_held held;
#if defined(__linux__) && defined(O_TMPFILE)
    if (slot.unnamed) {
        bool linked = false;
        std::string temporary;
        for (int attempt = 0; attempt < temporary_name_attempts && !linked; ++attempt) {
            temporary = temporary_name(slot.path);
            std::snprintf(slot.temporary, sizeof slot.temporary, "%s", temporary.c_str());
            errno = 0;
            linked = link_unnamed_file(slot, temporary);
            if (!linked && errno != EEXIST) break;
        }
        if (!linked) {
            reason = errno == EEXIST ? "no temporary name free beside it" : last_error();
            slot.temporary[0] = '\0';
            return false;
        }
        slot.named = 1;
    }
#endif
#if defined(_WIN32)
    // std::filesystem::rename replaces an existing target on Windows too.
    std::error_code error;
    std::filesystem::rename(slot.temporary, slot.path, error);
    const bool renamed = !error;
    if (!renamed) reason = error.message();
#else
    const bool renamed = rename(slot.temporary, slot.path) == 0;
    if (!renamed) reason = last_error();
#endif
    if (!renamed) std::remove(slot.temporary);
    slot.named = 0;
    slot.temporary[0] = '\0';
    // An unnamed file was synced before it got its name; it is closed only now.
    if (slot.stream != nullptr) std::fclose(slot.stream);
    slot.stream = nullptr;
    return renamed;
}

}  // namespace

output_file open_output(const char* path, const char* name) {
    output_file out;
    if (!try_open_output(path, name, out)) {
        if (!out.refusal.empty()) fail("cannot open %s (%s)", name, out.refusal.c_str());
        fail("cannot open %s", name);
    }
    return out;
}

bool try_open_output(const char* path, const char* name, output_file& out) {
    out = output_file{nullptr, path, "", name, -1, ""};
    if (!replaceable(path)) return false;
    output_slot* slot = take_slot(path, name);
    if (slot == nullptr) {
        out.refusal = "too many outputs at once, or too long a name";
        return false;
    }
    out.slot = static_cast<int>(slot - slots);

#if defined(__linux__) && defined(O_TMPFILE)
    out.stream = unnamed_allowed ? create_unnamed_file(path) : nullptr;
    if (out.stream != nullptr) {
        slot->unnamed = true;
        slot->stream = out.stream;
        return true;
    }
#endif

    // A named temporary file: always a new one, so no file of the user's, and no leftover
    // of an earlier run, is touched.
    bool all_taken = true;
    for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        const std::string temporary = temporary_name(path);
        {
            signals_held held;
            errno = 0;
            out.stream = create_new_file(temporary.c_str());
            if (out.stream != nullptr) {
                std::snprintf(slot->temporary, sizeof slot->temporary, "%s", temporary.c_str());
                slot->named = 1;
            }
        }
        if (out.stream != nullptr) {
            out.temporary_path = temporary;
            slot->stream = out.stream;
            return true;
        }
        if (errno != EEXIST) {
            all_taken = false;
            break;
        }
    }
    release_slot(*slot);
    out.slot = -1;
    if (all_taken) out.refusal = "no temporary name free beside it";
    return false;
}

void write_output(output_file& out, const void* data, std::size_t size) {
    if (size == 0) return;
    if (std::fwrite(data, 1, size, out.stream) != size) abandon_output(out, last_error());
}

void commit_output(output_file& out) {
    if (std::fflush(out.stream) != 0) abandon_output(out, last_error());
#if !defined(_WIN32)
    keep_permissions(out);
#endif
    if (!sync_to_disk(out.stream)) abandon_output(out, last_error());
    output_slot& slot = slots[out.slot];
    if (!slot.unnamed) {
        std::FILE* stream = out.stream;
        out.stream = nullptr;
        slot.stream = nullptr;
        if (std::fclose(stream) != 0) abandon_output(out, last_error());
#if defined(_WIN32)
        keep_permissions(out);
#endif
    }
    // From here the slot alone holds what is left to do.
    out.stream = nullptr;
    const int index = out.slot;
    out.slot = -1;
    if (holding) {
        slot.held = true;
        return;
    }
    std::string reason;
    if (!install_output(slot, reason)) {
        const std::string name = slot.name;
        release_slot(slot);
        fail("cannot write %s (%s)", name.c_str(), reason.c_str());
    }
    release_slot(slots[index]);
}

void hold_outputs() { holding = true; }

void use_named_temporaries() { unnamed_allowed = false; }

void commit_held_outputs() {
    holding = false;
    for (output_slot& slot : slots) {
        if (!slot.in_use || !slot.held) continue;
        std::string reason;
        if (!install_output(slot, reason)) {
            char name[sizeof slot.name];
            std::snprintf(name, sizeof name, "%s", slot.name);
            release_slot(slot);
            fail("cannot write %s (%s)", name, reason.c_str());
        }
        release_slot(slot);
    }
}

bool remove_on_signal(const std::string& path) {
    if (removal_count == max_removals || path.size() >= max_path) return false;
    install_signal_cleanup();
    signals_held held;
    std::memcpy(removals[removal_count], path.c_str(), path.size() + 1);
    removal_count = removal_count + 1;
    return true;
}

void forget_removals_on_signal() {
    signals_held held;
    removal_count = 0;
}
