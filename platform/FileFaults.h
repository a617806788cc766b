#pragma once

#include <functional>
#include <string>

namespace platform {

// The steps by which our writes reach the disk: every write of a file's bytes, the sync of a file,
// the rename that puts a finished file in place, and the sync of the folder that makes a rename
// last. The platform's file code (FileHandle, AtomicFile, the copies and moves) takes each of them
// through here, so a test can make any of them fail as a real file system does (EIO from a
// network share, ENOSPC at the sync of a file system that allocates late) and see the order in
// which they came.
enum class FileStep { Write, Sync, Rename, SyncFolder };

// Called before each step with the path it concerns (for a rename, the name being replaced);
// returns 0 to let the step run, or the errno it fails with instead.
using FileFaultHook = std::function<int(FileStep step, const std::string& path)>;

// Test seam: installs a hook (an empty one removes it). Not for use while other threads write.
void setFileFaultHookForTesting(FileFaultHook hook);

namespace filefaults {

// Whether a hook is installed: the file code asks this first, so that without one a step costs
// nothing more than the branch.
bool active();
// Whether the hook fails the step, errno then set to its error. A descriptor's path is read from
// /proc.
bool fails(FileStep step, const std::string& path);
bool fails(FileStep step, int fd);

}  // namespace filefaults

}  // namespace platform
