// The free-rectangle tree of a texture page: taking a rectangle for a texture by best fit, freeing
// it with merging, and finding a texture's node.
#pragma once
#include <cstdint>

struct TexRectNode {
    TexRectNode* parent;  // null at the root
    TexRectNode* right;   // what was split off to the right of this node
    TexRectNode* below;   // what was split off below this node
    uint16_t width, height;
    uint8_t x, y;         // position on the page
    uint8_t flags;        // TEXRECT_FREE
    int32_t keyslot;      // the page palette key the texture here holds, -1 for none
};

enum : uint8_t { TEXRECT_FREE = 1 };

// A free node covering the rectangle, or null when memory runs out.
TexRectNode* newtexrect(uint8_t x, uint8_t y, uint16_t width, uint16_t height);
// The smallest free node of at least width x height, split so that it keeps no more than 3 rows
// and 7 columns of slack, and marked used; null when none fits.
TexRectNode* alloctexrect(TexRectNode* root, uint16_t width, uint16_t height);
// Marks the node free and merges free neighbours from it up to the first used ancestor.
void freetexrect(TexRectNode* node);
// Absorbs free right and below children that continue the node exactly.
void mergetexrect(TexRectNode* node);
// The node of the texture at (x, y) of at least width x height, or null.
TexRectNode* findtexrect(TexRectNode* root, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Calls visit on every node, children before their parent, so visit may free the node.
void walktexrects(TexRectNode* root, void (*visit)(TexRectNode* node, void* context), void* context);
