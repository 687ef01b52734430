// The store's work against its own floor: the plain I/O of exactly the bytes that work needs.
// Each row runs ours and the floor in interleaved rounds and prints both medians and the ratio
// (ours / floor):
//   ScanFolder      readdir, then open and read the first 4 KB of each library it records
//   LoadSymbols     one pread per symbol stream, of that stream's size
//   SaveLibrary     one pwrite per stream a save rewrites (the header and every symbol stream)
//   first picture   a plain read/write copy of the library file (what `cp` does)
//   copy symbols    one such copy of the source library for the whole command
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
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

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs ours and the floor in `rounds` interleaved rounds; `prepare` runs untimed before each.
void Compare(benchmark::State& state, int rounds, const std::function<void()>& prepare,
             const std::function<void()>& ours, const std::function<void()>& floor) {
  std::vector<double> oursMs;
  std::vector<double> floorMs;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      prepare();
      oursMs.push_back(Milliseconds(ours));
      floorMs.push_back(Milliseconds(floor));
    }
  }
  const double o = Median(oursMs);
  const double f = Median(floorMs);
  state.counters["ours_ms"] = o;
  state.counters["floor_ms"] = f;
  state.counters["ratio"] = o / f;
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
  const std::uint64_t fileSize = fs::file_size(path);
  std::vector<char> buffer(1 << 16);
  std::unique_ptr<CLibraryStore> store;
  Compare(
      state, 15,
      [&] {
        store = std::make_unique<CLibraryStore>();
        store->ScanFolder(folder.c_str());
      },
      [&] { benchmark::DoNotOptimize(store->LoadSymbols(0)); },
      [&] {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::uint64_t offset = 0;
        for (std::size_t size : sizes) {
          benchmark::DoNotOptimize(pread(fd, buffer.data(), size, static_cast<off_t>(offset)));
          offset = (offset + size) % (fileSize - size);
        }
        close(fd);
      });
}

void BM_SaveLibrary(benchmark::State& state) {
  const std::string folder = ManyFolder();
  const std::string path = folder + "/lib000.kvsl";
  const std::vector<std::size_t> sizes = StreamSizes(path, kSymbolLibraryStorage);
  const std::string floorPath = Root() + "/save-floor";
  PlainCopy(path, floorPath);
  std::vector<char> bytes(1 << 16, 1);
  std::unique_ptr<CLibraryStore> store;
  Compare(
      state, 15,
      [&] {
        store = std::make_unique<CLibraryStore>();
        store->ScanFolder(folder.c_str());
        store->LoadSymbols(0);
        store->SetLibraryDescription(0, "Bench");
      },
      [&] { benchmark::DoNotOptimize(store->SaveLibrary(0)); },
      [&] {
        const int fd = open(floorPath.c_str(), O_WRONLY | O_CLOEXEC);
        std::uint64_t offset = 0;
        for (std::size_t size : sizes) {  // the header is among them
          benchmark::DoNotOptimize(pwrite(fd, bytes.data(), size, static_cast<off_t>(offset)));
          offset += size;
        }
        close(fd);
      });
}

void BM_FirstGetPicture(benchmark::State& state) {
  const std::string folder = BigFolder();
  const std::string path = folder + "/lib000.kvsl";
  const std::string copy = Root() + "/tmp/cp-floor.kvsl";
  std::unique_ptr<CLibraryStore> store;
  Compare(
      state, 10,
      [&] {
        store = std::make_unique<CLibraryStore>();
        store->ScanFolder(folder.c_str());
        store->LoadSymbols(0);
      },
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

void BM_CopySymbols(benchmark::State& state) {
  const std::string folder = CopyFolder();
  const std::string source = folder + "/lib000.kvsl";
  const std::string destination = folder + "/lib001.kvsl";
  const std::string copy = Root() + "/tmp/cp-floor.kvsl";
  std::unique_ptr<CLibraryStore> store;
  Compare(
      state, 3,
      [&] {
        WriteLibrary(destination, 0, 0);
        store = std::make_unique<CLibraryStore>();
        store->ScanFolder(folder.c_str());
        store->LoadSymbols(0);
      },
      [&] {
        CLibraryStore::PictureCopyScope shared(store.get());  // as the copy command does
        for (int symbol = 0; symbol < kCopiedSymbols; ++symbol)
          CopySymbolToLibrary(store.get(), 1, 0, symbol);
      },
      [&] {
        PlainCopy(source, copy);
        unlink(copy.c_str());
      });
}

}  // namespace

BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadSymbols)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstGetPicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopySymbols)->Unit(benchmark::kMillisecond)->Iterations(1);
