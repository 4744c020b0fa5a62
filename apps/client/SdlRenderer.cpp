/*
 * Replays a DrawList through an SDL_Renderer that the caller owns and that has to outlive this
 * object. draw() copies the vertices, runs the commands in list order so later ones cover earlier
 * ones, and ends by evicting stale text. Text goes through two caches: fonts by pixel size, and
 * finished lines as white textures by string and size, which draw() and measure() share. The frame
 * counter advanced in draw() is the clock that ages those lines. A frame runs clear, draw,
 * present, with savePng before present.
 */
#include "SdlRenderer.hpp"

#include <cmath>

#include <SDL_image.h>

#include "platform/engine/Log.hpp"

namespace bw {

namespace {
// Lines unused for this many frames are dropped from the cache.
constexpr uint64_t kTextKeepFrames = 120;
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path fontFile)
    : renderer_(renderer), fontFile_(std::move(fontFile)) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        Log::Warning("Text is off: SDL_ttf did not start ({})", TTF_GetError());
        return;
    }
    // Opening one size here probes the font file once. If it fails, fontOk_ stays false and text()
    // returns null from then on, so shapes still draw and only text is missing.
    fontOk_ = font(16) != nullptr;
    if (!fontOk_) Log::Warning("Text is off: the font {} could not be opened ({})", fontFile_.string(), TTF_GetError());
}

SdlRenderer::~SdlRenderer() {
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
    // Fonts have to be closed before TTF_Quit. Sizes that failed to open sit in the map as null,
    // hence the check.
    for (auto& [s, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (TTF_WasInit()) TTF_Quit();
}

TTF_Font* SdlRenderer::font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
    // A failed open is stored as null too, so a bad size is not read from disk again on each
    // request.
    fonts_[pixelSize] = f;
    return f;
}

// Returns the cached line, rendering it on a miss, or null when it cannot be made. The pointer
// holds until evict() erases the entry; inserting other lines does not move it.
SdlRenderer::CachedText* SdlRenderer::text(const std::string& s, int pixelSize) {
    if (!fontOk_) return nullptr;
    key_.assign(s);
    // The separator keeps text and size apart: without it "A1" at size 6 and "A" at size 16 would
    // both become "A16".
    key_ += '\x1f';
    key_ += std::to_string(pixelSize);
    auto it = texts_.find(key_);
    if (it == texts_.end()) {
        TTF_Font* f = font(pixelSize);
        if (!f) return nullptr;
        // Rendered in white because draw() tints by multiplying: one texture then serves every
        // colour, and the key needs none.
        SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surf) return nullptr;
        CachedText c;
        c.texture = SDL_CreateTextureFromSurface(renderer_, surf);
        c.w = surf->w;
        c.h = surf->h;
        SDL_FreeSurface(surf);
        if (!c.texture) return nullptr;
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        it = texts_.emplace(key_, c).first;
    }
    // Measuring counts as use as well, so a line that is only measured stays cached.
    it->second.lastUsed = frame_;
    return &it->second;
}

SDL_Point SdlRenderer::measure(const std::string& s, float pixelSize) {
    CachedText* t = text(s, static_cast<int>(std::lround(pixelSize)));
    return t ? SDL_Point{t->w, t->h} : SDL_Point{0, 0};
}

void SdlRenderer::clear(Rgba8 c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::draw(const DrawList& list) {
    ++frame_;
    const auto& src = list.vertices();
    vertices_.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const auto& v = src[i];
        vertices_[i] = SDL_Vertex{{v.position.x, v.position.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {0, 0}};
    }
    const auto& idx = list.indices();
    for (const auto& cmd : list.commands()) {
        if (cmd.kind == DrawList::Kind::Geometry) {
            // Indices count from the start of the whole vertex array, so all vertices are passed
            // and only the index range changes per command.
            if (cmd.count > 0)
                SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                                   idx.data() + cmd.first, static_cast<int>(cmd.count));
            continue;
        }
        if (cmd.kind == DrawList::Kind::Rect) {
            // A rectangle is stored as two opposite corners: (10, 20) and (110, 50) fill 100 by 30
            // pixels. The first corner gives the colour.
            const DrawVertex& a = src[cmd.first];
            const DrawVertex& b = src[cmd.first + 1];
            SDL_SetRenderDrawColor(renderer_, a.color.r, a.color.g, a.color.b, a.color.a);
            // Opaque fills skip blending: a plain copy is several times faster in software.
            SDL_SetRenderDrawBlendMode(renderer_, a.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_FRect r{a.position.x, a.position.y, b.position.x - a.position.x, b.position.y - a.position.y};
            SDL_RenderFillRectF(renderer_, &r);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            continue;
        }
        const DrawList::Text& t = list.texts()[cmd.first];
        CachedText* c = text(t.text, static_cast<int>(std::lround(t.pixelSize)));
        if (!c) continue;
        float x = t.position.x;
        if (t.align == TextAlign::Center) x -= static_cast<float>(c->w) * 0.5f;
        else if (t.align == TextAlign::Right) x -= static_cast<float>(c->w);
        // The position's y is the middle of the line. Centred at (100, 50), a 41 by 20 texture
        // starts at x 79.5, rounded to 80, and y 40; whole pixels keep the glyphs sharp.
        SDL_FRect dst{std::round(x), std::round(t.position.y - static_cast<float>(c->h) * 0.5f), static_cast<float>(c->w),
                      static_cast<float>(c->h)};
        SDL_SetTextureColorMod(c->texture, t.color.r, t.color.g, t.color.b);
        SDL_SetTextureAlphaMod(c->texture, t.color.a);
        SDL_RenderCopyF(renderer_, c->texture, nullptr, &dst);
    }
    evict();
}

void SdlRenderer::evict() {
    // The sweep runs every 60th frame, so a line may outlive the limit: last used in frame 100, it
    // survives frame 180 (age 80) and goes in frame 240 (age 140).
    if (frame_ % 60 != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kTextKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::present() { SDL_RenderPresent(renderer_); }

SDL_Point SdlRenderer::outputSize() const {
    SDL_Point p{0, 0};
    SDL_GetRendererOutputSize(renderer_, &p.x, &p.y);
    return p;
}

// Reads back the current render target, so call it after draw() and before present(), which leaves
// the back buffer's content undefined.
bool SdlRenderer::savePng(const std::filesystem::path& file) {
    SDL_Point size = outputSize();
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return false;
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, surf->pixels, surf->pitch) == 0;
    if (ok) ok = IMG_SavePNG(surf, file.c_str()) == 0;
    if (!ok) Log::Error("Screenshot {} could not be written: {}", file.string(), SDL_GetError());
    SDL_FreeSurface(surf);
    return ok;
}

}  // namespace bw
