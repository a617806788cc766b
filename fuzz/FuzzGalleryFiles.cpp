#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gallery/MeshData.h"
#include "gallery/SceneFile.h"
#include "gallery/XFileScan.h"

// The mesh library keeps a few blocks on the ways it gives up on a damaged file; only its own
// are left out of the leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp\n"; }

// The gallery's own files: the scene description, and a mesh as its loader takes it (the
// look through its text first, the mesh library only for what that passes).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const SceneCommand& c : scenefile::parse(std::string(text))) {
        if (c.kind == SceneCommand::Kind::FrameResolution &&
            (c.integer < scenefile::kMinFrameResolution || c.integer > scenefile::kMaxFrameResolution))
            std::abort();
        if (c.kind == SceneCommand::Kind::MaxFrameHeight && !(c.number > 0.0f))
            std::abort();
    }
    MeshData mesh;
    std::string error;
    if (meshdata::loadXText(text, mesh, error)) {
        // What loads is drawable: every index names a vertex, every range lies in the lists.
        for (const uint32_t index : mesh.indices)
            if (index >= mesh.vertices.size())
                std::abort();
        for (const AttributeRange& r : mesh.ranges)
            if (r.faceStart < 0 || size_t(r.faceStart + r.faceCount) * 3 > mesh.indices.size())
                std::abort();
    }
    return 0;
}
