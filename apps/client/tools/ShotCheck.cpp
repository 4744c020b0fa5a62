// brasswick-shotcheck A.png B.png --size W H --color RRGGBB [--min-pixels N] [--min-shift PX]
// Checks two screenshots of one scripted run: both have the window's size, neither is one flat colour, both
// show at least N pixels of the given colour, and the centre of those pixels moved by at least PX pixels
// (more than an idle sway).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

namespace {

// One decoded image, row by row from the top: pixel (x, y) is at y * w + x, so (3, 2) in a
// 640-wide image is entry 1283.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel
};

// Decodes an image into plain 0xRRGGBB values. Converting to ARGB8888 first gives one 32-bit
// layout whatever the file's own format. On failure it returns false and leaves `out` unchanged.
bool load(const char* file, Shot& out) {
    SDL_Surface* raw = IMG_Load(file);
    if (!raw) {
        std::fprintf(stderr, "shotcheck: cannot read %s: %s\n", file, IMG_GetError());
        return false;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    out.w = s->w;
    out.h = s->h;
    out.rgb.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    for (int y = 0; y < s->h; ++y) {
        // Rows are found by pitch, in bytes, because SDL may pad a row beyond w * 4. The mask then
        // drops alpha, so colours compare by RGB alone.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) out.rgb[static_cast<size_t>(y) * static_cast<size_t>(s->w) + static_cast<size_t>(x)] = row[x] & 0xFFFFFFu;
    }
    SDL_FreeSurface(s);
    return true;
}

}  // namespace

// Runs the checks in turn and keeps going after a failed one, so one run reports several problems.
// Exit code 0 means passed, 1 a failed check or an unreadable image, 2 bad arguments.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: brasswick-shotcheck A.png B.png --size W H --color RRGGBB [--min-pixels N] [--min-shift PX]\n");
        return 2;
    }
    int wantW = 0, wantH = 0;
    long minPixels = 100;
    double minShift = 8;
    uint32_t key = 0;
    bool haveKey = false;
    for (int i = 3; i < argc; ++i) {
        // The bound on i makes sure the values exist; an option cut short ends up in the
        // unknown-argument branch.
        if (!std::strcmp(argv[i], "--size") && i + 2 < argc) {
            wantW = std::atoi(argv[++i]);
            wantH = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--color") && i + 1 < argc) {
            key = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 16)) & 0xFFFFFFu;
            haveKey = true;
        } else if (!std::strcmp(argv[i], "--min-shift") && i + 1 < argc) {
            minShift = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--min-pixels") && i + 1 < argc) {
            minPixels = std::atol(argv[++i]);
        } else {
            std::fprintf(stderr, "shotcheck: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    Shot a, b;
    if (!load(argv[1], a) || !load(argv[2], b)) return 1;
    bool ok = true;
    for (const Shot* s : {&a, &b}) {
        const char* name = s == &a ? argv[1] : argv[2];
        // Without --size the wanted width stays 0 and this check is skipped.
        if (wantW && (s->w != wantW || s->h != wantH)) {
            std::fprintf(stderr, "shotcheck: %s is %dx%d, expected %dx%d\n", name, s->w, s->h, wantW, wantH);
            ok = false;
        }
        std::set<uint32_t> colours;
        // Samples every seventh pixel and stops at 64 distinct colours, which is plenty to decide
        // on the minimum of 8 and keeps the set small. The printed count is therefore a lower
        // bound.
        for (size_t i = 0; i < s->rgb.size() && colours.size() < 64; i += 7) colours.insert(s->rgb[i]);
        std::printf("shotcheck: %s: %dx%d, at least %zu colours\n", name, s->w, s->h, colours.size());
        if (colours.size() < 8) {
            std::fprintf(stderr, "shotcheck: %s is (nearly) one flat colour\n", name);
            ok = false;
        }
    }
    // One index addresses both images below, which works only when their sizes match.
    if (haveKey && a.w == b.w && a.h == b.h) {
        long na = 0, nb = 0, differ = 0;
        double ax = 0, ay = 0, bx = 0, by = 0;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                size_t i = static_cast<size_t>(y) * static_cast<size_t>(a.w) + static_cast<size_t>(x);
                bool inA = a.rgb[i] == key, inB = b.rgb[i] == key;
                // Sums the coordinates of matching pixels; divided by the count, they give the
                // centre of the colour in each image.
                if (inA) { ++na; ax += x; ay += y; }
                if (inB) { ++nb; bx += x; by += y; }
                // Counts pixels that have the colour in exactly one of the images. It is printed
                // for information and decides nothing.
                differ += inA != inB;
            }
        double shift = 0;
        // From a centre of (100, 50) to (106, 58) is hypot(6, 8) = 10 pixels, enough for the
        // default of 8. If the colour is absent from either image the shift stays 0, which also
        // avoids dividing by zero.
        if (na && nb) shift = std::hypot(bx / nb - ax / na, by / nb - ay / na);
        std::printf("shotcheck: %06x pixels: %ld and %ld; %ld changed place; centre moved %.1f px\n", key, na, nb, differ,
                    shift);
        if (na < minPixels || nb < minPixels) {
            std::fprintf(stderr, "shotcheck: too few pixels of %06x (need %ld)\n", key, minPixels);
            ok = false;
        } else if (shift < minShift) {
            std::fprintf(stderr, "shotcheck: the %06x pixels moved %.1f px, less than %.1f\n", key, shift, minShift);
            ok = false;
        }
    }
    std::printf("shotcheck: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
