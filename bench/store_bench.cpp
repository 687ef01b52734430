// The store's work against its own floor: the plain I/O of exactly the bytes that work needs.
// Each row runs ours and the floor in interleaved rounds and prints both medians and the ratio
// (ours / floor):
//   ScanFolder      readdir, then open and read the first 4 KB of each library it records
//   LoadSymbols     one pread per symbol stream, of that stream's size; beside it the same preads
//                   where the streams lie in the file, in file order (placed_ms, placed_ratio)
//   SaveLibrary     one pwrite per stream a save rewrites (the header and every symbol stream);
//                   beside it the same pwrites and the one fdatasync a durable save of those bytes
//                   needs (synced_ms, synced_ratio): no crash-safe save can beat that one; once
//                   with only the library's description edited, once with every symbol edited
//   first picture   a plain read/write copy of the library file (what `cp` does)
//   copy symbols    one such copy of the source library for the whole command; beside it that copy
//                   plus, per symbol, the pwrite of its two streams and one fdatasync
//                   (commits_ms, commits_ratio): each copy is a durable commit of its own
// Every row also prints ours_cpu_ms, the CPU time of ours (the rest is waiting on the disk).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_compare.h"
#include "bench_library.h"
#include "platform/storage/child_streams.h"
#include "platform/storage/file_events.h"
#include "store/library_store.h"
#include "store/storage_access.h"
#include "store/symlib_format.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScanLibraries = 500;
constexpr int kManySymbols = 10000;
constexpr int kBigPictures = 100;
constexpr std::size_t kBigPictureSize = 1 << 20;  // 100 pictures of 1 MiB: a 100 MB library
constexpr int kCopiedSymbols = 1000;
constexpr std::size_t kCopiedPictureSize = 16 << 10;  // a 16 MB source library
constexpr std::size_t kHeaderPrefix = 4096;

// Made once and removed at exit (kept alive until then: the cleanup runs after static
// destructors).
const std::string& Root() {
  static const std::string* root = [] {
    char pattern[] = "/tmp/kvbench-XXXXXX";
    auto* made = new std::string(mkdtemp(pattern));
    fs::create_directory(*made + "/tmp");
    setenv("TMPDIR", (*made + "/tmp").c_str(), 1);
    std::atexit([] {
      std::error_code error;
      fs::remove_all(Root(), error);
    });
    return made;
  }();
  return *root;
}

void WriteLibrary(const std::string& path, int symbols, std::size_t pictureSize) {
  BenchLibrarySpec spec;
  spec.symbols = symbols;
  spec.pictureSize = pictureSize;
  WriteBenchLibrary(path, spec);
}

// A folder of `libraries` libraries, made once.
std::string Folder(const std::string& name, int libraries, int symbols, std::size_t pictureSize) {
  const std::string folder = Root() + "/" + name;
  if (!fs::exists(folder)) {
    fs::create_directory(folder);
    for (int i = 0; i < libraries; ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "/lib%03d.kvsl", i);
      WriteLibrary(folder + file, symbols, pictureSize);
    }
  }
  return folder;
}

std::string ScanFolderPath() { return Folder("scan", kScanLibraries, 3, 2000); }
std::string ManyFolder() { return Folder("many", 1, kManySymbols, 1000); }
std::string BigFolder() { return Folder("big", 1, kBigPictures, kBigPictureSize); }
std::string CopyFolder() { return Folder("copy", 1, kCopiedSymbols, kCopiedPictureSize); }

// The sizes of the streams under one storage of a library (the bytes a reader must touch).
std::vector<std::size_t> StreamSizes(const std::string& path, const char* storageName) {
  std::vector<std::size_t> sizes;
  ComPtr<IStorage> root = OpenRootFile(path.c_str(), kReadMode);
  ComPtr<IStorage> storage = OpenChildStorage(root.Get(), storageName, kReadMode);
  ComPtr<IEnumSTATSTG> enumerator;
  storage->EnumElements(0, nullptr, 0, enumerator.Put());
  EnumeratedElement element;
  while (element.Next(enumerator.Get()) == S_OK) {
    ULONGLONG size = 0;
    if (ComPtr<IStream> s = OpenChildStream(storage.Get(), element.AnsiName().c_str(), kReadMode);
        s && StreamSize(s.Get(), &size))
      sizes.push_back(static_cast<std::size_t>(size));
  }
  return sizes;
}

// Where each stream under one storage of a library starts in the file, with its size, in file
// order (streams whose place can't be told are left out).
std::vector<std::pair<std::uint64_t, std::size_t>> PlacedStreams(const std::string& path,
                                                                 const char* storageName) {
  std::vector<std::pair<std::uint64_t, std::size_t>> placed;
  ComPtr<IStorage> root = OpenRootFile(path.c_str(), kReadMode);
  ComPtr<IStorage> storage = OpenChildStorage(root.Get(), storageName, kReadMode);
  ChildStreamList list;
  if (!storage || FAILED(list.List(storage.Get()))) return placed;
  for (std::size_t i : list.FileOrder())
    if (list.place(i) != UINT64_MAX)
      placed.emplace_back(list.place(i), static_cast<std::size_t>(list.streamSize(i)));
  return placed;
}

// Ours against one floor.
void Compare(benchmark::State& state, int rounds, const std::function<void()>& prepare,
             const std::function<void()>& ours, const std::function<void()>& floor) {
  CompareWithFloors(state, rounds, prepare, ours, {{"floor", floor}});
}

// A plain copy with a large buffer, as `cp` makes it without a clone.
void PlainCopy(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<char> buffer(1 << 17);
  for (ssize_t got; (got = read(in, buffer.data(), buffer.size())) > 0;)
    benchmark::DoNotOptimize(write(out, buffer.data(), static_cast<std::size_t>(got)));
  close(out);
  close(in);
}

// A fresh store of the folder with its first library loaded, as the window holds one.
std::unique_ptr<CLibraryStore> LoadedStore(const std::string& folder) {
  auto store = std::make_unique<CLibraryStore>();
  store->ScanFolder(folder.c_str());
  store->LoadSymbols(0);
  return store;
}

void BM_ScanFolder(benchmark::State& state) {
  const std::string folder = ScanFolderPath();
  std::vector<char> buffer(kHeaderPrefix);
  Compare(
      state, 20, [] {},
      [&] {
        CLibraryStore store;
        benchmark::DoNotOptimize(store.ScanFolder(folder.c_str()));
      },
      [&] {
        // readdir of every entry, then the first 4 KB of each library the scan records.
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        int read = 0;
        for (const std::string& name : names) {
          if (name.size() < 5 || name.compare(name.size() - 5, 5, ".kvsl") != 0) continue;
          if (read++ == MAX_LIBRARIES) break;
          const int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
          benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), 0));
          close(fd);
        }
      });
}

void BM_LoadSymbols(benchmark::State& state) {
  const std::string folder = ManyFolder();
  const std::string path = folder + "/lib000.kvsl";
  const std::vector<std::size_t> sizes = StreamSizes(path, kSymbolLibraryStorage);
  const auto placed = PlacedStreams(path, kSymbolLibraryStorage);
  const std::uint64_t fileSize = fs::file_size(path);
  std::vector<char> buffer(1 << 16);
  std::unique_ptr<CLibraryStore> store;
  CompareWithFloors(
      state, 15,
      [&] {
        store = std::make_unique<CLibraryStore>();
        store->ScanFolder(folder.c_str());
      },
      [&] { benchmark::DoNotOptimize(store->LoadSymbols(0)); },
      {{"floor",
        [&] {
          const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
          std::uint64_t offset = 0;
          for (std::size_t size : sizes) {
            benchmark::DoNotOptimize(pread(fd, buffer.data(), size, static_cast<off_t>(offset)));
            offset = (offset + size) % (fileSize - size);
          }
          close(fd);
        }},
       // The same reads where the streams lie (a stream of more than one mini sector is taken
       // as one run): between the streams lie the bytes of the pictures.
       {"placed", [&] {
          const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
          for (const auto& [at, size] : placed)
            benchmark::DoNotOptimize(pread(fd, buffer.data(), size, static_cast<off_t>(at)));
          close(fd);
        }}});
}

// The floors of a save: one pwrite per stream it rewrites, then (when synced) the one fdatasync
// that makes them durable.
void RewriteStreams(const std::string& path, const std::vector<std::size_t>& sizes,
                    const std::vector<char>& bytes, bool synced) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  std::uint64_t offset = 0;
  for (std::size_t size : sizes) {  // the header is among them
    benchmark::DoNotOptimize(pwrite(fd, bytes.data(), size, static_cast<off_t>(offset)));
    offset += size;
  }
  if (synced) benchmark::DoNotOptimize(fdatasync(fd));
  close(fd);
}

// A save of the 10,000-symbol library after edit, against its floors.
void CompareSave(benchmark::State& state, const std::function<void(CLibraryStore*)>& edit) {
  const std::string folder = ManyFolder();
  const std::string path = folder + "/lib000.kvsl";
  const std::vector<std::size_t> sizes = StreamSizes(path, kSymbolLibraryStorage);
  const std::string floorPath = Root() + "/save-floor";
  PlainCopy(path, floorPath);
  const std::vector<char> bytes(1 << 16, 1);
  std::unique_ptr<CLibraryStore> store;
  CompareWithFloors(
      state, 15,
      [&] {
        store = LoadedStore(folder);
        edit(store.get());
      },
      [&] { benchmark::DoNotOptimize(store->SaveLibrary(0)); },
      {{"floor", [&] { RewriteStreams(floorPath, sizes, bytes, false); }},
       {"synced", [&] { RewriteStreams(floorPath, sizes, bytes, true); }}});
}

void BM_SaveLibrary(benchmark::State& state) {
  CompareSave(state, [](CLibraryStore* store) { store->SetLibraryDescription(0, "Bench"); });
}

// The same save after an edit of every symbol (its scale, so that no stream changes size): every
// stream is written again.
void BM_SaveLibraryAllEdited(benchmark::State& state) {
  int round = 0;
  CompareSave(state, [&](CLibraryStore* store) {
    const double scale = ++round % 2 != 0 ? 2.0 : 1.0;
    for (int i = 0; i < store->GetSymbolCount(0); ++i) store->SetSymbolScale(0, i, scale);
  });
}

void BM_FirstGetPicture(benchmark::State& state) {
  const std::string folder = BigFolder();
  const std::string path = folder + "/lib000.kvsl";
  const std::string copy = Root() + "/tmp/cp-floor.kvsl";
  std::unique_ptr<CLibraryStore> store;
  Compare(
      state, 10, [&] { store = LoadedStore(folder); },
      [&] {
        int stored = 0;
        int raw = 0;
        benchmark::DoNotOptimize(store->GetPicture(0, kBigPictures / 2, &stored, &raw));
      },
      [&] {
        PlainCopy(path, copy);
        unlink(copy.c_str());
      });
}

int syncs = 0;  // fdatasyncs the engine made since the count was cleared

void BM_CopySymbols(benchmark::State& state) {
  const std::string folder = CopyFolder();
  const std::string source = folder + "/lib000.kvsl";
  const std::string destination = folder + "/lib001.kvsl";
  const std::string copy = Root() + "/tmp/cp-floor.kvsl";
  const std::string commits = Root() + "/commits-floor";
  const std::vector<std::size_t> symbolSizes = StreamSizes(source, kSymbolLibraryStorage);
  const std::vector<std::size_t> pictureSizes = StreamSizes(source, kSymbolDataStorage);
  const std::vector<char> bytes(*std::max_element(pictureSizes.begin(), pictureSizes.end()), 1);
  std::unique_ptr<CLibraryStore> store;
  cfb::SetFileEventHook([](cfb::FileEvent event) { syncs += event == cfb::FileEvent::kSync; });
  CompareWithFloors(
      state, 3,
      [&] {
        WriteLibrary(destination, 0, 0);
        store = LoadedStore(folder);
        syncs = 0;
      },
      [&] {
        CLibraryStore::PictureCopyScope shared(store.get());  // as the copy command does
        for (int symbol = 0; symbol < kCopiedSymbols; ++symbol)
          CopySymbolToLibrary(store.get(), 1, 0, symbol);
      },
      {{"floor",
        [&] {
          PlainCopy(source, copy);
          unlink(copy.c_str());
        }},
       {"commits", [&] {
          // The same copy, then each symbol's two streams written and made durable on their own.
          PlainCopy(source, copy);
          unlink(copy.c_str());
          const int fd = open(commits.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
          std::uint64_t offset = 0;
          for (int symbol = 0; symbol < kCopiedSymbols; ++symbol) {
            for (std::size_t size : {symbolSizes[symbol], pictureSizes[symbol]}) {
              benchmark::DoNotOptimize(pwrite(fd, bytes.data(), size, static_cast<off_t>(offset)));
              offset += size;
            }
            benchmark::DoNotOptimize(fdatasync(fd));
          }
          close(fd);
        }}});
  cfb::SetFileEventHook(nullptr);
  // Counted over the last round of ours (the floors make no engine calls).
  state.counters["syncs"] = syncs;
}

}  // namespace

BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadSymbols)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveLibraryAllEdited)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstGetPicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopySymbols)->Unit(benchmark::kMillisecond)->Iterations(1);
