#pragma once
// Reading a whole file whose name comes from outside (data files, images, settings, scripts,
// driving inputs): only a regular file is read, since a pipe could block the start and a device
// may never end; the size is checked before anything is read and no more than one byte past the
// limit is ever read, so a huge file is refused without holding it in memory.
#include <cstddef>
#include <string>

enum class FileRead {
    Ok,
    Missing,   // absent, or it cannot be opened or read
    NotAFile,  // a directory, a pipe, a device or a socket
    TooLarge,  // holds more than the limit
};

// Reads the file at `path` into `text` when it is a regular file of at most `max_bytes`; on any
// other result `text` is left empty.
FileRead read_whole_file(const std::string& path, size_t max_bytes, std::string& text);

// What a result other than Ok says of the file, for a message: "is a folder, not a file", "is not
// a regular file", "is larger than N bytes" or "cannot be read".
std::string read_failure_why(FileRead result, const std::string& path, size_t max_bytes);

// read_whole_file, with `why` set from read_failure_why when the file is not read.
bool read_text_file(const std::string& path, size_t max_bytes, std::string& text, std::string& why);
