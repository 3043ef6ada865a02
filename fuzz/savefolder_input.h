// The scratch save folder of the fuzz targets that read files through the save store: the store
// started with the standard start-up record over a fresh folder that is removed at exit.
#pragma once
#include "engine/devices.h"
#include "engine/savestore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

// Starts the store over a new folder named from the prefix; the folder's path with its last "/".
inline const std::string& FUZZ_savefolder(const char* prefix) {
    static std::string folder;
    const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
    SAVE_init(record);
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern + "/";
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    });
    SAVEDIR_setpath(folder.c_str());
    return folder;
}
