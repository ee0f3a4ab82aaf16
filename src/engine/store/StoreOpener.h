#pragma once
// Opening the saved-progress store of a data directory, with every fallback the game needs to
// start whatever state the directory is in.
#include <memory>
#include <string>

#include "platform/PrefStore.h"

// The file that holds the values inside the data directory.
inline constexpr const char* kPrefsFileName = "prefs.sqlite";

// Returns the back end for `data_dir`/prefs.sqlite, never null and never throwing:
//   - the directory is created if missing, the file if new;
//   - a file that is corrupt, truncated or not SQLite is moved aside to
//     prefs.sqlite.corrupt-<UTC timestamp> (kept, with its -wal file if any) and a fresh file
//     started, with a warning;
//   - something other than a regular file in the file's place (a directory, a named pipe, a
//     link to nothing) is moved aside to prefs.sqlite.moved-<UTC timestamp>, with a warning;
//   - when the file exists but cannot be written (a read-only folder, a full disk), its values
//     are read into an in-memory back end with one warning: the saved progress shows, but what
//     the run changes is not kept;
//   - when the directory cannot be used at all, an error is logged and an empty in-memory back
//     end is returned: the game runs, but its progress is not kept.
std::unique_ptr<StoreBackend> open_store(const std::string& data_dir);

// $XDG_DATA_HOME/bus-stunt, else $HOME/.local/share/bus-stunt, else ./bus-stunt-data.
std::string default_data_dir();
