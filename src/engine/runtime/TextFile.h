#pragma once
// Reads a small file whole, with a bound on its size: settings, scenario scripts and driving
// inputs. The size is checked before anything is read, and at most one byte more than the bound
// is ever read (should the file grow meanwhile), so a huge file costs no memory; only a regular
// file is read, so a pipe or a device can neither block the start nor feed it without end.
#include <cstddef>
#include <string>

namespace engine {

// False with `why` ("is larger than 1048576 bytes", "is not a regular file", "cannot be read")
// when the file at `path` is not read into `text`.
bool read_text_file(const std::string& path, size_t max_bytes, std::string& text, std::string& why);

}  // namespace engine
