#include "engine/store/StoreOpener.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<StoreBackend> in_memory(const std::string& why) {
    Log::error("Store: " + why + "; progress will not be kept after this run");
    return std::make_unique<MemoryStore>();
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

std::unique_ptr<StoreBackend> open_checked(const std::string& data_dir) {
    if (data_dir.empty()) return in_memory("no data directory given");
    std::error_code ec;
    fs::path dir(data_dir);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
        return in_memory("cannot create the data directory " + data_dir + ": " +
                         (ec ? ec.message() : std::string("not a directory")));
    fs::path file = dir / kPrefsFileName;

    // Something else in the file's place (a folder, a pipe, a link to nothing) is moved aside
    // like a damaged file, so that it is reported once and the next run saves normally.
    if (std::string kind = not_a_store_file(file); !kind.empty()) {
        fs::path moved_to;
        std::string error;
        if (!move_aside(file, moved_to, error, "moved"))
            return in_memory(file.string() + " is " + kind + ", not the store's file, and " +
                             error + "; move or remove it to keep progress");
        Log::warning("Store: " + file.string() + " was " + kind +
                     ", not the store's file; it was moved to " + moved_to.string() +
                     " and a fresh store started");
    }

    auto opened = SqliteStore::open(file.string());
    if (opened.status == SqliteStore::OpenStatus::Ok) return std::move(opened.store);
    if (opened.status == SqliteStore::OpenStatus::Unavailable) {
        // The saved progress is still shown when it cannot be added to.
        std::vector<StoreBackend::Entry> values;
        std::string why;
        if (fs::is_regular_file(file, ec) && SqliteStore::read_values(file.string(), values, why)) {
            Log::warning("Store: cannot save to " + file.string() + " (" + opened.message +
                         "); the saved progress is read, but what this run changes will not be "
                         "kept");
            return std::make_unique<MemoryStore>(std::move(values));
        }
        return in_memory("cannot use " + file.string() + " (" + opened.message + ")");
    }

    fs::path moved_to;
    std::string error;
    if (!move_aside(file, moved_to, error))
        return in_memory(file.string() + " is unreadable (" + opened.message + ") and " + error);
    Log::warning("Store: " + file.string() + " was unreadable (" + opened.message +
                 "); it was moved to " + moved_to.string() + " and a fresh store started");

    auto fresh = SqliteStore::open(file.string());
    if (fresh.status == SqliteStore::OpenStatus::Ok) return std::move(fresh.store);
    return in_memory("cannot start a fresh " + file.string() + " (" + fresh.message + ")");
}

}  // namespace

std::unique_ptr<StoreBackend> open_store(const std::string& data_dir) {
    try {
        return open_checked(data_dir);
    } catch (const std::exception& ex) {
        return in_memory(std::string("opening the store failed: ") + ex.what());
    } catch (...) {
        return in_memory("opening the store failed");
    }
}

std::string default_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (fs::path(xdg) / "bus-stunt").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "bus-stunt").string();
    return "bus-stunt-data";
}
