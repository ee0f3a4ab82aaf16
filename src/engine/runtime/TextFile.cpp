#include "engine/runtime/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace engine {

bool read_text_file(const std::string& path, size_t max_bytes, std::string& text,
                    std::string& why) {
    const std::string too_large = "is larger than " + std::to_string(max_bytes) + " bytes";
    // Opened without blocking, so that a pipe with no writer is found out instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot be read";
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        why = "cannot be read";
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ok = false;
    } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        why = too_large;
        ok = false;
    }
    text.clear();
    if (ok) {
        // One byte to spare shows a file that grew past the bound since it was measured.
        text.resize(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = "cannot be read";
                ok = false;
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
            if (got == text.size() && got <= max_bytes)
                text.resize(std::min(max_bytes + 1, got * 2));
        }
        text.resize(got);
        if (ok && got > max_bytes) {
            why = too_large;
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

}  // namespace engine
