#pragma once
// One copy of the game at a time on a data directory: an advisory lock (flock) on
// <dir>/prefs.lock, held for as long as the store is open. Two copies that both saved would each
// write back only their own coins, so the second one is refused instead. The system drops the
// lock when its process ends, however it ends (a kill, a crash), so nothing is ever left behind
// that blocks the next start; the file itself stays, holding the process id of the last holder
// for the message. Copies on different directories never meet.
#include <string>

inline constexpr const char* kLockFileName = "prefs.lock";

class DataDirLock {
  public:
    enum class Result {
        Held,         // this process holds the lock now
        InUse,        // another process holds it
        Unavailable,  // the lock file cannot be opened (a read-only folder without one)
    };

    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(DataDirLock&& other) noexcept;
    DataDirLock& operator=(DataDirLock&& other) noexcept;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Takes the lock of `dir` without waiting. InUse and Unavailable come with `message`
    // saying why (InUse names the holder's process id when the file tells it).
    Result acquire(const std::string& dir, std::string& message);
    bool held() const { return fd_ >= 0; }
    void release();

  private:
    int fd_ = -1;
};
