/*
 * Wraps POSIX file calls behind functions that take a path or a descriptor. Paths first go through
 * PLAT_resolvepath, which accepts backslashes and names in the wrong case, so that files are found
 * on a case-sensitive filesystem. When a system call fails, its error is usually kept in a
 * per-thread code; success leaves the old code in place, so it means something only right after a
 * failure. Whole-file replacement writes a temporary file and renames it over the target.
 */
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Per thread, so a failure elsewhere cannot replace the code a caller is about to read.
static thread_local int lasterror;
// Bytes the next PLAT_writefilesafely may write before it fails, negative for no failure; shared
// by all threads, unlike lasterror.
static std::atomic<int64_t> failsafewriteafter{-1};

// Must run before any other library call, which could change errno.
static void noteerror() { lasterror = errno; }

int PLAT_lasterror() { return lasterror; }

// The name in `folder` that equals `component` ignoring case. The caller has found no exact match;
// among several spellings the smallest name wins, so the choice does not depend on the system's order.
static bool findcomponent(const std::string& folder, const std::string& component, std::string* found) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool matched = false;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component.c_str()) != 0) continue;
        // strcmp puts capitals first: of "README" and "Readme", "README" is kept.
        if (!matched || std::strcmp(entry->d_name, found->c_str()) < 0) *found = entry->d_name;
        matched = true;
    }
    closedir(dir);
    return matched;
}

// Rebuilds the path one component at a time, copying empty, "." and ".." components without a
// lookup. With only "data/maps" on disk, "Data\MAPS\New.txt" becomes "data/maps/New.txt". An empty
// path stays empty.
std::string PLAT_resolvepath(std::string_view path) {
    std::string given(path);
    for (char& c : given)
        if (c == '\\') c = '/';

    std::string result;
    size_t pos = 0;
    if (!given.empty() && given[0] == '/') {
        result = "/";
        pos = 1;
    }
    // Once a component is missing, nothing under it can exist: keep the rest as given.
    bool searching = true;
    // With <=, a path ending in a slash gets one last pass with an empty component and leaves at
    // the break.
    while (pos <= given.size()) {
        size_t slash = given.find('/', pos);
        size_t end = slash == std::string::npos ? given.size() : slash;
        std::string component = given.substr(pos, end - pos);
        if (!component.empty() && component != "." && component != ".." && searching) {
            // An exact match wins; only a missing name is looked for under another case.
            struct stat st;
            // lstat does not follow links, so a dangling symbolic link still counts as an exact
            // match.
            std::string exact = result + component;
            if (::lstat(exact.c_str(), &st) != 0) {
                std::string found;
                // `result` is the folder so far (ends in '/' or is empty for relative paths).
                std::string folder = result.empty() ? std::string(".") : result;
                if (findcomponent(folder, component, &found))
                    component = found;
                else
                    searching = false;
            }
        }
        result += component;
        if (slash == std::string::npos) break;
        result += '/';
        pos = slash + 1;
    }
    return result;
}

int PLAT_open(const char* path, uint32_t mode) {
    if (!path) {
        lasterror = EINVAL;
        return -1;
    }
    int flags = 0;
    if ((mode & PLATFILE_READ) && (mode & PLATFILE_WRITE))
        flags = O_RDWR;
    else if (mode & PLATFILE_WRITE)
        flags = O_WRONLY;
    else
        flags = O_RDONLY;
    if (mode & PLATFILE_CREATE) flags |= O_CREAT;
    // O_EXCL has a defined meaning only together with O_CREAT, so PLATFILE_EXCLUSIVE alone has no
    // effect.
    if ((mode & PLATFILE_CREATE) && (mode & PLATFILE_EXCLUSIVE)) flags |= O_EXCL;
    if (mode & PLATFILE_TRUNCATE) flags |= O_TRUNC;
    flags |= O_CLOEXEC;
    std::string resolved = PLAT_resolvepath(path);
    int fd = ::open(resolved.c_str(), flags, 0644);
    if (fd < 0) {
        noteerror();
        return -1;
    }
    struct stat st;
    // Opening a folder read-only succeeds on POSIX, so folders are turned away here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        lasterror = EISDIR;
        return -1;
    }
    // Only a read-ahead hint, so its result does not matter.
    if (mode & PLATFILE_SEQUENTIAL) (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

bool PLAT_close(int fd) {
    if (::close(fd) != 0) {
        noteerror();
        return false;
    }
    return true;
}

// Repeats a positioned transfer until it is complete, the end of the file is reached or an error
// other than an interruption is reported.
template <typename Byte, typename Transfer>
static int64_t transferall(int fd, Byte* buffer, uint32_t count, uint64_t offset, Transfer transfer) {
    uint64_t done = 0;
    while (done < count) {
        // If 4096 of 10000 bytes were moved, the next pass asks for 5904 at offset + 4096. The
        // descriptor's own file position is neither used nor moved.
        ssize_t n = transfer(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            noteerror();
            return -1;
        }
        // At the end of the file the result is less than count, so callers must compare the two
        // and not just test for -1.
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t PLAT_pread(int fd, void* buffer, uint32_t count, uint64_t offset) {
    return transferall(fd, static_cast<char*>(buffer), count, offset, ::pread);
}

int64_t PLAT_pwrite(int fd, const void* buffer, uint32_t count, uint64_t offset) {
    return transferall(fd, static_cast<const char*>(buffer), count, offset, ::pwrite);
}

int64_t PLAT_filesize(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        noteerror();
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool PLAT_sync(int fd) {
    if (::fsync(fd) != 0) {
        noteerror();
        return false;
    }
    return true;
}

// mmap rejects a length of zero, hence the early return. The view outlives the closing of fd and
// is released by PLAT_unmapfile with the same size.
void* PLAT_mapfile(int fd, uint64_t size) {
    if (size == 0) {
        lasterror = EINVAL;
        return nullptr;
    }
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        noteerror();
        return nullptr;
    }
    return view;
}

void PLAT_unmapfile(void* view, uint64_t size) {
    if (view) ::munmap(view, size);
}

bool PLAT_exists(const char* path) {
    if (!path) return false;
    struct stat st;
    // stat follows links, so a dangling symbolic link is reported as not existing.
    if (::stat(PLAT_resolvepath(path).c_str(), &st) != 0) {
        noteerror();
        return false;
    }
    return true;
}

bool PLAT_isdirectory(const char* path) {
    if (!path) return false;
    struct stat st;
    if (::stat(PLAT_resolvepath(path).c_str(), &st) != 0) {
        noteerror();
        return false;
    }
    return S_ISDIR(st.st_mode);
}

bool PLAT_delete(const char* path) {
    if (!path) return false;
    if (::unlink(PLAT_resolvepath(path).c_str()) != 0) {
        noteerror();
        return false;
    }
    return true;
}

// An existing file at the new name is replaced; rename fails when the two names are on different
// filesystems.
bool PLAT_rename(const char* from, const char* to) {
    if (!from || !to) return false;
    if (::rename(PLAT_resolvepath(from).c_str(), PLAT_resolvepath(to).c_str()) != 0) {
        noteerror();
        return false;
    }
    return true;
}

bool PLAT_makedirs(const char* path) {
    if (!path) return false;
    std::string resolved = PLAT_resolvepath(path);
    if (resolved.empty()) return false;
    // For "/a/b" this makes "/a", then "/a/b"; starting at 1 avoids an empty prefix for the
    // leading slash.
    for (size_t pos = 1; pos <= resolved.size(); ++pos) {
        if (pos != resolved.size() && resolved[pos] != '/') continue;
        std::string prefix = resolved.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            noteerror();
            return false;
        }
    }
    // mkdir also gives EEXIST when a plain file has the name, so the final path must prove to be a
    // folder.
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        lasterror = ENOTDIR;
        return false;
    }
    return true;
}

bool PLAT_writable(const char* directory) {
    if (!directory) return false;
    std::string resolved = PLAT_resolvepath(directory);
    // Creating files in a folder takes search permission as well as write permission.
    if (::access(resolved.empty() ? "." : resolved.c_str(), W_OK | X_OK) != 0) {
        noteerror();
        return false;
    }
    return true;
}

// Counts the blocks available to unprivileged users, leaving out those reserved for root. The path
// itself must exist.
bool PLAT_freespace(const char* path, uint64_t* bytes) {
    if (!path || !bytes) return false;
    struct statvfs vfs;
    std::string resolved = PLAT_resolvepath(path);
    if (::statvfs(resolved.empty() ? "." : resolved.c_str(), &vfs) != 0) {
        noteerror();
        return false;
    }
    *bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    return true;
}

bool PLAT_listdir(const char* directory, std::vector<PlatDirEntry>* entries) {
    if (!directory || !entries) return false;
    entries->clear();
    std::string folder = PLAT_resolvepath(directory);
    if (folder.empty()) folder = ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        noteerror();
        return false;
    }
    if (folder.back() != '/') folder += '/';
    // Entries come in the system's order, with "." and ".." included when readdir returns them.
    while (dirent* entry = readdir(dir)) {
        PlatDirEntry item{entry->d_name, 0, false};
        struct stat st;
        // An entry that cannot be examined, such as a dangling link, stays in the list with size 0
        // and directory false.
        if (::stat((folder + entry->d_name).c_str(), &st) == 0) {
            item.size = static_cast<uint64_t>(st.st_size);
            item.directory = S_ISDIR(st.st_mode);
        }
        entries->push_back(std::move(item));
    }
    closedir(dir);
    return true;
}

// Flushing a file does not flush its name; a rename is sure to survive a crash only after the
// folder is synced too.
static bool syncfolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void PLAT_failnextsafewrite(int64_t afterbytes) { failsafewriteafter = afterbytes; }

// The target keeps its old contents until the rename, which swaps in the complete new file in one
// step. Every earlier failure removes the temporary and leaves the target untouched.
bool PLAT_writefilesafely(const char* path, const void* data, uint64_t size, bool owneronly) {
    if (!path || (!data && size != 0)) {
        lasterror = EINVAL;
        return false;
    }
    std::string target = PLAT_resolvepath(path);
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A fresh unique temporary beside the target, so the rename stays within one file system.
    std::string temp = folder + "." + base + ".XXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        noteerror();
        return false;
    }
    temp = name.data();

    bool ok = true;
    const auto* bytes = static_cast<const char*>(data);
    uint64_t done = 0;
    // Taking the value also clears it, so one request affects a single write, even with several
    // threads.
    int64_t failafter = failsafewriteafter.exchange(-1);
    while (ok && done < size) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - done, 1u << 30));
        if (failafter >= 0) {
            if (done >= static_cast<uint64_t>(failafter)) {
                errno = ENOSPC;
                ok = false;
                break;
            }
            // With 10 bytes allowed of 25, the first chunk is cut to 10 and the next pass fails
            // with ENOSPC. A limit of 25 or more never triggers.
            chunk = static_cast<size_t>(std::min<uint64_t>(chunk, static_cast<uint64_t>(failafter) - done));
        }
        ssize_t n = ::write(fd, bytes + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    // Keep the permissions of the file being replaced, else the usual ones.
    if (ok) {
        struct stat st;
        mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        // Drops all group and other bits and ensures the owner can read and write: 0644 becomes
        // 0600, 0755 becomes 0700.
        if (owneronly) mode = (mode & 0700) | 0600;
        ok = ::fchmod(fd, mode) == 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (ok) ok = ::fsync(fd) == 0;
    // Recorded before close, which may overwrite errno.
    if (!ok) noteerror();
    if (::close(fd) != 0 && ok) {
        noteerror();
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        noteerror();
        ok = false;
    }
    if (!ok) {
        int saved = lasterror;
        ::unlink(temp.c_str());
        lasterror = saved;
        return false;
    }
    // The new file is already in place, so the result of this sync does not change the outcome.
    syncfolder(folder);
    return true;
}
