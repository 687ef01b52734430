// The commit seen from the disk, change by change, over random edits and many commits: no write
// touches a sector that the last committed header reaches (through its FAT, DIFAT, mini FAT,
// directory or any chain), the header is written only right after a sync and is synced at once,
// and each new header shows exactly the edits made. Small files, a version 4 file, and files
// large enough to need DIFAT sectors.
#include <cstring>
#include <map>
#include <random>

#include "platform/storage/objects.h"
#include "tests/platform/storage/storage_test_util.h"

namespace {

using Model = std::map<std::string, std::vector<std::uint8_t>>;

constexpr std::uint32_t kFree = 0xFFFFFFFF;

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void Put16(std::vector<std::uint8_t>* b, std::size_t at, std::uint16_t v) {
  (*b)[at] = static_cast<std::uint8_t>(v);
  (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The sectors the header in bytes reaches: the FAT's and DIFAT's own sectors and every sector
// its FAT calls in use (which covers the directory, the mini FAT, the mini stream and every
// stream). Read here without the engine.
std::vector<bool> ReachedSectors(const std::vector<std::uint8_t>& b) {
  std::vector<bool> reached;
  if (b.size() < 512) return reached;  // nothing committed yet
  const std::size_t size = std::size_t{1} << (b[30] | b[31] << 8);
  const std::uint32_t fatCount = U32(b, 44);
  std::vector<std::uint32_t> tables;  // FAT and DIFAT sectors
  std::vector<std::uint32_t> fat;
  for (std::uint32_t i = 0; i < fatCount && i < 109; ++i) fat.push_back(U32(b, 76 + 4 * i));
  for (std::uint32_t difat = U32(b, 68); fat.size() < fatCount;) {
    std::size_t at = (static_cast<std::size_t>(difat) + 1) * size;
    if (at + size > b.size()) break;
    tables.push_back(difat);
    for (std::size_t i = 0; i + 1 < size / 4 && fat.size() < fatCount; ++i)
      fat.push_back(U32(b, at + 4 * i));
    difat = U32(b, at + size - 4);
  }
  for (std::uint32_t id : fat) {
    tables.push_back(id);
    std::size_t at = (static_cast<std::size_t>(id) + 1) * size;
    for (std::size_t i = 0; i < size / 4; ++i)
      reached.push_back(at + size <= b.size() && U32(b, at + 4 * i) != kFree);
  }
  for (std::uint32_t id : tables) {
    if ((static_cast<std::size_t>(id) + 1) * size >= b.size()) continue;  // not in the file
    if (id >= reached.size()) reached.resize(id + 1, false);
    reached[id] = true;
  }
  return reached;
}

Model Decode(const std::vector<std::uint8_t>& bytes, std::string* fault) {
  Model model;
  ComPtr<IStorage> root;
  HRESULT hr = StgOpenStorageOnBytes(bytes, kRead, root.Put());
  *fault = hr == S_OK ? CheckStorageInvariants(root.Get()) : "open " + std::to_string(hr);
  if (!fault->empty()) return model;
  ComPtr<IEnumSTATSTG> list;
  root->EnumElements(0, nullptr, 0, list.Put());
  STATSTG stat;
  while (list->Next(1, &stat, nullptr) == S_OK) {
    std::string name = WideToAnsi(stat.pwcsName, CP_UTF8);
    CoTaskMemFree(stat.pwcsName);
    model[name] = GetStream(root.Get(), name);
  }
  return model;
}

// Memory under the engine that checks every change against the last committed header.
class WatchedDisk final : public cfb::Backing {
 public:
  WatchedDisk(std::vector<std::uint8_t>* bytes, const Model* pending, int* faults)
      : bytes_(bytes),
        pending_(pending),
        faults_(faults),
        reached_(ReachedSectors(*bytes)),
        // A new file is made with 512-byte sectors (its header comes last).
        sectorSize_(bytes->size() < 512 ? 512
                                        : std::uint64_t{1} << ((*bytes)[30] | (*bytes)[31] << 8)) {}

  HRESULT Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < count; ++i)
      out[i] = offset + i < bytes_->size() ? (*bytes_)[offset + i] : 0;
    return S_OK;
  }
  HRESULT Write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    const std::uint64_t size = SectorSize();
    if (offset < size) {
      if (offset + count > size) Fault("a write across the header");
      if (last_ != kSync) Fault("the header written before the tables were synced");
    } else {
      if (last_ == kHeader) Fault("a write after the header before it was synced");
      for (std::uint64_t id = offset / size - 1; id <= (offset + count - 1) / size - 1; ++id)
        if (id < reached_.size() && reached_[id])
          Fault("sector " + std::to_string(id) + " of the committed state written");
    }
    if (offset + count > bytes_->size()) bytes_->resize(offset + count);
    std::memcpy(bytes_->data() + offset, buffer, count);
    last_ = offset < size ? kHeader : kWrite;
    return S_OK;
  }
  std::uint64_t Size() const override { return bytes_->size(); }
  HRESULT Reserve(std::uint64_t size) override {
    if (last_ == kHeader) Fault("the file grown after the header before it was synced");
    if (size > bytes_->size()) bytes_->resize(size);
    return S_OK;
  }
  HRESULT Trim(std::uint64_t size) override {
    if (last_ == kHeader) Fault("the file cut after the header before it was synced");
    for (std::size_t id = size / SectorSize(); id < reached_.size(); ++id)
      if (reached_[id]) Fault("the file cut before committed sector " + std::to_string(id));
    if (size < bytes_->size()) bytes_->resize(size);
    return S_OK;
  }
  HRESULT Sync() override {
    if (last_ == kHeader) {
      // The new header is durable: it must show the edits, and it is what is protected now.
      std::string fault;
      if (Decode(*bytes_, &fault) != *pending_) Fault("the new header shows other data " + fault);
      reached_ = ReachedSectors(*bytes_);
    }
    last_ = kSync;
    return S_OK;
  }
  bool Writable() const override { return true; }

 private:
  enum Event { kNone, kWrite, kSync, kHeader };
  std::uint64_t SectorSize() const { return sectorSize_; }
  void Fault(const std::string& what) {
    if ((*faults_)++ < 5) ADD_FAILURE() << what;
  }

  std::vector<std::uint8_t>* bytes_;
  const Model* pending_;
  int* faults_;
  std::vector<bool> reached_;
  std::uint64_t sectorSize_;
  Event last_ = kNone;
};

// An empty version 4 file: the header sector, the FAT in sector 0, the directory in sector 1.
std::vector<std::uint8_t> EmptyVersionFour() {
  std::vector<std::uint8_t> b(3 * 4096, 0);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(b.data(), signature, sizeof signature);
  for (auto [at, value] : {std::pair{24, 0x3E}, {26, 4}, {28, 0xFFFE}, {30, 12}, {32, 6}})
    Put16(&b, at, static_cast<std::uint16_t>(value));
  for (auto [at, value] :
       {std::pair{40u, 1u}, {44, 1}, {48, 1}, {56, 4096}, {60, 0xFFFFFFFE}, {68, 0xFFFFFFFE}})
    Put32(&b, at, value);
  for (int i = 0; i < 109; ++i) Put32(&b, 76 + 4 * i, i == 0 ? 0 : kFree);
  for (int i = 0; i < 1024; ++i)
    Put32(&b, 4096 + 4 * i, i == 0 ? 0xFFFFFFFD : i == 1 ? 0xFFFFFFFE : kFree);
  for (int k = 0; k < 32; ++k)
    for (int field : {68, 72, 76}) Put32(&b, 8192 + 128 * k + field, kFree);
  const std::u16string name = u"Root Entry";
  for (std::size_t i = 0; i < name.size(); ++i) Put16(&b, 8192 + 2 * i, name[i]);
  Put16(&b, 8192 + 64, 22);
  b[8192 + 66] = 5;  // root
  b[8192 + 67] = 1;  // black
  Put32(&b, 8192 + 116, 0xFFFFFFFE);
  return b;
}

struct Case {
  const char* what;
  unsigned seed;
  int opens;
  bool version4;
  std::size_t large;  // streams "s0" and "s1" take sizes from large to twice that
};

TEST(CommitProtocol, NoWriteTouchesTheCommittedStateAndTheHeaderIsSyncedOnBothSides) {
  const Case cases[] = {
      {"small", 1, 40, false, 0},
      {"version 4", 2, 15, true, 0},
      {"DIFAT sectors", 3, 12, false, 4u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(c.seed);
    std::vector<std::uint8_t> disk;
    Model model;
    Model pending;
    int faults = 0;
    if (c.version4) {
      disk = EmptyVersionFour();
    } else {
      std::unique_ptr<cfb::CompoundFile> file;
      ASSERT_EQ(
          cfb::CompoundFile::Create(std::make_unique<WatchedDisk>(&disk, &pending, &faults), &file),
          S_OK);
    }
    for (int open = 0; open < c.opens && faults == 0; ++open) {
      std::unique_ptr<cfb::CompoundFile> file;
      ASSERT_EQ(
          cfb::CompoundFile::Open(std::make_unique<WatchedDisk>(&disk, &pending, &faults), &file),
          S_OK);
      ComPtr<IStorage> root(new cfb::StorageObject(std::move(file), 0, kReadWrite), false);
      int edits = 1 + static_cast<int>(random() % 8);
      for (int e = 0; e < edits; ++e) {
        if (random() % 6 == 0) {
          pending = model;
          ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        }
        std::string name = "s" + std::to_string(random() % 40);
        int kind = static_cast<int>(random() % 6);
        if (kind == 0 && model.count(name)) {
          ASSERT_EQ(root->DestroyElement(W(name).c_str()), S_OK);
          model.erase(name);
          continue;
        }
        std::size_t size = random() % 3 == 0 ? random() % 20000 : random() % 3000;
        if (c.large != 0 && (name == "s0" || name == "s1")) size = c.large + random() % c.large;
        if (kind <= 2 || !model.count(name)) {
          model[name] = Pattern(size, static_cast<unsigned>(random()));
          ASSERT_EQ(PutStream(root.Get(), name, model[name]), S_OK);
          continue;
        }
        ComPtr<IStream> stream;
        ASSERT_EQ(root->OpenStream(W(name).c_str(), nullptr, kReadWrite, 0, stream.Put()), S_OK);
        std::vector<std::uint8_t>& bytes = model[name];
        if (kind == 3) {
          ULARGE_INTEGER newSize{};
          newSize.QuadPart = size;
          ASSERT_EQ(stream->SetSize(newSize), S_OK);
          bytes.resize(size, 0);
          continue;
        }
        // Overwrite a range that may run past the end.
        std::size_t at = bytes.empty() ? 0 : random() % bytes.size();
        std::vector<std::uint8_t> piece = Pattern(random() % 6000, static_cast<unsigned>(random()));
        LARGE_INTEGER move{};
        move.QuadPart = static_cast<LONGLONG>(at);
        ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
        ASSERT_EQ(WriteAll(stream.Get(), piece), S_OK);
        if (bytes.size() < at + piece.size()) bytes.resize(at + piece.size());
        std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      }
      pending = model;
      root.Reset();  // the release commits the rest
      std::string fault;
      ASSERT_EQ(Decode(disk, &fault), model) << "open " << open << ": " << fault;
    }
    if (c.large != 0) EXPECT_GT(U32(disk, 72), 0u) << "no DIFAT sector was needed";
  }
}

// Counts the reads made of a file held in memory.
class CountedDisk final : public cfb::Backing {
 public:
  CountedDisk(const std::vector<std::uint8_t>& bytes, int* reads)
      : disk_(cfb::MakeMemoryBacking(bytes, true)), reads_(reads) {}
  HRESULT Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    ++*reads_;
    return disk_->Read(offset, buffer, count);
  }
  HRESULT Write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    return disk_->Write(offset, buffer, count);
  }
  std::uint64_t Size() const override { return disk_->Size(); }
  HRESULT Reserve(std::uint64_t size) override { return disk_->Reserve(size); }
  HRESULT Trim(std::uint64_t size) override { return disk_->Trim(size); }
  HRESULT Sync() override { return S_OK; }
  bool Writable() const override { return true; }

 private:
  std::unique_ptr<cfb::Backing> disk_;
  int* reads_;
};

// A file committed in many small steps (each moves the few table sectors it changed) keeps its
// tables in a few runs, which an open reads in as many calls; the commits that gather a scattered
// table keep to the protocol like any other.
TEST(CommitProtocol, TablesOfAFileCommittedInSmallStepsStayInAFewRuns) {
  std::vector<std::uint8_t> disk;
  Model model;
  Model pending;
  int faults = 0;
  std::mt19937 random(5);
  for (int open = 0; open < 60 && faults == 0; ++open) {
    std::unique_ptr<cfb::CompoundFile> file;
    auto watched = std::make_unique<WatchedDisk>(&disk, &pending, &faults);
    ASSERT_EQ(open == 0 ? cfb::CompoundFile::Create(std::move(watched), &file)
                        : cfb::CompoundFile::Open(std::move(watched), &file),
              S_OK);
    ComPtr<IStorage> root(new cfb::StorageObject(std::move(file), 0, kReadWrite), false);
    // First 150 symbols, then one made or replaced per commit, each with a picture-sized stream.
    for (int i = 0; i < (open == 0 ? 150 : 1); ++i) {
      std::string name = "symbol " + std::to_string(open == 0 ? i : random() % 200);
      model[name] = Pattern(100 + random() % 200, static_cast<unsigned>(random()));
      ASSERT_EQ(PutStream(root.Get(), name, model[name]), S_OK);
      model["picture " + name] = Pattern(8000, static_cast<unsigned>(random()));
      ASSERT_EQ(PutStream(root.Get(), "picture " + name, model["picture " + name]), S_OK);
    }
    pending = model;
  }
  std::string fault;
  ASSERT_EQ(Decode(disk, &fault), model) << fault;
  int reads = 0;
  std::unique_ptr<cfb::CompoundFile> file;
  ASSERT_EQ(cfb::CompoundFile::Open(std::make_unique<CountedDisk>(disk, &reads), &file), S_OK);
  // Scattered, the tables took over 80 reads here; gathered, about 30.
  EXPECT_LE(reads, 45) << reads;
}

}  // namespace
