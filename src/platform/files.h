// Files, folders and paths on Linux. Game paths use '\' separators and mix the case of names
// ("ROSTERS\" and "rosters\", ".DAT" and ".dat"): every file access goes through PLAT_resolvepath,
// which maps the separators and finds each existing component case-insensitively.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// '\' becomes '/'; each component that exists under another case is replaced by the existing name
// (an exact match wins; among several other spellings, the smallest name); components that do not
// exist, and everything below them, are kept as given.
std::string PLAT_resolvepath(std::string_view path);

enum : uint32_t {
    PLATFILE_READ = 1,
    PLATFILE_WRITE = 2,
    PLATFILE_CREATE = 4,     // create when missing
    PLATFILE_EXCLUSIVE = 8,  // with CREATE: fail when it exists
    PLATFILE_TRUNCATE = 16,
    PLATFILE_SEQUENTIAL = 32,
};

// A system file descriptor, or -1 with PLAT_lasterror set. Paths are resolved here.
int PLAT_open(const char* path, uint32_t mode);
bool PLAT_close(int fd);
// Bytes transferred, or -1 on a system error. A short count means the end of the file.
int64_t PLAT_pread(int fd, void* buffer, uint32_t count, uint64_t offset);
int64_t PLAT_pwrite(int fd, const void* buffer, uint32_t count, uint64_t offset);
int64_t PLAT_filesize(int fd);
bool PLAT_sync(int fd);
// Maps a whole file read-only; null on failure.
void* PLAT_mapfile(int fd, uint64_t size);
void PLAT_unmapfile(void* view, uint64_t size);
// The system error code of the last failed call on this thread.
int PLAT_lasterror();

bool PLAT_exists(const char* path);
bool PLAT_isdirectory(const char* path);
bool PLAT_delete(const char* path);
bool PLAT_rename(const char* from, const char* to);
bool PLAT_makedirs(const char* path);
bool PLAT_writable(const char* directory);
bool PLAT_freespace(const char* path, uint64_t* bytes);

struct PlatDirEntry {
    std::string name;
    uint64_t size;
    bool directory;
};
// Every entry the system reports, "." and ".." included, in the system's order.
bool PLAT_listdir(const char* directory, std::vector<PlatDirEntry>* entries);

// Writes a whole file so that the old one survives any failure: a temporary name in the same
// folder, flushed, then renamed over the old file. False (and no change) on failure. An owner-only
// file (one holding passwords) is readable and writable by its owner alone.
bool PLAT_writefilesafely(const char* path, const void* data, uint64_t size, bool owneronly = false);
// Tests: the next PLAT_writefilesafely fails after writing this many bytes of its temporary file,
// as a full disk would; -1 turns it off.
void PLAT_failnextsafewrite(int64_t afterbytes);
