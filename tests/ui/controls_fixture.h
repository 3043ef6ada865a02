// A frame with graphic objects made from the builder's control pictures, held in memory as the
// common image set (common image d = the builder's control image d), and the pointer in mode 1 so
// that routines can read its position and buttons.
#pragma once
#include "render/image_fixture.h"

#include "mkdata/controlartwriter.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

constexpr uint16_t commonimage(uint16_t d) { return uint16_t(0x8000 | d << 3); }

class ControlFrame : public ImageFrame {
protected:
    std::vector<uint8_t> currentbytes, commonbytes;
    // Sets replaced during a test: objects made from them read them until they are destroyed.
    std::vector<std::vector<uint8_t>> retired;
    int32_t font = -1;

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void SetUp() override {
        ImageFrame::SetUp();
        for (const char* name : {"pixlib.dat", "mouse1.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        inittext("fonts01.dat", 180);
        font = alloctextslot(0);
        ASSERT_GE(font, 0);
        GOBJ_setfonts(uint16_t(font), uint16_t(font), uint16_t(font), uint16_t(font));
        PIX_init(400);
        std::vector<MkImage> common;
        MKCTL_images(common, 0);
        useimages(common);
        MOUSE_init();
        MOUSE_setmode(1);
    }
    void TearDown() override {
        MOUSE_shutdown();
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        PIX_usesets(nullptr, 0, nullptr, 0);
        PIX_shutdown();
        ImageFrame::TearDown();
    }
    // Common images of the test's own; the current set holds only an empty image.
    void useimages(const std::vector<MkImage>& common, const std::vector<MkImage>& current = {MkImage{MkDrawList{}.bytes(), {}}}) {
        retired.push_back(std::move(currentbytes));
        retired.push_back(std::move(commonbytes));
        currentbytes = MKDL_currentset(current);
        commonbytes = MKDL_commonset(common);
        PIX_usesets(currentbytes.data(), uint32_t(currentbytes.size()), commonbytes.data(), uint32_t(commonbytes.size()));
    }
    GObj* makeobject(uint16_t image, int16_t x, int16_t y, const TextList* texts = nullptr) {
        GObjDecl decl{image, texts, nullptr, 0, 10};
        ObjRecord* record = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
        EXPECT_NE(record, nullptr);
        GObj* object = GOBJ_data(record);
        if (object) GOBJ_setposition(&object->item, x, y);
        return object;
    }
    // The pointer at a virtual-screen position, the left button held or not.
    void pointer(int32_t x, int32_t y, bool held) {
        CursorMode* mode = MOUSE_current();
        ASSERT_NE(mode, nullptr);
        mode->x = int16_t(x), mode->y = int16_t(y);
        if (held)
            mode->flags |= CURSOR_LEFTHELD;
        else
            mode->flags &= ~uint32_t(CURSOR_LEFTHELD);
    }
};
