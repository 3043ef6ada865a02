// mkdata_<family> [--cache DIR] [--expect FILE]... PROGRAMDIR DISCDIR: writes one family of the
// game's data set. The build names the writer (MK_WRITER) when it compiles this file into the
// family's program.
#include "contentcache.h"
#include "mkdata.h"
#include "outputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifndef MK_WRITER
#error "MK_WRITER names the writer this program runs"
#endif

void MK_fail(const std::string& message) {
    std::fprintf(stderr, "mkdata: %s\n", message.c_str());
    MKOUT_abandon();
    std::exit(1);
}

void MK_writefile(const std::string& path, const std::vector<uint8_t>& data) {
    std::string error;
    if (!MKOUT_stage(path, data, &error)) MK_fail(error);
}

static std::string normalpath(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

// The build declares each file a writer makes; a file it does not know would never be rebuilt, and
// one it waits for in vain would rerun the step on every build.
static void checkexpected(std::vector<std::string> expected) {
    std::vector<std::string> written;
    for (const std::string& path : MKOUT_staged()) written.push_back(normalpath(path));
    for (std::string& path : expected) path = normalpath(path);
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    std::string problems;
    for (const std::string& path : written)
        if (!std::binary_search(expected.begin(), expected.end(), path)) problems += "\n  not declared: " + path;
    for (const std::string& path : expected)
        if (!std::binary_search(written.begin(), written.end(), path)) problems += "\n  not written: " + path;
    if (!problems.empty()) MK_fail("the files written differ from the files the build declares:" + problems);
}

int main(int argc, char** argv) {
    std::vector<std::string> expected;
    bool checkoutputs = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc) {
            MKCACHE_setfolder(argv[++i]);
        } else if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) {
            expected.push_back(argv[++i]);
            checkoutputs = true;
        } else {
            folders.push_back(argv[i]);
        }
    }
    if (folders.size() != 2) {
        std::fprintf(stderr, "usage: %s [--cache DIR] [--expect FILE]... PROGRAMDIR DISCDIR\n", argv[0]);
        return 2;
    }
    MkContext context{folders[0], folders[1]};
    if (!context.programdir.empty() && context.programdir.back() != '/') context.programdir += '/';
    if (!context.discdir.empty() && context.discdir.back() != '/') context.discdir += '/';
    // Both folders exist afterwards even when no file lands in one of them: the game is handed the
    // disc folder whether or not it holds anything yet.
    for (const std::string& folder : {context.programdir, context.discdir}) {
        std::error_code error;
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
        if (error) MK_fail("cannot make the folder " + folder + ": " + error.message());
    }
    MK_WRITER(context);
    if (checkoutputs) checkexpected(expected);
    std::string error;
    if (!MKOUT_commit(&error)) MK_fail(error);
    return 0;
}
