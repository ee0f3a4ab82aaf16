#pragma once
// Opening the saved-progress store of a data directory, with every fallback the game needs to
// start whatever state the directory is in.
#include <memory>
#include <string>

#include "platform/PrefStore.h"

// The file that holds the values inside the data directory.
inline constexpr const char* kPrefsFileName = "prefs.sqlite";

// What opening the store of a data directory gave.
struct OpenedStore {
    std::unique_ptr<StoreBackend> backend;  // never null
    // Empty when what the run changes is saved. Otherwise why it is not, in a few words for the
    // player ("the data folder is read-only"); the log has the details.
    std::string not_saved;
    // Another copy of the game holds the directory: nothing of it was opened or read, and
    // `backend` is an empty in-memory one. `message` says who holds it.
    bool in_use = false;
    std::string message;  // what went wrong, for a line on the terminal
};

// Opens <data_dir>/prefs.sqlite, never throwing:
//   - the directory is created if missing, the file if new;
//   - one copy of the game at a time: the directory's lock (DataDirLock, prefs.lock) is taken
//     first, and when another copy holds it nothing else is done (`in_use`);
//   - a file that is corrupt, truncated or not SQLite is moved aside to
//     prefs.sqlite.corrupt-<UTC timestamp> (kept, with its -wal file if any) and a fresh file
//     started, with a warning; rows of the wrong shape in a readable file are repaired or
//     dropped instead (see SqliteStore::open);
//   - something other than a regular file in the file's place, or in its -wal or -shm file's
//     place (a directory, a named pipe, a link to nothing), is moved aside to
//     <name>.moved-<UTC timestamp>, with a warning;
//   - when the file exists but cannot be written (a read-only folder, a full disk, another
//     program holding its lock), its values are read into an in-memory back end with one
//     warning: the saved progress shows, but what the run changes is not kept (`not_saved`);
//   - when the directory cannot be used at all, an error is logged and an empty in-memory back
//     end is returned: the game runs, but its progress is not kept (`not_saved`).
OpenedStore open_data_store(const std::string& data_dir);

// The back end alone, for callers that need no more (tests, benchmarks); a directory in use by
// another copy gives an empty in-memory back end with an error.
std::unique_ptr<StoreBackend> open_store(const std::string& data_dir);

// $XDG_DATA_HOME/bus-stunt, else $HOME/.local/share/bus-stunt, else ./bus-stunt-data.
std::string default_data_dir();
