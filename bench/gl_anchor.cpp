// The least a windowed frame can cost on this machine: an SDL2 window with an OpenGL 3.3 core
// context set up as the game's window is (double buffered, 24-bit depth, RGB 8 bits), cleared
// and covered by one full-screen triangle per frame, with glFinish after the swap as the game's
// --frame-stats does. It prints the median and 99th-percentile present-to-present time and its
// peak resident memory, so bench/frame-budget can hold the game's figures against it.
//
//   gl_anchor [--frames N] [--size WxH] [--no-vsync]
//   -> gl_anchor frames=599 median_ms=0.61 p99_ms=0.95 peak_rss_kib=98800
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* kVs = R"(#version 330 core
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* kFs = R"(#version 330 core
out vec4 frag;
void main() { frag = vec4(0.55, 0.75, 0.95, 1.0); }
)";

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "gl_anchor: shader: %s\n", log);
        std::exit(1);
    }
    return s;
}

// Peak resident set of this process in KiB (VmHWM), 0 when /proc is not there.
long peak_rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    rank = std::clamp<size_t>(rank, 1, v.size()) - 1;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(rank), v.end());
    return v[rank];
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600, width = 1280, height = 720;
    bool vsync = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            frames = std::max(2, std::atoi(argv[++i]));
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                std::fprintf(stderr, "gl_anchor: --size takes WxH\n");
                return 2;
            }
        } else if (a == "--no-vsync") {
            vsync = false;
        } else {
            std::fprintf(stderr, "usage: gl_anchor [--frames N] [--size WxH] [--no-vsync]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gl_anchor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("gl_anchor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_OPENGL);
    if (!window) {
        std::fprintf(stderr, "gl_anchor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "gl_anchor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);

    GLuint prog = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kVs), fs = compile(GL_FRAGMENT_SHADER, kFs);
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);

    using Clock = std::chrono::steady_clock;
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(frames));
    Clock::time_point last{};
    for (int i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) i = frames;
        }
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.3f, 0.4f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(prog);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        SDL_GL_SwapWindow(window);
        glFinish();
        Clock::time_point now = Clock::now();
        if (i > 0) samples.push_back(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    std::printf("gl_anchor frames=%zu median_ms=%.2f p99_ms=%.2f peak_rss_kib=%ld\n",
                samples.size(), percentile(samples, 0.5) * 1000, percentile(samples, 0.99) * 1000,
                peak_rss_kib());
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
