// Arbitrary bytes as "stpix.dat", the match's status pictures: a one-entry archive whose entry holds
// a picture archive. The file is written into a disc folder of its own, loaded, each of the 40
// status pictures made into an object and freed, and the archives closed again.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/launch.h"
#include "presentation/display.h"
#include "texturefuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string filepath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_starttextures(32u << 20, 1024, 0x800000);
    FUZZ_startimageobjects();
    char folder[] = "/tmp/statuspixXXXXXX";
    if (!mkdtemp(folder)) __builtin_trap();
    static std::string disc;
    disc = folder;
    std::filesystem::create_directories(disc + "/TOLVAR00/teams");
    filepath = disc + "/TOLVAR00/teams/stpix.dat";
    launchoptions.data = disc;
    FILE_init(0, 0);
    DEV_init(30, 1, 12, 12);
    ARC_init(32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FILE* file = std::fopen(filepath.c_str(), "wb");
    if (!file) __builtin_trap();
    if (size && std::fwrite(data, 1, size, file) != size) __builtin_trap();
    std::fclose(file);
    STPIX_load();
    for (int32_t n = -1; n <= STPIX_PICTURES; n++) {
        ObjRecord* item = STPIX_createitem(n);
        if (item && (n < 0 || n >= STPIX_PICTURES)) __builtin_trap();   // outside the map: nothing
        if (item) OBJ_destroyunlinked(item);
    }
    STPIX_free();
    return 0;
}
