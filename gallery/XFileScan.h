#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Result.h"

// A look through the text of a DirectX ".x" mesh file before the mesh library reads it. The
// library sizes its arrays by the counts a file declares and follows nested frames by
// recursion, so a few bytes that declare two billion vertices would take gigabytes, and frames
// nested forty thousand deep would overflow the stack; and it trips over some damaged files.
// The scan lets through only what it can vouch for:
// - every count at the head of a list (vertices, faces, normals, texture coordinates, materials
//   of faces) must fit in what follows it: each number of the list takes at least two
//   characters, a digit and what ends it;
// - every face has corners, and every index of a face, and every face's material, names an
//   element of its list: the library takes them as they stand;
// - a material list holds as many materials (or references to them) as it declares: the
//   library takes each face's material from the list by its place;
// - objects nest no deeper than kMaxNesting;
// - the objects are of the kinds a static mesh is made of (frames, meshes, normals, texture
//   coordinates, materials): skinning and animation are refused.
// Only the text form is read: the binary and compressed forms declare their sizes in ways a
// small scan cannot check, and the gallery's meshes are text.
namespace xfilescan {

// Meshes of a scene are small; a file past this is not one of ours.
inline constexpr size_t kMaxMeshBytes = 4 * 1024 * 1024;
inline constexpr int kMaxNesting = 128;

// Succeeds when the mesh library may be given the text; otherwise says why not.
platform::Status check(std::string_view text);

}  // namespace xfilescan
