// Other readers and writers of compound files: olefile reads what we write, gsf writes what we
// read, and a hand-built version 4 file opens.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/win/le.h"
#include "tests/platform/storage/storage_test_util.h"

namespace {

std::string Crc(const std::vector<std::uint8_t>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx",
                crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

// Our own listing in the peer script's form (sorted lines: "path/" or "path size crc").
void Collect(IStorage* storage, const std::string& prefix, std::set<std::string>* lines) {
  ComPtr<IEnumSTATSTG> elements;
  ASSERT_EQ(storage->EnumElements(0, nullptr, 0, elements.Put()), S_OK);
  STATSTG stat;
  while (elements->Next(1, &stat, nullptr) == S_OK) {
    std::string name = WideToAnsi(stat.pwcsName, CP_UTF8);
    CoTaskMemFree(stat.pwcsName);
    if (stat.type == STGTY_STORAGE) {
      lines->insert(prefix + name + "/");
      ComPtr<IStorage> sub;
      ASSERT_EQ(storage->OpenStorage(W(name).c_str(), nullptr, kRead, nullptr, 0, sub.Put()), S_OK);
      Collect(sub.Get(), prefix + name + "/", lines);
    } else {
      std::vector<std::uint8_t> bytes = GetStream(storage, name);
      ASSERT_EQ(bytes.size(), stat.cbSize.QuadPart);
      lines->insert(prefix + name + " " + std::to_string(bytes.size()) + " " + Crc(bytes));
    }
  }
}

// Files of other writers need not meet this engine's own invariants (their trees, say).
std::string OurListing(const std::string& path, bool ownFile = true) {
  ComPtr<IStorage> root;
  if (StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, root.Put()) != S_OK)
    return "<open failed>";
  std::set<std::string> lines;
  Collect(root.Get(), "", &lines);
  std::string faults = CheckStorageInvariants(root.Get());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return faults.empty() || !ownFile ? out : faults;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "<no pipe>";
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  int status = pclose(pipe);
  return status == 0 ? out : "<exit " + std::to_string(status) + ">\n" + out;
}

std::string OlefileListing(const std::string& path) {
  return RunCommand("/usr/bin/python3 " KV_SOURCE_DIR "/tests/platform/storage/ole_tree.py '" +
                    path + "' 2>&1");
}

class Peers : public ::testing::Test {
 protected:
  void ExpectOlefileAgrees(const char* step) {
    std::string ours = OurListing(path_);
    EXPECT_EQ(OlefileListing(path_), ours) << step;
    EXPECT_NE(ours.find(' '), std::string::npos) << step;  // there was something to compare
  }
  TempFolder temp_;
  std::string path_ = temp_.File("peer.kvsl");
};

TEST_F(Peers, OlefileReadsWhatWeWrite) {
  {  // created: two storages, small and large streams, enough entries for several sectors
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path_).c_str(), kCreate, 0, root.Put()), S_OK);
    ComPtr<IStorage> library;
    ComPtr<IStorage> data;
    ASSERT_EQ(root->CreateStorage(u"Symbol Library", kCreateWrite, 0, 0, library.Put()), S_OK);
    ASSERT_EQ(root->CreateStorage(u"Symbol Data", kCreateWrite, 0, 0, data.Put()), S_OK);
    for (int i = 0; i < 120; ++i) {
      std::string name = "Symbol " + std::to_string(i);
      ASSERT_EQ(PutStream(library.Get(), name, Pattern(1500 + i, i), kCreateWrite), S_OK);
      ASSERT_EQ(PutStream(data.Get(), name, Pattern(20000 + i, i), kCreateWrite), S_OK);
    }
    ASSERT_EQ(PutStream(library.Get(), "Symlib Header", Pattern(340, 1), kCreateWrite), S_OK);
    ASSERT_EQ(root->Commit(STGC_ONLYIFCURRENT), S_OK);
  }
  ExpectOlefileAgrees("created");
  {  // replaced, grown past the cutoff, destroyed, rewritten in place
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, kReadWrite, nullptr, 0, root.Put()), S_OK);
    ComPtr<IStorage> library;
    ASSERT_EQ(root->OpenStorage(u"Symbol Library", nullptr, kReadWrite, nullptr, 0, library.Put()),
              S_OK);
    ASSERT_EQ(PutStream(library.Get(), "SYMBOL 3", Pattern(10, 9)), S_OK);
    ComPtr<IStream> grow;
    ASSERT_EQ(library->OpenStream(u"Symbol 4", nullptr, kReadWrite, 0, grow.Put()), S_OK);
    LARGE_INTEGER end{};
    ASSERT_EQ(grow->Seek(end, STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_EQ(WriteAll(grow.Get(), Pattern(9000, 4)), S_OK);
    grow.Reset();
    for (int i = 10; i < 60; ++i)
      ASSERT_EQ(library->DestroyElement(W("Symbol " + std::to_string(i)).c_str()), S_OK);
    ComPtr<IStream> header;
    ASSERT_EQ(library->OpenStream(u"Symlib Header", nullptr, kReadWrite, 0, header.Put()), S_OK);
    ASSERT_EQ(WriteAll(header.Get(), Pattern(100, 5)), S_OK);
  }
  ExpectOlefileAgrees("changed");
  {  // a stream large enough for DIFAT sectors (over 109 FAT sectors)
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, kReadWrite, nullptr, 0, root.Put()), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "big", Pattern(8 << 20, 8)), S_OK);
    ASSERT_EQ(root->DestroyElement(u"Symbol Data"), S_OK);
  }
  ExpectOlefileAgrees("difat");
}

TEST_F(Peers, WeReadWhatGsfWrites) {
  namespace fs = std::filesystem;
  fs::path source = temp_.File("files");
  fs::create_directories(source / "nested" / "deeper");
  std::vector<std::string> items;
  const std::size_t sizes[] = {0, 1, 4095, 4096, 5000, 70000};
  for (std::size_t size : sizes) {
    std::string name = "f" + std::to_string(size) + ".bin";
    WriteFileBytes((source / name).string(), Pattern(size, static_cast<unsigned>(size)));
    items.push_back(name);
  }
  for (int i = 0; i < 40; ++i)
    WriteFileBytes((source / "nested" / ("n" + std::to_string(i))).string(), Pattern(i * 37, i));
  WriteFileBytes((source / "nested" / "deeper" / "x").string(), Pattern(6000, 5));
  items.push_back("nested");
  std::string command = "cd '" + source.string() + "' && gsf createole '" + path_ + "'";
  for (const auto& item : items) command += " '" + item + "'";
  ASSERT_EQ(RunCommand(command + " >/dev/null 2>&1"), "");
  ASSERT_TRUE(fs::exists(path_));

  std::string expected;
  std::set<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    std::string relative = fs::relative(entry.path(), source).string();
    if (entry.is_directory()) {
      lines.insert(relative + "/");
    } else {
      std::vector<std::uint8_t> bytes = FileBytes(entry.path().string());
      lines.insert(relative + " " + std::to_string(bytes.size()) + " " + Crc(bytes));
    }
  }
  for (const auto& line : lines) expected += line + "\n";
  EXPECT_EQ(OurListing(path_, false), expected);
  EXPECT_EQ(OlefileListing(path_), expected);  // the peers agree on the same file
  {  // changing it leaves valid trees where gsf's were not red-black
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, kReadWrite, nullptr, 0, root.Put()), S_OK);
    ComPtr<IStorage> nested;
    ASSERT_EQ(root->OpenStorage(u"nested", nullptr, kReadWrite, nullptr, 0, nested.Put()), S_OK);
    ASSERT_EQ(nested->DestroyElement(u"n7"), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "added", Pattern(10, 1)), S_OK);
    EXPECT_EQ(CheckStorageInvariants(root.Get()), "");
  }
  ExpectOlefileAgrees("gsf changed");
}

// A version 4 file (4096-byte sectors) built by hand: FAT in sector 0, directory in 1, mini FAT
// in 2, the mini stream in 3, a 5000-byte stream in 4 and 5.
std::vector<std::uint8_t> VersionFourFile() {
  const std::size_t kSector = 4096;
  std::vector<std::uint8_t> file(kSector * 7, 0);
  auto u16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
  auto u32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  auto u64 = [&](std::size_t at, std::uint64_t v) { std::memcpy(&file[at], &v, 8); };
  const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(file.data(), signature, 8);
  u16(24, 0x3E);
  u16(26, 4);
  u16(28, 0xFFFE);
  u16(30, 12);
  u16(32, 6);
  u32(40, 1);  // directory sectors
  u32(44, 1);  // FAT sectors
  u32(48, 1);  // first directory sector
  u32(56, 4096);
  u32(60, 2);  // first mini FAT sector
  u32(64, 1);
  u32(68, 0xFFFFFFFE);
  u32(76, 0);  // DIFAT[0]: the FAT is sector 0
  for (int i = 1; i < 109; ++i) u32(76 + 4 * i, 0xFFFFFFFF);
  auto sector = [&](std::uint32_t id) { return (id + 1) * kSector; };
  for (std::size_t i = 0; i < kSector / 4; ++i) u32(sector(0) + 4 * i, 0xFFFFFFFF);
  const std::uint32_t fat[] = {0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 5, 0xFFFFFFFE};
  for (std::size_t i = 0; i < 6; ++i) u32(sector(0) + 4 * i, fat[i]);
  for (std::size_t i = 0; i < kSector / 4; ++i) u32(sector(2) + 4 * i, 0xFFFFFFFF);
  u32(sector(2) + 0, 1);  // "small": mini sectors 0 and 1
  u32(sector(2) + 4, 0xFFFFFFFE);
  auto entry = [&](int id, const std::u16string& name, std::uint8_t type, std::uint32_t left,
                   std::uint32_t right, std::uint32_t child, std::uint32_t start,
                   std::uint64_t size) {
    std::size_t at = sector(1) + 128 * id;
    for (std::size_t i = 0; i < name.size(); ++i) u16(at + 2 * i, name[i]);
    u16(at + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    file[at + 66] = type;
    file[at + 67] = 1;  // black
    u32(at + 68, left);
    u32(at + 72, right);
    u32(at + 76, child);
    u32(at + 116, start);
    u64(at + 120, size);
  };
  const std::uint32_t kNone = 0xFFFFFFFF;
  entry(0, u"Root Entry", 5, kNone, kNone, 2, 3, 128);
  entry(1, u"data", 2, kNone, kNone, kNone, 4, 5000);
  file[sector(1) + 128 + 67] = 0;  // red
  entry(2, u"small", 2, 1, kNone, kNone, 0, 100);
  for (int id = 3; id < 32; ++id) {
    std::size_t at = sector(1) + 128 * id;
    u32(at + 68, kNone);
    u32(at + 72, kNone);
    u32(at + 76, kNone);
  }
  std::vector<std::uint8_t> small = Pattern(100, 1);
  std::memcpy(&file[sector(3)], small.data(), small.size());
  std::vector<std::uint8_t> data = Pattern(5000, 2);
  std::memcpy(&file[sector(4)], data.data(), data.size());
  return file;
}

TEST_F(Peers, VersionFourFileIsRead) {
  WriteFileBytes(path_, VersionFourFile());
  std::string expected =
      "data 5000 " + Crc(Pattern(5000, 2)) + "\nsmall 100 " + Crc(Pattern(100, 1)) + "\n";
  ASSERT_EQ(OlefileListing(path_), expected);  // the hand-built file is sound
  EXPECT_EQ(OurListing(path_), expected);
  {  // and it takes changes in its own sector size
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, kReadWrite, nullptr, 0, root.Put()), S_OK);
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(PutStream(root.Get(), "added " + std::to_string(i), Pattern(i * 300, i)), S_OK);
    ASSERT_EQ(CheckStorageInvariants(root.Get()), "");
  }
  ExpectOlefileAgrees("version 4 changed");
}

// A sound version 3 file, empty but for its root, with a FAT of 1,100 sectors (so 8 DIFAT
// sectors), most of them in one run: FAT sector i, for i from 1 to 80, lies among the sectors
// FAT sector i - 1 maps. Moving the FAT sector that maps the end of the file frees its place,
// which changes the FAT sector that maps that place, and so on down to the first: one placement
// round each. Files written with a commit per stream came to this once their FAT was large
// enough that its runs did not count as scattered, and a cap of 64 rounds refused their commits.
std::vector<std::uint8_t> FarApartFatFile() {
  constexpr std::uint32_t kSector = 512;
  constexpr std::uint32_t kPerFat = kSector / 4;
  constexpr std::uint32_t kPerDifat = kPerFat - 1;
  constexpr std::uint32_t kFatCount = 1100;
  constexpr std::uint32_t kChain = 80;
  constexpr std::uint32_t kDifatCount = (kFatCount - 109 + kPerDifat - 1) / kPerDifat;
  constexpr std::uint32_t kEnd = 0xFFFFFFFE;
  constexpr std::uint32_t kFree = 0xFFFFFFFF;
  std::vector<std::uint32_t> where(kFatCount);  // the place of each FAT sector
  where[0] = 1;                                 // after the directory
  for (std::uint32_t i = 1; i <= kChain; ++i) where[i] = kPerFat * (i - 1) + 2;
  const std::uint32_t difat = kPerFat * kChain + 10;  // then the rest of the FAT
  for (std::uint32_t i = kChain + 1; i < kFatCount; ++i)
    where[i] = difat + kDifatCount + i - kChain - 1;
  std::vector<std::uint32_t> fat(std::size_t{kFatCount} * kPerFat, kFree);
  fat[0] = kEnd;
  for (std::uint32_t id : where) fat[id] = 0xFFFFFFFD;
  for (std::uint32_t j = 0; j < kDifatCount; ++j) fat[difat + j] = 0xFFFFFFFC;
  std::vector<std::uint8_t> b((std::size_t{where.back()} + 2) * kSector, 0);
  auto sector = [&](std::uint32_t id) { return b.data() + (std::size_t{id} + 1) * kSector; };
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(b.data(), signature, sizeof signature);
  for (auto [at, value] : {std::pair{24, 0x3E}, {26, 3}, {28, 0xFFFE}, {30, 9}, {32, 6}})
    PutU16(b.data() + at, static_cast<std::uint16_t>(value));
  for (auto [at, value] :
       {std::pair{44u, kFatCount}, {48, 0}, {56, 4096}, {60, kEnd}, {68, difat}, {72, kDifatCount}})
    PutU32(b.data() + at, value);
  for (std::uint32_t i = 0; i < 109; ++i) PutU32(b.data() + 76 + 4 * i, where[i]);
  for (std::uint32_t j = 0; j < kDifatCount; ++j) {
    for (std::uint32_t k = 0; k < kPerDifat; ++k) {
      const std::uint32_t i = 109 + j * kPerDifat + k;
      PutU32(sector(difat + j) + 4 * k, i < kFatCount ? where[i] : kFree);
    }
    PutU32(sector(difat + j) + 4 * kPerDifat, j + 1 < kDifatCount ? difat + j + 1 : kEnd);
  }
  for (std::uint32_t i = 0; i < kFatCount; ++i)
    for (std::uint32_t k = 0; k < kPerFat; ++k)
      PutU32(sector(where[i]) + 4 * k, fat[std::size_t{i} * kPerFat + k]);
  std::uint8_t* dir = sector(0);
  for (int k = 0; k < 4; ++k)
    for (int field : {68, 72, 76}) PutU32(dir + 128 * k + field, kFree);
  const std::u16string name = u"Root Entry";
  for (std::size_t i = 0; i < name.size(); ++i) PutU16(dir + 2 * i, name[i]);
  PutU16(dir + 64, 22);
  dir[66] = 5;  // root
  dir[67] = 1;  // black
  PutU32(dir + 116, kEnd);
  return b;
}

TEST_F(Peers, ACommitWhoseMovesReachEveryFatSectorInTurnSucceeds) {
  WriteFileBytes(path_, FarApartFatFile());
  ASSERT_EQ(OlefileListing(path_), "");  // the hand-built file is sound
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path_).c_str(), nullptr, kReadWrite, nullptr, 0, root.Put()), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "small", Pattern(100, 1)), S_OK);
    EXPECT_EQ(root->Commit(STGC_ONLYIFCURRENT), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "large", Pattern(9000, 2)), S_OK);
    EXPECT_EQ(root->Commit(STGC_ONLYIFCURRENT), S_OK);
    EXPECT_EQ(CheckStorageInvariants(root.Get()), "");
  }
  EXPECT_EQ(OlefileListing(path_),
            "large 9000 " + Crc(Pattern(9000, 2)) + "\nsmall 100 " + Crc(Pattern(100, 1)) + "\n");
  ExpectOlefileAgrees("after the commits");
}

}  // namespace

namespace {

// Names of several scripts, each with its simple upper-case form: Vietnamese, fullwidth Latin,
// the micro sign and capital mu, Greek (final sigma too), Cyrillic, Armenian, Cherokee and a
// Latin digraph. olefile folds names to lower case, not upper: the micro sign and the final
// sigma are not the lower case of their capitals, so olefile finds those only as stored.
struct CasePair {
  const char* lower;
  const char* upper;
  bool olefileFolds;
};
const CasePair kCasePairs[] = {
    {"ư", "Ư", true}, {"ａ", "Ａ", true}, {"µ", "Μ", false},  {"ω", "Ω", true}, {"ς", "Σ", false},
    {"ж", "Ж", true}, {"ա", "Ա", true},   {"ꭰ", "Ꭰ", true}, {"ǆ", "Ǆ", true}, {"ひ", "ひ", true},
};

TEST_F(Peers, NamesCompareByTheirSimpleUpperCaseAsOlefileAndGsfFindThem) {
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path_).c_str(), kCreate, 0, root.Put()), S_OK);
    int seed = 0;
    for (const auto& pair : kCasePairs) {
      std::string lower = std::string("name ") + pair.lower;
      std::string upper = std::string("NAME ") + pair.upper;
      ASSERT_EQ(PutStream(root.Get(), lower, Pattern(100, ++seed)), S_OK) << lower;
      // The other case is the same element: not created beside it, found by its name.
      ComPtr<IStream> second;
      EXPECT_EQ(root->CreateStream(W(upper).c_str(), kCreate & ~STGM_CREATE, 0, 0, second.Put()),
                STG_E_FILEALREADYEXISTS)
          << upper;
      EXPECT_EQ(GetStream(root.Get(), upper), Pattern(100, seed)) << upper;
    }
    ASSERT_EQ(CheckStorageInvariants(root.Get()), "");
  }
  // olefile finds each element under the other case; gsf lists and reads every one.
  std::string script =
      "import olefile, sys, zlib\n"
      "ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
      "for name in sys.argv[2:]:\n"
      "    data = ole.openstream(name).read() if ole.exists(name) else b''\n"
      "    print('%s %d %08x' % (name, len(data), zlib.crc32(data)))\n";
  std::string expected;
  std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path_ + "'";
  int seed = 0;
  for (const auto& pair : kCasePairs) {
    std::string name =
        pair.olefileFolds ? std::string("NAME ") + pair.upper : std::string("name ") + pair.lower;
    command += " '" + name + "'";
    expected += name + " 100 " + Crc(Pattern(100, ++seed)) + "\n";
  }
  EXPECT_EQ(RunCommand(command + " 2>&1"), expected);
  std::string listing = RunCommand("gsf list '" + path_ + "' 2>&1");
  seed = 0;
  for (const auto& pair : kCasePairs) {
    std::string lower = std::string("name ") + pair.lower;
    EXPECT_NE(listing.find(lower), std::string::npos) << lower << "\n" << listing;
    std::string bytes = RunCommand("gsf cat '" + path_ + "' '" + lower + "'");
    std::vector<std::uint8_t> pattern = Pattern(100, ++seed);
    EXPECT_EQ(bytes, std::string(pattern.begin(), pattern.end())) << lower;
  }
}

}  // namespace
