#include "fail.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

// A program has a handful at most: its open reports, a helper thread.
constexpr int max_fail_cleanups = 4;
void (*fail_cleanups[max_fail_cleanups])();
int fail_cleanup_count = 0;

}  // namespace

void add_fail_cleanup(void (*cleanup)()) {
    for (int i = 0; i < fail_cleanup_count; ++i) {
        if (fail_cleanups[i] == cleanup) return;
    }
    if (fail_cleanup_count == max_fail_cleanups) {
        std::printf("internal error: too many cleanups\n");
        std::abort();
    }
    fail_cleanups[fail_cleanup_count++] = cleanup;
}

void fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    // Each is taken off the list before it runs, so that a cleanup that fails after all
    // cannot come back here.
    while (fail_cleanup_count > 0) fail_cleanups[--fail_cleanup_count]();
#if defined(MAP_TOOLS_FAIL_THROWS)
    throw fail_exit{};
#else
    // exit, not _exit: the messages printed so far and this one must reach the console.
    std::exit(1);
#endif
}

#if !defined(MAP_TOOLS_FAIL_THROWS)

namespace {

// A failed allocation anywhere, the C++ library's own included, ends the run as every
// refusal does: one line, the cleanups (open reports written out, temporary files removed),
// exit status 1. The handler allocates nothing: `fail` prints a fixed text.
void out_of_memory() { fail("out of memory"); }

// An exception no one catches (an allocation the library reports as std::bad_alloc or
// std::length_error without asking the handler above, say) ends the run the same way
// instead of aborting.
void uncaught_exception() {
    if (std::exception_ptr exception = std::current_exception()) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::bad_alloc&) {
            fail("out of memory");
        } catch (const std::length_error&) {
            fail("out of memory");
        } catch (const std::exception& error) {
            fail("internal error: %s", error.what());
        } catch (...) {
        }
    }
    fail("internal error");
}

// Installed before main in every program, since every program links `fail`.
[[maybe_unused]] const bool handlers_installed = [] {
    std::set_new_handler(out_of_memory);
    std::set_terminate(uncaught_exception);
    return true;
}();

}  // namespace

#endif
