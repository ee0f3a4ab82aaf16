#pragma once
// Silences the process's standard error for a scope. Opening a display or a sound device makes
// the system libraries below SDL print their own diagnostics (a missing runtime directory, a
// screen of sound-card lookups) straight to file descriptor 2; the game reports the outcome in
// one line of its own instead.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace frontend {

class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace frontend
