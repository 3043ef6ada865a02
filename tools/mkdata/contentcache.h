// The content cache of generators that call an outside library (speech, music, font rasterising):
// a result is kept in the build folder under a hash of everything that made it (the generator's
// name and version, then each input: text, voice and rate, note data, font file and size ...) and
// reused while that hash matches. A result from the cache is the same bytes the generator makes;
// an entry that does not check out (cut short, damaged) is made again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// SHA-256, streamed.
struct MkHash {
    uint32_t state[8];
    uint64_t length;  // bytes added
    uint8_t block[64];
    size_t used;      // bytes waiting in block
};
void MKHASH_begin(MkHash& hash);
void MKHASH_add(MkHash& hash, const void* data, size_t size);
void MKHASH_end(MkHash& hash, uint8_t digest[32]);

// A cache key under construction: the generator and its version first, then every input in order.
// Each input is added with its length, so ("ab", "c") and ("a", "bc") are different keys.
void MKCACHE_begin(MkHash& key, std::string_view generator, uint32_t version);
void MKCACHE_add(MkHash& key, const void* data, size_t size);
void MKCACHE_addtext(MkHash& key, std::string_view text);
void MKCACHE_addnumber(MkHash& key, int64_t number);
// The finished key, 64 hexadecimal digits.
std::string MKCACHE_key(MkHash& key);

// The folder of the cache (the builder's --cache option); empty turns the cache off.
void MKCACHE_setfolder(const std::string& folder);
// The content of key: the cached bytes when the folder holds a sound entry for it, otherwise what
// generate(context) makes, which is then stored for the next run. A cache that cannot be written
// only costs the next run the work.
std::vector<uint8_t> MKCACHE_make(const std::string& key, std::vector<uint8_t> (*generate)(void* context),
                                  void* context);
// The file that holds key's entry (for tests and for clearing it by hand).
std::string MKCACHE_path(const std::string& key);
