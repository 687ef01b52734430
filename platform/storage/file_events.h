// One seam for every change the engine makes to host files: a test installs a hook that sees
// each event just before it happens (to count them, or to end the process at the k-th one).
#pragma once

namespace cfb {

enum class FileEvent { kWrite, kResize, kSync, kRename, kUnlink };

using FileEventHook = void (*)(FileEvent event);

// Null removes the hook. Not thread-safe: set it before the engine runs.
void SetFileEventHook(FileEventHook hook);
// Called by the engine before each change.
void NoteFileEvent(FileEvent event);

}  // namespace cfb
