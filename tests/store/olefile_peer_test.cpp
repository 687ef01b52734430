// A library written by the store, read back by another compound-file reader (Debian's
// python3-olefile) that parses the library layout byte by byte on its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "store/library_store.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"
#include "tests/store/library_builder.h"

namespace {

// Unpacks the header with a fixed layout of 4+4+200+64+64+4 = 340 bytes, so a stream of any other
// length makes struct.unpack raise. For each symbol stream, five ints come first; string and
// double fields follow in bit order 8, 1, 2, 4, 16. A string whose last byte is not NUL gets
// "!nul" appended. Sizes are reported as true/false checks rather than raw numbers.
constexpr char kReader[] = R"PY(
import olefile, struct, sys, zlib
ole = olefile.OleFileIO(sys.argv[1])
out = []
lead, reserved, desc, company, created, end = struct.unpack('<ii200s64s64si',
    ole.openstream(['Symbol Library', 'Symlib Header']).read())
text = lambda b: b.split(b'\0')[0].decode('latin-1')
assert all(c == 0 for c in desc[len(text(desc)) + 1:]), 'bytes after the NUL'
out.append('header|%d|%d|%s|%s|%s|%d' % (lead, reserved, text(desc), text(company),
                                        text(created), end))
for entry in sorted(ole.listdir()):
    if entry[0] != 'Symbol Library' or entry[1].lower() == 'symlib header':
        continue
    data = ole.openstream(entry).read()
    flags, ts, tr, ps, pr = struct.unpack_from('<5i', data)
    at = 20
    thumb = data[at:at + ts]; at += ts
    thumb_raw = thumb if ts == tr else zlib.decompress(thumb)
    fields = []
    for bit in (8, 1, 2, 4, 16):
        if flags & bit:
            n, = struct.unpack_from('<i', data, at); at += 4
            value = data[at:at + n]; at += n
            fields.append(repr(struct.unpack('<d', value)[0]) if bit == 16
                          else value[:-1].decode('latin-1') + ('' if value[-1] == 0 else '!nul'))
    picture = ole.openstream(['Symbol Data', entry[1]]).read()
    picture_raw = picture if ps == pr else zlib.decompress(picture)
    out.append('symbol|%s|%d|%d|%d|%d|%s' % (entry[1], flags, len(thumb_raw) == tr == 3368,
               len(picture) == ps, len(picture_raw) == pr, '|'.join(fields)))
print('\n'.join(out))
)PY";

std::string RunReader(const std::string& path, const std::string& scriptPath) {
  // stderr is merged into the captured output, so a script traceback shows up in the EXPECT diff.
  std::string command = "/usr/bin/python3 '" + scriptPath + "' '" + path + "' 2>&1";
  // pclose is the deleter; if popen fails, the loop below is skipped and the output stays empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

}  // namespace

TEST(OlefilePeer, ReadsALibraryWrittenByTheStoreByteForByte) {
  TestFolder folder;
  const std::string path = folder.File("a.kvsl");
  {
    // A new library as the new-library dialog writes it, then edited and saved by the store.
    COleFileManager manager;
    ASSERT_TRUE(manager.CreateRootStorage(path.c_str(), FALSE));
    IStorage* symbols = manager.CreateSubStorage(kSymbolLibraryStorage);
    IStorage* data = manager.CreateSecondSubStorage(kSymbolDataStorage);
    // One symbol has two flags and a scale; the other has a 29-character name and a 35-character
    // field.
    for (const TestSymbol& s :
         {MakeSymbol("Door", 1, SYMF_PARTID | SYMF_SCALE, "", "", "", "P", 0.5),
          MakeSymbol(std::string(29, 'W'), 2, SYMF_NAME, std::string(35, 'W'))}) {
      std::unique_ptr<COleStreamFile> file;
      ASSERT_TRUE(manager.CreateStreamFile(symbols, s.streamName.c_str(), &file));
      file->Write(s.stream.data(), static_cast<UINT>(s.stream.size()));
      file->Close();
      ASSERT_TRUE(manager.CreateStreamFile(data, s.streamName.c_str(), &file));
      file->Write(s.picture.data(), static_cast<UINT>(s.picture.size()));
      file->Close();
    }
    BYTE header[SYMLIB_HEADER_SIZE];
    EncodeSymlibHeader(MakeSymlibHeader("Doors", "Kestrova Software a.s", "today"), header);
    ASSERT_TRUE(manager.WriteStream(symbols, kSymlibHeaderStream, header, sizeof header));
    // The caller's storage is released before the manager closes at the end of the block.
    COleFileManager::ReleaseInterface(&symbols);
  }
  LibrarySpec other;
  other.symbols = {MakeSymbol("Window", 3)};
  WriteLibrary(folder.File("b.kvsl"), other);

  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  // The expected output shows that index 0 is a.kvsl.
  ASSERT_TRUE(store.LoadSymbols(0));
  ASSERT_TRUE(store.LoadSymbols(1));
  int door = 0;
  while (std::strcmp(store.GetSymbolName(0, door), "Door") != 0) ++door;
  store.SetLibraryDescription(0, "Doors 2");
  store.SetSymbolDescription(0, door, "d");
  store.SetSymbolHyperlink(0, door, "http://h");
  store.SetSymbolPartId(0, door, "");
  ASSERT_EQ(store.SaveLibrary(0), 1);
  // The output lists Window among a.kvsl's symbols, so this call copies library 1's symbol into
  // that file.
  ASSERT_EQ(CopySymbolToLibrary(&store, 0, 1, 0), 1);

  const std::string script = folder.File("reader.py");
  {
    // The script goes to a file so python3 can run it by path.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(script.c_str(), "w"), std::fclose);
    std::fputs(kReader, f.get());
  }
  // Door has flags 23 = 16+4+2+1, so strings for bits 1, 2 and 4 follow, the last one empty, then
  // the double printed as 0.5. Window has flags 0, so it has no fields. The three 1 columns are
  // the script's size checks, all of them true.
  EXPECT_EQ(RunReader(path, script),
            "header|1|0|Doors 2|Kestrova Software a.s||1\n"
            "symbol|Door|23|1|1|1|http://h|d||0.5\n"
            "symbol|" +
                std::string(29, 'W') + "|8|1|1|1|" + std::string(35, 'W') +
                "\n"
                "symbol|Window|0|1|1|1|\n");
}
