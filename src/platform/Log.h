#pragma once
// The engine log: information, warning and error lines. Lines go to standard error unless a
// capture is active (tests), which collects them instead.
#include <string>
#include <vector>

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {
void info(const std::string& text);
void warning(const std::string& text);
void error(const std::string& text);
void write(LogLevel level, const std::string& text);
// Lines below this level are not written to standard error (captures still get them).
void set_min_level(LogLevel level);
}  // namespace Log

// While alive, every log line is collected here (and not printed). Captures nest.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;
    size_t count(LogLevel level) const;
    void clear() { lines_.clear(); }

  private:
    friend void Log::write(LogLevel, const std::string&);
    std::vector<LogLine> lines_;
    LogCapture* previous_;
};
