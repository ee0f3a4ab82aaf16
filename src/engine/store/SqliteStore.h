#pragma once
// The store back end on an SQLite file: one table of (key, kind, int value, float value) in WAL
// journal mode. Each batch is one transaction of prepared statements, so a process killed at any
// moment leaves the file holding exactly the batches committed before it.
#include <memory>
#include <string>
#include <vector>

#include "platform/PrefStore.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteStore : public StoreBackend {
  public:
    enum class OpenStatus {
        Ok,
        Corrupt,      // not an SQLite file, damaged, or holding an unexpected table
        Unavailable,  // cannot be opened or written (permissions, missing directory, I/O)
    };
    struct OpenResult {
        std::unique_ptr<SqliteStore> store;  // set only when status is Ok
        OpenStatus status = OpenStatus::Unavailable;
        std::string message;  // what went wrong, for the log
        std::string reason;   // the same in a few words for the player ("the disk is full")
    };

    // Opens the file, creating it if missing, then checks it with a quick integrity check and a
    // full read of the table (kept for load_all). A row this store would not have written (a
    // real number or text where an integer belongs, a kind other than 0 or 1) does not fail the
    // file: it is repaired when its value still says a number, dropped otherwise, with a warning
    // each. On failure the file is closed and untouched.
    static OpenResult open(const std::string& path);

    // Reads the values of a file that cannot be opened for writing (a read-only folder, a full
    // disk), without changing it. False with `message` when it cannot be read either.
    static bool read_values(const std::string& path, std::vector<Entry>& out, std::string& message);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::vector<Entry> load_all() override;
    bool write_batch(const std::vector<Entry>& changes) override;
    bool persistent() const override { return true; }
    std::string where() const override { return path_; }

    const std::string& path() const { return path_; }

  private:
    SqliteStore(sqlite3* db, std::string path);
    bool prepare_statements(std::string& error);
    bool fail_batch(const char* step);

    sqlite3* db_ = nullptr;
    std::string path_;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::vector<Entry> loaded_;  // read by open(), handed over by the first load_all()
    bool loaded_handed_over_ = false;
    std::string last_error_;  // the error last logged; a repeat of it is not logged again
};
