// The SQLite back end and its opener: persistence, crash safety, recovery and fallbacks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include "engine/store/StoreOpener.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "store/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> files_starting_with(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

// Runs one query on a closed store's file with SQLite directly and returns the first column.
std::string query(const fs::path& db_path, const char* sql) {
    sqlite3* db = nullptr;
    std::string out = "<error>";
    if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

class SqliteStoreTest : public ::testing::Test {
  protected:
    void open() { PrefStore::use_backend(open_store(dir.str())); }
    void close() { PrefStore::shutdown(); }
    void TearDown() override { PrefStore::reset_in_memory(); }
    fs::path prefs_file() const { return dir.path() / kPrefsFileName; }
    TempDir dir;
};

TEST_F(SqliteStoreTest, ValuesSurviveCloseAndReopen) {
    struct Value {
        std::string key;
        bool is_float;
        int32_t i;
        float f;
    };
    const Value values[] = {
        {"Veltrano_Bus_Total_Cash", false, 1500, 0},
        {"Zero", false, 0, 0},
        {"IntMin", false, std::numeric_limits<int32_t>::min(), 0},
        {"IntMax", false, std::numeric_limits<int32_t>::max(), 0},
        {"Veltrano_Bus_Total_Distance", true, 0, 1234.5678f},
        {"Tenth", true, 0, 0.1f},
        {"Tiny", true, 0, std::numeric_limits<float>::denorm_min()},
        {"Huge", true, 0, -std::numeric_limits<float>::max()},
        // Keys go through bound parameters, so any text is just a key.
        {"it's\"; DROP TABLE prefs; --", false, 77, 0},
        {"Straße \xE2\x80\xAF 車", true, 0, 2.0f},
    };
    open();
    ASSERT_TRUE(PrefStore::persistent());
    PrefStore::set_float("Changes", 1.5f);
    PrefStore::commit();
    for (auto& v : values) {
        if (v.is_float)
            PrefStore::set_float(v.key, v.f);
        else
            PrefStore::set_int(v.key, v.i);
    }
    PrefStore::set_int("Changes", 8);  // a later frame changes the kind
    // Kept in the file as they are, though they read as 0 (below).
    PrefStore::set_float("Infinite", std::numeric_limits<float>::infinity());
    PrefStore::set_float("NotANumber", std::numeric_limits<float>::quiet_NaN());
    PrefStore::commit();
    close();
    EXPECT_EQ(query(prefs_file(), "SELECT float_value IS NULL FROM prefs WHERE key = 'NotANumber'"),
              "1");
    EXPECT_EQ(query(prefs_file(), "SELECT float_value FROM prefs WHERE key = 'Infinite'"), "Inf");

    EXPECT_EQ(query(prefs_file(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query(prefs_file(),
                    "SELECT group_concat(name) FROM sqlite_master"
                    " WHERE type = 'table'"),
              "prefs");

    open();
    for (auto& v : values) {
        SCOPED_TRACE(v.key);
        EXPECT_TRUE(PrefStore::has_key(v.key));
        if (v.is_float)
            EXPECT_EQ(std::bit_cast<uint32_t>(PrefStore::get_float(v.key)),
                      std::bit_cast<uint32_t>(v.f));
        else
            EXPECT_EQ(PrefStore::get_int(v.key), v.i);
    }
    LogCapture log;
    EXPECT_EQ(PrefStore::get_int("Changes"), 8);
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);  // stored as an int again
    EXPECT_EQ(PrefStore::get_float("Infinite"), 0.0f);
    EXPECT_EQ(PrefStore::get_float("NotANumber"), 0.0f);
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    EXPECT_EQ(PrefStore::get_int("NeverWritten"), 0);
    EXPECT_EQ(PrefStore::get_float("NeverWritten"), 0.0f);
}

// The child: frame after frame, set both counters and commit, then report the frame.
[[noreturn]] void run_distance_writer(const std::string& dir, int report_fd) {
    PrefStore::use_backend(open_store(dir));
    if (!PrefStore::persistent()) _exit(2);
    int32_t frame = PrefStore::get_int("Veltrano_Bus_Distance");
    for (;;) {
        ++frame;
        PrefStore::set_float("Veltrano_Bus_Total_Distance", static_cast<float>(frame) * 0.25f);
        PrefStore::set_int("Veltrano_Bus_Distance", frame);
        PrefStore::commit();
        if (write(report_fd, &frame, sizeof frame) != sizeof frame) _exit(3);
    }
}

TEST_F(SqliteStoreTest, KilledWriterLosesNoCommittedFrame) {
    int32_t start = 0;
    // Several kills at different points, each continuing from what the last one left.
    for (int frames_before_kill : {50, 333, 1201}) {
        SCOPED_TRACE(frames_before_kill);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            run_distance_writer(dir.str(), fds[1]);
        }
        ::close(fds[1]);
        int32_t last_reported = start;
        bool killed = false;
        int32_t frame;
        // Reads reports until the kill point, then drains what was sent before death.
        while (read(fds[0], &frame, sizeof frame) == sizeof frame) {
            last_reported = frame;
            if (!killed && frame >= start + frames_before_kill) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(killed) << "the writer stopped early, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        LogCapture log;
        open();
        ASSERT_TRUE(PrefStore::persistent());
        EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
        int32_t distance = PrefStore::get_int("Veltrano_Bus_Distance");
        // Every reported frame was committed; at most one more committed before its report.
        EXPECT_GE(distance, last_reported);
        EXPECT_LE(distance, last_reported + 1);
        EXPECT_EQ(PrefStore::get_float("Veltrano_Bus_Total_Distance"),
                  static_cast<float>(distance) * 0.25f);
        close();
        start = distance;
    }
    EXPECT_EQ(query(prefs_file(), "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(files_starting_with(dir.path(), "prefs.sqlite.corrupt").empty());
}

// A real store file holding enough keys to span many pages.
void write_real_store(const std::string& dir) {
    PrefStore::use_backend(open_store(dir));
    for (int i = 0; i < 3000; ++i) PrefStore::set_int("LevelBestTime" + std::to_string(i), i);
    PrefStore::commit();
    PrefStore::shutdown();  // last connection closed: the log is folded into the file
}

TEST_F(SqliteStoreTest, CorruptFileIsMovedAsideAndAFreshStoreStarted) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& dir, const fs::path& file);
    } cases[] = {
        {"garbage bytes",
         [](const std::string&, const fs::path& file) {
             std::string junk;
             for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919 + 13) % 251);
             write_file(file, junk);
         }},
        {"truncated real file",
         [](const std::string& d, const fs::path& file) {
             write_real_store(d);
             fs::resize_file(file, fs::file_size(file) / 2);
         }},
        {"real file with a damaged page",
         [](const std::string& d, const fs::path& file) {
             write_real_store(d);
             std::string bytes = read_file(file);
             for (size_t i = 3 * 4096; i < 4 * 4096 && i < bytes.size(); ++i) bytes[i] = '\x5a';
             write_file(file, bytes);
         }},
        {"SQLite file of another program",
         [](const std::string&, const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, data BLOB)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fs::path file = d.path() / kPrefsFileName;
        c.damage(d.str(), file);
        std::string damaged = read_file(file);

        LogCapture log;
        PrefStore::use_backend(open_store(d.str()));
        EXPECT_TRUE(PrefStore::persistent());
        EXPECT_EQ(log.count(LogLevel::Warning), 1u);
        EXPECT_TRUE(log.contains("moved to"));
        auto aside = files_starting_with(d.path(), "prefs.sqlite.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(read_file(aside[0]) == damaged);  // kept as it was

        // The fresh store starts empty and keeps what is written to it.
        EXPECT_EQ(PrefStore::get_int("LevelBestTime7"), 0);
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 250);
        PrefStore::commit();
        PrefStore::shutdown();
        log.clear();
        PrefStore::use_backend(open_store(d.str()));
        EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 250);
        EXPECT_EQ(log.count(LogLevel::Warning), 0u);
        PrefStore::reset_in_memory();
    }
}

// Rows this store would not have written (a hand edit, another tool): each good row is kept,
// a bad one is repaired when its value still says a number and dropped otherwise, with a
// warning; the file is not moved aside.
TEST_F(SqliteStoreTest, RowsOfTheWrongShapeAreRepairedOrDroppedAndTheRestKept) {
    open();
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 1500);
    PrefStore::set_float("Veltrano_Bus_Total_Distance", 12.5f);
    PrefStore::set_int("Map_Unlock", 7);
    close();
    struct Bad {
        const char* values;  // (key, kind, int_value, float_value)
        const char* key;
        bool kept;
        int32_t reads;
    } bad[] = {
        {"('RealInInt', 0, 2.75, 0)", "RealInInt", true, 2},
        {"('NegRealInInt', 0, -2.75, 0)", "NegRealInInt", true, -2},
        {"('BigInt', 0, 5000000000, 0)", "BigInt", true, std::numeric_limits<int32_t>::max()},
        {"('TextInInt', 0, 'lots', 0)", "TextInInt", false, 0},
        {"('BlobInInt', 0, x'00ff', 0)", "BlobInInt", false, 0},
        {"('TextInFloat', 1, 0, 'far')", "TextInFloat", false, 0},
        {"('KindTwo', 2, 7, 0)", "KindTwo", false, 0},
        {"('KindText', 'int', 7, 0)", "KindText", false, 0},
        {"(x'4b6579', 0, 9, 0)", "Key", false, 0},  // a key that is not text
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(prefs_file().c_str(), &db), SQLITE_OK);
    for (const Bad& b : bad) {
        const std::string sql = std::string("INSERT INTO prefs VALUES ") + b.values;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES ('Line\nBreak', 5, 0, 0)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    LogCapture log;
    open();
    EXPECT_TRUE(PrefStore::persistent());
    EXPECT_TRUE(files_starting_with(dir.path(), "prefs.sqlite.").empty()) << "nothing moved aside";
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 1500);
    EXPECT_EQ(PrefStore::get_float("Veltrano_Bus_Total_Distance"), 12.5f);
    EXPECT_EQ(PrefStore::get_int("Map_Unlock"), 7);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.values);
        EXPECT_EQ(PrefStore::has_key(b.key), b.kept);
        EXPECT_EQ(PrefStore::get_int(b.key), b.reads);
    }
    // Ten bad rows: the first five say what is wrong, one line counts the others.
    EXPECT_EQ(log.count(LogLevel::Warning), 6u);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_TRUE(
        log.contains("\"RealInInt\" holds the real number 2.75 as an integer; it reads as 2"));
    EXPECT_TRUE(log.contains("5 more rows"));

    // A repaired key that the game writes again is whole in the file from then on.
    PrefStore::set_int("RealInInt", 3);
    close();
    log.clear();
    open();
    EXPECT_EQ(PrefStore::get_int("RealInInt"), 3);
    EXPECT_FALSE(log.contains("\"RealInInt\""));
}

TEST_F(SqliteStoreTest, AKeyInAMessageIsShortAndEscaped) {
    open();
    close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(prefs_file().c_str(), &db), SQLITE_OK);
    const std::string long_key = "Bell\x07" + std::string(500, 'k');
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO prefs VALUES (?1, 9, 0, 0)", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, long_key.data(), static_cast<int>(long_key.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    LogCapture log;
    open();
    ASSERT_EQ(log.lines().size(), 1u) << log.lines().front().text;
    const std::string& line = log.lines()[0].text;
    EXPECT_NE(line.find("\"Bell\\x07kkk"), std::string::npos) << line;
    EXPECT_NE(line.find("(505 bytes)"), std::string::npos) << line;
    EXPECT_LT(line.size(), 300u);
}

TEST_F(SqliteStoreTest, UnusableDirectoryFallsBackToMemoryWithAnError) {
    // Made impossible by the file system itself, so it holds for root too.
    fs::path regular_file = dir.path() / "not_a_dir";
    write_file(regular_file, "x");
    struct Case {
        const char* name;
        fs::path data_dir;
    } cases[] = {
        {"below a regular file", regular_file / "sub"},
        {"is a regular file", regular_file},
        {"empty path", fs::path()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OpenedStore opened = open_data_store(c.data_dir.string());
        EXPECT_FALSE(opened.not_saved.empty());
        PrefStore::use_backend(std::move(opened.backend));
        EXPECT_FALSE(PrefStore::persistent());
        EXPECT_EQ(log.count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.contains("progress will not be kept"));
        // The game goes on in memory.
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 40);
        PrefStore::commit();
        EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 40);
        EXPECT_EQ(log.count(LogLevel::Error), 1u);
        PrefStore::reset_in_memory();
    }
    EXPECT_EQ(read_file(regular_file), "x");
}

TEST_F(SqliteStoreTest, SomethingElseInTheFilesPlaceIsMovedAsideOnce) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);
        bool (*is_it)(const fs::path& p);
    } cases[] = {
        {"a directory", [](const fs::path& f) { fs::create_directories(f / "inside"); },
         [](const fs::path& p) { return fs::is_directory(p / "inside"); }},
        {"a named pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"a link to nothing",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone" / "x.sqlite", f); },
         [](const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fs::path file = d.path() / kPrefsFileName;
        c.make(file);
        LogCapture log;
        PrefStore::use_backend(open_store(d.str()));
        EXPECT_TRUE(PrefStore::persistent());
        EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.contains(std::string("was ") + c.name));
        auto moved = files_starting_with(d.path(), "prefs.sqlite.moved-");
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(c.is_it(moved[0])) << "kept as it was";
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 70);
        PrefStore::shutdown();
        // The next run saves and reads normally, without a word.
        log.clear();
        PrefStore::use_backend(open_store(d.str()));
        EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 70);
        EXPECT_EQ(log.lines().size(), 0u);
        PrefStore::reset_in_memory();
    }
}

// Runs `body` in a child process that cannot write what root could, and returns its exit
// status: file permissions do not hold root back, so a root test drops to "nobody" first.
int run_unprivileged(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(SqliteStoreTest, ReadOnlyFolderStillShowsTheSavedProgress) {
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    open();
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 1500);
    PrefStore::set_float("Veltrano_Bus_Total_Distance", 12.5f);
    close();
    fs::permissions(prefs_file(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // Each bit of the status is one expectation the child found broken.
    int broken = run_unprivileged([&] {
        LogCapture log;
        OpenedStore opened = open_data_store(dir.str());
        const bool told = opened.not_saved == "the data folder is read-only";
        PrefStore::use_backend(std::move(opened.backend));
        int bits = told ? 0 : 32;
        if (PrefStore::get_int("Veltrano_Bus_Total_Cash") != 1500) bits |= 1;
        if (PrefStore::get_float("Veltrano_Bus_Total_Distance") != 12.5f) bits |= 2;
        if (log.count(LogLevel::Warning) + log.count(LogLevel::Error) != 1 ||
            !log.contains("will not be kept"))
            bits |= 4;
        // The run goes on: writes are kept in memory, and exit has nothing left to report.
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 1600);
        PrefStore::commit();
        if (PrefStore::get_int("Veltrano_Bus_Total_Cash") != 1600) bits |= 8;
        if (PrefStore::shutdown(0) != 0) bits |= 16;
        return bits;
    });
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(broken, 0);
    open();
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 1500) << "the file is unchanged";
}

// Another program holds the file's write lock, as `BEGIN EXCLUSIVE` in its own connection does.
class LockHolder {
  public:
    explicit LockHolder(const fs::path& file) {
        sqlite3_open(file.c_str(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LockHolder() {
        release();
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }
    void release() {
        if (locked_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        locked_ = false;
    }

  private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// A lock that another program holds when the store opens: the saved progress is read, and the
// caller is told in the player's words that this run's changes are not kept.
TEST_F(SqliteStoreTest, ALockHeldAtTheStartLeavesTheProgressReadButNotSaved) {
    open();
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 250);
    close();
    LockHolder other(prefs_file());
    ASSERT_TRUE(other.locked());
    LogCapture log;
    OpenedStore opened = open_data_store(dir.str());
    EXPECT_FALSE(opened.in_use);
    EXPECT_EQ(opened.not_saved, "another program holds the saved progress locked");
    EXPECT_FALSE(opened.backend->persistent());
    PrefStore::use_backend(std::move(opened.backend));
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 250);
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains("will not be kept"));

    // A store that saves says nothing of the kind.
    PrefStore::reset_in_memory();
    other.release();
    OpenedStore fine = open_data_store(dir.str());
    EXPECT_TRUE(fine.not_saved.empty()) << fine.not_saved;
    EXPECT_TRUE(fine.backend->persistent());
}

// Something other than a file where the store's write-ahead log or shared index belongs would
// keep SQLite from opening the store at all; it is moved aside and the store saves as before.
TEST_F(SqliteStoreTest, SomethingElseInTheLogsPlaceIsMovedAsideAndTheStoreSaves) {
    struct Case {
        const char* suffix;
        void (*make)(const fs::path& p);
    } cases[] = {
        {"-wal", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"-shm", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        TempDir d;
        PrefStore::use_backend(open_store(d.str()));
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 250);
        PrefStore::shutdown();
        c.make(d.path() / (std::string(kPrefsFileName) + c.suffix));
        LogCapture log;
        OpenedStore opened = open_data_store(d.str());
        EXPECT_TRUE(opened.not_saved.empty()) << opened.not_saved;
        PrefStore::use_backend(std::move(opened.backend));
        EXPECT_TRUE(PrefStore::persistent());
        EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 250);
        EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 1u);
        EXPECT_EQ(files_starting_with(d.path(), std::string(kPrefsFileName) + c.suffix + ".moved-")
                      .size(),
                  1u);
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 300);
        PrefStore::shutdown();
        PrefStore::use_backend(open_store(d.str()));
        EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 300);
        PrefStore::reset_in_memory();
    }
}

TEST_F(SqliteStoreTest, HeldLockRefusesAFrameAtOnceAndTheWritesLandLater) {
    open();
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 10);
    PrefStore::commit();
    LogCapture log;
    {
        LockHolder other(prefs_file());
        ASSERT_TRUE(other.locked());
        // Released while a commit that waited for the lock would still be waiting: a frame
        // that does not wait has been refused by then.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            other.release();
        });
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 20);
        PrefStore::commit();
        EXPECT_EQ(PrefStore::pending_changes(), 1u) << "the frame did not wait for the lock";
        release.join();
    }
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 20);
    PrefStore::commit();
    EXPECT_EQ(PrefStore::pending_changes(), 0u);
    EXPECT_EQ(log.count(LogLevel::Error), 2u);  // the back end and the store, once each
    close();
    EXPECT_EQ(query(prefs_file(), "SELECT int_value FROM prefs"), "20");
}

TEST_F(SqliteStoreTest, ExitWithTheLockStillHeldSaysWhatIsLost) {
    open();
    LockHolder other(prefs_file());
    ASSERT_TRUE(other.locked());
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 30);
    PrefStore::set_int("LevelBestTime3", 41);
    PrefStore::commit();
    LogCapture log;
    EXPECT_EQ(PrefStore::shutdown(50), 2u);
    EXPECT_TRUE(log.contains("2 changes could not be saved to " + prefs_file().string()));
}

TEST_F(SqliteStoreTest, ExitWaitsABoundedTimeForTheLock) {
    open();
    LockHolder other(prefs_file());
    ASSERT_TRUE(other.locked());
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 40);
    PrefStore::commit();
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.release();
    });
    EXPECT_EQ(PrefStore::shutdown(5000), 0u);
    release.join();
    EXPECT_EQ(query(prefs_file(), "SELECT int_value FROM prefs"), "40");
}

}  // namespace
