#pragma once
// Runs a shell command line for the tests that drive the real program from outside.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// Runs `cmd` through the shell; `out` gets what it wrote to standard output. Returns its exit
// status, or -1 if it could not start or did not exit normally.
inline int run_command(const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
