#pragma once
// The screen rigs' shots: the front buffer written as a PNG file.

#include "engine/frameclock.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/framecapture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The frame last shown as dir/file: 1 written, 0 nothing to write (no folder, frames not drawn or
// not readable), -1 the file could not be written (said on stderr).
inline int RIG_writefront(const std::string& dir, const std::string& file) {
    if (dir.empty() || !FRAMES_drawing()) return 0;
    const int w = screenwidth(), h = screenheight();
    std::vector<uint16_t> frame(size_t(w) * size_t(h));
    if (!RAST_readregion(RAST_BUFFER_FRONT, 0, 0, w, h, uint32_t(w) * 2, frame.data())) return 0;
    std::vector<uint8_t> rgb(frame.size() * 3);
    for (size_t i = 0; i < frame.size(); i++) {
        const uint16_t p = frame[i];
        rgb[3 * i] = uint8_t((p >> 11) << 3), rgb[3 * i + 1] = uint8_t(((p >> 5) & 63) << 2), rgb[3 * i + 2] = uint8_t((p & 31) << 3);
    }
    const std::string path = dir + "/" + file;
    if (!PLAT_writepng(path.c_str(), rgb.data(), uint32_t(w), uint32_t(h))) {
        std::fprintf(stderr, "screenrig: cannot write %s\n", path.c_str());
        return -1;
    }
    return 1;
}
