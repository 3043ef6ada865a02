// Frames on the command line: with --frames DIR the frames --frame-select chooses are written as
// DIR/frame-NNNNNN.png, N the count of flips since the display started, from 0. The drawing switch
// follows the run: windowed always on; headless off unless frames are written, and then on from the
// first frame until the last selected one is written, so a written frame does not depend on the
// selection.
#pragma once
#include <cstdint>
#include <string>

struct FrameSelect;

// Sets the switch for the run; frames is empty when none are written.
void FRAMES_start(bool headless, const std::string& frames, const FrameSelect& select);
// After the flip of frame number frame: writes it when selected and turns drawing off after the last.
void FRAMES_afterflip(uint32_t frame);
bool FRAMES_drawing();
// Files written so far.
uint32_t FRAMES_written();
// The file name of a frame: "frame-000042.png".
std::string FRAMES_filename(uint32_t frame);

// Where a frame goes and whether the rasterizer writes pixels; tests put recorders here.
struct FrameOutput {
    void (*setdrawing)(bool on);
    bool (*writepng)(const char* path);
};
extern FrameOutput frameoutput;
