/*
 * Checks that the chunk writer lays out tag, little-endian size and data in sequence, and that a
 * refused chunk adds nothing.
 */
#include "mkdata/chunkwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ChunkWriter, ChunksCarryTagAndSizeWithHeader) {
    // The size counts the 8 header bytes too, so 3 data bytes give 11 and an empty chunk gives 8.
    std::vector<uint8_t> file = MKCHUNK_build({{"VKDk", {1, 2, 3}}, {"SNDa", {}}, {"VKDe", {9}}});
    const std::vector<uint8_t> expected = {'V', 'K', 'D', 'k', 11, 0, 0, 0, 1, 2, 3,  //
                                           'S', 'N', 'D', 'a', 8,  0, 0, 0,           //
                                           'V', 'K', 'D', 'e', 9,  0, 0, 0, 9};
    EXPECT_EQ(file, expected);
}

TEST(ChunkWriter, RefusesBadTagsAndOversizedChunks) {
    struct Row {
        std::string tag;
        size_t datasize;
        bool accepted;
    };
    const Row rows[] = {
        {"ABCD", 0, true},
        {"ABC", 0, false},
        {"ABCDE", 0, false},
        {"BIGG", MKCHUNK_MAXSIZE - 8, true},
        {"BIGG", MKCHUNK_MAXSIZE - 7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag + " " + std::to_string(row.datasize));
        // The byte already present shifts the size field to offsets 5 to 8, and a refusal must
        // leave the length at 1.
        std::vector<uint8_t> file = {7};
        EXPECT_EQ(MKCHUNK_append(file, row.tag, std::vector<uint8_t>(row.datasize, 0x5A)), row.accepted);
        EXPECT_EQ(file.size(), row.accepted ? 1 + 8 + row.datasize : 1u);
        if (row.accepted) {
            EXPECT_EQ(file[5] | file[6] << 8 | file[7] << 16 | file[8] << 24, static_cast<int>(row.datasize + 8));
        }
    }
    // One bad tag empties the whole result, including the good chunk before it.
    EXPECT_TRUE(MKCHUNK_build({{"GOOD", {1}}, {"BAD", {2}}}).empty());
}
