#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/render/DrawList.hpp"

namespace bw {

// Hands a DrawList to SDL: every shape as coloured triangles, text through SDL_ttf in DejaVu, with the
// rendered lines kept for as long as they stay on screen.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, std::filesystem::path fontFile);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void clear(Rgba8 color);
    void draw(const DrawList& list);
    void present();
    // Pixel size of the text as it would be drawn; {0, 0} without a font.
    SDL_Point measure(const std::string& text, float pixelSize);
    // Writes what has been drawn so far as a PNG of the output's size.
    bool savePng(const std::filesystem::path& file);
    SDL_Point outputSize() const;
    bool hasFont() const { return fontOk_; }

private:
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    TTF_Font* font(int pixelSize);
    CachedText* text(const std::string& s, int pixelSize);
    void evict();

    SDL_Renderer* renderer_;
    std::filesystem::path fontFile_;
    bool fontOk_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::unordered_map<std::string, CachedText> texts_;
    std::string key_;
    std::vector<SDL_Vertex> vertices_;
    uint64_t frame_ = 0;
};

}  // namespace bw
