/*
 * Passes 565 frames from the thread that draws them to the window thread, which widens them to RGB
 * and shows them through an SDL software renderer. The mutex guards only the mailbox variables;
 * the renderer, texture and presented flag have no lock and rely on staying on the window thread.
 * The same RGB conversion feeds the PNG writer, so a saved frame has the window's colours before
 * scaling.
 */
#include "platform/present.h"

#include "platform/clock.h"
#include "platform/pngwrite.h"
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

void* PLAT_windowhandle();

static std::mutex mailboxlock;
static std::vector<uint16_t> mailbox;
static uint32_t mailwidth, mailheight;
static bool mailnew;
static SDL_Renderer* renderer;  // window thread only
static SDL_Texture* texture;
static uint32_t texwidth, texheight;
static bool presented;

void PLAT_frametorgb(const uint16_t* frame, uint32_t width, uint32_t height, float gamma, uint8_t* rgb) {
    uint8_t table[256];
    // One table entry per 8-bit value: at gamma 1.2, 128 becomes 144, while 0 and 255 stay put. A
    // gamma of zero or less counts as 1, which leaves values unchanged.
    for (int i = 0; i < 256; i++)
        table[i] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, 1.0 / double(gamma > 0.0f ? gamma : 1.0f))));
    for (size_t i = 0, n = size_t(width) * height; i < n; i++) {
        uint32_t p = frame[i], r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        // The top bits are repeated in the low ones so that full intensity reaches 255: red 31
        // gives 248 | 7 = 255, red 16 gives 128 | 4 = 132.
        rgb[3 * i] = table[r << 3 | r >> 2];
        rgb[3 * i + 1] = table[g << 2 | g >> 4];
        rgb[3 * i + 2] = table[b << 3 | b >> 2];
    }
}

void PLAT_presentframe(const uint16_t* frame, uint32_t width, uint32_t height) {
    if (PLAT_isheadless() || !frame) return;
    {
        std::lock_guard<std::mutex> hold(mailboxlock);
        mailbox.assign(frame, frame + size_t(width) * height);
        mailwidth = width;
        mailheight = height;
        mailnew = true;
    }
    PLAT_sendmessage(PlatMessage{PLAT_MSG_NONE, 0, 0});  // wakes the window thread's wait
}

void PLAT_showpresented() {
    std::vector<uint16_t> frame;
    uint32_t width, height;
    {
        std::lock_guard<std::mutex> hold(mailboxlock);
        if (!mailnew) return;
        // The swap takes the pixels without copying, so the lock is held briefly and the slow
        // conversion and drawing below never block a thread delivering the next frame.
        frame.swap(mailbox);
        width = mailwidth;
        height = mailheight;
        mailnew = false;
    }
    SDL_Window* window = static_cast<SDL_Window*>(PLAT_windowhandle());
    if (!window) return;
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return;
    // The texture is kept between frames and made anew only when the frame size changes.
    if (!texture || texwidth != width || texheight != height) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
        // Nearest-pixel scaling: every frame pixel stays a sharp block at any window size.
        if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        texwidth = width;
        texheight = height;
    }
    if (!texture) return;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    PLAT_frametorgb(frame.data(), width, height, 1.2f, rgb.data());
    SDL_UpdateTexture(texture, nullptr, rgb.data(), int(width * 3));
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer, &ww, &wh);
    // 4:3 letterbox.
    int w = std::min(ww, wh * 4 / 3), h = w * 3 / 4;
    SDL_Rect target{(ww - w) / 2, (wh - h) / 2, w, h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
    presented = true;
}

bool PLAT_readpresented(uint8_t* rgb, uint32_t width, uint32_t height) {
    if (!renderer || !presented || !rgb) return false;
    SDL_Rect area{0, 0, int(width), int(height)};
    return SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGB24, rgb, int(width * 3)) == 0;
}

void PLAT_stoppresenting() {
    // The texture goes first, because destroying an SDL renderer also frees its textures and would
    // leave this pointer dangling.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
    presented = false;
    std::lock_guard<std::mutex> hold(mailboxlock);
    // A frame still waiting is dropped, so nothing is shown again until a new one arrives.
    mailnew = false;
    mailbox.clear();
}

bool PLAT_writeframepng(const char* path, const uint16_t* frame, uint32_t width, uint32_t height) {
    if (!frame) return false;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    PLAT_frametorgb(frame, width, height, 1.2f, rgb.data());
    return PLAT_writepng(path, rgb.data(), width, height);
}
