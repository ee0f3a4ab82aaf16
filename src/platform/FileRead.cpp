#include "platform/FileRead.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

FileRead read_whole_file(const std::string& path, size_t max_bytes, std::string& text) {
    text.clear();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return FileRead::Missing;
    if (!std::filesystem::is_regular_file(status)) return FileRead::NotAFile;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return FileRead::Missing;
    if (size > max_bytes) return FileRead::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileRead::Missing;
    // In one piece with a byte to spare, which shows whether the file grew since its size was
    // read; a file that keeps growing is read on in pieces only up to the limit.
    size_t piece = static_cast<size_t>(size) + 1;
    for (;;) {
        const size_t had = text.size();
        text.resize(had + piece);
        in.read(text.data() + had, static_cast<std::streamsize>(piece));
        text.resize(had + static_cast<size_t>(in.gcount()));
        if (text.size() > max_bytes) {
            text.clear();
            return FileRead::TooLarge;
        }
        if (!in) break;
        piece = std::min<size_t>(65536, max_bytes - text.size() + 1);
    }
    return in.bad() ? FileRead::Missing : FileRead::Ok;
}
