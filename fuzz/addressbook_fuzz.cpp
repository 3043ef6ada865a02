// Arbitrary "ADDR" blocks through the address book: the first 1152 bytes are the block (zeros after
// a short input), the rest are operations of three bytes {op, index, length} followed by length text
// bytes: op % 4 picks setting text (index % 6) of entry 0, inserting a new entry at index % 12,
// removing entry index % 10, or building the block and reading it again. Every entry's texts stay
// closed within their 124 bytes and the rebuilt block reads back as the same book.
#include "net/addressbook.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void checkclosed(const AddressNode* node) {
    const char* t = node->entry.texts;
    int pos = 0;
    while (pos < ADDR_TEXTBYTES && t[pos]) pos += int(strnlen(t + pos, size_t(ADDR_TEXTBYTES - pos))) + 1;
    if (pos >= ADDR_TEXTBYTES) std::abort();
}

void checkbook(AddressList list) {
    for (const AddressNode* node = list; node; node = node->next) checkclosed(node);
    uint8_t block[ADDR_BLOCKSIZE];
    ADDR_build(list, block);
    AddressList again = ADDR_parse(block);
    const int expected = ADDR_count(list) < ADDR_RECORDS ? ADDR_count(list) : ADDR_RECORDS;
    bool zeros = true;
    for (uint8_t b : block) zeros = zeros && b == 0;
    // Nine records of zeros read as the empty book a failed checksum gives.
    if (!zeros && ADDR_count(again) != expected) std::abort();
    for (int i = 0; i < ADDR_count(again); i++)
        if (std::strcmp(ADDR_name(again, i), ADDR_name(list, i)) != 0) std::abort();
    ADDR_free(&again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t block[ADDR_BLOCKSIZE] = {};
    const size_t head = size < sizeof block ? size : sizeof block;
    std::memcpy(block, data, head);
    AddressList list = ADDR_parse(block);
    checkbook(list);
    size_t at = head;
    while (at + 3 <= size) {
        const uint8_t op = data[at], index = data[at + 1];
        size_t length = data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        const std::string text(reinterpret_cast<const char*>(data + at), length);
        at += length;
        switch (op % 4) {
        case 0:
            if (list) ADDR_settext(list, text.c_str(), index % 6);
            break;
        case 1: {
            AddressNode* node = ADDR_new(uint8_t(op >> 2) % 3, index);
            ADDR_settext(node, text.c_str(), 0);
            if (!ADDR_insert(&list, node, index % 12)) delete node;
            break;
        }
        case 2: ADDR_remove(&list, index % 10); break;
        default: checkbook(list); break;
        }
    }
    checkbook(list);
    char name[11], text[31], player[11], password[9];
    char* destinations[] = {name, text, player, password};
    const int sizes[] = {sizeof name, sizeof text, sizeof player, sizeof password};
    for (const AddressNode* node = list; node; node = node->next) ADDR_read(node, nullptr, nullptr, destinations, sizes, 4);
    ADDR_free(&list);
    return 0;
}
