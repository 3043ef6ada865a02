/*
 * Finds the filesystem of a path by examining the resolved name, then one parent folder after
 * another until stat succeeds.
 */
#include "platform/drives.h"

#include "platform/files.h"

#include <string>
#include <sys/stat.h>

bool PLAT_filesystemof(const char* path, uint64_t* device) {
    if (!path || !device) return false;
    std::string name = PLAT_resolvepath(path);
    for (;;) {
        struct stat info {};
        if (stat(name.empty() ? "." : name.c_str(), &info) == 0) {
            *device = static_cast<uint64_t>(info.st_dev);
            return true;
        }
        if (name.empty() || name == "/") return false;
        while (name.size() > 1 && name.back() == '/') name.pop_back();  // "a/b/" -> "a/b"
        // "/a/b" is tried as "/a/b", "/a", "/"; "a/b" as "a/b", "a", then ".".
        size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            name.clear();  // a relative name: its parent is the current folder
        else
            name.erase(slash == 0 ? 1 : slash);
    }
}
