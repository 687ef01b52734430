// Damaged files: a valid file with bytes flipped or cut, and the exact error each gives.
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/storage/child_streams.h"
#include "tests/platform/storage/storage_test_util.h"

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
void SetU32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  std::memcpy(&(*b)[at], &v, 4);
}

// Root: "small" (100 bytes, mini stream), "big" (5000 bytes, sectors), storage "sub" with
// "inner". The FAT is one sector, wherever the header's DIFAT places it.
class Damage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = temp_.File("good.kvsl");
    {
      ComPtr<IStorage> root;
      ASSERT_EQ(StgCreateDocfile(W(path).c_str(), kCreate, 0, root.Put()), S_OK);
      ASSERT_EQ(PutStream(root.Get(), "small", Pattern(100, 1)), S_OK);
      ASSERT_EQ(PutStream(root.Get(), "big", Pattern(5000, 2)), S_OK);
      ComPtr<IStorage> sub;
      ASSERT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.Put()), S_OK);
      ASSERT_EQ(PutStream(sub.Get(), "inner", Pattern(10, 3)), S_OK);
    }
    good_ = FileBytes(path);
    ASSERT_EQ(U32(good_, 44), 1u);  // one FAT sector
  }

  // Offset of the directory entry named name. The directory is one run from its first sector;
  // free sectors before it may hold entries of an earlier commit.
  std::size_t Entry(const std::u16string& name) const {
    for (std::size_t at = (static_cast<std::size_t>(U32(good_, 48)) + 1) * 512;
         at + 128 <= good_.size(); at += 128)
      if (std::memcmp(&good_[at], name.data(), name.size() * 2) == 0 &&
          good_[at + name.size() * 2] == 0 && good_[at + 64] == 2 * (name.size() + 1))
        return at;
    ADD_FAILURE() << "no entry";
    return 0;
  }
  std::size_t FatEntry(std::uint32_t sector) const {
    return (static_cast<std::size_t>(U32(good_, 76)) + 1) * 512 + 4 * sector;
  }
  std::uint32_t Start(const std::u16string& name) const { return U32(good_, Entry(name) + 116); }
  std::size_t MiniFatEntry(std::uint32_t mini) const {
    return (static_cast<std::size_t>(U32(good_, 60)) + 1) * 512 + 4 * mini;
  }

  // The open's result, then (when it opened) the results of opening "big" and "small".
  std::string Outcome(std::vector<std::uint8_t> bytes) const {
    ComPtr<IStorage> root;
    HRESULT hr = StgOpenStorageOnBytes(std::move(bytes), kRead, root.Put());
    std::string out = Code(hr);
    if (FAILED(hr)) return out;
    for (const char16_t* name : {u"big", u"small"}) {
      ComPtr<IStream> stream;
      out += " " + Code(root->OpenStream(name, nullptr, kRead, 0, stream.Put()));
    }
    return out;
  }

  // The same as Outcome, with "big" and "small" read from the root's listing instead of opened
  // by name.
  std::string ListedOutcome(std::vector<std::uint8_t> bytes) const {
    ComPtr<IStorage> root;
    HRESULT hr = StgOpenStorageOnBytes(std::move(bytes), kRead, root.Put());
    std::string out = Code(hr);
    if (FAILED(hr)) return out;
    ChildStreamList list;
    if (FAILED(list.List(root.Get()))) return out + " unlisted";
    for (const char16_t* name : {u"big", u"small"}) {
      std::size_t i = 0;
      while (i < list.size() && list.name(i) != name) ++i;
      std::vector<std::uint8_t> read;
      out += " " + Code(i == list.size() ? STG_E_FILENOTFOUND : list.Read(i, SIZE_MAX, &read));
    }
    return out;
  }

  static std::string Code(HRESULT hr) {
    switch (hr) {
      case S_OK:
        return "ok";
      case STG_E_FILEALREADYEXISTS:
        return "not-compound";
      case STG_E_INVALIDHEADER:
        return "header";
      case STG_E_DOCFILECORRUPT:
        return "corrupt";
      case STG_E_FILENOTFOUND:
        return "not-found";
      default:
        return std::to_string(hr);
    }
  }

  TempFolder temp_;
  std::vector<std::uint8_t> good_;
};

TEST_F(Damage, EachFaultGivesItsError) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>*)> damage;
    const char* outcome;
  };
  const std::uint32_t kEnd = 0xFFFFFFFE;
  const std::uint32_t dirSector = U32(good_, 48);
  const std::uint32_t bigStart = Start(u"big");
  const std::uint32_t smallStart = Start(u"small");
  const std::size_t big = Entry(u"big");
  const std::size_t root = Entry(u"Root Entry");
  const Case cases[] = {
      {"undamaged", [](auto*) {}, "ok ok ok"},
      {"empty file", [](auto* b) { b->clear(); }, "not-compound"},
      {"cut inside the signature", [](auto* b) { b->resize(7); }, "not-compound"},
      {"cut inside the header", [](auto* b) { b->resize(300); }, "header"},
      {"signature", [](auto* b) { (*b)[3] ^= 1; }, "not-compound"},
      {"byte order", [](auto* b) { (*b)[28] = 0xFF; }, "header"},
      {"sector shift", [](auto* b) { (*b)[30] = 10; }, "header"},
      {"version 3 with 4096-byte sectors", [](auto* b) { (*b)[30] = 12; }, "header"},
      {"mini sector shift", [](auto* b) { (*b)[32] = 7; }, "header"},
      {"cutoff", [](auto* b) { SetU32(b, 56, 8192); }, "header"},
      {"major version", [](auto* b) { (*b)[26] = 5; }, "header"},
      {"FAT sector count beyond the file", [](auto* b) { SetU32(b, 44, 0x10000000); }, "corrupt"},
      {"FAT sector beyond the file", [](auto* b) { SetU32(b, 76, 0x00FFFFFF); }, "corrupt"},
      {"DIFAT chain missing", [](auto* b) { SetU32(b, 44, 110); }, "corrupt"},
      {"directory chain cycle", [&](auto* b) { SetU32(b, FatEntry(dirSector), dirSector); },
       "corrupt"},
      {"directory start beyond the file", [](auto* b) { SetU32(b, 48, 0x00FFFFFF); }, "corrupt"},
      {"directory start special", [](auto* b) { SetU32(b, 48, 0xFFFFFFFD); }, "header"},
      {"root entry not a root", [&](auto* b) { (*b)[root + 66] = 1; }, "corrupt"},
      {"sibling loop", [&](auto* b) { SetU32(b, big + 68, (big - (dirSector + 1) * 512) / 128); },
       "corrupt"},
      {"sibling out of range", [&](auto* b) { SetU32(b, big + 72, 100000); }, "corrupt"},
      {"child points to an unused entry", [&](auto* b) { SetU32(b, root + 76, 30); }, "corrupt"},
      {"stream chain cycle", [&](auto* b) { SetU32(b, FatEntry(bigStart + 1), bigStart); },
       "ok corrupt ok"},
      {"stream chain ends early", [&](auto* b) { SetU32(b, FatEntry(bigStart + 2), kEnd); },
       "ok corrupt ok"},
      {"stream size beyond its chain", [&](auto* b) { SetU32(b, big + 120, 0x7FFFFFFF); },
       "ok corrupt ok"},
      {"stream start beyond the file", [&](auto* b) { SetU32(b, big + 116, 0x00FFFFFF); },
       "ok corrupt ok"},
      {"mini chain cycle", [&](auto* b) { SetU32(b, MiniFatEntry(smallStart), smallStart); },
       "ok ok corrupt"},
      {"mini sector beyond the mini stream",
       [&](auto* b) { SetU32(b, Entry(u"small") + 116, 900); }, "ok ok corrupt"},
      {"mini stream size forged", [&](auto* b) { SetU32(b, root + 120, 0x7FFFFFF0); }, "ok ok ok"},
      {"cut before the directory's second sector",
       [&](auto* b) { b->resize((dirSector + 2) * 512); }, "corrupt"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good_;
    c.damage(&bytes);
    EXPECT_EQ(Outcome(bytes), c.outcome) << c.what;
    EXPECT_EQ(ListedOutcome(bytes), c.outcome) << c.what;
  }
}

// A file opened for reading loads FAT sectors as chains reach them. Here the FAT sector that
// holds the tail of "big" is moved to the end of the file, so that it is read on its own only
// when the walk gets there: damage in it shows on that stream alone.
TEST_F(Damage, FatSectorReadOnDemandReportsItsDamageOnItsChain) {
  std::string path = temp_.File("large.kvsl");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), kCreate, 0, root.Put()), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "small", Pattern(100, 1)), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "big", Pattern(300000, 2)), S_OK);
  }
  good_ = FileBytes(path);
  good_.resize((good_.size() + 511) / 512 * 512);
  const std::uint32_t bigStart = Start(u"big");
  const std::uint32_t tail = bigStart + 400;  // a sector of big's chain, past the first FAT sector
  const std::uint32_t index = tail / 128;
  ASSERT_GE(index, 1u);
  ASSERT_GT(U32(good_, 44), index);
  auto fatEntry = [&](std::uint32_t sector) {
    return (static_cast<std::size_t>(U32(good_, 76 + 4 * (sector / 128))) + 1) * 512 +
           4 * (sector % 128);
  };
  ASSERT_EQ(U32(good_, fatEntry(tail - 1)), tail);
  ASSERT_EQ(U32(good_, fatEntry(tail)), tail + 1);
  const std::size_t moved = good_.size();
  good_.insert(good_.end(), good_.begin() + static_cast<std::ptrdiff_t>(fatEntry(index * 128)),
               good_.begin() + static_cast<std::ptrdiff_t>(fatEntry(index * 128) + 512));
  SetU32(&good_, 76 + 4 * index, static_cast<std::uint32_t>(moved / 512 - 1));
  const std::size_t tailEntry = moved + 4 * (tail % 128);
  ASSERT_EQ(fatEntry(tail), tailEntry);

  const struct {
    const char* what;
    std::uint32_t next;
    const char* outcome;
  } cases[] = {
      {"moved, undamaged", tail + 1, "ok ok ok"},
      {"next sector beyond the file", 0x00FFFFFF, "ok corrupt ok"},
      {"cycle back to the start", bigStart, "ok corrupt ok"},
      {"cycle onto itself", tail, "ok corrupt ok"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = good_;
    SetU32(&bytes, tailEntry, c.next);
    EXPECT_EQ(Outcome(bytes), c.outcome) << c.what;
    EXPECT_EQ(ListedOutcome(bytes), c.outcome) << c.what;
  }
}

// Cuts everywhere and flips in the header and the first directory sector: an error or a file
// that reads, never a crash (the sanitizers watch; the fuzz target goes much further).
TEST_F(Damage, NoCutOrFlipCrashes) {
  for (std::size_t size = 0; size < good_.size(); size += 97)
    Outcome(std::vector<std::uint8_t>(good_.begin(), good_.begin() + size));
  std::size_t directory = (U32(good_, 48) + 1) * 512;
  for (std::size_t at = 0; at < 512 + 128; ++at) {
    std::vector<std::uint8_t> bytes = good_;
    bytes[at < 512 ? at : directory + 4 * (at - 512)] ^= 0xFF;
    Outcome(bytes);
  }
}

// FAT entries past the end of the file are garbage here: new sectors still go right after the
// last one instead of past the whole table.
TEST_F(Damage, GarbagePastTheEndDoesNotBloatTheFile) {
  std::vector<std::uint8_t> bytes = good_;
  std::uint32_t sectors = static_cast<std::uint32_t>(bytes.size() / 512 - 1);
  for (std::uint32_t id = sectors; id < 128; ++id) SetU32(&bytes, FatEntry(id), 0xFFFFFFFE);
  std::string path = temp_.File("garbage.kvsl");
  WriteFileBytes(path, bytes);
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kReadWrite, nullptr, 0, root.Put()), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "added", Pattern(5000, 9)), S_OK);
    EXPECT_EQ(CheckStorageInvariants(root.Get()), "");
  }
  EXPECT_LE(std::filesystem::file_size(path), bytes.size() + 11 * 512);
}

TEST_F(Damage, TruncatedFileOnDisk) {
  std::string path = temp_.File("cut.kvsl");
  WriteFileBytes(path, std::vector<std::uint8_t>(good_.begin(), good_.begin() + 1000));
  ComPtr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, root.Put()),
            STG_E_DOCFILECORRUPT);
}

}  // namespace
