#pragma once
// A linked GLSL program with cached uniform locations.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include "frontend/GlMath.h"

namespace frontend {

class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    // Compiles and links; false with the driver's message in `error`.
    bool build(const char* vertex_src, const char* fragment_src, std::string& error);
    void use() const { glUseProgram(id_); }
    GLint loc(const char* name);
    void set(const char* name, float v) { glUniform1f(loc(name), v); }
    void set(const char* name, int v) { glUniform1i(loc(name), v); }
    void set(const char* name, Vec3 v) { glUniform3f(loc(name), v.x, v.y, v.z); }
    void set(const char* name, Color c) { glUniform4f(loc(name), c.r, c.g, c.b, c.a); }
    void set(const char* name, const Mat4& m) {
        glUniformMatrix4fv(loc(name), 1, GL_FALSE, m.m.data());
    }

  private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace frontend
