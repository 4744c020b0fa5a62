#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/PlaceholderArt.hpp"
#include "platform/ui/RectTransform.hpp"

namespace bw {

class App;
class Camera;
class GameObject;
class SpriteRenderer;
class ParticleSystem;
class Joystick;
class Text;
class Image;

// Turns the loaded scene into a DrawList: sprite renderers as placeholder art through the camera, their
// particles, world texts, and the on-screen interface: the widgets of every canvas, laid out by their
// anchors, above the world; then the two sticks, whose centres are authored on a 1280 x 720 canvas (y down)
// and kept at the same distance from the nearest screen edges as the window changes shape.
class SceneDrawer {
public:
    static constexpr Vector2 kCanvasSize{1280, 720};

    explicit SceneDrawer(const PlaceholderArt& art) : art_(art) {}

    struct View {
        Vector2 screen;                 // window size in pixels
        const Camera* camera = nullptr;
        std::span<const float> xShifts;  // extra copies of the world drawn shifted along x (the far side)
    };

    // Sprites and particles. Particle motion advances by the App's frame time, so equal runs draw equally.
    void drawWorld(App& app, const View& view, DrawList& out);
    // The widgets of every canvas, then the two sticks.
    void drawInterface(App& app, Vector2 screen, DrawList& out);

    static float canvasScale(Vector2 screen) { return screen.y / kCanvasSize.y; }
    static Vector2 canvasToWindow(Vector2 canvas, Vector2 screen);
    // A world point in window pixels (y down) through the camera.
    static Vector2 worldToWindow(const Camera& cam, Vector2 world, Vector2 screen);

    size_t drawnSprites() const { return drawnSprites_; }

private:
    struct Item {
        SpriteRenderer* renderer;
        const PlaceholderArt::Sprite* sprite;
        int layer;
        int order;
        uint32_t seq;
    };
    // What a renderer's names resolved to, looked up again only when a name changes.
    struct Resolved {
        Ref<SpriteRenderer> renderer;
        std::string sprite, layerName;
        const PlaceholderArt::Sprite* art = nullptr;
        int layer = 0;
        bool layerKnown = false;
        bool seen = false;
    };
    struct Particle {
        Vector2 pos, vel;
        float age, life;
    };
    struct Emitter {
        Ref<ParticleSystem> system;
        std::vector<Particle> particles;
        float accumulator = 0;
        uint32_t rng = 0;
        int64_t lastFrame = -1;
        bool seen = false;
        const PlaceholderArt::ParticleLook* look = nullptr;
    };
    struct Affine {
        Vector2 origin, ax, ay;
        Vector2 operator()(Vector2 p) const { return origin + ax * p.x + ay * p.y; }
    };

    void collect(GameObject& o, bool onCanvas);
    void drawSprite(const SpriteRenderer& r, const PlaceholderArt::Sprite& sprite, const Affine& toWindow, double time,
                    DrawList& out);
    Resolved& resolve(SpriteRenderer& r);
    void updateEmitter(Emitter& e, const ParticleSystem& ps, float dt, int64_t frame);
    void drawJoystick(const Joystick& j, Vector2 screen, DrawList& out);
    void drawWidgets(App& app, Vector2 screen, DrawList& out);
    void drawImage(const Image& img, const UiRect& r, float alpha, DrawList& out);
    // An interface image whose sprite the placeholder art draws, fitted into its rectangle; false for any other.
    bool drawArtImage(const Image& img, const UiRect& r, float alpha, DrawList& out);
    void drawShape(const PlaceholderArt::Part& part, Rgba8 color, const Affine& toWindow, Vector2 offset, float flip,
                   bool dead, DrawList& out);
    void drawCanvasText(const Text& t, const UiRect& r, float alpha, float scale, DrawList& out);
    void drawWorldText(const Text& t, const Camera& cam, Vector2 screen, std::span<const float> shifts, double time,
                       DrawList& out);

    const PlaceholderArt& art_;
    std::vector<Item> items_;
    std::vector<ParticleSystem*> systems_;
    std::vector<Joystick*> sticks_;
    std::vector<Text*> worldTexts_;
    std::string line_;  // one line of a canvas text, its markup removed
    std::unordered_map<const ParticleSystem*, Emitter> emitters_;
    std::unordered_map<const SpriteRenderer*, Resolved> resolved_;
    std::vector<Vector2> scratch_;
    uint32_t seq_ = 0;
    size_t drawnSprites_ = 0;
};

}  // namespace bw
