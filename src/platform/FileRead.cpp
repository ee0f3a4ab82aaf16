#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

// Reads what is left of the open file, at most one byte past `max_bytes`, starting with a piece
// of the measured size and a byte to spare (which shows a file that grew since it was measured).
FileRead read_open_file(int fd, size_t size, size_t max_bytes, std::string& text) {
    text.resize(size + 1);
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileRead::Missing;
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (got == text.size() && got <= max_bytes) text.resize(std::min(max_bytes + 1, got * 2));
    }
    text.resize(got);
    return got > max_bytes ? FileRead::TooLarge : FileRead::Ok;
}

}  // namespace

FileRead read_whole_file(const std::string& path, size_t max_bytes, std::string& text) {
    text.clear();
    // Opened without blocking, so that a pipe with no writer is found out instead of waited on;
    // the kind and size are those of the file opened, not of whatever the name pointed at before.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::Missing;
    struct stat st {};
    FileRead result = FileRead::Ok;
    if (::fstat(fd, &st) != 0)
        result = FileRead::Missing;
    else if (!S_ISREG(st.st_mode))
        result = FileRead::NotAFile;
    else if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        result = FileRead::TooLarge;
    else
        result = read_open_file(fd, static_cast<size_t>(st.st_size), max_bytes, text);
    ::close(fd);
    if (result != FileRead::Ok) text.clear();
    return result;
}

std::string read_failure_why(FileRead result, const std::string& path, size_t max_bytes) {
    switch (result) {
        case FileRead::Ok:
            return {};
        case FileRead::NotAFile: {
            std::error_code ec;
            return std::filesystem::is_directory(path, ec) ? "is a folder, not a file"
                                                           : "is not a regular file";
        }
        case FileRead::TooLarge:
            return "is larger than " + std::to_string(max_bytes) + " bytes";
        case FileRead::Missing:
            break;
    }
    return "cannot be read";
}

bool read_text_file(const std::string& path, size_t max_bytes, std::string& text,
                    std::string& why) {
    const FileRead result = read_whole_file(path, max_bytes, text);
    why = read_failure_why(result, path, max_bytes);
    return result == FileRead::Ok;
}
