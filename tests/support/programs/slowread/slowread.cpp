// A slow disk for the tests, loaded with LD_PRELOAD: a file whose path holds
// $OVTEST_SLOW_READ_MARKER reads at $OVTEST_SLOW_READ_BYTES_PER_SECOND
// (1 MiB/s unless set), counted from its open. Each read returns once the
// bytes read through its descriptor no longer run ahead of that rate.
// ovslowread_bytes() tells the test what was read from such files so far.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kMaxFds = 4096;
constexpr long long kDefaultRate = 1024 * 1024;

struct Descriptor
{
    bool slow;
    long long rate;
    timespec opened;
    long long bytes;
};

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
Descriptor descriptors[kMaxFds];
long long slowBytes = 0;

// The next definition of `name` after ours, looked up once; libraries
// loaded before this one may call in before its constructors run.
template <typename Function>
Function next(Function *cached, const char *name)
{
    Function found = __atomic_load_n(cached, __ATOMIC_ACQUIRE);
    if (!found) {
        found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(cached, found, __ATOMIC_RELEASE);
    }
    return found;
}

long long rateFromEnvironment()
{
    const char *text = getenv("OVTEST_SLOW_READ_BYTES_PER_SECOND");
    const long long rate = text ? strtoll(text, nullptr, 10) : 0;
    return rate > 0 ? rate : kDefaultRate;
}

// Every open sets its descriptor afresh: one closed by a call not caught
// here (fclose) may come back for another file.
int track(int fd, const char *path)
{
    if (fd < 0 || fd >= kMaxFds)
        return fd;
    const char *marker = getenv("OVTEST_SLOW_READ_MARKER");
    const bool slow = path && marker && *marker && strstr(path, marker);
    Descriptor opened{slow, slow ? rateFromEnvironment() : 0, {}, 0};
    clock_gettime(CLOCK_MONOTONIC, &opened.opened);
    pthread_mutex_lock(&lock);
    descriptors[fd] = opened;
    pthread_mutex_unlock(&lock);
    return fd;
}

void forget(int fd)
{
    if (fd < 0 || fd >= kMaxFds)
        return;
    pthread_mutex_lock(&lock);
    descriptors[fd].slow = false;
    pthread_mutex_unlock(&lock);
}

ssize_t throttle(int fd, ssize_t got)
{
    if (got <= 0 || fd < 0 || fd >= kMaxFds)
        return got;
    pthread_mutex_lock(&lock);
    Descriptor &descriptor = descriptors[fd];
    const bool slow = descriptor.slow;
    timespec due = descriptor.opened;
    if (slow) {
        descriptor.bytes += got;
        slowBytes += got;
        const long long ns = descriptor.bytes * 1000000000LL / descriptor.rate;
        due.tv_sec += ns / 1000000000LL;
        due.tv_nsec += ns % 1000000000LL;
        if (due.tv_nsec >= 1000000000L) {
            ++due.tv_sec;
            due.tv_nsec -= 1000000000L;
        }
    }
    pthread_mutex_unlock(&lock);
    // Answers its error rather than setting errno, which stays the read's.
    while (slow && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
    return got;
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

using OpenFunction = int (*)(const char *, int, ...);
using OpenAtFunction = int (*)(int, const char *, int, ...);
using ReadFunction = ssize_t (*)(int, void *, size_t);
using PreadFunction = ssize_t (*)(int, void *, size_t, off_t);
using CloseFunction = int (*)(int);

OpenFunction realOpen, realOpen64;
OpenAtFunction realOpenAt, realOpenAt64;
ReadFunction realRead;
PreadFunction realPread, realPread64;
CloseFunction realClose;

} // namespace

extern "C" {

// The bytes read so far from files with the marker; the tests look it up.
long long ovslowread_bytes()
{
    pthread_mutex_lock(&lock);
    const long long bytes = slowBytes;
    pthread_mutex_unlock(&lock);
    return bytes;
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return track(next(&realOpen, "open")(path, flags, mode), path);
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return track(next(&realOpen64, "open64")(path, flags, mode), path);
}

int openat(int directory, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return track(next(&realOpenAt, "openat")(directory, path, flags, mode), path);
}

int openat64(int directory, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return track(next(&realOpenAt64, "openat64")(directory, path, flags, mode), path);
}

ssize_t read(int fd, void *buffer, size_t count)
{
    return throttle(fd, next(&realRead, "read")(fd, buffer, count));
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    return throttle(fd, next(&realPread, "pread")(fd, buffer, count, offset));
}

ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    return throttle(fd, next(&realPread64, "pread64")(fd, buffer, count, offset));
}

int close(int fd)
{
    forget(fd);
    return next(&realClose, "close")(fd);
}

} // extern "C"
