/*
 * Tests how MakeSymbolStreamName turns block names into stream names through a BlockNameTable.
 * Repeated names get ~1 and ~2 suffixes, and lengthened names are not entered in the table. Names
 * over 31 bytes are cut, with the whole name kept in fullName and SYMF_NAME set, and the header's
 * name is never produced. StreamNames replays a sequence against a fresh table sized to it and can
 * hand that table out for inspecting its entries and use counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/block_name_table.h"
#include "import/symbol_rendering.h"
#include "store/symlib_format.h"

namespace {

// The stream names a run gives a sequence of block names.
std::vector<std::string> StreamNames(const std::vector<std::string>& names,
                                     BlockNameTable** tableOut = nullptr) {
  // Static so the table handed out through tableOut outlives the call; each call replaces it, so a
  // pointer from an earlier call no longer holds.
  static std::unique_ptr<BlockNameTable> table;
  table = BlockNameTable::Create(static_cast<LONG>(names.size()));
  std::vector<std::string> result;
  for (const std::string& name : names) {
    RenderedSymbol symbol;
    symbol.name = name;
    MakeSymbolStreamName(&symbol, table.get());
    result.push_back(symbol.name);
  }
  if (tableOut) *tableOut = table.get();
  return result;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(BlockNames, RepeatedNamesGetTheRunsSuffixes) {
  struct Case {
    Names blocks;
    Names streams;
  };
  const Case cases[] = {
      {{"Door", "Door", "Door"}, {"Door", "Door~1", "Door~2"}},
      // A lengthened name is never entered, so a later block may take it again.
      {{"A", "A", "A~1"}, {"A", "A~1", "A~1"}},
      // Only entries after the matching one see the lengthened name.
      {{"B~1", "B", "B"}, {"B~1", "B", "B~1"}},
      {{"A", "A~1", "A"}, {"A", "A~1", "A~1~1"}},
      // The table compares with case; the storage later does not.
      {{"Door", "DOOR"}, {"Door", "DOOR"}},
  };
  for (const Case& c : cases) EXPECT_EQ(StreamNames(c.blocks), c.streams);

  BlockNameTable* table;
  StreamNames({"Door", "Door", "Door"}, &table);
  // Three Doors make one entry used twice: useCount counts repeats, not occurrences.
  ASSERT_EQ(table->InUse(), 1);
  EXPECT_STREQ(table->Entry(0).name, "Door");
  EXPECT_EQ(table->Entry(0).useCount, 2);
  // The third A is first suffixed to A~1, which is already taken, so it gets A~1~1; each of the
  // two entries ends with a count of 1.
  StreamNames({"A", "A~1", "A"}, &table);
  ASSERT_EQ(table->InUse(), 2);
  EXPECT_EQ(table->Entry(0).useCount, 1);
  EXPECT_EQ(table->Entry(1).useCount, 1);
}

TEST(BlockNames, LongNamesKeepTheirWholeNameInTheNameField) {
  const std::string name31(31, 'n');
  const std::string name40 = "A block name of exactly forty bytes long";
  ASSERT_EQ(name40.size(), 40u);
  auto table = BlockNameTable::Create(4);

  RenderedSymbol exact;
  exact.name = name31;
  MakeSymbolStreamName(&exact, table.get());
  EXPECT_EQ(exact.name, name31);
  EXPECT_EQ(exact.flags & SYMF_NAME, 0);
  EXPECT_TRUE(exact.fullName.empty());

  RenderedSymbol longer;
  longer.name = name40;
  MakeSymbolStreamName(&longer, table.get());
  // Over 31 bytes the name is cut to 29, with the whole name in fullName and SYMF_NAME set.
  EXPECT_EQ(longer.name, name40.substr(0, 29));
  EXPECT_EQ(longer.fullName, name40);
  EXPECT_NE(longer.flags & SYMF_NAME, 0);

  // The suffix comes after the cut: a repeated 31-byte name outgrows an element name.
  RenderedSymbol again;
  again.name = name31;
  MakeSymbolStreamName(&again, table.get());
  // 31 bytes plus ~1 gives 33, the name the add-symbols test uses to make a stream fail.
  EXPECT_EQ(again.name, name31 + "~1");
}

TEST(BlockNames, TheHeadersNameIsNeverAStreamName) {
  for (const char* name : {"Symlib Header", "SYMLIB HEADER"}) {
    auto table = BlockNameTable::Create(1);
    RenderedSymbol symbol;
    symbol.name = name;
    MakeSymbolStreamName(&symbol, table.get());
    // Both spellings are renamed away from the header's name and flagged, so case-blind storage
    // names never meet the header.
    EXPECT_FALSE(IsHeaderStreamName(symbol.name.c_str())) << symbol.name;
    EXPECT_EQ(symbol.fullName, name);
    EXPECT_NE(symbol.flags & SYMF_NAME, 0);
  }
}

TEST(BlockNames, TableOfAnImpossibleSizeIsNotMade) {
  // Negative and very large counts give nullptr; zero gives a usable empty table.
  EXPECT_EQ(BlockNameTable::Create(-1), nullptr);
  EXPECT_EQ(BlockNameTable::Create(0x7FFFFFFF), nullptr);
  EXPECT_NE(BlockNameTable::Create(0), nullptr);
}
