/*
 * Turns one-byte-per-pixel glyph bitmaps into textures and queues pieces of them as textured
 * quads. The texture from createmetertexture is handed to drawmeterquad as an opaque pointer and
 * ends with freemetertexture. Quads are written as type 17 commands, whose payload layout is set
 * in filltexturedquad.
 */
#include "render/rendermode.h"

#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/ordertable.h"

#include <cstring>

void* createmetertexture(const uint8_t* bitmap, int width, int height) {
    if (!bitmap || width <= 0 || height <= 0) return nullptr;
    uint32_t entries[2] = {0x00000000, 0xFFFFFFFF};  // 0 all components 0, 1 all 255
    const PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 2, 32, entries};
    // A copy, so the shared preset keeps its own palette id.
    PixFormat format = pixformat8;
    format.paletteid = PIX_registerpalette(&desc);
    if (format.paletteid < 0) return nullptr;
    TexRect* texture = createtexture(uint32_t(width), uint32_t(height), 0, &format);
    // Rows are packed without padding, so the width is also the pitch. If no texture was made, the
    // palette is still released below and null is returned.
    if (texture) uploadtexture(texture, bitmap, uint32_t(width), &format);
    PIX_releasepalette(format.paletteid);  // the texture's page keeps its own reference
    return texture;
}

void freemetertexture(void* texture) { freetexture(static_cast<TexRect*>(texture)); }

// Sets the command's type and payload but does not link it into a table; the caller does that.
// Without a texture the handle is 0 and the texel coordinates stay as given.
void filltexturedquad(DrawCmd* command, const TexRect* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1,
                      int v1, float z) {
    // The texels sit at the texture's place on its page.
    uint16_t handle = 0;
    if (texture) {
        handle = texture->page;
        // A glyph at u 0 to 8 in a texture placed at x = 64 on its page is read from 64 to 72.
        u0 += texture->x, u1 += texture->x, v0 += texture->y, v1 += texture->y;
    }
    command->type = 17;
    // 4 bytes for the handle and zero padding, then 16 for each of four corners: 68.
    uint8_t payload[68] = {};
    std::memcpy(payload, &handle, 2);
    const int corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    // 16.16, so z = 1.0 is stored as 65536.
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
}

// One meter glyph as a textured quad (type 17) at depth 0 of the draw context's ordering table.
void drawmeterquad(void* context, void* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1,
                   float z) {
    auto* table = static_cast<OrderTable*>(context);
    if (!table) return;
    DrawCmd* command = alloccommand(table, 17);
    // A refused command must be neither filled nor added; the glyph is just left out.
    if (isrefusedcommand(command)) return;
    filltexturedquad(command, static_cast<const TexRect*>(texture), x0, y0, x1, y1, u0, v0, u1, v1, z);
    addcommand(table, command, 0);
}
