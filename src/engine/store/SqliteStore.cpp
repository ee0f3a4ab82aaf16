#include "engine/store/SqliteStore.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/Log.h"

namespace {

constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " int_value INTEGER NOT NULL DEFAULT 0,"
    " float_value REAL DEFAULT 0"  // NULL holds a NaN, which SQLite cannot store as REAL
    ")";
constexpr const char* kSelectAll = "SELECT key, kind, int_value, float_value FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, kind, int_value, float_value) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (key) DO UPDATE SET"
    " kind = excluded.kind, int_value = excluded.int_value, float_value = excluded.float_value";

// Damage to the file itself, as opposed to a file that cannot be reached or written.
bool is_corruption(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ||
           code == SQLITE_IOERR_SHORT_READ;
}

struct Failure {
    int code = SQLITE_OK;
    std::string message;
};

Failure failure(sqlite3* db, int code, const std::string& doing) {
    return {code, doing + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code))};
}

// Runs a statement that returns at most one text row and hands back that text.
bool query_text(sqlite3* db, const char* sql, std::string& out, Failure& fail) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        fail = failure(db, rc, sql);
        sqlite3_finalize(stmt);
        return false;
    }
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        auto text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fail = failure(db, rc, sql);
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    return true;
}

bool exec(sqlite3* db, const char* sql, Failure& fail) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail = failure(db, rc, sql);
        return false;
    }
    return true;
}

// Reads every row of the table. A row that breaks the table's rules (no key, unknown kind,
// values of the wrong type) means the file was not written by this store.
bool read_table(sqlite3* db, std::vector<StoreBackend::Entry>& out, Failure& fail) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A table named prefs with other columns: not ours.
        fail = failure(db, rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc, "reading the table");
        sqlite3_finalize(stmt);
        return false;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        int kind = sqlite3_column_int(stmt, 1);
        bool typed = sqlite3_column_type(stmt, 0) == SQLITE_TEXT &&
                     sqlite3_column_type(stmt, 1) == SQLITE_INTEGER &&
                     sqlite3_column_type(stmt, 2) == SQLITE_INTEGER &&
                     sqlite3_column_type(stmt, 3) != SQLITE_TEXT &&
                     sqlite3_column_type(stmt, 3) != SQLITE_BLOB;
        if (!typed || (kind != kKindInt && kind != kKindFloat)) {
            fail = {SQLITE_CORRUPT, "reading the table: a row of unexpected shape"};
            sqlite3_finalize(stmt);
            return false;
        }
        StoreBackend::Entry e;
        e.key.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        e.is_float = kind == kKindFloat;
        sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
            fail = {SQLITE_CORRUPT, "reading the table: an integer out of range"};
            sqlite3_finalize(stmt);
            return false;
        }
        e.i = static_cast<int32_t>(i);
        e.f = sqlite3_column_type(stmt, 3) == SQLITE_NULL
                  ? std::numeric_limits<float>::quiet_NaN()
                  : static_cast<float>(sqlite3_column_double(stmt, 3));
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) {
        fail = failure(db, rc, "reading the table");
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    return true;
}

// Looks for the prefs table. A file holding any other table belongs to another program.
bool find_table(sqlite3* db, bool& has_table, Failure& fail) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) {
        fail = failure(db, rc, "reading the schema");
        sqlite3_finalize(stmt);
        return false;
    }
    has_table = false;
    std::string other;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string n = name ? name : "";
        if (n == "prefs")
            has_table = true;
        else if (other.empty() && n.rfind("sqlite_", 0) != 0)  // SQLite's own tables are fine
            other = n;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        fail = failure(db, rc, "reading the schema");
        return false;
    }
    if (!other.empty()) {
        fail = {SQLITE_CORRUPT, "the file holds a table \"" + other + "\" of another program"};
        return false;
    }
    return true;
}

}  // namespace

SqliteStore::OpenResult SqliteStore::open(const std::string& path) {
    OpenResult result;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    auto give_up = [&](const Failure& f) {
        result.status = is_corruption(f.code) ? OpenStatus::Corrupt : OpenStatus::Unavailable;
        result.message = f.message;
        sqlite3_close_v2(db);
        return std::move(result);
    };
    if (rc != SQLITE_OK) return give_up(failure(db, rc, "opening " + path));
    sqlite3_extended_result_codes(db, 1);
    // Opening may wait a moment for another program holding the lock; the frames never do.
    sqlite3_busy_timeout(db, 1000);
    if (sqlite3_db_readonly(db, "main") == 1)
        return give_up({SQLITE_READONLY, "opening " + path + ": the file is read-only"});

    Failure f;
    std::string check;
    // The first statement reads the header: a file that is not SQLite fails here.
    if (!query_text(db, "PRAGMA quick_check", check, f)) return give_up(f);
    if (check != "ok") return give_up({SQLITE_CORRUPT, "integrity check: " + check});

    // Everything is checked before the file is changed in any way, so a file moved aside is
    // kept exactly as it was found.
    bool has_table = false;
    if (!find_table(db, has_table, f)) return give_up(f);
    std::vector<Entry> loaded;
    if (has_table && !read_table(db, loaded, f)) return give_up(f);

    // A new, empty file holds nothing a power loss could take: it is set up (the journal mode
    // and the table) without waiting for the disk and without a rollback journal, which saves
    // a start about six syncs and a journal file made and deleted. Should the machine stop just
    // then, the next start finds a damaged file and moves it aside, losing nothing.
    std::string pages;
    if (!query_text(db, "PRAGMA page_count", pages, f)) return give_up(f);
    const bool fresh = !has_table && pages == "0";
    if (fresh && (!exec(db, "PRAGMA synchronous=OFF", f) || !exec(db, "PRAGMA journal_mode=OFF", f)))
        return give_up(f);
    std::string mode;
    if (!query_text(db, "PRAGMA journal_mode=WAL", mode, f)) return give_up(f);
    if (mode != "wal")
        Log::warning("SqliteStore: " + path + " cannot use WAL journal mode (got \"" + mode +
                     "\"); using it as is");
    if (!exec(db, kCreateTable, f)) return give_up(f);
    // In WAL mode NORMAL keeps every committed transaction across a killed process; only a power
    // loss can drop the last ones, and never corrupts the file.
    if (!exec(db, "PRAGMA synchronous=NORMAL", f)) return give_up(f);

    // A frame's commit must not stall the game: a held lock refuses the batch at once, and the
    // changes are offered again with the next frame's.
    sqlite3_busy_timeout(db, 0);
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, path));
    db = nullptr;  // owned by the store from here
    store->loaded_ = std::move(loaded);
    std::string error;
    if (!store->prepare_statements(error)) {
        result.status = OpenStatus::Unavailable;
        result.message = error;
        return result;
    }
    result.status = OpenStatus::Ok;
    result.store = std::move(store);
    return result;
}

bool SqliteStore::read_values(const std::string& path, std::vector<Entry>& out,
                              std::string& message) {
    // A plain read-only open first (it sees a write-ahead log left behind); where even that
    // needs to write (the log's index in a read-only folder), the file as it stands.
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02x", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    struct Attempt {
        const char* name;
        int flags;
    } attempts[] = {{path.c_str(), SQLITE_OPEN_READONLY},
                    {uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}};
    for (const Attempt& a : attempts) {
        sqlite3* db = nullptr;
        Failure f;
        bool has_table = false;
        std::vector<Entry> values;
        bool ok = sqlite3_open_v2(a.name, &db, a.flags, nullptr) == SQLITE_OK &&
                  (sqlite3_busy_timeout(db, 1000), find_table(db, has_table, f)) &&
                  (!has_table || read_table(db, values, f));
        if (!ok && f.message.empty()) f = failure(db, sqlite3_errcode(db), "reading " + path);
        sqlite3_close_v2(db);
        if (ok) {
            out = std::move(values);
            return true;
        }
        message = f.message;
    }
    return false;
}

SqliteStore::SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

SqliteStore::~SqliteStore() {
    for (sqlite3_stmt* s : {begin_, commit_, rollback_, upsert_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

bool SqliteStore::prepare_statements(std::string& error) {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } all[] = {{&begin_, "BEGIN IMMEDIATE"},
               {&commit_, "COMMIT"},
               {&rollback_, "ROLLBACK"},
               {&upsert_, kUpsert}};
    for (auto& s : all) {
        int rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) {
            error = std::string("preparing \"") + s.sql + "\": " + sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

std::vector<StoreBackend::Entry> SqliteStore::load_all() {
    std::vector<Entry> out = std::move(loaded_);
    loaded_.clear();
    if (!out.empty()) return out;
    // Asked again (or the table was empty): read it afresh.
    Failure f;
    if (!read_table(db_, out, f)) {
        Log::error("SqliteStore: " + path_ + ": " + f.message);
        out.clear();
    }
    return out;
}

bool SqliteStore::fail_batch(const char* step) {
    std::string message = std::string(step) + ": " + sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_reset(rollback_);
        sqlite3_step(rollback_);
        sqlite3_reset(rollback_);
    }
    if (message != last_error_) Log::error("SqliteStore: " + path_ + ": " + message);
    last_error_ = message;
    return false;
}

bool SqliteStore::write_batch(const std::vector<Entry>& changes) {
    if (changes.empty()) return true;
    int rc = sqlite3_step(begin_);
    sqlite3_reset(begin_);
    if (rc != SQLITE_DONE) return fail_batch("starting a transaction");
    for (const Entry& e : changes) {
        sqlite3_bind_text(upsert_, 1, e.key.data(), static_cast<int>(e.key.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, e.is_float ? kKindFloat : kKindInt);
        sqlite3_bind_int(upsert_, 3, e.is_float ? 0 : e.i);
        if (e.is_float && std::isnan(e.f))
            sqlite3_bind_null(upsert_, 4);
        else
            sqlite3_bind_double(upsert_, 4, e.is_float ? static_cast<double>(e.f) : 0.0);
        rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        if (rc != SQLITE_DONE) {
            sqlite3_clear_bindings(upsert_);
            return fail_batch("writing a value");
        }
    }
    sqlite3_clear_bindings(upsert_);  // the key texts bound above are not ours to keep
    rc = sqlite3_step(commit_);
    sqlite3_reset(commit_);
    if (rc != SQLITE_DONE) return fail_batch("committing");
    last_error_.clear();
    return true;
}
