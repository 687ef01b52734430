// Files a run killed midway leaves beside a library: the copy Defragment builds and the new
// library being built. The next run removes them.
#pragma once

#include <string_view>

// Removes the files of folder (an ANSI path) whose host names isLeftover accepts and that
// nobody holds open: a file a live run still builds is held, one a killed run left is not.
void RemoveLeftovers(const char* folder, bool (*isLeftover)(std::string_view name));
