// How saveimage_fuzz reads its input, shared with the seed-corpus tool so that its images keep
// matching: the first byte picks a layout (byte % 3) and the check flags (byte / 3 % 5), the rest
// is the image; the store starts with FUZZSAVE_startup.
#pragma once
#include "engine/savestore.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

// A tiny layout lets short inputs reach every check and walk; the standard layouts need inputs of
// their whole image size (the settings layout needs -max_len above 22187).
inline const SaveLayoutRow FUZZSAVE_tinyrows[] = {{"VERS", 6}, {"CODE", 24}, {"ONE_", 1}};
inline const SaveLayout FUZZSAVE_tinylayout = {0, std::size(FUZZSAVE_tinyrows), nullptr, nullptr, FUZZSAVE_tinyrows};
inline const SaveLayout* const FUZZSAVE_layouts[] = {&FUZZSAVE_tinylayout, &savelayout_customteam,
                                                     &savelayout_settings};
inline const uint32_t FUZZSAVE_readflags[] = {0, SAVEREAD_ANYSIGNATURE, SAVEREAD_STORESUM | SAVEREAD_ANYSIGNATURE,
                                              SAVEREAD_NOCHECKS, SAVEREAD_FREEONERROR};
inline const uint8_t FUZZSAVE_startup[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};

inline const SaveLayout* FUZZSAVE_layout(uint8_t selector) {
    return FUZZSAVE_layouts[selector % std::size(FUZZSAVE_layouts)];
}
inline uint32_t FUZZSAVE_flags(uint8_t selector) {
    return FUZZSAVE_readflags[selector / std::size(FUZZSAVE_layouts) % std::size(FUZZSAVE_readflags)];
}
// The first byte that picks layouts[layout] with readflags[flags].
constexpr uint8_t FUZZSAVE_selector(size_t layout, size_t flags) {
    return static_cast<uint8_t>(layout + std::size(FUZZSAVE_layouts) * flags);
}
