/*
 * Keeps the list of output files that are written but not yet in place. MKOUT_stage writes a
 * temporary and notes its final path; after that either MKOUT_commit renames them all or
 * MKOUT_abandon deletes them. The list is shared by the whole program and has no lock.
 */
#include "outputs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

static std::vector<std::string> staged;  // final paths, each once

static std::string temporaryof(const std::string& path) { return path + ".tmp"; }

bool MKOUT_stage(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
    std::error_code code;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, code);
    // Still clear when the path has no folder part, so a bare file name passes.
    if (code) {
        *error = "cannot make the folder " + parent.string() + ": " + code.message();
        return false;
    }
    // A temporary left by an interrupted run is simply written over.
    std::string temporary = temporaryof(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.close();
        // Tested after close, so that an error in writing out the last buffered bytes is caught
        // too.
        if (!out) {
            std::filesystem::remove(temporary, code);
            *error = "cannot write " + temporary;
            return false;
        }
    }
    // A path staged twice keeps one entry, as a second rename would find no temporary.
    if (std::find(staged.begin(), staged.end(), path) == staged.end()) staged.push_back(path);
    return true;
}

const std::vector<std::string>& MKOUT_staged() { return staged; }

bool MKOUT_commit(std::string* error) {
    while (!staged.empty()) {
        std::error_code code;
        std::filesystem::rename(temporaryof(staged.front()), staged.front(), code);
        if (code) {
            *error = "cannot rename " + temporaryof(staged.front()) + " to " + staged.front() + ": " + code.message();
            return false;
        }
        // Dropped only once renamed, so after a failure the list holds just the files still
        // waiting.
        staged.erase(staged.begin());
    }
    return true;
}

void MKOUT_abandon() {
    for (const std::string& path : staged) {
        std::error_code code;
        std::filesystem::remove(temporaryof(path), code);
    }
    staged.clear();
}
