/*
 * Keeps generated content on disk under a SHA-256 key, so that a costly generator runs only when
 * no sound entry exists. A caller opens a key with MKCACHE_begin, adds its inputs in a fixed
 * order, closes it with MKCACHE_key and passes the result to MKCACHE_make, which reads the entry
 * or else generates and writes it. The same hash also checks an entry's content for damage. The
 * folder is one static string shared by all calls, so it has to be set before the first
 * MKCACHE_make that should use it.
 */
#include "contentcache.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

// ---- SHA-256 ----

static const uint32_t roundconstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one full 64-byte block into state by the SHA-256 rounds. The constants, rotations and
// their order are fixed by the standard, and a change to them would give every key a new value and
// so lose the stored entries.
static void compress(uint32_t state[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + roundconstants[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Assigned from h down so that each variable takes its neighbour's value from before this
        // round; a comes last, after b has copied it.
        h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

void MKHASH_begin(MkHash& hash) {
    static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(hash.state, initial, sizeof initial);
    hash.length = 0;
    hash.used = 0;
}

// Between calls used stays below 64, since a full block is compressed at once. With 60 bytes
// waiting, adding 10 takes 4, compresses, and leaves 6 waiting. Size 0 never touches data, so an
// empty vector's pointer may be null.
void MKHASH_add(MkHash& hash, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    hash.length += size;
    while (size > 0) {
        size_t take = std::min(size, sizeof hash.block - hash.used);
        std::memcpy(hash.block + hash.used, bytes, take);
        hash.used += take, bytes += take, size -= take;
        if (hash.used == sizeof hash.block) {
            compress(hash.state, hash.block);
            hash.used = 0;
        }
    }
}

void MKHASH_end(MkHash& hash, uint8_t digest[32]) {
    // Read before the padding goes in, because MKHASH_add counts those bytes into length too.
    uint64_t bits = hash.length * 8;
    uint8_t pad[72] = {0x80};
    // Pads to 8 bytes short of a block's end, which takes 1 to 64 bytes: used 55 gives 1, while 56
    // leaves no room for the length and gives 64, running into a second block. With the length
    // that is at most 72 bytes, the size of pad.
    size_t padsize = (hash.used < 56 ? 56 : 120) - hash.used;
    for (int i = 0; i < 8; ++i) pad[padsize + size_t(i)] = uint8_t(bits >> (56 - 8 * i));
    MKHASH_add(hash, pad, padsize + 8);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = uint8_t(hash.state[i] >> (24 - 8 * k));
}

// ---- keys ----

void MKCACHE_begin(MkHash& key, std::string_view generator, uint32_t version) {
    MKHASH_begin(key);
    MKCACHE_addtext(key, generator);
    MKCACHE_addnumber(key, version);
}

void MKCACHE_add(MkHash& key, const void* data, size_t size) {
    MKCACHE_addnumber(key, int64_t(size));
    MKHASH_add(key, data, size);
}

void MKCACHE_addtext(MkHash& key, std::string_view text) { MKCACHE_add(key, text.data(), text.size()); }

// Eight bytes, lowest first, whatever the host's byte order; the fixed width needs no length
// before it.
void MKCACHE_addnumber(MkHash& key, int64_t number) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(uint64_t(number) >> (8 * i));
    MKHASH_add(key, bytes, sizeof bytes);
}

static std::string hex(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) text += digits[bytes[i] >> 4], text += digits[bytes[i] & 15];
    return text;
}

// The padding goes into key itself, so nothing more can be added to it after this; MKCACHE_begin
// starts it afresh.
std::string MKCACHE_key(MkHash& key) {
    uint8_t digest[32];
    MKHASH_end(key, digest);
    return hex(digest, sizeof digest);
}

// ---- entries ----
// An entry file: "TVCACHE1", the content's size (8 bytes, little-endian), the content's SHA-256,
// the content. The file is named by its key, below a folder named by the key's first two digits.

static std::string cachefolder;
static const char magic[8] = {'T', 'V', 'C', 'A', 'C', 'H', 'E', '1'};
static constexpr size_t HEADERSIZE = 8 + 8 + 32;

void MKCACHE_setfolder(const std::string& folder) { cachefolder = folder; }

std::string MKCACHE_path(const std::string& key) {
    return (std::filesystem::path(cachefolder) / key.substr(0, 2) / key).string();
}

static void digestof(const std::vector<uint8_t>& content, uint8_t digest[32]) {
    MkHash hash;
    MKHASH_begin(hash);
    MKHASH_add(hash, content.data(), content.size());
    MKHASH_end(hash, digest);
}

// False means that there is no usable entry. content may already hold the rejected bytes by then,
// so the caller must overwrite it, as MKCACHE_make does.
static bool readentry(const std::string& path, std::vector<uint8_t>* content) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) return false;
    uintmax_t filesize = std::filesystem::file_size(path, code);
    if (code || filesize < HEADERSIZE) return false;
    std::vector<uint8_t> file(static_cast<size_t>(filesize));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!in || in.gcount() != static_cast<std::streamsize>(file.size())) return false;
    if (file.size() < HEADERSIZE || std::memcmp(file.data(), magic, sizeof magic) != 0) return false;
    uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size |= uint64_t(file[8 + size_t(i)]) << (8 * i);
    // Equality turns away both a file cut short and one with extra bytes at its end.
    if (size != file.size() - HEADERSIZE) return false;
    content->assign(file.begin() + HEADERSIZE, file.end());
    uint8_t digest[32];
    digestof(*content, digest);
    return std::memcmp(digest, file.data() + 16, sizeof digest) == 0;
}

static void writeentry(const std::string& path, const std::vector<uint8_t>& content) {
    std::vector<uint8_t> file(HEADERSIZE);
    std::memcpy(file.data(), magic, sizeof magic);
    for (int i = 0; i < 8; ++i) file[8 + size_t(i)] = uint8_t(uint64_t(content.size()) >> (8 * i));
    digestof(content, file.data() + 16);
    file.insert(file.end(), content.begin(), content.end());
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
    // Writers run in parallel and may make the same entry: each writes its own temporary, and the
    // rename puts a whole entry in place either way.
    std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    // The temporary sits beside the entry, so the rename stays within one folder.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing first flushes the buffer, so a write that fails late, on a full disk for instance,
    // shows in out before the rename.
    out.close();
    if (out) std::filesystem::rename(temporary, path, code);
    if (!out || code) std::filesystem::remove(temporary, code);
}

std::vector<uint8_t> MKCACHE_make(const std::string& key, std::vector<uint8_t> (*generate)(void* context),
                                  void* context) {
    std::vector<uint8_t> content;
    if (!cachefolder.empty() && readentry(MKCACHE_path(key), &content)) return content;
    content = generate(context);
    if (!cachefolder.empty()) writeentry(MKCACHE_path(key), content);
    return content;
}
