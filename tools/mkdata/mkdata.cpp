// mkdata PROGRAMDIR DISCDIR: writes the game's data set.
#include "mkdata.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

void MK_fail(const std::string& message) {
    std::fprintf(stderr, "mkdata: %s\n", message.c_str());
    std::exit(1);
}

void MK_writefile(const std::string& path, const std::vector<uint8_t>& data) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) MK_fail("cannot write " + temporary);
    }
    std::filesystem::rename(temporary, path, error);
    if (error) MK_fail("cannot rename " + temporary + " to " + path + ": " + error.message());
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdata PROGRAMDIR DISCDIR\n");
        return 2;
    }
    MkContext context{argv[1], argv[2]};
    if (!context.programdir.empty() && context.programdir.back() != '/') context.programdir += '/';
    if (!context.discdir.empty() && context.discdir.back() != '/') context.discdir += '/';
    // Both folders exist afterwards even when no file lands in one of them: the build marks the
    // data set as written inside the disc folder.
    for (const std::string& folder : {context.programdir, context.discdir}) {
        std::error_code error;
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
        if (error) MK_fail("cannot make the folder " + folder + ": " + error.message());
    }
    MK_archives(context);
    MK_texttables(context);
    MK_chunkfiles(context);
    MK_holding(context);
    MK_rosters(context);
    MK_playbooks(context);
    MK_sprites(context);
    return 0;
}
