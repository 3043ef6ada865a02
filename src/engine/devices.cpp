#include "engine/devices.h"

#include "platform/system.h"

#include <string>
#include <vector>

// PLACEHOLDER: paths and search lists are only recorded; no open files, drives, data disc or save
// folder yet.
static std::vector<std::string> rootpaths;
static std::vector<std::vector<int>> searchlists;
static uint32_t maxpaths;
static uint32_t maxlists;
static std::string programfolder;

int DEV_init(uint32_t paths, uint32_t lists, uint32_t, uint32_t) {
    rootpaths.clear();
    searchlists.clear();
    maxpaths = paths;
    maxlists = lists;
    programfolder = PLAT_programfolder();
    return 0;
}

void DEV_shutdown() {
    rootpaths.clear();
    searchlists.clear();
}

int DEV_addpath(const char* path) {
    if (rootpaths.size() >= maxpaths) return -1;
    rootpaths.emplace_back(path ? path : "");
    return static_cast<int>(rootpaths.size() - 1);
}

int DEV_newsearchlist(uint32_t length) {
    if (searchlists.size() >= maxlists) return -1;
    searchlists.emplace_back();
    searchlists.back().reserve(length);
    return static_cast<int>(searchlists.size() - 1);
}

void DEV_addtolist(int list, int path) {
    if (list < 0 || static_cast<size_t>(list) >= searchlists.size() || path < 0) return;
    searchlists[static_cast<size_t>(list)].push_back(path);
}

const char* getdatapath() { return programfolder.c_str(); }
