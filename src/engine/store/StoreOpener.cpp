#include "engine/store/StoreOpener.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/store/DataDirLock.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

// The store of a run whose progress is not kept: `reason` for the player, `why` for the log.
OpenedStore in_memory(const std::string& why, std::string reason,
                      std::vector<StoreBackend::Entry> values = {}) {
    OpenedStore out;
    out.backend = std::make_unique<MemoryStore>(std::move(values));
    out.not_saved = std::move(reason);
    out.message = why;
    return out;
}

OpenedStore saved(std::unique_ptr<StoreBackend> backend) {
    OpenedStore out;
    out.backend = std::move(backend);
    return out;
}

OpenedStore lost_progress(const std::string& why, std::string reason) {
    Log::error("Store: " + why + "; progress will not be kept after this run");
    return in_memory(why, std::move(reason));
}

// A back end that holds the data directory's lock for as long as it lives. The lock is let go
// only after the file has been closed, so a copy started next finds it complete.
class LockedBackend : public StoreBackend {
  public:
    LockedBackend(DataDirLock lock, std::unique_ptr<StoreBackend> inner)
        : lock_(std::move(lock)), inner_(std::move(inner)) {}
    std::vector<Entry> load_all() override { return inner_->load_all(); }
    bool write_batch(const std::vector<Entry>& changes) override {
        return inner_->write_batch(changes);
    }
    bool persistent() const override { return inner_->persistent(); }
    std::string where() const override { return inner_->where(); }

  private:
    DataDirLock lock_;  // declared first: destroyed after the back end
    std::unique_ptr<StoreBackend> inner_;
};

// The player's words for a directory the store cannot write in (read-only, or on a full
// disk); empty when nothing says so and the store's own reason stands.
std::string unwritable_folder(const fs::path& dir) {
    if (::access(dir.c_str(), W_OK) != 0) return "the data folder is read-only";
    struct statvfs fs_info {};
    if (::statvfs(dir.c_str(), &fs_info) == 0 && fs_info.f_bavail == 0) return "the disk is full";
    return "";
}

std::string utc_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// A name next to `file` that is not taken yet: <file>.<why>-<timestamp>[-n].
fs::path aside_name(const fs::path& file, const char* why) {
    std::string base = file.string() + "." + why + "-" + utc_timestamp();
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec) || fs::exists(candidate.string() + "-wal", ec); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Moves the damaged file (and its write-ahead log, which belongs to it) out of the way.
// The shared-memory index is derived data and is removed. Returns false if the file stays.
bool move_aside(const fs::path& file, fs::path& moved_to, std::string& error,
                const char* why = "corrupt") {
    std::error_code ec;
    moved_to = aside_name(file, why);
    fs::rename(file, moved_to, ec);
    if (ec) {
        error = "cannot move " + file.string() + " aside: " + ec.message();
        return false;
    }
    fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, moved_to.string() + "-wal", ec);
    if (ec) {
        // The damaged log must not be replayed into the fresh file.
        fs::remove(wal, ec);
    }
    fs::remove(file.string() + "-shm", ec);
    return true;
}

// What stands at `file` when it is not a regular file (or a link to one): "a directory", ...;
// empty when it is a regular file or nothing is there.
std::string not_a_store_file(const fs::path& file) {
    std::error_code ec;
    fs::file_status link = fs::symlink_status(file, ec);
    if (ec || !fs::exists(link)) return "";
    fs::file_status target = fs::status(file, ec);
    if (fs::is_regular_file(target)) return "";
    if (fs::is_symlink(link))
        return fs::exists(target) ? "a link to something else" : "a link to nothing";
    if (fs::is_directory(target)) return "a directory";
    if (fs::is_fifo(target)) return "a named pipe";
    if (fs::is_socket(target)) return "a socket";
    return "a device or special file";
}

// The store file of `dir` (the directory exists), with every fallback of open_data_store.
OpenedStore open_file(const fs::path& dir) {
    std::error_code ec;
    fs::path file = dir / kPrefsFileName;

    // Something else in the file's place (a folder, a pipe, a link to nothing) is moved aside
    // like a damaged file, so that it is reported once and the next run saves normally. So is
    // something other than a file where its write-ahead log or shared index belongs: SQLite could
    // open neither, and neither holds anything to keep.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path path = file.string() + suffix;
        std::string kind = not_a_store_file(path);
        if (kind.empty()) continue;
        fs::path moved_to;
        std::string error;
        if (!move_aside(path, moved_to, error, "moved"))
            return lost_progress(path.string() + " is " + kind + ", not the store's file, and " +
                                     error + "; move or remove it to keep progress",
                                 "a folder or other thing is in the way of the saved progress");
        Log::warning("Store: " + path.string() + " was " + kind +
                     ", not the store's file; it was moved to " + moved_to.string() +
                     (*suffix ? "" : " and a fresh store started"));
    }

    auto opened = SqliteStore::open(file.string());
    if (opened.status == SqliteStore::OpenStatus::Ok) return saved(std::move(opened.store));
    if (opened.status == SqliteStore::OpenStatus::Unavailable) {
        std::string reason = unwritable_folder(dir);
        if (reason.empty()) reason = opened.reason;
        // The saved progress is still shown when it cannot be added to.
        std::vector<StoreBackend::Entry> values;
        std::string why;
        if (fs::is_regular_file(file, ec) && SqliteStore::read_values(file.string(), values, why)) {
            const std::string message = "cannot save to " + file.string() + " (" + opened.message +
                                        "); the saved progress is read, but " +
                                        "what this run changes will not be kept";
            Log::warning("Store: " + message);
            return in_memory(message, reason, std::move(values));
        }
        return lost_progress("cannot use " + file.string() + " (" + opened.message + ")", reason);
    }

    fs::path moved_to;
    std::string error;
    if (!move_aside(file, moved_to, error))
        return lost_progress(file.string() + " is unreadable (" + opened.message + ") and " + error,
                             "the saved progress is damaged and cannot be moved out of the way");
    Log::warning("Store: " + file.string() + " was unreadable (" + opened.message +
                 "); it was moved to " + moved_to.string() + " and a fresh store started");

    auto fresh = SqliteStore::open(file.string());
    if (fresh.status == SqliteStore::OpenStatus::Ok) return saved(std::move(fresh.store));
    return lost_progress("cannot start a fresh " + file.string() + " (" + fresh.message + ")",
                         fresh.reason);
}

OpenedStore open_checked(const std::string& data_dir) {
    if (data_dir.empty())
        return lost_progress("no data directory given", "no data folder was given");
    std::error_code ec;
    fs::path dir(data_dir);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
        return lost_progress("cannot create the data directory " + data_dir + ": " +
                                 (ec ? ec.message() : std::string("not a directory")),
                             "the data folder cannot be made");

    // The lock comes before anything touches the files: a copy that finds the folder in use
    // must not move aside, or even read, what the other copy is writing.
    DataDirLock lock;
    std::string lock_problem;
    switch (lock.acquire(dir.string(), lock_problem)) {
        case DataDirLock::Result::InUse: {
            OpenedStore out;
            out.backend = std::make_unique<MemoryStore>();
            out.in_use = true;
            out.message = lock_problem;
            out.not_saved = "another copy of the game is using the data folder";
            return out;
        }
        case DataDirLock::Result::Unavailable:
        case DataDirLock::Result::Held:
            break;
    }
    OpenedStore out = open_file(dir);
    if (!lock.held()) {
        // Only a store that saves needs the lock; one that cannot save harms no other copy.
        if (out.not_saved.empty())
            Log::warning("Store: " + lock_problem + "; a second copy of the game on " + data_dir +
                         " would not be noticed");
        return out;
    }
    out.backend = std::make_unique<LockedBackend>(std::move(lock), std::move(out.backend));
    return out;
}

}  // namespace

OpenedStore open_data_store(const std::string& data_dir) {
    try {
        return open_checked(data_dir);
    } catch (const std::exception& ex) {
        return lost_progress(std::string("opening the store failed: ") + ex.what(),
                             "the saved progress cannot be opened");
    } catch (...) {
        return lost_progress("opening the store failed", "the saved progress cannot be opened");
    }
}

std::unique_ptr<StoreBackend> open_store(const std::string& data_dir) {
    OpenedStore opened = open_data_store(data_dir);
    if (opened.in_use) Log::error("Store: " + opened.message + "; progress will not be kept");
    return std::move(opened.backend);
}

std::string default_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (fs::path(xdg) / "bus-stunt").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "bus-stunt").string();
    return "bus-stunt-data";
}
