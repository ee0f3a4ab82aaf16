#pragma once
// Reading a whole file whose name comes from outside (data files, images): only a regular file
// is opened, since a pipe would block the open and a device may never end, and no more than one
// byte past the limit is read, so a huge file is refused without holding it in memory.
#include <cstddef>
#include <string>

enum class FileRead {
    Ok,
    Missing,   // absent, or it cannot be opened or read
    NotAFile,  // a directory, a pipe, a device or a socket
    TooLarge,  // holds more than the limit
};

// Reads the file at `path` into `text` when it is a regular file of at most `max_bytes`.
FileRead read_whole_file(const std::string& path, size_t max_bytes, std::string& text);
