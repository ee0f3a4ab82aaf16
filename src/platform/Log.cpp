/*
 * Sends each line either to the innermost active capture or to standard error, under one mutex
 * that also guards the switch between captures. Captures form a chain through previous_, with
 * g_capture as its head.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_log_mutex;
LogCapture* g_capture = nullptr;
LogLevel g_min_level = LogLevel::Info;
const char* level_name(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

namespace Log {
void write(LogLevel level, const std::string& text) {
    std::lock_guard lock(g_log_mutex);
    // Comes before the level test, so the minimum level has no effect on captured lines.
    if (g_capture) {
        g_capture->lines_.push_back({level, text});
        return;
    }
    if (level < g_min_level) return;
    std::fprintf(stderr, "[%s] %s\n", level_name(level), text.c_str());
}
void info(const std::string& text) { write(LogLevel::Info, text); }
void warning(const std::string& text) { write(LogLevel::Warning, text); }
void error(const std::string& text) { write(LogLevel::Error, text); }
void set_min_level(LogLevel level) { g_min_level = level; }
}  // namespace Log

LogCapture::LogCapture() {
    std::lock_guard lock(g_log_mutex);
    previous_ = g_capture;
    g_capture = this;
}
LogCapture::~LogCapture() {
    std::lock_guard lock(g_log_mutex);
    // Captures must end in reverse order of creation. If an outer one ended first, the inner one
    // would later put back a pointer to a destroyed capture.
    g_capture = previous_;
}
bool LogCapture::contains(const std::string& fragment) const {
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}
size_t LogCapture::count(LogLevel level) const {
    size_t n = 0;
    for (auto& l : lines_) n += l.level == level;
    return n;
}
