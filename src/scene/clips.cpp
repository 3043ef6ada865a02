/*
 * Plays table clips by index, preferring the program's copy of a file to the disc's. playclip
 * brackets the whole run with one movie set-up and passes each valid index through queueclip to
 * openclip, which finds the path and starts the movie.
 */
#include "scene/clips.h"

#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "render/movie.h"

// The milestone clips: two presenters, fifteen milestones each.
const ClipEntry ClipTable[CLIP_COUNT] = {
    {"", 3},
    {"presenter.wve", 2},
    {"logo.wve", 2},
    {"", 3},
    {"intro.wve", 2},
    {"tournament.wve", 2},
    {"champions.wve", 2},
    {"", 3},
    {"ms-a-01.wve", 2}, {"ms-a-02.wve", 2}, {"ms-a-03.wve", 2}, {"ms-a-04.wve", 2}, {"ms-a-05.wve", 2},
    {"ms-a-06.wve", 2}, {"ms-a-07.wve", 2}, {"ms-a-08.wve", 2}, {"ms-a-09.wve", 2}, {"ms-a-10.wve", 2},
    {"ms-a-11.wve", 2}, {"ms-a-12.wve", 2}, {"ms-a-13.wve", 2}, {"ms-a-14.wve", 2}, {"ms-a-15.wve", 2},
    {"ms-b-01.wve", 2}, {"ms-b-02.wve", 2}, {"ms-b-03.wve", 2}, {"ms-b-04.wve", 2}, {"ms-b-05.wve", 2},
    {"ms-b-06.wve", 2}, {"ms-b-07.wve", 2}, {"ms-b-08.wve", 2}, {"ms-b-09.wve", 2}, {"ms-b-10.wve", 2},
    {"ms-b-11.wve", 2}, {"ms-b-12.wve", 2}, {"ms-b-13.wve", 2}, {"ms-b-14.wve", 2}, {"ms-b-15.wve", 2},
};

static bool validclip(int clip) { return clip >= 0 && clip < CLIP_COUNT; }

std::string clipprogrampath(const char* name) { return std::string(".\\cinema\\") + name; }

std::string clipdiscpath(const char* discroot, const char* name) {
    return std::string(discroot ? discroot : "") + "tolvar00\\cinema\\" + name;
}

int openclip(int clip) {
    if (!validclip(clip)) return 0;
    const ClipEntry& entry = ClipTable[clip];
    // An empty name would name the folder itself.
    if (!entry.name[0]) return 0;
    std::string path = clipprogrampath(entry.name);
    if (!FILE_exists(path.c_str(), 0)) {
        char* root = getdiscpath();
        path = clipdiscpath(root, entry.name);
        // The path already holds its own copy of the root, so the buffer can be freed before
        // playing.
        if (root) MEM_free(0, root);
    }
    // The disc path is not tested for existence first; playmovie's result is what the caller gets.
    // Flags of 2 leave bit 0 clear and pass 1, so the movie can be broken off.
    return playmovie(path.c_str(), (entry.flags & CLIPF_UNBREAKABLE) == 0);
}

int queueclip(int clip) { return openclip(clip); }

void playclip(int clip1, int clip2, int clip3, int clip4) {
    // An invalid first clip cancels the whole call, even when later ones are valid, because its
    // flags are needed below.
    if (!validclip(clip1)) return;
    const bool setup = (ClipTable[clip1].flags & CLIPF_MOVIESETUP) != 0;
    if (setup) beginmovie();
    for (int clip : {clip1, clip2, clip3, clip4})
        if (validclip(clip)) queueclip(clip);
    if (setup) endmovie();
}
