#include "store/ole_file_manager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/file_hold.h"
#include "platform/win/codepage.h"
#include "platform/win/host_path.h"
#include "platform/win/messagebox.h"
#include "platform/win/tempfile.h"
#include "store/leftovers.h"
#include "store/storage_access.h"

namespace {

constexpr BYTE kScrambleByte = 0xA5;

constexpr char kDefragmentFailed[] = "Unable to defragment file";

void ShowFileMessage(const char* text, const char* filePath) {
  AfxMessageBox((std::string(text) + filePath).c_str(), MB_OK);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file in one buffer, with the manager's messages on failure.
bool ReadWholeFile(const char* filePath, std::vector<BYTE>* bytes) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(HostPath(filePath).c_str(), "rb"));
  if (!file) {
    ShowFileMessage("unable to OPEN the file:\n", filePath);
    return false;
  }
  long length = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) length = std::ftell(file.get());
  std::rewind(file.get());
  if (length > 0) {
    bytes->resize(static_cast<std::size_t>(length));
    bytes->resize(std::fread(bytes->data(), 1, bytes->size(), file.get()));
  }
  if (length <= 0 || bytes->empty()) {
    ShowFileMessage("Unable to READ the file:\n", filePath);
    return false;
  }
  return true;
}

constexpr char kCopyPrefix[] = "kvd";

// "kvd<hex>.tmp": the name GetTempFileNameA gives a compacted copy.
bool IsCompactingCopyName(std::string_view name) {
  constexpr std::string_view prefix = kCopyPrefix;
  constexpr std::string_view suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return false;
  const std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  return number.size() <= 4 && std::all_of(number.begin(), number.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// A name for the compacted copy, in the file's own folder so that renaming replaces the file
// in one step. Copies that killed runs left there go first.
std::string SiblingTempName(const std::string& path) {
  const std::string folder = FolderOf(path);
  RemoveLeftovers(folder.c_str(), IsCompactingCopyName);
  char name[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), kCopyPrefix, 0, name) == 0) return std::string();
  return name;
}

}  // namespace

COleFileManager::COleFileManager() = default;

COleFileManager::~COleFileManager() { Close(); }

void COleFileManager::CloseSubStorage() {
  if (subStorage_ == nullptr) return;
  stream_.Close();
  ReleaseInterface(&subStorage_);
}

void COleFileManager::Close() {
  CloseSubStorage();
  ReleaseInterface(&root_);
  subStorageCount_ = 0;
}

BOOL COleFileManager::CommitRoot() {
  return root_ == nullptr || SUCCEEDED(root_->Commit(STGC_ONLYIFCURRENT));
}

BOOL COleFileManager::CreateRootStorage(const char* path, BOOL scramble) {
  Close();
  IStorage* root = nullptr;
  if (StgCreateDocfile(PathToWide(path).c_str(), kCreateReadWriteMode, 0, &root) != S_OK ||
      root == nullptr) {
    ReleaseInterface(&root);
    AfxMessageBox(kCreateRootFailed, MB_OK);
    return FALSE;
  }
  root_ = root;
  path_ = path;
  scramble_ = scramble;
  NoteRootFile(path);
  return TRUE;
}

BOOL COleFileManager::OpenRootStorage(const char* path) {
  IStorage* root = nullptr;
  if (StgOpenStorage(PathToWide(path).c_str(), nullptr, kReadWriteMode, nullptr, 0, &root) !=
          S_OK ||
      root == nullptr) {
    ReleaseInterface(&root);
    AfxMessageBox("Error OPENING Root Storage File", MB_OK);
    return FALSE;
  }
  Close();
  root_ = root;
  NoteRootFile(path);
  return TRUE;
}

void COleFileManager::NoteRootFile(const char* path) {
  if (!StampFile(HostPath(path), &rootFile_)) rootFile_ = FileStamp{};
}

IStorage* COleFileManager::CreateSubStorageUnder(const char* name) {
  subStorage_ = nullptr;
  if (FAILED(root_->CreateStorage(ElementNameToWide(name).c_str(), kCreateWriteMode, 0, 0,
                                  &subStorage_))) {
    ReleaseInterface(&subStorage_);
    return nullptr;
  }
  CommitRoot();
  ++subStorageCount_;
  return subStorage_;
}

IStorage* COleFileManager::CreateSubStorage(const char* name) {
  if (root_ == nullptr) return nullptr;
  CloseSubStorage();
  return CreateSubStorageUnder(name);
}

IStorage* COleFileManager::CreateSecondSubStorage(const char* name) {
  if (root_ == nullptr) return nullptr;
  // The storage that was current is the caller's from here on.
  return CreateSubStorageUnder(name);
}

BOOL COleFileManager::SubStorageExists(const char* name) {
  if (root_ == nullptr) return FALSE;
  ComPtr<IEnumSTATSTG> enumerator;
  if (root_->EnumElements(0, nullptr, 0, enumerator.Put()) != S_OK) return FALSE;
  EnumeratedElement element;
  while (element.Next(enumerator.Get()) == S_OK) {
    if (element.type() == STGTY_STORAGE &&
        MbsCompareNoCase(element.AnsiName().c_str(), name) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

IStorage* COleFileManager::OpenSubStorage(const char* name) {
  if (!SubStorageExists(name)) return nullptr;
  CloseSubStorage();
  if (FAILED(root_->OpenStorage(ElementNameToWide(name).c_str(), nullptr, kReadWriteMode, nullptr,
                                0, &subStorage_))) {
    ReleaseInterface(&subStorage_);
    return nullptr;
  }
  return subStorage_;
}

BOOL COleFileManager::CommitAndDefragment() {
  CommitRoot();
  if (!Defragment()) {
    AfxMessageBox(kDefragmentFailed, MB_OK);
    return FALSE;
  }
  return TRUE;
}

BOOL COleFileManager::RemoveSubStorage(const char* name) {
  if (!SubStorageExists(name)) return FALSE;
  CloseSubStorage();
  if (root_->DestroyElement(ElementNameToWide(name).c_str()) != S_OK) return FALSE;
  return CommitAndDefragment();
}

BOOL COleFileManager::CreateStreamFile(IStorage* storage, const char* name,
                                       std::unique_ptr<COleStreamFile>* out) {
  *out = std::make_unique<COleStreamFile>();
  return (*out)->CreateStream(storage, name, kCreateWriteMode);
}

BOOL COleFileManager::WriteStream(IStorage* storage, const char* name, BYTE* data, DWORD length) {
  COleStreamFile file;
  if (!file.CreateStream(storage, name, kCreateWriteMode)) return FALSE;
  if (scramble_) ScrambleBuffer(data, static_cast<int>(length));
  const BOOL written = file.Write(data, length);
  const BOOL closed = file.Close();
  if (!written || !closed) return FALSE;  // where the framework would throw: no commit
  // The commit is where the bytes reach the file: one that fails is no success.
  return CommitRoot();
}

BOOL COleFileManager::ImportFile(IStorage* storage, const char* streamName, const char* filePath) {
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(filePath, &bytes)) return FALSE;
  if (!WriteStream(storage, streamName, bytes.data(), static_cast<DWORD>(bytes.size()))) {
    ShowFileMessage("Unable to CREATE stream for the file:\n", filePath);
    return FALSE;
  }
  return TRUE;
}

BOOL COleFileManager::ReplaceStreamFromFile(IStorage* storage, const char* streamName,
                                            const char* filePath) {
  // Only an existing stream is replaced, and only once the file's bytes are in hand: creating
  // the stream anew replaces it in one step.
  if (!OpenChildStream(storage, streamName, kReadWriteMode)) return FALSE;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(filePath, &bytes)) return FALSE;
  if (!WriteStream(storage, streamName, bytes.data(), static_cast<DWORD>(bytes.size()))) {
    ShowFileMessage("Unable to CREATE stream for the file:\n", filePath);
    return FALSE;
  }
  return CommitAndDefragment();
}

BOOL COleFileManager::RemoveElement(IStorage* storage, const char* name) {
  if (storage == nullptr || storage->DestroyElement(ElementNameToWide(name).c_str()) != S_OK) {
    return FALSE;
  }
  return CommitAndDefragment();
}

COleStreamFile* COleFileManager::OpenFirstStream(IStorage* storage) {
  if (storage == nullptr) return nullptr;
  ComPtr<IEnumSTATSTG> enumerator;
  if (storage->EnumElements(0, nullptr, 0, enumerator.Put()) != S_OK) return nullptr;
  EnumeratedElement element;
  if (element.Next(enumerator.Get()) != S_OK || element.type() != STGTY_STREAM) return nullptr;
  if (!stream_.OpenStream(storage, element.AnsiName().c_str(), kReadMode)) return nullptr;
  return &stream_;
}

// The path of the file the root was opened from (the root's Stat tells it).
std::string COleFileManager::RootPath() const {
  STATSTG stat{};
  if (root_ == nullptr || FAILED(root_->Stat(&stat, STATFLAG_DEFAULT))) return std::string();
  std::string rootPath = stat.pwcsName != nullptr ? WideToAnsi(stat.pwcsName, CP_ACP) : "";
  CoTaskMemFree(stat.pwcsName);
  return rootPath;
}

BOOL COleFileManager::Defragment() {
  // The file replaced is the root's own: a root opened from another file than the one created
  // last must not overwrite that one with its copy.
  const std::string rootPath = RootPath();
  if (rootPath.empty()) return FALSE;
  const std::string tempPath = SiblingTempName(rootPath);
  if (tempPath.empty()) return FALSE;
  TempFile copy(tempPath);  // gone again unless it takes the file's place
  // Held open until it has taken the file's place: an unheld copy is a leftover to remove.
  ComPtr<IStorage> temp;
  if (StgCreateDocfile(PathToWide(tempPath.c_str()).c_str(), kCreateReadWriteMode, 0, temp.Put()) !=
          S_OK ||
      !temp || FAILED(root_->CopyTo(0, nullptr, nullptr, temp.Get())))
    return FALSE;
  // A copy that may not be whole on disk must not replace the file.
  if (FAILED(temp->Commit(STGC_DEFAULT))) return FALSE;
  CloseSubStorage();
  ReleaseInterface(&root_);
  // A storage the caller still holds keeps the file open: what is written through it would go
  // to the replaced file and be lost. Holding the file meanwhile tells that nobody else does,
  // and that it is still the file copied: another program may have put a library of its own
  // at the path since the root let go of it.
  FileHold held;
  if (held.Take(HostPath(rootPath)) != S_OK || !held.stamp().SameFile(rootFile_)) return FALSE;
  // Renaming replaces the file in one step: there is always a whole library at its path.
  const bool renamed = std::rename(HostPath(tempPath).c_str(), HostPath(rootPath).c_str()) == 0;
  temp.Reset();
  held.Release();
  if (renamed) copy.Keep();
  const BOOL reopened = OpenRootStorage(rootPath.c_str());
  return renamed && reopened;
}

void COleFileManager::ScrambleBuffer(BYTE* data, int length) {
  for (int i = 0; i < length; ++i) data[i] ^= kScrambleByte;
}
