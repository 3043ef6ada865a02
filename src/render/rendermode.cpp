#include "render/rendermode.h"

#include "render/ordertable.h"

#include <cstring>

int settextscale(int width) { return width; }

// PLACEHOLDER: no meter texture yet; the texture manager is not built.
void* createmetertexture(const uint8_t*, int, int) { return nullptr; }
void freemetertexture(void*) {}
// One meter glyph as a textured quad (type 17) at depth 0 of the draw context's ordering table.
void drawmeterquad(void* context, void* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1,
                   float z) {
    auto* table = static_cast<OrderTable*>(context);
    if (!table) return;
    // The texture record's page and place come with the texture manager; until then page 0 at the origin.
    uint16_t handle = 0;
    (void)texture;
    DrawCmd* command = alloccommand(table, 17);
    if (isrefusedcommand(command)) return;
    uint8_t payload[68] = {};
    std::memcpy(payload, &handle, 2);
    const int corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    int32_t depth = static_cast<int32_t>(z * 65536.0f);
    for (int i = 0; i < 4; i++) {
        uint8_t* at = payload + 4 + 16 * i;
        int32_t x = corners[i][0] * 65536, y = corners[i][1] * 65536;
        int16_t u = static_cast<int16_t>(corners[i][2]), v = static_cast<int16_t>(corners[i][3]);
        std::memcpy(at, &x, 4);
        std::memcpy(at + 4, &y, 4);
        std::memcpy(at + 8, &u, 2);
        std::memcpy(at + 10, &v, 2);
        std::memcpy(at + 12, &depth, 4);
    }
    std::memcpy(reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd), payload, sizeof payload);
    addcommand(table, command, 0);
}

// PLACEHOLDER: no texture manager yet; it starts, stops and flushes with nothing to do.
int inittextures(uint32_t) { return 1; }
int killtextures() { return 1; }
int startvram() { return 1; }
int stopvram() { return 1; }
int flushtextures() { return 0; }
