// Paths between the system and the host's file system.
//
// As with Windows' A functions, every char* path in the system is ANSI text. The host names its
// files in UTF-8, so a path is converted here, and only here, on its way to or from the file
// system. A host name the ANSI code page can't spell has no ANSI path: it can't be reached.
#pragma once

#include <string>
#include <string_view>

// The host's bytes for an ANSI path (null is the empty path).
std::string HostPath(const char* ansiPath);
inline std::string HostPath(const std::string& ansiPath) { return HostPath(ansiPath.c_str()); }

// The ANSI form of a name or path the host gave; empty when the code page can't spell it (or
// the bytes are no UTF-8), so that it never stands for another file.
std::string AnsiFromHostName(std::string_view hostName);
