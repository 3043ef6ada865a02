// The texture manager over a device side that records what it is asked to do.
#pragma once
#include "render/vram.h"

#include "pixel_fixture.h"

#include <string>
#include <vector>

struct DeviceRecord {
    std::vector<std::string> calls;
    uint32_t capacity = 1u << 20;  // pages the device holds at once
    uint32_t loaded = 0;
    uint32_t memory = 0;           // texturememory's answer
};
inline DeviceRecord devicerecord;

inline void note(const char* what, const TexPage* page, std::string extra = "") {
    devicerecord.calls.push_back(std::string(what) + " " + std::to_string(page->handle) + extra);
}

inline const VramDevice recordingdevice = {
    [] { return 1; },
    [] {},
    [] { return devicerecord.memory; },
    [](TexPage* page) {
        if (devicerecord.loaded >= devicerecord.capacity) {
            note("full", page);
            return 0;
        }
        devicerecord.loaded++;
        note("load", page);
        return 1;
    },
    [](TexPage* page) {
        devicerecord.loaded--;
        note("release", page);
    },
    [](TexPage* page, uint32_t first, uint32_t count) {
        note("rows", page, " " + std::to_string(first) + "+" + std::to_string(count));
    },
    [](TexPage* page) { note("palette", page); },
    nullptr,
};

class VramTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        devicerecord = DeviceRecord{};
        setvramdevice(RENDERKIND_GLIDE, &recordingdevice);
        ASSERT_EQ(inittextures(0x400000), 1);
    }
    void TearDown() override {
        killtextures();
        setvramdevice(RENDERKIND_GLIDE, nullptr);
        PixelTest::TearDown();
    }

    static uint32_t pagecount() {
        uint32_t count = 0;
        for (LockedNode* node = texturepages()->head; node->next; node = node->next) count++;
        return count;
    }
    // Fills every free page handle with a full 8x8 page of 5-6-5 pixels; no new page can be made after.
    static std::vector<TexRect*> exhausthandles() {
        std::vector<TexRect*> fillers;
        while (pagecount() < MAXPAGES) {
            TexRect* texture = createtexture(8, 8, 0, &pixformat565);
            if (!texture) break;
            fillers.push_back(texture);
        }
        return fillers;
    }
};
