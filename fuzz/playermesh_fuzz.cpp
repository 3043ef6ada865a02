// Arbitrary bytes as a body mesh entry of the player figures: the loader's checks, and for an entry it
// accepts the compaction (granularity 1) and the re-layout (granularity 4), then every triangle,
// group, shadow triangle and skin command of the loaded records is walked as the draw walks them.
#include "engine/memory.h"
#include "scene/teamtextures.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 32u << 20, 1024, 8};
    MEM_init(&startup);
    return 0;
}

static void walk(const ModelMesh& mesh) {
    for (uint32_t t = 0; t < mesh.trianglecount; ++t)
        for (uint32_t v : mesh.triangles[t].v)
            if (v >= mesh.vertices) __builtin_trap();
    for (uint32_t g = 0; g < mesh.groupcount; ++g)
        if (uint64_t{mesh.groups[g].first} + mesh.groups[g].count > mesh.trianglecount) __builtin_trap();
    for (uint32_t i = 0; i < 3 * mesh.shadowcount; ++i)
        if (mesh.shadowtriangles[i] >= mesh.shadowvertices || mesh.shadowmap[mesh.shadowtriangles[i]] >= mesh.vertices) __builtin_trap();
    for (uint32_t c = 0; c < mesh.commandcount; ++c) {
        const SkinCommand& command = mesh.commands[c];
        if ((command.code & 0xF0) == SKIN_TRANSFORM && uint32_t{command.value} + command.count > mesh.vertices) __builtin_trap();
        if ((command.code & 0xF0) == SKIN_SELECT && command.count >= 27) __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    auto* copy = static_cast<uint8_t*>(MEM_alloc(0, length ? length : 1));
    if (length) std::memcpy(copy, data, length);
    const bool good = checkmodelmesh(copy, length);
    for (uint32_t granularity : {1u, 4u}) {
        ModelMesh mesh{};
        if (loadmeshentry(&mesh, copy, length, granularity) != good) __builtin_trap();
        if (good) walk(mesh);
        freemeshrecord(&mesh);
    }
    MEM_free(0, copy);
    return 0;
}
