// The store's reads and writes against reading the same bytes with plain file calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/library_store.h"
#include "store/storage_access.h"
#include "store/symlib_format.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScanLibraries = 500;
constexpr int kManySymbols = 10000;
constexpr int kBigPictures = 100;
constexpr std::size_t kBigPictureSize = 1 << 20;  // 100 pictures of 1 MiB: a 100 MB library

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

void WriteStream(IStorage* storage, const char* name, const void* data, std::size_t size) {
  if (ComPtr<IStream> stream = CreateChildStream(storage, name, kCreateReadWriteMode)) {
    WriteAll(stream.Get(), data, size);
  }
}

// A library of `symbols` symbols whose pictures hold `pictureSize` bytes that don't compress.
void WriteLibrary(const std::string& path, int symbols, std::size_t pictureSize) {
  ComPtr<IStorage> root;
  StgCreateDocfile(PathToWide(path.c_str()).c_str(), kCreateReadWriteMode, 0, root.Put());
  ComPtr<IStorage> library;
  ComPtr<IStorage> data;
  root->CreateStorage(u"Symbol Library", kCreateReadWriteMode, 0, 0, library.Put());
  root->CreateStorage(u"Symbol Data", kCreateReadWriteMode, 0, 0, data.Put());
  std::mt19937 random(7);
  std::vector<BYTE> thumbnail(THUMBNAIL_RAW_SIZE);
  std::vector<BYTE> picture(pictureSize);
  for (int i = 0; i < symbols; ++i) {
    for (std::size_t p = 0; p < thumbnail.size(); ++p) thumbnail[p] = (p / 97 + i) % 5;
    for (BYTE& b : picture) b = static_cast<BYTE>(random());
    const std::vector<BYTE> storedThumbnail = PackSymbolBlob(thumbnail.data(), thumbnail.size());
    SymbolStreamFields f;
    f.header = {SYMF_SCALE, static_cast<LONG>(storedThumbnail.size()), THUMBNAIL_RAW_SIZE,
                static_cast<LONG>(picture.size()), static_cast<LONG>(picture.size())};
    f.thumbnail = storedThumbnail;
    f.scale = 1.0;
    const std::vector<BYTE> stream = EncodeSymbolStream(f);
    const std::string name = "Symbol " + std::to_string(i);
    WriteStream(library.Get(), name.c_str(), stream.data(), stream.size());
    WriteStream(data.Get(), name.c_str(), picture.data(), picture.size());
  }
  BYTE header[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(MakeSymlibHeader("Bench", "Kestrova Software a.s", ""), header);
  WriteStream(library.Get(), kSymlibHeaderStream, header, sizeof header);
}

// A folder holding one library made once.
std::string Folder(const std::string& name, int libraries, int symbols, std::size_t pictureSize) {
  const std::string folder = Root() + "/" + name;
  if (!fs::exists(folder)) {
    fs::create_directory(folder);
    for (int i = 0; i < libraries; ++i) {
      WriteLibrary(folder + "/lib" + std::to_string(i) + ".kvsl", symbols, pictureSize);
    }
  }
  return folder;
}

// Plain reads of the folder's files (the first `limit` in name order).
void ReadFolderFiles(benchmark::State& state, const std::string& folder,
                     std::size_t limit = SIZE_MAX) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  files.resize(std::min(limit, files.size()));
  std::vector<char> buffer(1 << 16);
  std::size_t total = 0;
  for (auto _ : state) {
    for (const fs::path& path : files) {
      FILE* f = std::fopen(path.c_str(), "rb");
      while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f)) total += got;
      std::fclose(f);
    }
  }
  benchmark::DoNotOptimize(total);
}

std::string ScanFolder() { return Folder("scan", kScanLibraries, 3, 2000); }
std::string ManyFolder() { return Folder("many", 1, kManySymbols, 1000); }
std::string BigFolder() { return Folder("big", 1, kBigPictures, kBigPictureSize); }

void BM_ScanFolder(benchmark::State& state) {
  const std::string folder = ScanFolder();
  int found = 0;
  for (auto _ : state) {
    CLibraryStore store;
    benchmark::DoNotOptimize(store.ScanFolder(folder.c_str()));
    found = store.GetLibraryCount();
  }
  state.counters["libraries"] = found;
}
// The scan records MAX_LIBRARIES of the 500: all 500 files, and the 50 it opens.
void BM_ScanFolder_PlainRead(benchmark::State& state) { ReadFolderFiles(state, ScanFolder()); }
void BM_ScanFolder_PlainReadRecorded(benchmark::State& state) {
  ReadFolderFiles(state, ScanFolder(), MAX_LIBRARIES);
}

void BM_LoadSymbols(benchmark::State& state) {
  const std::string folder = ManyFolder();
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<CLibraryStore>();
    store->ScanFolder(folder.c_str());
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->LoadSymbols(0));
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
void BM_LoadSymbols_PlainRead(benchmark::State& state) { ReadFolderFiles(state, ManyFolder()); }

void BM_FirstGetPicture(benchmark::State& state) {
  const std::string folder = BigFolder();
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<CLibraryStore>();
    store->ScanFolder(folder.c_str());
    store->LoadSymbols(0);
    int stored = 0;
    int raw = 0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->GetPicture(0, kBigPictures / 2, &stored, &raw));
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
void BM_FirstGetPicture_PlainRead(benchmark::State& state) { ReadFolderFiles(state, BigFolder()); }

void BM_SaveLibrary(benchmark::State& state) {
  const std::string folder = ManyFolder();
  CLibraryStore store;
  store.ScanFolder(folder.c_str());
  store.LoadSymbols(0);
  for (auto _ : state) {
    store.SetLibraryDescription(0, "Bench");
    benchmark::DoNotOptimize(store.SaveLibrary(0));
  }
}
void BM_SaveLibrary_PlainRead(benchmark::State& state) { ReadFolderFiles(state, ManyFolder()); }

}  // namespace

BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFolder_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFolder_PlainReadRecorded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSymbols_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstGetPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstGetPicture_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLibrary_PlainRead)->Unit(benchmark::kMillisecond);
