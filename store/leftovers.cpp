#include "store/leftovers.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/storage/file_hold.h"
#include "platform/win/host_path.h"

void RemoveLeftovers(const char* folder, bool (*isLeftover)(std::string_view name)) {
  std::error_code error;
  std::filesystem::directory_iterator it(HostPath(folder), error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!isLeftover(name)) continue;
    FileHold hold;
    // Removed while held, so that no run takes it up in between.
    if (hold.Take(it->path().string()) == S_OK) std::remove(it->path().c_str());
  }
}
