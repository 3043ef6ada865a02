/*
 * Tests the content cache from its hash up to whole results. Inputs are hashed into a key, the key
 * names an entry on disk, and a generator callback runs when that entry can't be used. Counting
 * the callback's runs tells a cached result from a regenerated one, since both return the same
 * bytes. The cache folder is state shared between tests, so each test that sets it switches the
 * cache off again before deleting its temporary folder.
 */
#include "mkdata/contentcache.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

// Feeds the text in steps of piece bytes, the last one shorter, and returns 64 lowercase hex
// digits. The piece must not be 0, or the loop would never advance. For an empty text the hash
// gets no MKHASH_add call at all.
static std::string sha256hex(const std::string& text, size_t piece) {
    MkHash hash;
    MKHASH_begin(hash);
    for (size_t at = 0; at < text.size(); at += piece) MKHASH_add(hash, text.data() + at, std::min(piece, text.size() - at));
    uint8_t digest[32];
    MKHASH_end(hash, digest);
    std::string hex;
    // The high four bits come first, so byte 0xe3 becomes "e3".
    for (uint8_t byte : digest) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    return hex;
}

// The published test vectors, fed whole and in odd pieces (block and padding edges: 55, 56, 64 bytes).
TEST(ContentCache, HashIsSha256) {
    struct Row {
        std::string text;
        const char* digest;
    };
    // SHA-256 pads with one marker byte and an 8-byte length: 55 bytes fill a 64-byte block
    // exactly (55 + 1 + 8), while 56 spill into a second one.
    const Row rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.size());
        // Pieces of 1 and 7 leave partly filled blocks between calls, 64 matches the block size,
        // and 1000000 passes every row in one call.
        for (size_t piece : {size_t(1000000), size_t(1), size_t(7), size_t(64)}) EXPECT_EQ(sha256hex(row.text, piece), row.digest);
    }
}

// The order matters: the generator and version start the key, then the inputs are added in
// sequence.
static std::string keyof(const char* generator, uint32_t version, std::initializer_list<std::string> inputs) {
    MkHash key;
    MKCACHE_begin(key, generator, version);
    for (const std::string& input : inputs) MKCACHE_addtext(key, input);
    return MKCACHE_key(key);
}

TEST(ContentCache, KeysTellInputsApart) {
    const std::string base = keyof("speech", 1, {"TOUCHDOWN", "en-us", "175"});
    EXPECT_EQ(base.size(), 64u);
    EXPECT_EQ(base, keyof("speech", 1, {"TOUCHDOWN", "en-us", "175"}));
    EXPECT_NE(base, keyof("speech", 2, {"TOUCHDOWN", "en-us", "175"}));    // generator version
    EXPECT_NE(base, keyof("music", 1, {"TOUCHDOWN", "en-us", "175"}));     // generator
    EXPECT_NE(base, keyof("speech", 1, {"TOUCHDOWN", "en-us", "176"}));    // one input
    // Joined without boundaries, both lists read "TOUCHDOWNen-us175", so the key must also depend
    // on where each input ends.
    EXPECT_NE(base, keyof("speech", 1, {"TOUCHDOWNe", "n-us", "175"}));    // inputs run together
    EXPECT_NE(base, keyof("speech", 1, {"TOUCHDOWN", "en-us", "175", ""}));  // an empty input more
}

struct Generator {
    std::vector<uint8_t> bytes;
    int calls = 0;
};

// The context pointer must be a Generator that outlives the call; its count rises on each run.
static std::vector<uint8_t> generate(void* context) {
    Generator* generator = static_cast<Generator*>(context);
    ++generator->calls;
    return generator->bytes;
}

// A result comes from the cache only while its entry checks out; either way the bytes are the ones
// the generator makes.
TEST(ContentCache, ReusesSoundEntriesAndRemakesBadOnes) {
    const fs::path folder = TEST_maketempdir("contentcache");
    MKCACHE_setfolder(folder.string());
    Generator generator;
    for (int i = 0; i < 5000; ++i) generator.bytes.push_back(uint8_t(i * 7 + i / 13));
    const std::string key = keyof("speech", 1, {"FIRST DOWN"});

    EXPECT_EQ(MKCACHE_make(key, generate, &generator), generator.bytes);
    EXPECT_EQ(generator.calls, 1);
    // The damage cases below edit this file directly, so there is no point in going on without it.
    ASSERT_TRUE(fs::exists(MKCACHE_path(key)));
    EXPECT_EQ(MKCACHE_make(key, generate, &generator), generator.bytes);
    EXPECT_EQ(generator.calls, 1);  // from the cache

    struct Damage {
        const char* what;
        void (*apply)(const std::string& path);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in
    // Damage.
    const Damage damages[] = {
        {"a byte of the content flipped",
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(100);
             file.put('\x55');
         }},
        {"cut short", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) - 10); }},
        {"only the header", [](const std::string& path) { fs::resize_file(path, 20); }},
        {"empty", [](const std::string& path) { fs::resize_file(path, 0); }},
        {"a folder in its place",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
         }},
    };
    // The cases run in order on one path, and each relies on the previous MKCACHE_make having
    // written the entry back: resize_file throws if the file is missing.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        damage.apply(MKCACHE_path(key));
        int calls = generator.calls;
        EXPECT_EQ(MKCACHE_make(key, generate, &generator), generator.bytes);
        EXPECT_EQ(generator.calls, calls + 1);
        // The folder may still occupy the entry's path after the last case, so it is cleared here.
        if (fs::is_directory(MKCACHE_path(key))) fs::remove(MKCACHE_path(key));
    }
    // Other content under another key; an empty result is cached like any other.
    Generator empty;
    const std::string emptykey = keyof("speech", 1, {""});
    EXPECT_TRUE(MKCACHE_make(emptykey, generate, &empty).empty());
    EXPECT_TRUE(MKCACHE_make(emptykey, generate, &empty).empty());
    // Both calls return nothing, so only the count shows that the second was served from the
    // cache.
    EXPECT_EQ(empty.calls, 1);
    // No temporaries stay in the folder.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    // With the cache off every call generates.
    MKCACHE_setfolder("");
    int calls = generator.calls;
    EXPECT_EQ(MKCACHE_make(key, generate, &generator), generator.bytes);
    EXPECT_EQ(generator.calls, calls + 1);
    fs::remove_all(folder);
}

// A folder that cannot hold the cache costs only the work: the results are still made.
TEST(ContentCache, UnwritableFolderStillGenerates) {
    const fs::path folder = TEST_maketempdir("contentcache");
    TEST_putfile(folder, "file", "not a folder");
    // The cache folder is set to a regular file, so no entry can be created beneath it.
    MKCACHE_setfolder((folder / "file").string());
    Generator generator{{1, 2, 3}};
    const std::string key = keyof("music", 3, {"fanfare"});
    EXPECT_EQ(MKCACHE_make(key, generate, &generator), generator.bytes);
    EXPECT_EQ(MKCACHE_make(key, generate, &generator), generator.bytes);
    // Nothing could be stored, so the second call had to generate again.
    EXPECT_EQ(generator.calls, 2);
    MKCACHE_setfolder("");
    fs::remove_all(folder);
}
