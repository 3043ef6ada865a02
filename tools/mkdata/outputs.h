// The files one writer run makes, written under temporary names and renamed to their own only when
// the whole run has succeeded: a failed or interrupted step leaves no half-written output for a
// later build to take as done (and an output from an earlier run stays as it was).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes the bytes to path + ".tmp" (making the folders) and notes path for the commit. False, with
// the reason, when the file cannot be written.
bool MKOUT_stage(const std::string& path, const std::vector<uint8_t>& data, std::string* error);
// The paths staged so far, in the order first staged.
const std::vector<std::string>& MKOUT_staged();
// Renames every staged file to its own name; false, with the reason, at the first that fails.
bool MKOUT_commit(std::string* error);
// Deletes the staged temporaries; the outputs themselves are not touched.
void MKOUT_abandon();
