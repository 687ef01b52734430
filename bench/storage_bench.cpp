// 10,000 pairs of streams (1.5 KB and 20 KB) in two storages: written, then reopened,
// enumerated and read. Each is measured against the floor of the work in interleaved rounds,
// ratios printed side by side: the write against the same bytes written with write(2) into one
// new file (floor_ms, ratio) and the same followed by the one sync a crash-safe commit needs
// (synced_ms, synced_ratio); the read against reading them back with read(2). Beside them, peers:
// the same bytes as plain files, and `gsf createole` writing them.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "platform/storage/storage.h"
#include "platform/win/codepage.h"

namespace {

constexpr int kPairs = 10000;
constexpr std::size_t kSmall = 1536;
constexpr std::size_t kLarge = 20480;
// The root is opened read-write while the child storages and streams get write-only access;
// STGM_CREATE makes each run replace the file or element left by an earlier run.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kCreateWrite = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;

// These two names serve as the storage names inside the compound file, as the subdirectory names
// of the plain layout, and as the arguments handed to gsf, so all three layouts hold the same
// tree.
const char* const kStorages[] = {"Symbol Library", "Symbol Data"};

// Gives a deterministic pattern that wraps modulo 256. For example, with seed 1, byte 2 is 63 and
// byte 9 is 280 mod 256 = 24. Seed 1 makes the small streams and seed 2 the large ones.
std::vector<std::uint8_t> Bytes(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

// The same name is used in both storages, so pair i is "Symbol number i" under each.
std::string Name(int i) { return "Symbol number " + std::to_string(i); }

struct Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvbenchXXXXXX").string();
    // mkdtemp replaces the XXXXXX in place inside pattern's buffer and returns that buffer, which
    // path then copies.
    path = mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

Folder& Scratch() {
  // The folder is created on the first call and shared by every benchmark. Its destructor removes
  // the whole tree at program exit.
  static Folder folder;
  return folder;
}

// For each pair, a small stream goes under the first storage and a large one under the second.
// Each stream is released at the end of its loop pass, and the root when the function returns.
void WriteCompound(const std::string& path) {
  std::vector<std::uint8_t> small = Bytes(kSmall, 1);
  std::vector<std::uint8_t> large = Bytes(kLarge, 2);
  ComPtr<IStorage> root;
  StgCreateDocfile(AnsiToWide(path, CP_UTF8).c_str(), kCreate, 0, root.Put());
  ComPtr<IStorage> storages[2];
  for (int s = 0; s < 2; ++s)
    root->CreateStorage(AnsiToWide(kStorages[s], CP_UTF8).c_str(), kCreateWrite, 0, 0,
                        storages[s].Put());
  for (int i = 0; i < kPairs; ++i) {
    std::u16string name = AnsiToWide(Name(i), CP_UTF8);
    for (int s = 0; s < 2; ++s) {
      const auto& bytes = s == 0 ? small : large;
      ComPtr<IStream> stream;
      storages[s]->CreateStream(name.c_str(), kCreateWrite, 0, 0, stream.Put());
      ULONG written = 0;
      stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    }
  }
}

std::size_t ReadCompound(const std::string& path) {
  std::size_t total = 0;
  std::vector<std::uint8_t> buffer(kLarge);
  ComPtr<IStorage> root;
  StgOpenStorage(AnsiToWide(path, CP_UTF8).c_str(), nullptr, kRead, nullptr, 0, root.Put());
  // Walks both storages through their enumerators, so the read finds its streams by listing rather
  // than by building the names.
  for (const char* storageName : kStorages) {
    ComPtr<IStorage> storage;
    root->OpenStorage(AnsiToWide(storageName, CP_UTF8).c_str(), nullptr, kRead, nullptr, 0,
                      storage.Put());
    ComPtr<IEnumSTATSTG> elements;
    storage->EnumElements(0, nullptr, 0, elements.Put());
    STATSTG stat;
    while (elements->Next(1, &stat, nullptr) == S_OK) {
      ComPtr<IStream> stream;
      storage->OpenStream(stat.pwcsName, nullptr, kRead, 0, stream.Put());
      ULONG read = 0;
      // A single Read of the whole stream is enough because no stream is larger than kLarge, the
      // buffer's size. When every read succeeds, the total is 10000 × (1536 + 20480) = 220,160,000
      // bytes.
      stream->Read(buffer.data(), static_cast<ULONG>(stat.cbSize.QuadPart), &read);
      total += read;
      // The enumerator allocates each name, and the caller frees it with CoTaskMemFree.
      CoTaskMemFree(stat.pwcsName);
    }
  }
  return total;
}

void WritePlain(const std::string& folder) {
  std::vector<std::uint8_t> small = Bytes(kSmall, 1);
  std::vector<std::uint8_t> large = Bytes(kLarge, 2);
  for (int s = 0; s < 2; ++s) {
    std::string dir = folder + "/" + kStorages[s];
    std::filesystem::create_directories(dir);
    const auto& bytes = s == 0 ? small : large;
    for (int i = 0; i < kPairs; ++i) {
      // O_TRUNC lets repeated runs overwrite the files of the previous run in place.
      int fd = open((dir + "/" + Name(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
      close(fd);
    }
  }
}

std::size_t ReadPlain(const std::string& folder) {
  std::size_t total = 0;
  std::vector<std::uint8_t> buffer(kLarge);
  for (const char* storageName : kStorages) {
    std::string dir = folder + "/" + storageName;
    DIR* listing = opendir(dir.c_str());
    while (dirent* entry = readdir(listing)) {
      // Skips "." and "..", along with any other hidden entry.
      if (entry->d_name[0] == '.') continue;
      int fd = open((dir + "/" + entry->d_name).c_str(), O_RDONLY);
      ssize_t n = read(fd, buffer.data(), buffer.size());
      total += n > 0 ? static_cast<std::size_t>(n) : 0;
      close(fd);
    }
    closedir(listing);
  }
  return total;
}

// The stream bytes, one write(2) per stream, into one new file; synced once when sync is set.
void WriteOneFile(const std::string& path, bool sync) {
  std::vector<std::uint8_t> small = Bytes(kSmall, 1);
  std::vector<std::uint8_t> large = Bytes(kLarge, 2);
  // Removing the old file first means each run creates a new file instead of reusing the previous
  // one.
  unlink(path.c_str());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (int i = 0; i < kPairs; ++i) {
    benchmark::DoNotOptimize(write(fd, small.data(), small.size()));
    benchmark::DoNotOptimize(write(fd, large.data(), large.size()));
  }
  // A single fdatasync covers all 20,000 writes.
  if (sync) fdatasync(fd);
  close(fd);
}

std::size_t ReadOneFile(const std::string& path) {
  std::vector<std::uint8_t> buffer(kLarge);
  std::size_t total = 0;
  int fd = open(path.c_str(), O_RDONLY);
  for (int i = 0; i < kPairs; ++i) {
    // Reads back in the order the data was written, alternating small and large, which gives the
    // same 220,160,000 bytes as ReadCompound.
    for (std::size_t size : {kSmall, kLarge}) {
      ssize_t n = read(fd, buffer.data(), size);
      total += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }
  close(fd);
  return total;
}

void BM_EngineWrite(benchmark::State& state) {
  const std::string path = Scratch().path + "/write.kvsl";
  const std::string floor = Scratch().path + "/floor-write";
  // Takes 7 interleaved rounds with no preparation. Both floors write to the same path, and each
  // run first removes that file.
  CompareWithFloors(
      state, 7, [] {}, [&] { WriteCompound(path); },
      {{"floor", [&] { WriteOneFile(floor, false); }},
       {"synced", [&] { WriteOneFile(floor, true); }}});
  // Reports the size in MB of the compound file that the last round wrote, using decimal
  // megabytes.
  state.counters["MB"] = std::filesystem::file_size(path) / 1e6;
}

void BM_EngineRead(benchmark::State& state) {
  const std::string path = Scratch().path + "/read.kvsl";
  const std::string floor = Scratch().path + "/floor-read";
  // Both files are written once before timing starts, so only reading is measured.
  WriteCompound(path);
  WriteOneFile(floor, false);
  CompareWithFloors(
      state, 15, [] {}, [&] { benchmark::DoNotOptimize(ReadCompound(path)); },
      {{"floor", [&] { benchmark::DoNotOptimize(ReadOneFile(floor)); }}});
}

void BM_PlainWrite(benchmark::State& state) {
  std::string folder = Scratch().path + "/plain-write";
  // Later iterations overwrite the files made by the first.
  for (auto _ : state) WritePlain(folder);
}

void BM_PlainRead(benchmark::State& state) {
  std::string folder = Scratch().path + "/plain-read";
  WritePlain(folder);
  for (auto _ : state) benchmark::DoNotOptimize(ReadPlain(folder));
}

void BM_GsfCreateole(benchmark::State& state) {
  std::string folder = Scratch().path + "/gsf-source";
  WritePlain(folder);
  // The command runs inside the source folder so that the two storage names can be given as
  // relative directory paths. All output is discarded, and a nonzero exit marks the benchmark as
  // failed.
  std::string command = "cd '" + folder + "' && gsf createole '" + Scratch().path +
                        "/gsf.ole' 'Symbol Library' 'Symbol Data' >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("gsf createole failed");
}

// Each benchmark makes a single iteration. The plain and gsf peers are repeated 5 times to give
// their spread.
BENCHMARK(BM_EngineWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_GsfCreateole)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
