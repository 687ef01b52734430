/*
 * Tests the compound-file storage through its COM-style interfaces. They cover streams of many
 * sizes and their resizing, replacement and naming rules, access modes and their error codes, how
 * long open elements and files stay exclusive, when bytes reach the disk, enumeration, copying,
 * the child-stream list, and what survives a full disk or a failed read. Most tests build a file
 * with CreateFile, fill it with PutStream, reopen it with OpenFile and compare GetStream, Tree and
 * CheckStorageInvariants against expected values. The last group swaps the real file for
 * FullDiskBacking over a vector, so the byte limits and read faults can be set exactly. Tests that
 * lower RLIMIT_FSIZE ignore SIGXFSZ, so an oversized write returns an error instead of ending the
 * process.
 */
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "platform/storage/child_streams.h"
#include "platform/storage/objects.h"
#include "tests/platform/storage/storage_test_util.h"

namespace {

// A failed create is recorded with EXPECT rather than ASSERT, so the test goes on and the caller
// receives whatever root.Put() was given.
ComPtr<IStorage> CreateFile(const std::string& path, DWORD mode = kCreate) {
  ComPtr<IStorage> root;
  EXPECT_EQ(StgCreateDocfile(W(path).c_str(), mode, 0, root.Put()), S_OK);
  return root;
}

// Opens read-write unless told otherwise; a failure is recorded the same way as in CreateFile.
ComPtr<IStorage> OpenFile(const std::string& path, DWORD mode = kReadWrite) {
  ComPtr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, mode, nullptr, 0, root.Put()), S_OK);
  return root;
}

// Reopens the bytes now on disk (the file stays locked by its holder) and checks them.
std::string TreeOnDisk(const std::string& path) {
  ComPtr<IStorage> copy;
  // Opening the bytes as a copy gets round the lock the holder keeps on the path, which would make
  // StgOpenStorage on the path fail with STG_E_SHAREVIOLATION.
  HRESULT hr = StgOpenStorageOnBytes(FileBytes(path), kRead, copy.Put());
  if (FAILED(hr)) return "<open failed>";
  std::string faults = CheckStorageInvariants(copy.Get());
  // Returning the faults in place of the tree lets one string comparison catch both a broken
  // structure and wrong contents.
  return faults.empty() ? Tree(copy.Get()) : faults;
}

TEST(Storage, StreamsOfEverySizeRoundTrip) {
  TempFolder temp;
  std::string path = temp.File("round.kvsl");
  // The sizes sit just below, at and just above 64, 512 and 4096, the [MS-CFB] mini sector, sector
  // and mini-stream cutoff sizes, plus two sizes well past them.
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 20000, 100000};
  {
    ComPtr<IStorage> root = CreateFile(path);
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"Symbol Library", kCreateWrite, 0, 0, sub.Put()), S_OK);
    for (std::size_t size : sizes)
      ASSERT_EQ(PutStream(sub.Get(), "s" + std::to_string(size), Pattern(size, size)), S_OK);
    ASSERT_EQ(CheckStorageInvariants(root.Get()), "");
  }
  ComPtr<IStorage> root = OpenFile(path, kRead);
  ComPtr<IStorage> sub;
  // Opening "symbol library" here and reading "S..." below, after writing "Symbol Library" and
  // "s...", checks that names match whatever their letter case.
  ASSERT_EQ(root->OpenStorage(u"symbol library", nullptr, kRead, nullptr, 0, sub.Put()), S_OK);
  for (std::size_t size : sizes)
    EXPECT_EQ(GetStream(sub.Get(), "S" + std::to_string(size)), Pattern(size, size)) << size;
  EXPECT_EQ(CheckStorageInvariants(root.Get()), "");
}

TEST(Storage, StreamGrowsAndShrinksAcrossTheCutoff) {
  TempFolder temp;
  std::string path = temp.File("grow.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  ASSERT_EQ(PutStream(root.Get(), "small neighbour", Pattern(300, 1)), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(root->CreateStream(u"grows", kCreate, 0, 0, stream.Put()), S_OK);
  std::vector<std::uint8_t> expected;
  // After write k the size is 900 × (k + 1), so write 4 takes the stream from 3600 to 4500 bytes,
  // across 4096, and the invariants are checked at that move too.
  for (int step = 0; step < 12; ++step) {  // 0 .. 10,800 bytes in 900-byte steps
    std::vector<std::uint8_t> chunk = Pattern(900, step);
    ASSERT_EQ(WriteAll(stream.Get(), chunk), S_OK);
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    ASSERT_EQ(CheckStorageInvariants(root.Get()), "") << step;
  }
  EXPECT_EQ(ReadAll(stream.Get()), expected);
  // 5000 stays above the cutoff, 4096 sits at it, 4095 and 100 fall below it, 0 empties the stream
  // and 6000 grows it past the cutoff again, from nothing.
  for (std::uint64_t size : {5000u, 4096u, 4095u, 100u, 0u, 6000u}) {
    ULARGE_INTEGER newSize{};
    newSize.QuadPart = size;
    ASSERT_EQ(stream->SetSize(newSize), S_OK);
    expected.resize(size, 0);  // growth reads as zeros
    EXPECT_EQ(ReadAll(stream.Get()), expected) << size;
    ASSERT_EQ(CheckStorageInvariants(root.Get()), "") << size;
  }
  // The 300-byte neighbour has to come through all of the moves above unchanged.
  EXPECT_EQ(GetStream(root.Get(), "small neighbour"), Pattern(300, 1));
  stream.Reset();
  // The copy is read while root still holds the file, and it must already show the stream's final
  // size of 6000.
  EXPECT_EQ(TreeOnDisk(path), "grows 6000\nsmall neighbour 300\n");
}

TEST(Storage, WriteInsideAStreamOverwritesWithoutShortening) {
  TempFolder temp;
  ComPtr<IStorage> root = CreateFile(temp.File("inplace.kvsl"));
  ComPtr<IStream> stream;
  ASSERT_EQ(root->CreateStream(u"s", kCreate, 0, 0, stream.Put()), S_OK);
  std::vector<std::uint8_t> bytes = Pattern(5000, 3);
  ASSERT_EQ(WriteAll(stream.Get(), bytes), S_OK);
  LARGE_INTEGER at{};
  at.QuadPart = 10;
  // WriteAll writes from the current seek position, so these three bytes replace bytes 10 to 12
  // and leave the size at 5000.
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(WriteAll(stream.Get(), {1, 2, 3}), S_OK);
  std::copy_n(std::vector<std::uint8_t>{1, 2, 3}.begin(), 3, bytes.begin() + 10);
  EXPECT_EQ(ReadAll(stream.Get()), bytes);
  // A write past the end leaves zeros in the gap.
  at.QuadPart = 6000;
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(WriteAll(stream.Get(), {9}), S_OK);
  // The expected bytes mirror the stream: bytes 5000 to 5999 are zeros and the 9 lands at 6000, so
  // the size becomes 6001.
  bytes.resize(6000, 0);
  bytes.push_back(9);
  EXPECT_EQ(ReadAll(stream.Get()), bytes);
  STATSTG stat;
  // STATFLAG_NONAME asks Stat for no name, which is why pwcsName is expected to be null.
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 6001u);
  EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST(Storage, FreedSectorsAreReused) {
  TempFolder temp;
  std::string path = temp.File("reuse.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  ASSERT_EQ(PutStream(root.Get(), "big", Pattern(200000, 1)), S_OK);
  ASSERT_EQ(PutStream(root.Get(), "small", Pattern(2000, 1)), S_OK);
  // The size is taken once both streams are written. Five rounds of destroying and rewriting
  // streams of the same sizes must never grow the file past it.
  auto size = std::filesystem::file_size(path);
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(root->DestroyElement(u"big"), S_OK);
    ASSERT_EQ(root->DestroyElement(u"small"), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "big", Pattern(200000, round)), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "small", Pattern(2000, round)), S_OK);
    ASSERT_EQ(CheckStorageInvariants(root.Get()), "");
  }
  EXPECT_EQ(std::filesystem::file_size(path), size);
}

TEST(Storage, CreateReplacesOnlyWithTheCreateFlag) {
  TempFolder temp;
  std::string path = temp.File("replace.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  ASSERT_EQ(PutStream(root.Get(), "Name", Pattern(9000, 1)), S_OK);
  // Without STGM_CREATE, a name that differs only in letter case counts as the existing element,
  // so the create is refused.
  EXPECT_EQ(PutStream(root.Get(), "NAME", {1}, STGM_SHARE_EXCLUSIVE | STGM_READWRITE),
            STG_E_FILEALREADYEXISTS);
  ComPtr<IStream> replaced;
  // kCreate carries STGM_CREATE (the create-failure test below clears that flag from it), so here
  // the 9000-byte stream is replaced.
  ASSERT_EQ(root->CreateStream(u"nAmE", kCreate, 0, 0, replaced.Put()), S_OK);
  STATSTG stat;
  ASSERT_EQ(replaced->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);  // a replaced stream starts empty
  replaced.Reset();
  EXPECT_EQ(Tree(root.Get()), "nAmE 0\n");  // and takes the new name
  // A storage replaces a stream and a stream replaces a storage (with all it held).
  ComPtr<IStorage> sub;
  // Replacing across kinds: the storage "name" takes the place of the stream "nAmE".
  ASSERT_EQ(root->CreateStorage(u"name", kCreateWrite, 0, 0, sub.Put()), S_OK);
  ASSERT_EQ(PutStream(sub.Get(), "inner", Pattern(5000, 2)), S_OK);
  sub.Reset();
  // Creating "Name" over the storage drops "inner" with it, so the new storage lists nothing.
  ASSERT_EQ(root->CreateStorage(u"Name", kCreateWrite, 0, 0, sub.Put()), S_OK);
  EXPECT_EQ(Tree(sub.Get()), "");
  sub.Reset();
  // PutStream with its default mode replaces the storage with a one-byte stream, leaving "Name 1"
  // as the only element.
  ASSERT_EQ(PutStream(root.Get(), "Name", {7}), S_OK);
  EXPECT_EQ(CheckStorageInvariants(root.Get()), "");
  EXPECT_EQ(TreeOnDisk(path), "Name 1\n");
}

TEST(Storage, RefusesBadNames) {
  TempFolder temp;
  ComPtr<IStorage> root = CreateFile(temp.File("names.kvsl"));
  // 31 characters is accepted and 32 is refused, matching the [MS-CFB] limit of 32 UTF-16 units
  // counting the terminator; a leading control character is allowed.
  const std::u16string good[] = {u"x", std::u16string(31, u'a'), u"Symlib Header", u"\x05Summary"};
  for (const auto& name : good) {
    ComPtr<IStream> stream;
    EXPECT_EQ(root->CreateStream(name.c_str(), kCreate, 0, 0, stream.Put()), S_OK);
  }
  const std::u16string bad[] = {u"", std::u16string(32, u'a'), u"a/b", u"a\\b", u"a:b", u"a!b"};
  for (const auto& name : bad) {
    ComPtr<IStream> stream;
    ComPtr<IStorage> storage;
    EXPECT_EQ(root->CreateStream(name.c_str(), kCreate, 0, 0, stream.Put()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStorage(name.c_str(), kCreate, 0, 0, storage.Put()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->OpenStream(name.c_str(), nullptr, kRead, 0, stream.Put()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->DestroyElement(name.c_str()), STG_E_INVALIDNAME);
  }
}

TEST(Storage, ModesAndMissingElementsGiveTheirCodes) {
  TempFolder temp;
  std::string path = temp.File("modes.kvsl");
  {
    ComPtr<IStorage> root = CreateFile(path);
    ASSERT_EQ(PutStream(root.Get(), "s", {1, 2, 3}), S_OK);
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"sub", kCreateWrite, 0, 0, sub.Put()), S_OK);
    ComPtr<IStream> writeOnly;
    ASSERT_EQ(sub->CreateStream(u"w", kCreateWrite, 0, 0, writeOnly.Put()), S_OK);
    std::uint8_t byte;
    // read starts at 1, so the check below shows that the denied Read sets it back to 0.
    ULONG read = 1;
    EXPECT_EQ(writeOnly->Read(&byte, 1, &read), STG_E_ACCESSDENIED);
    EXPECT_EQ(read, 0u);
    ComPtr<IStream> stream;
    // Unlike the modes accepted elsewhere in these tests, this one has no STGM_SHARE_EXCLUSIVE,
    // and the next asks for a transacted stream; both give STG_E_INVALIDFLAG.
    EXPECT_EQ(root->CreateStream(u"t", STGM_CREATE | STGM_READWRITE, 0, 0, stream.Put()),
              STG_E_INVALIDFLAG);
    EXPECT_EQ(root->CreateStream(u"t", kCreate | STGM_TRANSACTED, 0, 0, stream.Put()),
              STG_E_INVALIDFLAG);
    EXPECT_EQ(root->OpenStream(u"missing", nullptr, kRead, 0, stream.Put()), STG_E_FILENOTFOUND);
    // An element of the wrong kind counts as missing: a storage opened as a stream, and a stream
    // opened as a storage.
    EXPECT_EQ(root->OpenStream(u"sub", nullptr, kRead, 0, stream.Put()), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStorage(u"s", nullptr, kRead, nullptr, 0, sub.Put()), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->DestroyElement(u"missing"), STG_E_FILENOTFOUND);
  }
  {
    // With the root open read-only, every change below is denied: writing, resizing, opening a
    // child for writing, destroying and creating.
    ComPtr<IStorage> root = OpenFile(path, kRead);
    ComPtr<IStream> stream;
    ASSERT_EQ(root->OpenStream(u"s", nullptr, kRead, 0, stream.Put()), S_OK);
    EXPECT_EQ(WriteAll(stream.Get(), {1}), STG_E_ACCESSDENIED);
    EXPECT_EQ(stream->SetSize(ULARGE_INTEGER{}), STG_E_ACCESSDENIED);
    stream.Reset();
    EXPECT_EQ(root->OpenStream(u"s", nullptr, kReadWrite, 0, stream.Put()), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(u"s"), STG_E_ACCESSDENIED);
    EXPECT_EQ(PutStream(root.Get(), "new", {1}), STG_E_ACCESSDENIED);
  }
  ComPtr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(W(temp.File("none")).c_str(), nullptr, kRead, nullptr, 0, root.Put()),
            STG_E_FILENOTFOUND);
  EXPECT_EQ(
      StgOpenStorage(W(path).c_str(), nullptr, kRead | STGM_TRANSACTED, nullptr, 0, root.Put()),
      STG_E_INVALIDFLAG);
  // Without STGM_CREATE an existing file is not replaced.
  EXPECT_EQ(StgCreateDocfile(W(path).c_str(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, root.Put()),
            STG_E_FILEALREADYEXISTS);
  // Five bytes of text are not a compound file, and opening them is expected to give
  // STG_E_FILEALREADYEXISTS.
  WriteFileBytes(temp.File("text.kvsl"), {'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(
      StgOpenStorage(W(temp.File("text.kvsl")).c_str(), nullptr, kRead, nullptr, 0, root.Put()),
      STG_E_FILEALREADYEXISTS);
  // STGM_CREATE replaces the file.
  root = CreateFile(path);
  EXPECT_EQ(Tree(root.Get()), "");
}

TEST(Storage, AnOpenElementIsExclusiveUntilItsLastRelease) {
  TempFolder temp;
  ComPtr<IStorage> root = CreateFile(temp.File("excl.kvsl"));
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.Put()), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(sub->CreateStream(u"s", kCreate, 0, 0, stream.Put()), S_OK);
  ComPtr<IStream> again;
  // While "s" is open it cannot be opened again, replaced by a create that differs only in case,
  // or destroyed.
  EXPECT_EQ(sub->OpenStream(u"s", nullptr, kRead, 0, again.Put()), STG_E_ACCESSDENIED);
  EXPECT_EQ(sub->CreateStream(u"S", kCreate, 0, 0, again.Put()), STG_E_ACCESSDENIED);
  EXPECT_EQ(sub->DestroyElement(u"s"), STG_E_ACCESSDENIED);
  ComPtr<IStorage> subAgain;
  EXPECT_EQ(root->OpenStorage(u"sub", nullptr, kRead, nullptr, 0, subAgain.Put()),
            STG_E_ACCESSDENIED);
  sub.Reset();  // the stream keeps the file open, not its storage
  // The open stream inside "sub" blocks destroying "sub", even though "sub" itself has been
  // released.
  EXPECT_EQ(root->DestroyElement(u"sub"), STG_E_ACCESSDENIED);  // the stream below is open
  ComPtr<IStream> extra = stream;                               // a second reference
  stream.Reset();
  // "sub" has no open references now, so it can be reopened; the stream is still held through
  // extra.
  ASSERT_EQ(root->OpenStorage(u"sub", nullptr, kReadWrite, nullptr, 0, sub.Put()), S_OK);
  EXPECT_EQ(sub->OpenStream(u"s", nullptr, kRead, 0, again.Put()), STG_E_ACCESSDENIED);
  extra.Reset();
  // Only when the last reference goes does "s" become free to open.
  EXPECT_EQ(sub->OpenStream(u"s", nullptr, kRead, 0, again.Put()), S_OK);
}

TEST(Storage, AFileOpensOnceUntilEveryElementIsReleased) {
  TempFolder temp;
  std::string path = temp.File("lock.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  ComPtr<IStream> stream;
  ASSERT_EQ(root->CreateStream(u"s", kCreate, 0, 0, stream.Put()), S_OK);
  ComPtr<IStorage> other;
  EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, other.Put()),
            STG_E_SHAREVIOLATION);
  EXPECT_EQ(StgCreateDocfile(W(path).c_str(), kCreate, 0, other.Put()), STG_E_SHAREVIOLATION);
  // The stream keeps the whole file locked after the root is gone. Creating over the path is
  // refused as well, not only opening it.
  root.Reset();  // the open stream keeps the file
  EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, other.Put()),
            STG_E_SHAREVIOLATION);
  ASSERT_EQ(WriteAll(stream.Get(), {4, 5}), S_OK);
  stream.Reset();
  // Once every element is released, another open succeeds and sees the two bytes written after the
  // root went.
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, other.Put()), S_OK);
  EXPECT_EQ(GetStream(other.Get(), "s"), (std::vector<std::uint8_t>{4, 5}));
}

TEST(Storage, TheFileOnDiskChangesOnlyAtACommitOrTheLastRelease) {
  TempFolder temp;
  std::string path = temp.File("direct.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  EXPECT_EQ(TreeOnDisk(path), "");
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"Symbol Library", kCreateWrite, 0, 0, sub.Put()), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(sub->CreateStream(u"a", kCreateWrite, 0, 0, stream.Put()), S_OK);
  ASSERT_EQ(WriteAll(stream.Get(), Pattern(3000, 1)), S_OK);
  // Before any commit the disk still holds the empty tree written at creation.
  EXPECT_EQ(TreeOnDisk(path), "");
  // A commit on a child storage is enough to bring the child's writes to disk.
  ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(TreeOnDisk(path), "Symbol Library/\nSymbol Library/a 3000\n");
  // The stream reaches 6000 bytes and moves out of the mini stream, but nothing is committed yet.
  ASSERT_EQ(WriteAll(stream.Get(), Pattern(3000, 2)), S_OK);  // now past the cutoff
  // Until the next commit the disk holds the committed bytes, while everything is still open.
  ComPtr<IStorage> copy;
  ASSERT_EQ(StgOpenStorageOnBytes(FileBytes(path), kRead, copy.Put()), S_OK);
  ComPtr<IStorage> copySub;
  ASSERT_EQ(copy->OpenStorage(u"Symbol Library", nullptr, kRead, nullptr, 0, copySub.Put()), S_OK);
  EXPECT_EQ(GetStream(copySub.Get(), "a"), Pattern(3000, 1));
  EXPECT_EQ(CheckStorageInvariants(copy.Get()), "");
  std::vector<std::uint8_t> expected = Pattern(3000, 1);
  std::vector<std::uint8_t> second = Pattern(3000, 2);
  expected.insert(expected.end(), second.begin(), second.end());
  stream.Reset();
  sub.Reset();
  root.Reset();
  // Releasing the stream, the sub-storage and then the root writes the uncommitted bytes, so the
  // disk shows 6000.
  EXPECT_EQ(TreeOnDisk(path), "Symbol Library/\nSymbol Library/a 6000\n");
  root = OpenFile(path, kRead);
  ASSERT_EQ(root->OpenStorage(u"Symbol Library", nullptr, kRead, nullptr, 0, sub.Put()), S_OK);
  EXPECT_EQ(GetStream(sub.Get(), "a"), expected);
}

TEST(Storage, EnumerationAndStat) {
  TempFolder temp;
  std::string path = temp.File("enum.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  for (const char* name : {"bb", "a", "C", "ccc"})
    ASSERT_EQ(PutStream(root.Get(), name, {1}), S_OK);
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"B", kCreate, 0, 0, sub.Put()), S_OK);
  // [MS-CFB] order: shorter names first, then by upper case.
  EXPECT_EQ(Tree(root.Get()), "a 1\nB/\nC 1\nbb 1\nccc 1\n");
  ComPtr<IEnumSTATSTG> elements;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, elements.Put()), S_OK);
  STATSTG stats[8];
  ULONG fetched = 0;
  // Skip(1) passes over "a". Next then asks for 8 but gets only the 4 left, which it reports as
  // S_FALSE.
  EXPECT_EQ(elements->Skip(1), S_OK);
  EXPECT_EQ(elements->Next(8, stats, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 4u);
  EXPECT_EQ(stats[0].type, static_cast<DWORD>(STGTY_STORAGE));
  EXPECT_EQ(stats[1].type, static_cast<DWORD>(STGTY_STREAM));
  // The caller owns each returned name and frees it with CoTaskMemFree.
  for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(stats[i].pwcsName);
  EXPECT_EQ(elements->Reset(), S_OK);
  EXPECT_EQ(elements->Next(1, stats, &fetched), S_OK);
  EXPECT_EQ(std::u16string(stats[0].pwcsName), u"a");
  CoTaskMemFree(stats[0].pwcsName);

  STATSTG stat;
  ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(WideToAnsi(stat.pwcsName, CP_UTF8), path);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STORAGE));
  // The root reports the mode it was created with.
  EXPECT_EQ(stat.grfMode, kCreate);
  CoTaskMemFree(stat.pwcsName);
}

// Streams read from a storage's listing: the bytes and errors of opening them by name, in the
// order their bytes lie in the file.
TEST(ChildStreamList, ReadsStreamsAsOpenedOnesInFileOrder) {
  TempFolder temp;
  std::string path = temp.File("list.kvsl");
  constexpr int kStreams = 400;  // 400 x 300 bytes: the file is read in blocks, not whole
  auto name = [](int i) {
    char text[8];
    std::snprintf(text, sizeof text, "s%03d", i);
    return std::string(text);
  };
  {
    ComPtr<IStorage> root = CreateFile(path);
    // Written in reverse, s399 is written first and s000 last of these; "big" comes after them
    // all.
    for (int i = kStreams; i-- > 0;)  // the last name's bytes come first in the file
      ASSERT_EQ(PutStream(root.Get(), name(i), Pattern(300, i)), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "big", Pattern(9000, 1)), S_OK);
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.Put()), S_OK);
  }
  ChildStreamList list;
  {
    ComPtr<IStorage> writable = OpenFile(path);
    // List refuses a storage opened for writing.
    EXPECT_EQ(list.List(writable.Get()), STG_E_ACCESSDENIED);
  }
  ComPtr<IStorage> root = OpenFile(path, kRead);
  ASSERT_EQ(list.List(root.Get()), S_OK);
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kStreams + 1));  // the storage is passed over
  // "big" comes first in the listing because its three-letter name is shorter than the four-letter
  // "sNNN" names, so index k + 1 holds s(k).
  EXPECT_EQ(list.name(0), u"big");
  std::vector<std::size_t> order = list.FileOrder();
  ASSERT_EQ(order.size(), list.size());
  // Index 400 is s399, whose bytes come first in the file, so order[k] is 400 − k.
  for (int k = 0; k < kStreams; ++k) EXPECT_EQ(order[k], static_cast<std::size_t>(kStreams - k));
  EXPECT_EQ(order[kStreams], 0u);  // "big" was written last

  std::vector<std::uint8_t> bytes;
  for (std::size_t i : order) {
    // SIZE_MAX sets no limit, and each list read must equal what opening the stream by name gives.
    ASSERT_EQ(list.Read(i, SIZE_MAX, &bytes), S_OK);
    EXPECT_EQ(bytes, GetStream(root.Get(), WideToAnsi(list.name(i), CP_UTF8)));
  }
  ASSERT_EQ(list.Read(0, 100, &bytes), S_OK);  // cut at the limit
  const std::vector<std::uint8_t> big = Pattern(9000, 1);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(big.begin(), big.begin() + 100));
  ComPtr<IStream> open;
  ASSERT_EQ(root->OpenStream(u"s007", nullptr, kRead, 0, open.Put()), S_OK);
  // With s007 open elsewhere, the list reads index 8 (s007, after "big") as it would be opened by
  // name: access denied, with bytes left empty.
  EXPECT_EQ(list.Read(1 + 7, SIZE_MAX, &bytes), STG_E_ACCESSDENIED);
  EXPECT_TRUE(bytes.empty());
  // An index equal to size() is out of range and reports STG_E_FILENOTFOUND.
  EXPECT_EQ(list.Read(list.size(), SIZE_MAX, &bytes), STG_E_FILENOTFOUND);
}

TEST(Storage, UnnamedFileAndCopyTo) {
  TempFolder temp;
  std::string path = temp.File("source.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"Symbol Data", kCreateWrite, 0, 0, sub.Put()), S_OK);
  ASSERT_EQ(PutStream(sub.Get(), "pic", Pattern(7000, 1)), S_OK);
  ASSERT_EQ(PutStream(sub.Get(), "thumb", Pattern(700, 2)), S_OK);
  ASSERT_EQ(PutStream(root.Get(), "top", Pattern(10, 3)), S_OK);
  sub.Reset();

  ComPtr<IStorage> scratch;
  // A null name makes a file of its own, whose path Stat reports; a second call must get a
  // different path.
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, scratch.Put()), S_OK);
  STATSTG stat;
  ASSERT_EQ(scratch->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  std::string scratchPath = WideToAnsi(stat.pwcsName, CP_UTF8);
  CoTaskMemFree(stat.pwcsName);
  EXPECT_TRUE(std::filesystem::exists(scratchPath));
  ComPtr<IStorage> second;
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, second.Put()), S_OK);
  ASSERT_EQ(second->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_NE(WideToAnsi(stat.pwcsName, CP_UTF8), scratchPath);
  CoTaskMemFree(stat.pwcsName);

  // CopyTo with no exclusions copies the whole tree, including "Symbol Data" and its two streams.
  ASSERT_EQ(root->CopyTo(0, nullptr, nullptr, scratch.Get()), S_OK);
  EXPECT_EQ(Tree(scratch.Get()), Tree(root.Get()));
  EXPECT_EQ(CheckStorageInvariants(scratch.Get()), "");
  ASSERT_EQ(scratch->OpenStorage(u"Symbol Data", nullptr, kRead, nullptr, 0, sub.Put()), S_OK);
  EXPECT_EQ(GetStream(sub.Get(), "pic"), Pattern(7000, 1));
  sub.Reset();
  // Into itself: refused.
  EXPECT_EQ(root->CopyTo(0, nullptr, nullptr, root.Get()), STG_E_ACCESSDENIED);
  scratch.Reset();
  second.Reset();
  // The unnamed file is a real file on disk, so the test removes it itself once both storages are
  // released.
  std::filesystem::remove(scratchPath);
}

// Many siblings: the tree stays a valid red-black tree through inserts and removals, and every
// element is found whatever the letter case.
TEST(Storage, ManySiblingsKeepAValidTree) {
  TempFolder temp;
  std::string path = temp.File("tree.kvsl");
  ComPtr<IStorage> root = CreateFile(path);
  std::mt19937 random(7);
  std::map<std::string, int> live;
  for (int i = 0; i < 1500; ++i) {
    // Names are drawn from 3000 values, so some repeat. A repeat is destroyed half the time, and
    // otherwise its stream is replaced by a new one.
    std::string name = "sym" + std::to_string(random() % 3000);
    if (live.count(name) && random() % 2) {
      ASSERT_EQ(root->DestroyElement(W(name).c_str()), S_OK);
      live.erase(name);
    } else {
      ASSERT_EQ(PutStream(root.Get(), name, Pattern(i % 200, i)), S_OK);
      // live keeps the seed of each name's latest stream; its length is i % 200, so streams of 0
      // to 199 bytes are used.
      live[name] = i;
    }
    if (i % 250 == 0) ASSERT_EQ(CheckStorageInvariants(root.Get()), "") << i;
  }
  ASSERT_EQ(CheckStorageInvariants(root.Get()), "");
  root.Reset();
  root = OpenFile(path, kRead);
  for (const auto& [name, i] : live) {
    std::string upper = name;
    // Looking the names up in upper case checks that the tree finds them whatever the letter case.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    ASSERT_EQ(GetStream(root.Get(), upper), Pattern(i % 200, i)) << name;
  }
}

}  // namespace

namespace {

TEST(Storage, AFileThatCannotGrowKeepsItsLastCompleteState) {
  TempFolder temp;
  std::string path = temp.File("full.kvsl");
  {
    ComPtr<IStorage> root = CreateFile(path);
    ASSERT_EQ(PutStream(root.Get(), "keep", Pattern(10000, 3)), S_OK);
  }
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
  // process.
  signal(SIGXFSZ, SIG_IGN);
  {
    ComPtr<IStorage> root = OpenFile(path);
    struct rlimit full = old;
    full.rlim_cur = FileBytes(path).size();  // a full disk: not one byte more
    setrlimit(RLIMIT_FSIZE, &full);
    EXPECT_NE(PutStream(root.Get(), "big", Pattern(100000, 4)), S_OK);
    // Even the 100-byte stream is expected to fail, because the file may not grow by a single
    // byte.
    EXPECT_NE(PutStream(root.Get(), "small", Pattern(100, 5)), S_OK);
  }
  // The old limit is restored before the file is reopened for checking.
  setrlimit(RLIMIT_FSIZE, &old);
  ComPtr<IStorage> root = OpenFile(path, kRead);
  EXPECT_EQ(GetStream(root.Get(), "keep"), Pattern(10000, 3));
  EXPECT_EQ(CheckStorageInvariants(root.Get()), "");
}

TEST(Storage, ACreationThatFailsLeavesNoFileBehind) {
  TempFolder temp;
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit full = old;
  full.rlim_cur = 0;  // the file can be made, but not one byte written
  setrlimit(RLIMIT_FSIZE, &full);
  // Both the replacing and the non-replacing create are tried, each under its own path, since the
  // path includes the mode.
  for (DWORD mode : {kCreate, kCreate & ~STGM_CREATE}) {
    std::string path = temp.File("new" + std::to_string(mode) + ".kvsl");
    ComPtr<IStorage> root;
    EXPECT_EQ(StgCreateDocfile(W(path).c_str(), mode, 0, root.Put()), STG_E_MEDIUMFULL);
    EXPECT_FALSE(std::filesystem::exists(path)) << mode;
  }
  setrlimit(RLIMIT_FSIZE, &old);
}

}  // namespace

namespace {

// A disk that is full past `limit`: growing the file succeeds (as a sparse ftruncate does) but
// no byte can be written there. With readsLeft, reads fail once that many have been made.
class FullDiskBacking final : public cfb::Backing {
 public:
  FullDiskBacking(std::vector<std::uint8_t>* bytes, std::uint64_t limit, int* readsLeft = nullptr)
      : bytes_(bytes), limit_(limit), readsLeft_(readsLeft) {}
  HRESULT Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    // The old value is compared before it is decremented. With *readsLeft = 1 the next read passes
    // and leaves 0, and every read after that faults.
    if (readsLeft_ != nullptr && (*readsLeft_)-- <= 0) return STG_E_READFAULT;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::size_t have =
        offset < bytes_->size() ? std::min<std::size_t>(count, bytes_->size() - offset) : 0;
    if (have != 0) std::memcpy(out, bytes_->data() + offset, have);
    std::memset(out + have, 0, count - have);
    return S_OK;
  }
  HRESULT Write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    // A write whose end would pass the limit fails as a whole, so no partial bytes land.
    if (offset + count > limit_) return STG_E_MEDIUMFULL;
    // Reserve grows the vector with no limit, as a sparse ftruncate would, so Size() can exceed
    // the limit even though no byte past it is ever written.
    Reserve(offset + count);
    std::memcpy(bytes_->data() + offset, buffer, count);
    return S_OK;
  }
  std::uint64_t Size() const override { return bytes_->size(); }
  HRESULT Reserve(std::uint64_t size) override {
    if (size > bytes_->size()) bytes_->resize(size);
    return S_OK;
  }
  // Trim only shrinks; a larger size leaves the bytes as they are.
  HRESULT Trim(std::uint64_t size) override {
    if (size < bytes_->size()) bytes_->resize(size);
    return S_OK;
  }
  HRESULT Sync() override { return S_OK; }
  bool Writable() const override { return true; }

 private:
  std::vector<std::uint8_t>* bytes_;
  std::uint64_t limit_;
  int* readsLeft_;
};

// The root of a compound file made (or opened) on a FullDiskBacking over bytes.
ComPtr<IStorage> RootOn(std::vector<std::uint8_t>* bytes, bool create,
                        std::uint64_t limit = UINT64_MAX, int* readsLeft = nullptr) {
  auto backing = std::make_unique<FullDiskBacking>(bytes, limit, readsLeft);
  std::unique_ptr<cfb::CompoundFile> file;
  // Create starts a new compound file on the backing; Open reads the existing bytes.
  HRESULT hr = create ? cfb::CompoundFile::Create(std::move(backing), &file)
                      : cfb::CompoundFile::Open(std::move(backing), &file);
  EXPECT_EQ(hr, S_OK);
  // On failure the caller gets an empty pointer, which its ASSERT_TRUE(root) then stops on.
  if (FAILED(hr)) return {};
  return ComPtr<IStorage>(new cfb::StorageObject(std::move(file), 0, create ? kCreate : kReadWrite),
                          false);
}

TEST(Storage, DataThatCannotBeWrittenIsNeverNamedByTheTables) {
  std::vector<std::uint8_t> disk;
  {
    ComPtr<IStorage> root = RootOn(&disk, true);
    ASSERT_TRUE(root);
    ASSERT_EQ(PutStream(root.Get(), "mini", Pattern(3000, 1)), S_OK);
    ASSERT_EQ(PutStream(root.Get(), "big", Pattern(6000, 2)), S_OK);
  }
  // Growing past the cutoff moves a stream's bytes into new sectors, growing a large stream
  // adds sectors: neither can be written, and both streams keep what they held.
  const std::uint64_t full = disk.size();
  for (const char* name : {"mini", "big"}) {
    // Each round works on its own copy of the disk, so "mini" and "big" are each tried from the
    // same starting bytes.
    std::vector<std::uint8_t> bytes = disk;
    {
      ComPtr<IStorage> root = RootOn(&bytes, false, full);
      ASSERT_TRUE(root);
      ComPtr<IStream> stream;
      ASSERT_EQ(root->OpenStream(W(name).c_str(), nullptr, kReadWrite, 0, stream.Put()), S_OK);
      LARGE_INTEGER end{};
      ASSERT_EQ(stream->Seek(end, STREAM_SEEK_END, nullptr), S_OK);
      // More than the few free sectors an earlier commit left behind.
      EXPECT_NE(WriteAll(stream.Get(), Pattern(50000, 3)), S_OK) << name;
      EXPECT_NE(PutStream(root.Get(), "later", {1}), S_OK) << name;  // nothing more is written
    }
    ComPtr<IStorage> copy;
    // The copy is opened only after root is released, so it sees everything that reached the
    // bytes.
    ASSERT_EQ(StgOpenStorageOnBytes(bytes, kRead, copy.Put()), S_OK);
    EXPECT_EQ(CheckStorageInvariants(copy.Get()), "");
    EXPECT_EQ(GetStream(copy.Get(), "mini"), Pattern(3000, 1)) << name;
    EXPECT_EQ(GetStream(copy.Get(), "big"), Pattern(6000, 2)) << name;
  }
}

TEST(Storage, AStreamLeftHalfWrittenByAReadFaultIsNeverCommitted) {
  std::vector<std::uint8_t> disk;
  {
    ComPtr<IStorage> root = RootOn(&disk, true);
    ASSERT_TRUE(root);
    ASSERT_EQ(PutStream(root.Get(), "big", Pattern(200000, 1)), S_OK);
  }
  // Rewriting committed sectors reads them to copy them; a read fault part-way leaves the
  // stream half new, half old: that must not become the file's state.
  int readsLeft = 1 << 30;
  {
    ComPtr<IStorage> root = RootOn(&disk, false, UINT64_MAX, &readsLeft);
    ASSERT_TRUE(root);
    ComPtr<IStream> stream;
    ASSERT_EQ(root->OpenStream(u"big", nullptr, kReadWrite, 0, stream.Put()), S_OK);
    // The backing holds a pointer to this variable, so changing it here takes effect at once: one
    // more read succeeds, then reads fault partway through the rewrite.
    readsLeft = 1;
    EXPECT_NE(WriteAll(stream.Get(), Pattern(200000, 2)), S_OK);
    readsLeft = 1 << 30;
    // The commit must fail rather than record the half-rewritten stream.
    EXPECT_NE(root->Commit(STGC_DEFAULT), S_OK);
  }
  ComPtr<IStorage> copy;
  ASSERT_EQ(StgOpenStorageOnBytes(disk, kRead, copy.Put()), S_OK);
  EXPECT_EQ(CheckStorageInvariants(copy.Get()), "");
  // The disk still holds the first 200,000-byte pattern.
  EXPECT_EQ(GetStream(copy.Get(), "big"), Pattern(200000, 1));
}

// The library writer commits after every stream it writes. Each commit moves the table sectors
// it changes, and the places it frees must be taken again by later commits: a file written that
// way stays within a small factor of the same streams written in one commit (it grew
// quadratically, to 12 times that at 1,000 symbols, when every table went to the end).
TEST(Storage, AFileCommittedAfterEveryStreamKeepsTheSizeOfItsContent) {
  constexpr int kSymbols = 1000;
  auto size = [](int i, int kind) {
    // Mostly small streams, in the mini stream; every 50th picture is a large one.
    return static_cast<std::size_t>(kind == 0 ? 300 + i % 400 : i % 50 == 0 ? 6000 : 700 + i % 300);
  };
  auto write = [&](std::vector<std::uint8_t>* disk, bool commitEach) {
    ComPtr<IStorage> root = RootOn(disk, true);
    ASSERT_TRUE(root);
    ComPtr<IStorage> storages[2];
    ASSERT_EQ(root->CreateStorage(u"Symbol Library", kCreateWrite, 0, 0, storages[0].Put()), S_OK);
    ASSERT_EQ(root->CreateStorage(u"Symbol Data", kCreateWrite, 0, 0, storages[1].Put()), S_OK);
    for (int i = 0; i < kSymbols; ++i) {
      for (int kind = 0; kind < 2; ++kind) {
        ASSERT_EQ(PutStream(storages[kind].Get(), "Symbol " + std::to_string(i),
                            Pattern(size(i, kind), i * 2 + kind), kCreateWrite),
                  S_OK);
        // Committing after each stream makes 2000 commits, one per stream, in the file written
        // this way.
        if (commitEach) ASSERT_EQ(root->Commit(STGC_ONLYIFCURRENT), S_OK);
      }
    }
  };
  std::vector<std::uint8_t> once;
  std::vector<std::uint8_t> each;
  write(&once, false);
  write(&each, true);
  // The file committed after every stream may be at most twice the size of the one committed once.
  EXPECT_LE(each.size(), 2 * once.size()) << each.size() << " against " << once.size();
  ComPtr<IStorage> root;
  ASSERT_EQ(StgOpenStorageOnBytes(each, kRead, root.Put()), S_OK);
  EXPECT_EQ(CheckStorageInvariants(root.Get()), "");
  ComPtr<IStorage> data;
  ASSERT_EQ(root->OpenStorage(u"Symbol Data", nullptr, kRead, nullptr, 0, data.Put()), S_OK);
  for (int i : {0, 1, 777, kSymbols - 1})
    EXPECT_EQ(GetStream(data.Get(), "Symbol " + std::to_string(i)), Pattern(size(i, 1), i * 2 + 1));
}

}  // namespace
