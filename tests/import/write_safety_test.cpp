// Library writes that survive a kill and a full disk. A forked child runs one operation (save,
// copy, move as the shell does it, add from a drawing) and dies just before its k-th change to a
// file, or runs under a file-size limit; then every library must open, every element must hold
// its old or its new bytes, and olefile must read the same.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/add_symbols.h"
#include "platform/drawing/drawing_interfaces.h"
#include "platform/storage/file_events.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_internal.h"
#include "platform/win/codepage.h"
#include "store/library_store.h"
#include "tests/common/message_capture.h"
#include "tests/import/dxf_fixture.h"
#include "tests/import/library_fixture.h"

namespace fs = std::filesystem;

namespace {

// The four operations a child can run; NameOf labels each one in folder names and failure
// messages.
enum class Operation { kSave, kCopy, kMove, kAdd };

const char* NameOf(Operation op) {
  switch (op) {
    case Operation::kSave:
      return "save";
    case Operation::kCopy:
      return "copy";
    case Operation::kMove:
      return "move";
    case Operation::kAdd:
      return "add";
  }
  // Reached only for a value outside the enum.
  return "?";
}

// At most this many kill points are tried per operation, spread over all its changes.
constexpr int kKillPointsPerOperation = 30;
// The exit status of a child ended by CountEvent, kept apart from the 0 and 1 that RunOperation's
// result gives.
constexpr int kKilledStatus = 77;
const char* const kLibraries[] = {"Source.kvsl", "Dest.kvsl"};
// Both libraries and both storages are read whole to compare states, and each element key starts
// with its storage name from here.
const char* const kStorages[] = {"Symbol Library", "Symbol Data"};

// Every stream of a library: "storage/name" -> bytes.
using Elements = std::map<std::string, std::vector<std::uint8_t>>;

// The library's streams through the engine; nullopt when it doesn't open or its invariants
// fail.
std::optional<Elements> ReadElements(const std::string& path, std::string* fault) {
  // Read-only, exclusive access, used for the root, for each storage and for each stream.
  constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
  ComPtr<IStorage> root;
  HRESULT hr =
      StgOpenStorage(AnsiToWide(path, CP_UTF8).c_str(), nullptr, kRead, nullptr, 0, root.Put());
  if (hr != S_OK) {
    *fault = "open failed: " + std::to_string(hr);
    return std::nullopt;
  }
  *fault = CheckStorageInvariants(root.Get());
  if (!fault->empty()) return std::nullopt;
  Elements elements;
  for (const char* storageName : kStorages) {
    ComPtr<IStorage> storage;
    if (FAILED(root->OpenStorage(AnsiToWide(storageName, CP_UTF8).c_str(), nullptr, kRead, nullptr,
                                 0, storage.Put()))) {
      *fault = std::string("no storage ") + storageName;
      return std::nullopt;
    }
    ComPtr<IEnumSTATSTG> list;
    storage->EnumElements(0, nullptr, 0, list.Put());
    STATSTG stat;
    while (list->Next(1, &stat, nullptr) == S_OK) {
      ComPtr<IStream> stream;
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
      ULONG read = 0;
      // A stream that can't be opened or read in full sets fault, but the walk goes on so that
      // every name is still freed; the library is then rejected below.
      if (FAILED(storage->OpenStream(stat.pwcsName, nullptr, kRead, 0, stream.Put())) ||
          FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
          read != bytes.size())
        *fault = "unreadable stream";
      // Keys join the storage and stream names with a slash, as the olefile script does with
      // '/'.join(entry).
      elements[std::string(storageName) + "/" + WideToAnsi(stat.pwcsName, CP_UTF8)] = bytes;
      // Next allocates pwcsName, which the caller frees with CoTaskMemFree.
      CoTaskMemFree(stat.pwcsName);
    }
  }
  if (!fault->empty()) return std::nullopt;
  return elements;
}

// One line per stream, "library|storage/name|size|crc", sorted.
std::string Listing(const std::string& library, const Elements& elements) {
  std::string out;
  for (const auto& [name, bytes] : elements) {
    std::uint32_t crc = 0;
    // A rolling hash with multiplier 31 in 32 bits. The unsigned overflow wraps just as the
    // script's & 0xFFFFFFFF does, so both give the same number. Example: bytes 1 and 2 give 1 × 31
    // + 2 = 33.
    for (std::uint8_t b : bytes) crc = crc * 31 + b;
    out += library + "|" + name + "|" + std::to_string(bytes.size()) + "|" + std::to_string(crc) +
           "\n";
  }
  return out;
}

// The same listing from olefile, for every library under root.
constexpr char kOlefileListing[] = R"PY(
import olefile, os, sys
lines = []
for folder, _, files in os.walk(sys.argv[1]):
    for f in files:
        if not f.endswith('.kvsl'):
            continue
        path = os.path.join(folder, f)
        ole = olefile.OleFileIO(path)
        for entry in ole.listdir():
            data = ole.openstream(entry).read()
            crc = 0
            for b in data:
                crc = (crc * 31 + b) & 0xFFFFFFFF
            lines.append('%s|%s|%d|%d' % (os.path.relpath(path, sys.argv[1]), '/'.join(entry),
                                          len(data), crc))
        ole.close()
print('\n'.join(sorted(lines)))
)PY";

std::string RunOlefile(const std::string& root) {
  // The script is written into the folder being walked, but its name doesn't end in .kvsl, so the
  // walk passes over it.
  std::string script = root + "/listing.py";
  FILE* f = std::fopen(script.c_str(), "w");
  std::fputs(kOlefileListing, f);
  std::fclose(f);
  std::string command = "/usr/bin/python3 '" + script + "' '" + root + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char chunk[4096];
  // All output is read before pclose waits for python3. A nonzero exit fails the test and shows
  // the output.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  return out;
}

int LibraryIndex(const CLibraryStore& store, const std::string& path) {
  // Exact string match against the store's paths; -1 when the library is not listed.
  for (int i = 0; i < store.GetLibraryCount(); ++i)
    if (path == store.GetLibraryPath(i)) return i;
  return -1;
}

// Runs op on the libraries of folder; true when it reported success. ready runs once the
// libraries are read (and the pictures to copy fetched), just before the writes.
bool RunOperation(Operation op, const std::string& folder, const std::string& drawing,
                  const std::function<void()>& ready) {
  MessageCapture messages;
  CLibraryStore store;
  store.ScanFolder(folder.c_str());
  int source = LibraryIndex(store, folder + "/Source.kvsl");
  int dest = LibraryIndex(store, folder + "/Dest.kvsl");
  if (source < 0 || dest < 0) return false;
  store.LoadSymbols(source);
  int stored = 0;
  int raw = 0;
  // Copy takes symbol 0 and move takes symbol 3. Their pictures are fetched here, before ready
  // installs the hook, so the fetching happens before counting starts.
  if (op == Operation::kCopy || op == Operation::kMove) {
    if (store.GetPicture(source, op == Operation::kCopy ? 0 : 3, &stored, &raw) == nullptr)
      return false;
  }
  // From here on, file changes are counted and, when asked for, a file-size limit applies.
  ready();
  switch (op) {
    case Operation::kSave:
      store.SetSymbolName(source, 0, "Renamed symbol");
      store.SetSymbolDescription(source, 1, "Described");
      store.DeleteSymbol(source, 2);
      store.SetLibraryDescription(source, "Saved source");
      store.SaveLibrary(source);
      // A save that worked leaves the library unmodified.
      return !store.IsLibraryModified(source);
    case Operation::kCopy:
      return CopySymbolToLibrary(&store, dest, source, 0) == 1;
    case Operation::kMove: {
      // The source symbol is deleted only after a successful copy, and the source is saved either
      // way.
      bool copied = CopySymbolToLibrary(&store, dest, source, 3) == 1;
      if (copied) store.DeleteSymbol(source, 3);
      store.SaveLibrary(source);
      return copied && !store.IsLibraryModified(source);
    }
    case Operation::kAdd:
      return AddSymbolsFromDrawing(&store, dest, drawing.c_str()) == 1;
  }
  return false;
}

int killAt = 0;
int events = 0;

// Called for each file change once installed. At change number killAt the process leaves at once
// through _exit, skipping destructors and buffered output as a kill would. killAt 0 never matches,
// since events is at least 1 here.
void CountEvent(cfb::FileEvent) {
  if (++events == killAt) _exit(kKilledStatus);
}

// Runs op in a child that dies before its change number killAt (0: never). The child's exit
// status: kKilledStatus, else 0 when the operation reported success, 1 when it reported a
// failure. The event count comes back through count when asked.
int RunChild(Operation op, const std::string& folder, const std::string& drawing, int kill,
             rlim_t sizeLimit = RLIM_INFINITY, int* count = nullptr) {
  // The pipe carries the event count back from the child. A killed child never writes it, so the
  // parent's read finds end of file and leaves count alone.
  int channel[2];
  if (pipe(channel) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    bool succeeded = RunOperation(op, folder, drawing, [&] {
      if (sizeLimit != RLIM_INFINITY) {
        // With SIGXFSZ ignored, a write past the limit fails with an error the code has to handle,
        // rather than ending the process by signal.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{sizeLimit, sizeLimit};
        // The limit is set only now, after the libraries are read, and then holds for every file
        // the child writes.
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // These are the child's own copies of the globals, reset for this run; the parent's copies
      // are never touched.
      killAt = kill;
      events = 0;
      cfb::SetFileEventHook(CountEvent);
    });
    cfb::SetFileEventHook(nullptr);
    ssize_t written = write(channel[1], &events, sizeof events);
    // Exit 0 needs both a complete write of the count and a reported success.
    _exit(written == sizeof events && succeeded ? 0 : 1);
  }
  // The parent closes its write end so that read returns end of file once the child is gone.
  close(channel[1]);
  int status = 0;
  // Waiting first is fine, since the count fits easily in the pipe's buffer and the child never
  // blocks on it.
  waitpid(pid, &status, 0);
  int reported = 0;
  if (read(channel[0], &reported, sizeof reported) == sizeof reported && count != nullptr)
    *count = reported;
  close(channel[0]);
  // -1 when the child did not exit normally, for instance on a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WriteSafety : public testing::Test {
 protected:
  // Builds, once for all tests, a base folder with two libraries filled from drawings: Source from
  // six Part blocks of growing size, and Dest from Door, Window and Stair. Added.dxf is what the
  // add operation imports, and its Window shares a name with a symbol in Dest.
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(RegisterDrawingComponents()));
    root_ = new TempFolder;
    const std::string base = root_->File("base");
    fs::create_directory(base);
    const std::string sourceDrawing = root_->File("Source.dxf");
    const std::string destDrawing = root_->File("Dest.dxf");
    std::vector<DxfBlock> sourceBlocks;
    for (int i = 0; i < 6; ++i)
      sourceBlocks.push_back(CrossedBox("Part " + std::to_string(i), 100 + 20 * i, 60 + 10 * i));
    ASSERT_TRUE(WriteDxf(sourceDrawing, sourceBlocks));
    ASSERT_TRUE(WriteDxf(destDrawing, {CrossedBox("Door", 200, 100), CrossedBox("Window", 90, 300),
                                       CrossedBox("Stair", 300, 300)}));
    ASSERT_TRUE(WriteDxf(root_->File("Added.dxf"),
                         {CrossedBox("Lamp", 40, 80), CrossedBox("Window", 120, 240),
                          CrossedBox("Table", 150, 90)}));
    ASSERT_TRUE(CreateEmptyLibrary(base + "/Source.kvsl", "Source"));
    ASSERT_TRUE(CreateEmptyLibrary(base + "/Dest.kvsl", "Dest"));
    MessageCapture messages;
    CLibraryStore store;
    store.ScanFolder(base.c_str());
    ASSERT_EQ(AddSymbolsFromDrawing(&store, LibraryIndex(store, base + "/Source.kvsl"),
                                    sourceDrawing.c_str()),
              1);
    ASSERT_EQ(AddSymbolsFromDrawing(&store, LibraryIndex(store, base + "/Dest.kvsl"),
                                    destDrawing.c_str()),
              1);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // A fresh copy of the two libraries.
  static std::string FreshFolder(const std::string& name) {
    const std::string folder = root_->File(name);
    // Any earlier folder of this name is removed first, so a reused name such as full starts again
    // from the base bytes.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* library : kLibraries)
      fs::copy_file(root_->File("base") + "/" + library, folder + "/" + library);
    return folder;
  }

  // A library that fails to open or fails its checks fails the test and is left out of the map, so
  // later comparisons see it as missing.
  static std::map<std::string, Elements> ReadAll(const std::string& folder) {
    std::map<std::string, Elements> all;
    for (const char* library : kLibraries) {
      std::string fault;
      std::optional<Elements> elements = ReadElements(folder + "/" + library, &fault);
      EXPECT_TRUE(elements.has_value()) << folder << "/" << library << ": " << fault;
      if (elements) all[library] = *elements;
    }
    return all;
  }

  // Every element holds its old or its new bytes (an untouched one: both are the same).
  static void ExpectOldOrNew(const std::map<std::string, Elements>& before,
                             const std::map<std::string, Elements>& after,
                             const std::map<std::string, Elements>& now, const std::string& where) {
    for (const char* library : kLibraries) {
      std::set<std::string> names;
      // Names are gathered from all three states, so an element that appeared, vanished or stayed
      // is checked either way.
      for (const auto* state : {&before, &after, &now})
        if (state->count(library))
          for (const auto& [name, bytes] : state->at(library)) names.insert(name);
      for (const std::string& name : names) {
        // nullopt stands for an absent element. An element absent both before and now counts as
        // old, and one present only in after counts as new; one present now but in neither fails.
        auto value = [&](const std::map<std::string, Elements>& state) {
          std::optional<std::vector<std::uint8_t>> bytes;
          if (state.count(library) && state.at(library).count(name))
            bytes = state.at(library).at(name);
          return bytes;
        };
        EXPECT_TRUE(value(now) == value(before) || value(now) == value(after))
            << where << ": " << library << " " << name;
      }
    }
  }

  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
  static TempFolder* root_;
};

TempFolder* WriteSafety::root_ = nullptr;

TEST_F(WriteSafety, AKillAtAnyChangeLeavesEveryLibraryOldOrNew) {
  const std::string drawing = root_->File("Added.dxf");
  const std::map<std::string, Elements> before = ReadAll(FreshFolder("before"));
  std::string engineListing;
  for (Operation op : {Operation::kSave, Operation::kCopy, Operation::kMove, Operation::kAdd}) {
    const std::string done = FreshFolder(std::string("done-") + NameOf(op));
    int total = 0;
    // A run with no kill gives the total number of changes and the after state.
    ASSERT_EQ(RunChild(op, done, drawing, 0, RLIM_INFINITY, &total), 0) << NameOf(op);
    ASSERT_GT(total, 0) << NameOf(op);
    const std::map<std::string, Elements> after = ReadAll(done);
    // The operation must change something, or old and new could not be told apart.
    ASSERT_NE(after, before) << NameOf(op);
    const int points = std::min(total, kKillPointsPerOperation);
    for (int i = 0; i < points; ++i) {
      // Kill points are spread from change 1 to change total. Example with total 100 and points
      // 30: i = 0 gives 1, i = 1 gives 1 + 99 / 29 = 4, and i = 29 gives 100. The max keeps the
      // divisor at 1 when points is 1.
      const int kill =
          1 + static_cast<int>(static_cast<long>(i) * (total - 1) / std::max(points - 1, 1));
      const std::string where = std::string(NameOf(op)) + " killed before change " +
                                std::to_string(kill) + " of " + std::to_string(total);
      const std::string folder =
          FreshFolder(std::string("runs/") + NameOf(op) + "-" + std::to_string(kill));
      // The child must die at this change; kill never exceeds total, which was counted from the
      // same starting bytes.
      ASSERT_EQ(RunChild(op, folder, drawing, kill), kKilledStatus) << where;
      const std::map<std::string, Elements> now = ReadAll(folder);
      ExpectOldOrNew(before, after, now, where);
      if (op == Operation::kMove) {
        // The moved symbol is in the source or in the destination.
        const std::string moved = "Symbol Library/Part 3";
        EXPECT_TRUE(now.at("Source.kvsl").count(moved) || now.at("Dest.kvsl").count(moved))
            << where;
      }
      // Every library is listed by the store.
      CLibraryStore store;
      store.ScanFolder(folder.c_str());
      EXPECT_EQ(store.GetLibraryCount(), 2) << where;
      // Each library's listing is labelled run folder/library, the relative path that olefile
      // reports.
      for (const auto& [library, elements] : now)
        engineListing +=
            Listing(std::string(NameOf(op)) + "-" + std::to_string(kill) + "/" + library, elements);
    }
  }
  // olefile reads every library left behind exactly as the engine does.
  std::string olefileListing = RunOlefile(root_->File("runs"));
  std::vector<std::string> lines;
  // The lines are split and sorted, because the engine listing goes run by run while the script
  // sorts all its lines.
  for (std::size_t at = 0, end; (end = engineListing.find('\n', at)) != std::string::npos;
       at = end + 1)
    lines.push_back(engineListing.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line + "\n";
  EXPECT_EQ(olefileListing, sorted);
}

TEST_F(WriteSafety, AFullDiskIsReportedAndLeavesTheLibraryAsItWas) {
  const std::string drawing = root_->File("Added.dxf");
  const std::map<std::string, Elements> before = ReadAll(FreshFolder("before"));
  // Bytes allowed past the end of the library written: none, a sector, a little, a lot.
  const rlim_t extras[] = {0, 512, 8192, 1 << 20};
  for (Operation op : {Operation::kSave, Operation::kCopy, Operation::kMove, Operation::kAdd}) {
    const std::string done = FreshFolder(std::string("done-") + NameOf(op));
    ASSERT_EQ(RunChild(op, done, drawing, 0), 0) << NameOf(op);
    const std::map<std::string, Elements> after = ReadAll(done);
    for (rlim_t extra : extras) {
      const std::string folder = FreshFolder("full");
      // The library the operation writes first.
      const rlim_t size =
          fs::file_size(folder + (op == Operation::kSave ? "/Source.kvsl" : "/Dest.kvsl"));
      const std::string where =
          std::string(NameOf(op)) + " with " + std::to_string(extra) + " bytes to spare";
      // The limit is the first-written library's present size plus extra, so with extra 0 that
      // file can't grow at all.
      const int status = RunChild(op, folder, drawing, 0, size + extra);
      // Neither a kill by signal nor a crash is allowed: the child must report success or failure.
      ASSERT_TRUE(status == 0 || status == 1) << where;
      const std::map<std::string, Elements> now = ReadAll(folder);
      if (status == 1) {
        // A failure reported: what it would have replaced is still there. (A move whose copy
        // succeeded may have put the symbol in the destination; the source keeps it.)
        if (op == Operation::kMove)
          EXPECT_EQ(now.at("Source.kvsl"), before.at("Source.kvsl")) << where;
        else
          EXPECT_EQ(now, before) << where;
      } else {
        // A success must leave exactly the state of the unlimited run.
        EXPECT_EQ(now, after) << where;
      }
      // This runs in both cases, and for a failed move it is the only check on Dest.
      ExpectOldOrNew(before, after, now, where);
      if (extra == 0) EXPECT_EQ(status, 1) << where << ": a write that can't fit is reported";
    }
  }
}

}  // namespace
