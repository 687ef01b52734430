#include "platform/drawing/dwg_converter.h"

#include <time.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/drawing/drawing_interfaces.h"
#include "platform/drawing/dxf_reader.h"
#include "platform/drawing/file_bytes.h"
#include "platform/win/host_path.h"
#include "platform/win/process.h"
#include "platform/win/tempfile.h"

#ifndef KV_DWG_CONVERTER_DIR
#define KV_DWG_CONVERTER_DIR ""
#endif

namespace drawing {
namespace {

// Written by the install script once npm ci has put the whole package in place.
constexpr char kInstalledStamp[] = "/node_modules/.kv-installed-lock";
constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::mutex g_limitsMutex;
ConverterLimits g_limits;

bool Exists(const std::string& path, int mode) { return access(path.c_str(), mode) == 0; }

void Pause(std::chrono::milliseconds interval) {
  timespec wait{0, static_cast<long>(std::chrono::nanoseconds(interval).count())};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Waits for the converter to end within the limits; false when it was killed for them.
bool WaitWithinLimits(ChildProcess* child, const ConverterLimits& limits, int* exitCode) {
  const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  while (!child->Poll(exitCode)) {
    if (std::chrono::steady_clock::now() >= deadline ||
        child->ResidentBytes() > limits.maxResidentBytes) {
      child->Kill();
      return false;
    }
    Pause(kPollInterval);
  }
  return true;
}

// The text ends with the group "0" / "EOF", whatever blanks and line ends surround it.
bool EndsWithEof(std::string_view text) {
  auto trimEnd = [&text] {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
      text.remove_suffix(1);
  };
  trimEnd();
  if (!text.ends_with("EOF")) return false;
  text.remove_suffix(3);
  if (text.empty() || (text.back() != '\n' && text.back() != '\r')) return false;
  trimEnd();
  if (!text.ends_with('0')) return false;
  text.remove_suffix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text.empty() || text.back() == '\n' || text.back() == '\r';
}

}  // namespace

bool LooksLikeDwg(std::string_view bytes) {
  static constexpr std::array<std::string_view, 8> kEarly = {
      "AC1.2", "AC1.40", "AC1.50", "AC2.10", "AC2.21", "AC2.22", "MC0.0", "AC1500"};
  for (std::string_view signature : kEarly)
    if (bytes.starts_with(signature)) return true;
  return bytes.size() >= 6 && bytes.starts_with("AC10") &&
         std::isdigit(static_cast<unsigned char>(bytes[4])) &&
         std::isdigit(static_cast<unsigned char>(bytes[5]));
}

void SetConverterLimits(const ConverterLimits& limits) {
  std::lock_guard<std::mutex> lock(g_limitsMutex);
  g_limits = limits;
}

ConverterLimits GetConverterLimits() {
  std::lock_guard<std::mutex> lock(g_limitsMutex);
  return g_limits;
}

std::string ConverterFolder() {
  const char* folder = std::getenv("KV_DWG_CONVERTER");
  return folder != nullptr && *folder != '\0' ? folder : KV_DWG_CONVERTER_DIR;
}

HRESULT ConvertDwg(const std::string& path, std::string* dxf) {
  std::string folder = ConverterFolder();
  // A relative folder starts with "./": node would take a script path beginning with "-" for
  // one of its own options.
  if (!folder.empty() && folder.front() != '/') folder = "./" + folder;
  const std::string script = folder + "/convert.mjs";
  if (folder.empty() || !Exists(script, R_OK) || !Exists(folder + kInstalledStamp, R_OK))
    return kDrawingConverterMissing;
  // The node found at install time, else whichever is on PATH.
  std::string node = folder + "/node";
  if (!Exists(node, X_OK)) node = "node";

  char name[MAX_PATH];
  if (GetTempFileNameA(GetTempFolder().c_str(), "kvd", 0, name) == 0) return kReadFault;
  TempFile output(name);
  const std::string outputPath = HostPath(name);

  ChildProcess converter;
  // Without --liftoff-only V8 spends seconds and most of a gigabyte optimising the module.
  const int started = converter.Start({node, "--liftoff-only", script, path, outputPath});
  if (started == ENOENT || started == EACCES) return kDrawingConverterMissing;
  if (started != 0) return kReadFault;
  int exitCode = -1;
  if (!WaitWithinLimits(&converter, GetConverterLimits(), &exitCode) || exitCode != 0)
    return kNotADrawing;
  const HRESULT read = ReadWholeFile(outputPath, dxf);
  if (FAILED(read)) return read == kFileTooLarge ? kFileTooLarge : kNotADrawing;
  return S_OK;
}

HRESULT ReadConvertedDxf(std::string_view dxf, Drawing* drawing) {
  if (!EndsWithEof(dxf) || !ReadDxf(dxf, drawing)) return kNotADrawing;
  return S_OK;
}

}  // namespace drawing
