// Video clips: full-screen movies named by a fixed table and played by index, up to four in a row,
// looked for in the program's "cinema" folder and then on the data disc.
#pragma once
#include <cstdint>
#include <string>

constexpr int CLIP_COUNT = 38;
// Flag bit 1: the clip needs the movie set-up around it; bit 0: the movie cannot be broken off.
constexpr uint32_t CLIPF_UNBREAKABLE = 1;
constexpr uint32_t CLIPF_MOVIESETUP = 2;

struct ClipEntry {
    const char* name;
    uint32_t flags;
};
extern const ClipEntry ClipTable[CLIP_COUNT];

// Plays up to four clips of the clip table in order; -1 (or any index outside the table) is no clip.
// The first clip's flags decide the movie set-up around the whole call.
void playclip(int clip1, int clip2, int clip3, int clip4);
// Plays one clip; 1 when it was found and played.
int queueclip(int clip);
// The clip's file: the program's cinema folder, else the data disc's; 1 when played.
int openclip(int clip);
// The paths openclip tries for a clip name: the program's copy and the disc's.
std::string clipprogrampath(const char* name);
std::string clipdiscpath(const char* discroot, const char* name);
