// Parts of a path and joining a folder and a name. Splitting treats backslash, slash and colon
// as separators (paths may come from Windows-made files); joining inserts the host's separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Pointer into path just after its last separator; path itself when there is none.
const char* GetFileNamePart(const char* path);

// The path cut just after its last separator (kept); the whole path when there is none.
std::string GetFolderPart(std::string_view path);

// The last dot of path (the extension with its dot), or null when there is none.
const char* GetExtensionPart(const char* path);

// folder + host separator + name; the separator is left out when folder ends in one, and the
// name stands alone when folder is empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// As above into a caller's buffer of `size` bytes. Null (and an empty buffer) when the result
// does not fit.
char* JoinPath(char* buffer, std::size_t size, const char* folder, const char* name);

// 1 when text begins with a web or file-transfer scheme ("http:/", "ftp:/", "https:/",
// ignoring case), else 0.
int IsUrl(const char* text);
