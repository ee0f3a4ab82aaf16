#include "engine/store/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// The process id the holder wrote into the file, or "" when it says none.
std::string holder_of(int fd) {
    char buf[24] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return "";
    std::string pid;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) pid += buf[i];
    return pid;
}

}  // namespace

DataDirLock::~DataDirLock() { release(); }

DataDirLock::DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void DataDirLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

DataDirLock::Result DataDirLock::acquire(const std::string& dir, std::string& message) {
    release();
    const std::string path = (std::filesystem::path(dir) / kLockFileName).string();
    // Close-on-exec: a program the game starts (a link opener) must not inherit the lock.
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A read-only folder or file: an existing lock file still locks for reading.
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        message = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string pid = error == EWOULDBLOCK ? holder_of(fd) : "";
        ::close(fd);
        if (error != EWOULDBLOCK) {
            message = "cannot lock " + path + ": " + std::strerror(error);
            return Result::Unavailable;
        }
        message = "another copy of the game" + (pid.empty() ? "" : " (process " + pid + ")") +
                  " is using the data folder " + dir;
        return Result::InUse;
    }
    if (writable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
    }
    fd_ = fd;
    return Result::Held;
}
