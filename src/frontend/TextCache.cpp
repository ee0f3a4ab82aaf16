#include "frontend/TextCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"

namespace frontend {
namespace {
bool readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
}  // namespace

TextCache::TextCache(std::string regular, std::string bold)
    : regular_path_(std::move(regular)), bold_path_(std::move(bold)) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::warning(std::string("Text rendering is unavailable (") + TTF_GetError() +
                     "); labels use the built-in font.");
        return;
    }
    font_ok_ = readable(regular_path_);
    if (!font_ok_)
        Log::warning("Font file " + regular_path_ + " is missing; labels use the built-in font.");
    bold_ok_ = font_ok_ && readable(bold_path_);
}

TextCache::~TextCache() {
    for (auto& [k, e] : entries_) glDeleteTextures(1, &e.texture);
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (TTF_WasInit()) TTF_Quit();
}

TTF_Font* TextCache::font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold && bold_ok_ ? bold_path_ : regular_path_).c_str(), px);
    if (f && bold && !bold_ok_) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    if (!f) Log::warning(std::string("Cannot open the font: ") + TTF_GetError());
    fonts_[key] = f;
    return f;
}

const TextTexture* TextCache::get(const std::string& text, int px, bool bold, int align) {
    if (!font_ok_ || text.empty()) return nullptr;
    px = std::clamp(px, 4, 300);
    auto key = std::make_tuple(text, px, bold, align);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.last_used = frame_;
        return &it->second;
    }
    TTF_Font* f = font(px, bold);
    if (!f) return nullptr;
    TTF_SetFontWrappedAlign(f, align < 0 ? TTF_WRAPPED_ALIGN_LEFT
                               : align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                           : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return nullptr;
    TextTexture t;
    t.width = rgba->w;
    t.height = rgba->h;
    t.last_used = frame_;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    return &(entries_[key] = t);
}

void TextCache::end_frame() {
    ++frame_;
    // Changing labels (timers) make a new string every second; old ones go after a few seconds.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.last_used > 180) {
            glDeleteTextures(1, &it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace frontend
