// A screen open over the builder's front-end image set: one recording pane in the screen's set, the
// control manager, the transitions, tasks and the pointer, so that widgets, pop-ups and dialogs run
// as a menu runs them. Codes reach the running frames through a scripted task: each step of the
// screen takes the next entry of `script` (29 for nothing).
#pragma once
#include "kit_fixture.h"

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/tasks.h"
#include "platform/clock.h"
#include "ui/controls.h"
#include "ui/pointer.h"
#include "ui/screens.h"
#include "ui/transitions.h"

#include <deque>
#include <string>
#include <vector>

namespace boxtest {
inline std::vector<std::string> journal;
inline std::deque<int16_t> script;
inline void (*onstep)() = nullptr;
inline int16_t paneevent(void*, Control*, int16_t code) {
    if (code != UICODE_NONE) journal.push_back("pane " + std::to_string(code));
    return code;
}
inline void scripttask(TaskRecord*) {
    if (onstep) onstep();
    if (script.empty()) return;
    const int16_t code = script.front();
    script.pop_front();
    if (code != UICODE_NONE) CTRL_postevent(-1, code, nullptr);
}
}  // namespace boxtest

class BoxFrame : public KitFrame {
protected:
    ScreenDef pane{nullptr, boxtest::paneevent, nullptr, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
    TaskRecord* scripttask = nullptr;

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{60, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void SetUp() override {
        KitFrame::SetUp();
        std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "mouse1.dat", teams() / "mouse1.dat");
        // Each frame moves the clock on by two ticks, so the tasks run.
        PLAT_usedrivenclock(100000);
        PLAT_driveclock();
        TASK_init(32);
        AppState.store(APPSTATE_ACTIVE);
        controllercount = 0;
        MOUSE_init();
        MOUSE_setmode(1);
        boxtest::journal.clear();
        boxtest::script.clear();
        boxtest::onstep = nullptr;
        ASSERT_NE(SCR_open(view, scene, &pane, 80, 2048, 20), nullptr);
        for (int n = 0; n < 20 && SCR_step() != SCRSTATE_RUN; n++) {
        }
        ASSERT_EQ(SCR_active()->state, SCRSTATE_RUN);
        scripttask = TASK_add(boxtest::scripttask, 1, 1);
        boxtest::journal.clear();
    }
    void TearDown() override {
        if (scripttask) TASK_remove(scripttask);
        if (SCR_active()) {
            AppState.store(APPSTATE_EXITING);
            SCR_close();
        }
        AppState.store(APPSTATE_ACTIVE);
        MOUSE_shutdown();
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        TASK_shutdown();
        KitFrame::TearDown();
    }
    // Runs n steps of the screen.
    static void steps(int n) {
        for (int i = 0; i < n && SCR_active(); i++) SCR_step();
    }
    // The codes, one a step, after `idle` steps of nothing.
    static void play(std::initializer_list<int16_t> codes, int idle = 8) {
        for (int i = 0; i < idle; i++) boxtest::script.push_back(UICODE_NONE);
        for (int16_t code : codes) {
            boxtest::script.push_back(code);
            for (int i = 0; i < 3; i++) boxtest::script.push_back(UICODE_NONE);
        }
    }
};
