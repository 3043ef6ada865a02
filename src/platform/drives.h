// Which drive holds a file. Linux has no drive letters: a drive is a mounted filesystem, told apart
// by its device number.
#pragma once
#include <cstdint>

// The device number of the filesystem that holds the path (resolved like every file path), or, when
// the path does not exist yet, of its nearest existing parent folder. False when nothing on the way
// up can be examined.
bool PLAT_filesystemof(const char* path, uint64_t* device);
