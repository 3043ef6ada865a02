/*
 * Splits a texture page into rectangles held as a binary tree, where a node's links lead to what
 * was cut off beside and beneath it. Allocation searches the whole tree, shrinks the chosen node
 * and hangs the remainders on it as free nodes. Freeing undoes the cuts by letting a parent absorb
 * its children, so parent links must stay correct through every split and merge.
 */
#include "render/texrects.h"

#include "engine/memory.h"

TexRectNode* newtexrect(uint8_t x, uint8_t y, uint16_t width, uint16_t height) {
    TexRectNode* node = static_cast<TexRectNode*>(MEM_alloc(0, sizeof(TexRectNode)));
    if (!node) return nullptr;
    *node = TexRectNode{nullptr, nullptr, nullptr, width, height, x, y, TEXRECT_FREE, -1};
    return node;
}

// The cast keeps the product unsigned; two 16-bit factors would otherwise multiply as signed int
// and could overflow.
static uint32_t area(const TexRectNode* node) { return uint32_t(node->width) * node->height; }

// The best of the right subtree, replaced by the best of the below subtree and then by the node
// itself only when strictly smaller.
static TexRectNode* bestfit(TexRectNode* node, uint16_t width, uint16_t height) {
    if (!node) return nullptr;
    TexRectNode* best = bestfit(node->right, width, height);
    TexRectNode* below = bestfit(node->below, width, height);
    if (below && (!best || area(below) < area(best))) best = below;
    if ((node->flags & TEXRECT_FREE) && node->width >= width && node->height >= height &&
        (!best || area(node) < area(best)))
        best = node;
    return best;
}

TexRectNode* alloctexrect(TexRectNode* root, uint16_t width, uint16_t height) {
    TexRectNode* node = bestfit(root, width, height);
    if (!node) return nullptr;
    node->flags &= uint8_t(~TEXRECT_FREE);
    // The lower strip takes the node's full width and is cut first, so the right strip is only as
    // high as the shortened node. A 64x64 node asked for 30x20 leaves 64x44 below, then 34x20 to
    // the right. If a strip can't be allocated, the node simply keeps that space.
    if (node->height - height > 3) {
        TexRectNode* strip = newtexrect(node->x, uint8_t(node->y + height), node->width, uint16_t(node->height - height));
        if (strip) {
            strip->parent = node;
            strip->below = node->below;
            if (strip->below) strip->below->parent = strip;
            node->below = strip;
            node->height = height;
        }
    }
    if (node->width - width > 7) {
        TexRectNode* strip = newtexrect(uint8_t(node->x + width), node->y, uint16_t(node->width - width), node->height);
        if (strip) {
            strip->parent = node;
            strip->right = node->right;
            if (strip->right) strip->right->parent = strip;
            node->right = strip;
            node->width = width;
        }
    }
    return node;
}

void mergetexrect(TexRectNode* node) {
    for (;;) {
        TexRectNode* right = node->right;
        // A right child with its own below child must stay, since absorbing it would lose that
        // subtree.
        if (right && (right->flags & TEXRECT_FREE) && right->height == node->height && !right->below) {
            node->width = uint16_t(node->width + right->width);
            node->right = right->right;
            if (node->right) node->right->parent = node;
            MEM_free(0, right);
            // Growing may make the other child fit: 30x20 absorbs 34x20, and its new width of 64
            // then matches a 64x44 child below.
            continue;
        }
        TexRectNode* below = node->below;
        if (below && (below->flags & TEXRECT_FREE) && below->width == node->width && !below->right) {
            node->height = uint16_t(node->height + below->height);
            node->below = below->below;
            if (node->below) node->below->parent = node;
            MEM_free(0, below);
            continue;
        }
        return;
    }
}

void freetexrect(TexRectNode* node) {
    node->flags |= TEXRECT_FREE;
    node->keyslot = -1;
    // Merging frees only children, so walk stays valid for the step up, but node itself may be
    // gone on return.
    for (TexRectNode* walk = node; walk && (walk->flags & TEXRECT_FREE); walk = walk->parent) mergetexrect(walk);
}

TexRectNode* findtexrect(TexRectNode* node, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    if (!node) return nullptr;
    if (node->y < y && node->below && node->below->y <= y)
        if (TexRectNode* found = findtexrect(node->below, x, y, width, height)) return found;
    if (node->x < x && node->right && node->right->x <= x)
        if (TexRectNode* found = findtexrect(node->right, x, y, width, height)) return found;
    if (node->x == x && node->y == y && node->width >= width && node->height >= height) return node;
    return nullptr;
}

void walktexrects(TexRectNode* node, void (*visit)(TexRectNode* node, void* context), void* context) {
    if (!node) return;
    walktexrects(node->right, visit, context);
    walktexrects(node->below, visit, context);
    // Links to a visited node are not cleared, so a visit that frees it must free its parent too.
    visit(node, context);
}
