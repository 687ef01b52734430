// The run of the "Create New Symbol Library" dialog: a whole new library file built from the
// blocks of one drawing, with the header written last. The dialog's window lives in the shell;
// what it shows during the run comes through GenerationProgress.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win/types.h"

// The company every new library names.
inline constexpr char kLibraryCompany[] = "Kestrova Software a.s";
inline constexpr char kLibraryExtension[] = ".kvsl";
// Appended to the new file's path while the run builds it.
inline constexpr char kBuildingSuffix[] = ".new";

struct NewLibraryFields {
  std::string drawingPath;
  std::string description;
  std::string libraryName;  // the new file's path without its extension
};

// The proposal for an empty library name: the drawing's file name without its extension, in the
// library folder. False (nothing proposed) when a name is given or there is no drawing.
bool ProposeLibraryName(const std::string& libraryFolder, const NewLibraryFields& fields,
                        std::string* libraryName);

// The file the run writes: the library name with ".kvsl" appended (also to a name that already
// ends in it).
std::string NewLibraryPath(const NewLibraryFields& fields);

// The message for the first empty field, or null when the run may start.
const char* CheckNewLibraryFields(const NewLibraryFields& fields);

// What the dialog shows while the run holds the thread.
class GenerationProgress {
 public:
  virtual ~GenerationProgress() = default;
  virtual void ShowCounts(LONG total, LONG processed) = 0;
  // The picture of the block in work, with the white brush of its pass.
  virtual void ShowPicture(HENHMETAFILE picture, HBRUSH background) = 0;
};

// "<short date> - <time without seconds>" in the user's locale, now.
std::string MakeCreationStamp();

// Builds the library file "<libraryName>.kvsl" from the drawing: one symbol per block, "Main"
// left out among others. The file is written under "<libraryName>.kvsl.new" and replaces a file
// of the library's path only when complete. True when the run went through to its end; false
// when it ended early (the messages have been shown; nothing is left of the new file).
bool GenerateSymbolLibrary(const NewLibraryFields& fields, GenerationProgress* progress);
