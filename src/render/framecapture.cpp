#include "render/framecapture.h"

#include "engine/debug.h"
#include "engine/launch.h"

#include <cstdio>

// PLACEHOLDER: the rasterizer's drawing switch and its PNG writer of the front buffer are not on this
// branch yet: the switch is only kept and no file is written.
static void keepdrawing(bool) {}
static bool nopng(const char*) { return false; }
FrameOutput frameoutput = {keepdrawing, nopng};

static bool drawing = true;
static bool capturing;
static bool windowed = true;
static std::string folder;
static FrameSelect selection;
static uint32_t lastframe;
static uint32_t written;

static void setdrawing(bool on) {
    drawing = on;
    if (frameoutput.setdrawing) frameoutput.setdrawing(on);
}

void FRAMES_start(bool headless, const std::string& frames, const FrameSelect& select) {
    capturing = !frames.empty();
    windowed = !headless;
    folder = frames;
    selection = select;
    lastframe = FRAMES_lastselected(select);
    written = 0;
    setdrawing(!headless || capturing);
}

std::string FRAMES_filename(uint32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", frame);
    return name;
}

void FRAMES_afterflip(uint32_t frame) {
    if (!capturing) return;
    if (FRAMES_selected(selection, frame)) {
        std::string path = folder + "/" + FRAMES_filename(frame);
        if (frameoutput.writepng && frameoutput.writepng(path.c_str()))
            written++;
        else
            format_message("frames - %s NOT WRITTEN\n", path.c_str());
    }
    if (frame >= lastframe) {
        capturing = false;
        setdrawing(windowed);
    }
}

bool FRAMES_drawing() { return drawing; }
uint32_t FRAMES_written() { return written; }
