// For tests of DWG drawings: the fixtures, stand-ins for the converter, and a temporary folder
// of the test's own, to see that a conversion leaves nothing behind.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/drawing/dwg_converter.h"
#include "tests/common/env_scope.h"
#include "tests/common/temp_folder.h"

inline std::string DwgFixture(const std::string& name) { return KV_FIXTURES "/dwg/" + name; }

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A converter folder made for one test and named by $KV_DWG_CONVERTER while it lives: the real
// package, the given script, and the node link only when asked for.
class ConverterStandIn {
 public:
  ConverterStandIn(const std::string& script, bool withNode)
      : real_(drawing::ConverterFolder()), scope_("KV_DWG_CONVERTER", folder_.path()) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::create_directory_symlink(real_ + "/node_modules", folder_.File("node_modules"), ignored);
    fs::copy_file(real_ + "/mend.mjs", folder_.File("mend.mjs"), ignored);
    if (withNode) fs::create_symlink(fs::canonical(real_ + "/node", ignored), folder_.File("node"));
    WriteBytes(folder_.File("convert.mjs"),
               script.empty() ? FileBytes(real_ + "/convert.mjs") : script);
  }
  const std::string& path() const { return folder_.path(); }

 private:
  std::string real_;
  TempFolder folder_;
  EnvScope scope_;
};

// $TMPDIR pointed at a folder of the test's own: after a conversion it must hold no file again
// (Qt may make its runtime folder there).
class OwnTempFolder {
 public:
  OwnTempFolder() : scope_("TMPDIR", folder_.path()) {}
  bool Empty() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path()))
      if (!entry.is_directory()) return false;
    return true;
  }
  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  EnvScope scope_;
};
