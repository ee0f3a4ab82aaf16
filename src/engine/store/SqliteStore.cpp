#include "engine/store/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/Excerpt.h"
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
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || code == SQLITE_IOERR_SHORT_READ;
}

struct Failure {
    int code = SQLITE_OK;
    std::string message;
};

// Why a file that cannot be used for saving refuses, in a few words for the player.
std::string reason_of(int code) {
    switch (code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "the saved progress is read-only";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "another program holds the saved progress locked";
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_IOERR:
            return "the disk cannot be written";
        default:
            return "the saved progress cannot be written";
    }
}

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

// A key as a message quotes it: shortened and escaped as every message quotes outside text.
std::string quoted_key(const unsigned char* text, int bytes) {
    return "\"" +
           excerpt(std::string_view(reinterpret_cast<const char*>(text),
                                    static_cast<size_t>(std::max(bytes, 0)))) +
           "\"";
}

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "an integer";
        case SQLITE_FLOAT:
            return "a real number";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "binary data";
        default:
            return "nothing (NULL)";
    }
}

int32_t clamped(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);  // truncates toward zero
}

// Turns the current row into an entry. A row this store would not have written (a hand edit,
// another tool) is repaired when its value still says a number, and otherwise dropped; either
// way `problem` says what was wrong. False when the row is dropped.
bool row_entry(sqlite3_stmt* stmt, StoreBackend::Entry& e, std::string& problem) {
    const int key_type = sqlite3_column_type(stmt, 0);
    const int kind_type = sqlite3_column_type(stmt, 1);
    if (key_type != SQLITE_TEXT) {
        problem =
            std::string("a key that is ") + type_name(key_type) + ", not text; the row is dropped";
        return false;
    }
    e.key.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                 static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    const sqlite3_int64 kind = sqlite3_column_int64(stmt, 1);
    if (kind_type != SQLITE_INTEGER || (kind != kKindInt && kind != kKindFloat)) {
        problem = "kind " +
                  (kind_type == SQLITE_INTEGER ? std::to_string(kind)
                                               : std::string(type_name(kind_type))) +
                  ", neither 0 (an integer) nor 1 (a float); the row is dropped";
        return false;
    }
    e.is_float = kind == kKindFloat;
    if (e.is_float) {
        const int type = sqlite3_column_type(stmt, 3);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            problem =
                std::string("a float value that is ") + type_name(type) + "; the row is dropped";
            return false;
        }
        // NULL is how this store keeps a NaN, which SQLite cannot hold as a real number.
        e.f = type == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                  : static_cast<float>(sqlite3_column_double(stmt, 3));
        return true;
    }
    const int type = sqlite3_column_type(stmt, 2);
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
        e.i = clamped(static_cast<double>(i));
        if (e.i != i)
            problem = "the integer " + std::to_string(i) + ", beyond 32 bits; it reads as " +
                      std::to_string(e.i);
        return true;
    }
    if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(stmt, 2);
        e.i = std::isfinite(v) ? clamped(v) : 0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        problem = std::string("the real number ") + buf + " as an integer; it reads as " +
                  std::to_string(e.i);
        return true;
    }
    problem = std::string("an integer value that is ") + type_name(type) + "; the row is dropped";
    return false;
}

// Reads every row of the table. Rows of the wrong shape are repaired or dropped (see row_entry)
// and noted in `problems`, one line each; only a table that cannot be read fails.
bool read_table(sqlite3* db, std::vector<StoreBackend::Entry>& out, Failure& fail,
                std::vector<std::string>& problems) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A table named prefs with other columns: not ours.
        fail = failure(db, rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc, "reading the table");
        sqlite3_finalize(stmt);
        return false;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        StoreBackend::Entry e;
        std::string problem;
        const bool keep = row_entry(stmt, e, problem);
        if (!problem.empty()) {
            const auto key = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 0));
            problems.push_back("the row of key " + quoted_key(key, sqlite3_column_bytes(stmt, 0)) +
                               " holds " + problem);
        }
        if (keep) out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) {
        fail = failure(db, rc, "reading the table");
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    return true;
}

// One warning per repaired or dropped row, the first few of them, and then how many more.
void warn_rows(const std::string& path, const std::vector<std::string>& problems) {
    constexpr size_t kShown = 5;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        Log::warning("SqliteStore: " + path + ": " + problems[i]);
    if (problems.size() > kShown)
        Log::warning("SqliteStore: " + path + ": " + std::to_string(problems.size() - kShown) +
                     " more rows of the wrong shape were repaired or dropped");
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
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto give_up = [&](const Failure& f) {
        result.status = is_corruption(f.code) ? OpenStatus::Corrupt : OpenStatus::Unavailable;
        result.message = f.message;
        result.reason = reason_of(f.code);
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
    std::vector<std::string> bad_rows;
    if (has_table && !read_table(db, loaded, f, bad_rows)) return give_up(f);

    // A new, empty file holds nothing a power loss could take: it is set up (the journal mode
    // and the table) without waiting for the disk and without a rollback journal, which saves
    // a start about six syncs and a journal file made and deleted. Should the machine stop just
    // then, the next start finds a damaged file and moves it aside, losing nothing.
    std::string pages;
    if (!query_text(db, "PRAGMA page_count", pages, f)) return give_up(f);
    const bool fresh = !has_table && pages == "0";
    if (fresh &&
        (!exec(db, "PRAGMA synchronous=OFF", f) || !exec(db, "PRAGMA journal_mode=OFF", f)))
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
    // Whether this run can save at all: another program holding the write lock for longer than
    // the wait above would refuse the changes of every frame. Taking the lock and letting it go
    // again writes nothing.
    if (!exec(db, "BEGIN IMMEDIATE", f)) return give_up(f);
    if (!exec(db, "COMMIT", f)) return give_up(f);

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
        result.reason = reason_of(SQLITE_ERROR);
        return result;
    }
    // Said once the file is known to be usable: a file that is then moved aside or only read
    // says it when it is read again.
    warn_rows(path, bad_rows);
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
        std::vector<std::string> bad_rows;
        bool ok = sqlite3_open_v2(a.name, &db, a.flags, nullptr) == SQLITE_OK &&
                  (sqlite3_busy_timeout(db, 1000), find_table(db, has_table, f)) &&
                  (!has_table || read_table(db, values, f, bad_rows));
        if (!ok && f.message.empty()) f = failure(db, sqlite3_errcode(db), "reading " + path);
        sqlite3_close_v2(db);
        if (ok) {
            warn_rows(path, bad_rows);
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
    if (!loaded_handed_over_) {
        loaded_handed_over_ = true;
        return out;
    }
    // Asked again: read it afresh.
    Failure f;
    std::vector<std::string> bad_rows;
    if (!read_table(db_, out, f, bad_rows)) {
        Log::error("SqliteStore: " + path_ + ": " + f.message);
        out.clear();
    }
    warn_rows(path_, bad_rows);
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
        sqlite3_bind_text(upsert_, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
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
