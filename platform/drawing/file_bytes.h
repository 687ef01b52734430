// Reading a drawing file whole, and the codes OpenDrawing fails with.
#pragma once

#include <string>

#include "platform/win/hresult.h"

namespace drawing {

constexpr HRESULT kFileNotFound = MakeHresult(0x80070002);  // missing or not a plain file
constexpr HRESULT kReadFault = MakeHresult(0x8007001E);     // could not be read
constexpr HRESULT kNotADrawing = MakeHresult(0x8007000D);   // not a drawing we read
constexpr HRESULT kFileTooLarge = MakeHresult(0x80070008);  // beyond what we read into memory

// Reads the plain file at a host path into *bytes, up to 256 MB; a named pipe or device is
// refused rather than waited on.
HRESULT ReadWholeFile(const std::string& path, std::string* bytes);

// Reads at most `count` bytes from the start of that file, with the same checks (a file past
// 256 MB is refused here too), to tell its kind without reading it all.
HRESULT ReadFileStart(const std::string& path, size_t count, std::string* bytes);

}  // namespace drawing
