// The invariant checker (see compound_file.h). Tests call it after changes.
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"

namespace cfb {
namespace {

// Gathers fault lines and stops adding once the text reaches 4000 characters, so a badly broken
// file gives a bounded report. Take moves the text out.
class Faults {
 public:
  void Add(const std::string& fault) {
    if (text_.size() < 4000) text_ += fault + "\n";
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// Claims each id of a chain in owner; checks its links in table.
void Claim(const AllocTable& table, const std::vector<std::uint32_t>& chain, const char* what,
           std::vector<bool>* owner, Faults* faults) {
  // An id past the table is reported and skipped without a link check. An id that is already owned
  // is reported and then claimed again. Each id must link to the next one, and the last must link
  // to kEndOfChain: for the chain {5, 9}, entry 5 must hold 9 and entry 9 must hold the end mark.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    std::uint32_t id = chain[i];
    if (id >= owner->size()) {
      faults->Add(std::string(what) + ": id past the table");
      continue;
    }
    if ((*owner)[id]) faults->Add(std::string(what) + ": shares id " + std::to_string(id));
    (*owner)[id] = true;
    std::uint32_t next = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
    if (table.Get(id) != next)
      faults->Add(std::string(what) + ": broken link at " + std::to_string(id));
  }
}

}  // namespace

std::string CompoundFile::CheckInvariants() {
  Faults faults;
  // Whole tables are loaded first so that every FAT and mini FAT entry below can be read.
  if (FAILED(LoadWholeTables())) return "tables: unreadable\n";
  // 1. Header and DIFAT.
  if (header_.fatSectorCount != fatSectors_.size()) faults.Add("header: FAT sector count");
  if (header_.difatSectorCount != difatSectors_.size()) faults.Add("header: DIFAT sector count");
  if (header_.miniFatSectorCount != miniFatChain_.size()) faults.Add("header: mini FAT count");
  if (dirChain_.empty() || header_.firstDirSector != dirChain_[0]) faults.Add("header: directory");
  if (fat_.size() != fatSectors_.size() * fat_.perSector()) faults.Add("FAT: size");
  std::vector<bool> owner(fat_.size(), false);
  std::size_t marked = 0;
  // The number of FAT and DIFAT marks must equal the number of sectors listed. This catches a
  // sector that is marked but not listed, which the two loops below, walking only listed sectors,
  // would miss.
  for (std::uint32_t id = 0; id < fat_.size(); ++id)
    if (fat_.Get(id) == kFatSect || fat_.Get(id) == kDifSect) ++marked;
  if (marked != fatSectors_.size() + difatSectors_.size()) faults.Add("FAT: table sector marks");
  for (std::uint32_t id : fatSectors_) {
    if (id >= owner.size() || fat_.Get(id) != kFatSect) {
      faults.Add("DIFAT: lists a sector not marked as FAT");
      continue;
    }
    owner[id] = true;
  }
  for (std::uint32_t id : difatSectors_) {
    if (id >= owner.size() || fat_.Get(id) != kDifSect) {
      faults.Add("DIFAT: sector not marked");
      continue;
    }
    owner[id] = true;
  }
  // 2. Chains of the structures.
  Claim(fat_, dirChain_, "directory", &owner, &faults);
  Claim(fat_, miniFatChain_, "mini FAT", &owner, &faults);
  Claim(fat_, miniStream_, "mini stream", &owner, &faults);
  if (miniFat_.size() != miniFatChain_.size() * miniFat_.perSector()) faults.Add("mini FAT: size");
  const DirEntry& root = dir_.at(0);
  if (root.size != miniStreamSize_) faults.Add("root: size is not the mini stream's");
  if (!miniStream_.empty() && root.start != miniStream_[0]) faults.Add("root: start");
  // The mini stream's sectors must cover its size. With a sectorShift of 9, three sectors hold
  // 1536 bytes, so a size of 1600 is a fault.
  if ((static_cast<std::uint64_t>(miniStream_.size()) << header_.sectorShift) < miniStreamSize_)
    faults.Add("mini stream: shorter than its size");

  // 5. Directory: reach every element once; trees sorted and balanced.
  std::vector<bool> reached(dir_.size(), false);
  std::vector<bool> miniOwner(miniFat_.size(), false);
  AnyInSubtree(0, [&](std::uint32_t id) {
    if (reached[id]) faults.Add("directory: entry reached twice");
    reached[id] = true;
    const DirEntry& e = dir_.at(id);
    if (e.IsStorage() && !dir_.VerifyTree(id))
      faults.Add("directory: tree of entry " + std::to_string(id) + " unsorted or unbalanced");
    if (e.type != kTypeStream) return false;
    // 3, 4. Stream chains.
    bool mini = e.size < kMiniStreamCutoff;
    std::uint64_t unit = mini ? kMiniSectorSize : SectorSize();
    std::uint64_t needed = (e.size + unit - 1) / unit;
    std::vector<std::uint32_t> chain;
    // An empty stream has no chain to walk. Walks are bounded by the table size, so a looping
    // chain fails instead of running on.
    HRESULT hr = needed == 0 ? S_OK
                 : mini      ? miniFat_.Walk(e.start, miniFat_.size(), UINT64_MAX, &chain)
                             : fat_.Walk(e.start, fat_.size(), UINT64_MAX, &chain);
    if (FAILED(hr) || chain.size() != needed) {
      faults.Add("stream " + std::to_string(id) + ": chain does not match its size");
      return false;
    }
    if (needed == 0 && e.start != kEndOfChain) faults.Add("empty stream: start sector");
    std::string what = "stream " + std::to_string(id);
    if (mini) {
      // Each mini sector must end inside the mini stream's size: mini sector 3 ends at 4 units.
      for (std::uint32_t m : chain)
        if ((static_cast<std::uint64_t>(m) + 1) * kMiniSectorSize > miniStreamSize_)
          faults.Add(what + ": mini sector outside the mini stream");
      Claim(miniFat_, chain, what.c_str(), &miniOwner, &faults);
    } else {
      Claim(fat_, chain, what.c_str(), &owner, &faults);
    }
    return false;
  });
  for (std::uint32_t id = 0; id < dir_.size(); ++id)
    if (!reached[id] && dir_.at(id).type != kTypeUnused) faults.Add("directory: orphan entry");
  // Nothing allocated that no chain owns (no leaks).
  std::uint32_t highest = 0;
  // highest ends one past the last owned sector. Any sector that is not free and not owned by some
  // chain is a leak.
  for (std::uint32_t id = 0; id < fat_.size(); ++id) {
    if (owner[id]) highest = id + 1;
    if (!owner[id] && fat_.Get(id) != kFreeSect)
      faults.Add("FAT: sector " + std::to_string(id) + " allocated but unowned");
  }
  for (std::uint32_t id = 0; id < miniFat_.size(); ++id)
    if (!miniOwner[id] && miniFat_.Get(id) != kFreeSect)
      faults.Add("mini FAT: mini sector " + std::to_string(id) + " allocated but unowned");
  // 6. The file holds every sector in use.
  if (backing_->Size() < SectorOffset(highest)) faults.Add("file: shorter than its sectors");
  return faults.Take();
}

}  // namespace cfb
