/*
 * Turns drawing on or off for a run and saves chosen frames as PNG files. FRAMES_start comes
 * first: it keeps the folder and the selection in file-level variables, which FRAMES_afterflip
 * then reads after a flip. Both reach the rasterizer and the file writer through the pointers in
 * frameoutput, so either can be replaced.
 */
#include "render/framecapture.h"

#include "engine/debug.h"
#include "engine/launch.h"
#include "platform/present.h"
#include "platform/rasterizer.h"

#include <cstdio>
#include <filesystem>
#include <vector>

// The front buffer the last flip showed, as the window would show it.
static bool writefront(const char* path) {
    if (!RAST_isopen()) return false;
    const uint32_t width = RAST_width(), height = RAST_height();
    // Two bytes a pixel with no padding between rows, hence the pitch of width * 2 below.
    std::vector<uint16_t> frame(size_t(width) * height);
    if (!RAST_readregion(0, 0, 0, int32_t(width), int32_t(height), width * 2, frame.data())) return false;
    return PLAT_writeframepng(path, frame.data(), width, height);
}
FrameOutput frameoutput = {RAST_setdrawing, writefront};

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
    if (capturing) {
        // The folder is made when it does not exist yet, rather than every frame failing to write.
        std::error_code error;
        std::filesystem::create_directories(frames, error);
        if (error) format_message("frames - FOLDER %s NOT MADE: %s\n", frames.c_str(), error.message().c_str());
    }
    windowed = !headless;
    folder = frames;
    selection = select;
    lastframe = FRAMES_lastselected(select);
    written = 0;
    setdrawing(!headless || capturing);
}

std::string FRAMES_filename(uint32_t frame) {
    char name[32];
    // The number is padded to six digits, so names sort by frame up to 999999; a ten-digit number
    // still fits the buffer.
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
    // The comparison is not an equality, so capturing also ends when the last selected number
    // itself was passed over.
    if (frame >= lastframe) {
        capturing = false;
        setdrawing(windowed);
    }
}

bool FRAMES_drawing() { return drawing; }
uint32_t FRAMES_written() { return written; }
