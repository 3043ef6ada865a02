// Frames of the rasterizer shown in the main window: the game thread hands each new front buffer to
// a one-slot mailbox (the newest wins) and the window thread uploads and presents it, scaled to the
// window with a 4:3 letterbox (nearest pixel). The game thread never calls SDL.
#pragma once
#include <cstdint>

// 565 pixels widened to 8-bit RGB through the gamma table of the given exponent (1.2 for the
// accelerator's output): what the window and PNG files show.
void PLAT_frametorgb(const uint16_t* frame, uint32_t width, uint32_t height, float gamma, uint8_t* rgb);

// The frame sink of the rasterizer's swap: copies the frame into the mailbox and wakes the window
// thread; it never waits (the frame loop keeps the pace). Headless it keeps nothing.
void PLAT_presentframe(const uint16_t* frame, uint32_t width, uint32_t height);
// Window thread: shows the mailbox's frame when a new one is there (called from the window's pump).
void PLAT_showpresented();
// Window thread: the RGB of the last presented frame as the renderer holds it, width x height;
// false when nothing was presented.
bool PLAT_readpresented(uint8_t* rgb, uint32_t width, uint32_t height);
// Window thread: gives up the renderer before the window goes.
void PLAT_stoppresenting();
// The frame as the window shows it, written as a PNG file.
bool PLAT_writeframepng(const char* path, const uint16_t* frame, uint32_t width, uint32_t height);
