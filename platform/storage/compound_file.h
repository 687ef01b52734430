// The compound file engine: one open file, its tables and directory in memory.
//
// Changes are kept until a commit, which is atomic: a commit never overwrites a sector that the
// last committed header reaches. Stream data goes to free or appended sectors as it is written
// (a committed sector is copied first); the commit places every changed table sector (FAT,
// DIFAT, mini FAT, directory) in new sectors (free ones, or appended), syncs, then writes the one
// header sector that switches to them and syncs again. The old version's sectors are free in the
// new FAT. A kill or a full disk at any point leaves the last committed state.
//
// Invariants after every commit (CheckInvariants tests them):
//  1. The header's counts and first sectors match the FAT, DIFAT, mini FAT and directory
//     chains; the DIFAT lists exactly the sectors marked kFatSect, DIFAT sectors are kDifSect.
//  2. Every sector other than FAT and DIFAT sectors is free or on exactly one chain: the
//     directory, the mini FAT, the mini stream, or one stream of at least the cutoff.
//  3. Every mini sector is free or on exactly one chain of a stream below the cutoff, and lies
//     inside the mini stream.
//  4. A stream's chain holds exactly the sectors its size needs.
//  5. Every entry in use is reached once from the root; each storage's children form a sorted,
//     balanced red-black tree with unique names.
//  6. The file is long enough to hold every sector in use.
// Between commits, the sectors in use at the last commit are pinned: never written, never
// handed out again, even once freed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/storage/backing.h"
#include "platform/storage/dir_tree.h"
#include "platform/storage/fat.h"
#include "platform/storage/header.h"

namespace cfb {

// The sectors (or mini sectors) of one stream, kept by the object that reads and writes it.
struct StreamChain {
  bool loaded = false;
  bool mini = false;
  std::vector<std::uint32_t> sectors;
};

class CompoundFile {
 public:
  static HRESULT Create(std::unique_ptr<Backing> backing, std::unique_ptr<CompoundFile>* out);
  static HRESULT Open(std::unique_ptr<Backing> backing, std::unique_ptr<CompoundFile>* out);
  ~CompoundFile();

  bool Writable() const { return backing_->Writable(); }
  const DirEntry& Entry(std::uint32_t id) const { return dir_.at(id); }
  Directory& dir() { return dir_; }
  const Directory& dir() const { return dir_; }

  // Elements. CreateElement adds an empty stream or storage under storage (the name must be
  // free); DestroyElement removes an element and everything under it.
  HRESULT CreateElement(std::uint32_t storage, const std::u16string& name, std::uint8_t type,
                        std::uint32_t* id);
  HRESULT DestroyElement(std::uint32_t storage, std::uint32_t id);
  std::uint32_t Find(std::uint32_t storage, std::u16string_view name) const {
    return dir_.Find(storage, name);
  }

  // Stream data. The chain is loaded (and its damage found) on first use.
  HRESULT ReadStream(std::uint32_t id, StreamChain* chain, std::uint64_t offset, void* buffer,
                     std::size_t count, std::size_t* read);
  HRESULT WriteStream(std::uint32_t id, StreamChain* chain, std::uint64_t offset,
                      const void* buffer, std::size_t count);
  // Grows with zeros or shortens; moves the data between the mini stream and sectors as the
  // size crosses the cutoff.
  HRESULT SetStreamSize(std::uint32_t id, StreamChain* chain, std::uint64_t size);
  HRESULT LoadChain(std::uint32_t id, StreamChain* chain);
  // Where the stream's first byte lies in the file, for reading many streams in file order;
  // UINT64_MAX for an empty stream or a start that lies outside the file's sectors.
  std::uint64_t DataPlace(std::uint32_t id) const;

  // Elements held open by an object: a second open is refused, destroying one too.
  bool IsOpen(std::uint32_t id) const { return open_.count(id) != 0; }
  void MarkOpen(std::uint32_t id) { open_.insert(id); }
  void MarkClosed(std::uint32_t id) { open_.erase(id); }
  bool SubtreeHasOpen(std::uint32_t id) const {
    return !open_.empty() && AnyInSubtree(id, [this](std::uint32_t e) { return IsOpen(e); });
  }
  // True when test holds for id or any element below it.
  bool AnyInSubtree(std::uint32_t id, const std::function<bool(std::uint32_t)>& test) const;

  // Makes every change so far the file's committed state (see above). After a failed write
  // nothing more is written: every later change and commit is refused with the same error, and
  // the file keeps its last committed state.
  HRESULT Commit();
  HRESULT failure() const { return failure_; }

  // Empty when the invariants above hold, else what is wrong.
  std::string CheckInvariants();

  // Host file facts for Stat and for deletion on release.
  std::string path;
  bool deleteOnRelease = false;

 private:
  explicit CompoundFile(std::unique_ptr<Backing> backing, const Header& header);

  std::uint32_t SectorSize() const { return header_.SectorSize(); }
  std::uint64_t SectorOffset(std::uint32_t id) const {
    return (static_cast<std::uint64_t>(id) + 1) << header_.sectorShift;
  }
  bool IsVersion3() const { return header_.majorVersion == kVersion3; }

  // Loading (compound_file.cpp, difat.cpp, mini_fat.cpp).
  HRESULT Load();
  HRESULT LoadFatSectorList();
  HRESULT LoadDirectory();
  HRESULT LoadMiniFat();
  // A file opened for reading loads FAT and mini FAT sectors as chains reach them; anything
  // that allocates needs the whole tables (loaded at open when the file is writable).
  HRESULT LoadWholeTables();
  // Loads table sector index of table (which lives at where[index]) with the unloaded ones
  // after it that lie next to it in the file, in one read.
  HRESULT LoadTableSectors(AllocTable* table, const std::vector<std::uint32_t>& where,
                           std::uint32_t index);
  HRESULT WalkFat(std::uint32_t start, std::uint64_t maxCount, std::vector<std::uint32_t>* chain);
  HRESULT WalkMiniFat(std::uint32_t start, std::uint64_t maxCount,
                      std::vector<std::uint32_t>* chain);
  // Reads the sectors ids in order into bytes, one read per run of consecutive sectors.
  HRESULT ReadSectors(const std::vector<std::uint32_t>& ids, std::vector<std::uint8_t>* bytes);
  // Writes at offset after reserving the space up to its end.
  HRESULT WriteData(std::uint64_t offset, const void* bytes, std::size_t count);

  // Sector allocation (difat.cpp).
  HRESULT AllocateSector(std::uint32_t* id);
  void GrowFat();
  void PinChain(const std::vector<std::uint32_t>& chain);
  std::size_t DifatSectorsNeeded() const;
  void EncodeDifatSector(const std::vector<std::uint32_t>& fatSectors,
                         const std::vector<std::uint32_t>& difatSectors, std::size_t index,
                         std::uint8_t* bytes) const;

  // Commit (commit.cpp). A table sector to place: entry index of list.
  struct TableSlot {
    std::vector<std::uint32_t>* list;
    std::size_t index;
    std::uint32_t& id() const { return (*list)[index]; }
  };
  bool HasChanges() const;
  HRESULT PlaceTables();
  HRESULT PlaceSlots(const std::vector<TableSlot>& slots);
  // The free place right after the sector before the slot in its table (or right before the one
  // after it), else kUnplaced: a sector changed in two commits in a row goes back where it was,
  // and its table keeps its runs.
  std::uint32_t HomeOf(const TableSlot& slot) const;
  void CollectSlots(std::vector<std::uint32_t>* sectors, const DirtySet& dirty,
                    std::vector<TableSlot>* slots) const;
  void CollectDifatSlots(std::vector<TableSlot>* slots);
  void MarkTableSectors();
  void LinkChain(const std::vector<std::uint32_t>& chain);
  HRESULT WriteTables();
  HRESULT WriteHeader();
  void CloseCommit();

  // Mini sectors (mini_fat.cpp).
  HRESULT AllocateMiniSector(std::uint32_t* id);
  HRESULT GrowMiniStream(std::uint64_t bytes);
  HRESULT TakeMiniStreamSector(std::uint32_t* id);
  void ReleaseMiniReserve();
  HRESULT MiniSectorOffset(std::uint32_t mini, std::uint64_t* offset) const;

  // Stream data (stream.cpp).
  HRESULT ResizeChain(std::uint32_t id, StreamChain* chain, std::uint64_t size);
  HRESULT ReadChain(const StreamChain& chain, std::uint64_t offset, void* buffer,
                    std::size_t count);
  HRESULT WriteChain(std::uint32_t id, StreamChain* chain, std::uint64_t offset, const void* buffer,
                     std::size_t count);
  HRESULT CopyOnWrite(std::vector<std::uint32_t>* sectors, std::size_t index, std::uint32_t owner,
                      std::uint32_t within, const std::uint8_t* bytes, std::size_t count);
  HRESULT ReadPinned(std::uint32_t id, std::uint8_t* bytes);
  HRESULT Relocate(std::vector<std::uint32_t>* sectors, std::size_t index, std::uint32_t owner,
                   std::uint32_t* moved);
  HRESULT Resize(std::uint32_t id, StreamChain* chain, std::uint64_t size);
  HRESULT ZeroFill(std::uint32_t id, StreamChain* chain, std::uint64_t from, std::uint64_t to);

  // Directory entries (compound_file.cpp).
  void AllocateEntry(std::uint32_t* id);
  void FreeStreamSectors(std::uint32_t id);

  // A table sector that has no place in the file yet (placed at the next commit).
  static constexpr std::uint32_t kUnplaced = kFreeSect;

  std::unique_ptr<Backing> backing_;
  Header header_;
  AllocTable fat_;  // its pinned ids are the sectors in use at the last commit
  std::vector<std::uint32_t> fatSectors_;    // where each FAT sector lives (the DIFAT)
  std::vector<std::uint32_t> difatSectors_;  // the DIFAT's own sectors
  // The lists as the last commit wrote them.
  std::vector<std::uint32_t> committedFatSectors_;
  std::vector<std::uint32_t> committedDifatSectors_;
  std::array<std::uint8_t, kHeaderSize> writtenHeader_{};  // what the file's header holds
  std::uint32_t sectorLimit_ = 0;  // sectors the file holds or this engine allocated
  std::uint64_t openedSize_ = 0;   // the file's size before this engine reserved any space
  bool dataWritten_ = false;       // stream bytes written since the last commit
  AllocTable miniFat_;
  std::vector<std::uint32_t> miniFatChain_;
  std::vector<std::uint32_t> miniStream_;  // the root's chain: the mini stream's sectors
  std::uint64_t miniStreamSize_ = 0;
  // Sectors set aside for the mini stream to grow into, so that it stays contiguous: ids
  // [miniReserveNext_, miniReserveEnd_), marked kEndOfChain until taken.
  std::uint32_t miniReserveNext_ = 0;
  std::uint32_t miniReserveEnd_ = 0;
  Directory dir_;
  std::vector<std::uint32_t> dirChain_;
  std::set<std::uint32_t> open_;
  HRESULT failure_ = S_OK;
  // Sectors of the directory, the mini FAT and the FAT moved since the table was last gathered
  // into few runs; an opened file may gather at its first commit.
  static constexpr std::size_t kGatheredTables = 3;
  std::array<std::uint64_t, kGatheredTables> movedSinceGather_{kMaxRegSect, kMaxRegSect,
                                                               kMaxRegSect};
  std::vector<std::uint8_t> tableBytes_;  // the last run of table sectors read
  bool tablesWhole_ = true;               // false from an open until LoadWholeTables
  // Pinned sectors read for copying on write: they can't change until the next commit.
  std::uint64_t pinnedCacheOffset_ = 0;
  std::vector<std::uint8_t> pinnedCache_;
};

}  // namespace cfb
