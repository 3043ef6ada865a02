// "holding.dat": the assignment library of custom plays (entry 95) and the force-feedback project
// (entry 98); the match's pictures join it later. The playbooks have an archive of their own
// ("playbook.dat", playbooks.cpp).
#include "archivewriter.h"
#include "ffprojectwriter.h"
#include "mkdata.h"
#include "playbookcontent.h"

#include "engine/inputdevices.h"

static constexpr uint32_t HOLDINGENTRIES = HOLDINGTABLESIZE / 12;
static constexpr uint32_t ASSIGNLIBRARYENTRY = 95;

// Our own feel: short knocks for contact, a pulse for jumps and spins, and the conditions the
// profiles scale.
static std::vector<MkEffectSet> forceproject() {
    const MkEffect knock = {FFTYPE_CONSTANT, 120, 10000, 0, 10000};
    auto wave = [](uint32_t type, uint32_t duration, uint32_t period) {
        return MkEffect{type, duration, 10000, period, 8000};
    };
    auto condition = [](uint32_t type) { return MkEffect{type, 0, 10000, 0, 10000}; };
    return {
        {"Jump", {wave(FFTYPE_SINE, 250, 60)}},
        {"Spin1", {wave(FFTYPE_SINE, 300, 40)}},
        {"Spin2", {wave(FFTYPE_SINE, 300, 40)}},
        {"Burst", {{FFTYPE_CONSTANT, 400, 10000, 0, 10000}}},
        {"Centering", {condition(FFTYPE_SPRING)}},
        {"Damper LR", {condition(FFTYPE_DAMPER)}},
        {"Damper FB", {condition(FFTYPE_DAMPER)}},
        {"Inertia", {condition(FFTYPE_INERTIA)}},
        {"Instability", {condition(FFTYPE_INERTIA)}},
        {"Step", {{FFTYPE_CONSTANT, 60, 10000, 0, 4000}}},
        {"Smack1", {knock, wave(FFTYPE_SQUARE, 150, 30)}},
        {"Smack2", {knock, wave(FFTYPE_TRIANGLE, 150, 30)}},
        {"Smack3", {knock, wave(FFTYPE_SINE, 150, 30)}},
        {"Wham1", {knock, wave(FFTYPE_SINE, 200, 50)}},
        {"Wham2", {knock, wave(FFTYPE_SINE, 250, 70)}},
        {"Wham3", {knock, wave(FFTYPE_SINE, 300, 90)}},
        {"Wham4", {knock, wave(FFTYPE_SINE, 350, 110)}},
    };
}

void MK_holding(const MkContext& context) {
    std::vector<MkEntry> entries(FFPROJECTENTRY + 1);
    std::vector<uint8_t> project = MKFF_build(forceproject());
    if (project.empty()) MK_fail("a force-feedback set name does not fit");
    entries[FFPROJECTENTRY] = {project, true};
    entries[ASSIGNLIBRARYENTRY] = {MKPB_buildlibrary(MKPB_library()), true};
    MK_writefile(context.programdir + "holding.dat", MKARC_build(entries, HOLDINGENTRIES));
}
