#pragma once
// The advertiser identifier of this installation: made up once (a random version-4 UUID) and
// kept in the data directory, so every later start reports the same one.
#include <string>

namespace engine {

inline constexpr const char* kAdvertiserIdFileName = "advertiser_id";

// Reads `data_dir`/advertiser_id, or makes up a new identifier and writes it there when the
// file is missing or does not hold one. When the file cannot be written, the new identifier
// is used for this run only, with a warning.
std::string advertiser_id_for(const std::string& data_dir);
bool is_advertiser_id(const std::string& id);
std::string make_advertiser_id();

}  // namespace engine
