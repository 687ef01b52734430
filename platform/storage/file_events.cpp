/*
 * Holds one global hook and passes each engine file event to it, when one is set.
 */
#include "platform/storage/file_events.h"

namespace cfb {
namespace {

FileEventHook theHook = nullptr;

}  // namespace

void SetFileEventHook(FileEventHook hook) { theHook = hook; }

void NoteFileEvent(FileEvent event) {
  if (theHook != nullptr) theHook(event);
}

}  // namespace cfb
