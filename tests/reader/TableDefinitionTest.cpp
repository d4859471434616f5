// Table definitions on synthetic images: the definition chain, columns and their
// names, the column sort, the index sections, the lookups by name, the built-in
// catalog columns, and damaged definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "ReaderTestSupport.h"
#include "support/Layers.h"
#include "support/image/DefinitionBuilder.h"

namespace {

// A reader over an image, with the census done.
struct Loaded {
  // Declared before r on purpose: members are built in declaration order, so the image is opened
  // and its reader exists before r is bound to it.
  OpenedImage file;
  // Refers to the reader owned by file, so it is valid only while this Loaded lives; tests that
  // need a fresh reader after changing the image build a new Loaded.
  MdbParent& r;

  // The census from ScanPages runs here and its result is discarded, so every LoadTableDef in
  // these tests runs on a reader that has already scanned its pages.
  explicit Loaded(const ImageBuilder& image) : file(image), r(*file.reader) { r.ScanPages(); }
};

// The length of the column list the last load left, as a size so it compares directly with
// container sizes; a failed load leaves it at 0.
std::size_t ListSize(const MdbParent& r) { return static_cast<std::size_t>(r.ColumnCount()); }

// The column count the reader reports for the loaded definition; tests compare it with ListSize to
// check that it follows the columns actually kept, even when the stored count was damaged to
// 0xFFFF.
std::int32_t HeaderColumnCount(const MdbParent& r) { return r.DeclaredColumnCount(); }

// Names in list order, which is the order after sorting, so the column-order tests compare this
// vector directly with the expected order.
std::vector<std::string> Names(MdbParent& r) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < ListSize(r); ++i)
    names.push_back(Utf16ToUtf8(r.ColumnName(static_cast<std::int32_t>(i))));
  return names;
}

// The stored type byte of column i; the chain tests fill page bodies with known bytes and use this
// value to tell which page a column descriptor was read from.
std::uint8_t TypeOf(const MdbParent& r, std::size_t i) { return r.ColumnAt(static_cast<std::int32_t>(i)).type; }

// Stored name length in bytes, not characters: "col10" gives 5 in generation 3 and 10 in
// generation 4.
std::uint16_t NameLengthOf(const MdbParent& r, std::size_t i) {
  return r.ColumnNameLength(static_cast<std::int32_t>(i));
}

// The fields of column i, its precision and scale left out.
ColumnFields FieldsOf(const MdbParent& r, std::size_t i) {
  // Precision and scale are zeroed in the copy, so a comparison of the whole struct leaves them
  // out.
  ColumnFields f = r.ColumnAt(static_cast<std::int32_t>(i));
  f.precision = 0;
  f.scale = 0;
  return f;
}

// A column whose sort key (sortIndex, and columnNumber for the older generation)
// is key.
ColumnSpec KeyedColumn(const std::u16string& name, std::uint16_t key) {
  // A fixed four-byte column of type 4 with flags 0x13, the same type, flags and length the
  // built-in Id column has; the key is written to both key fields so one spec sorts the same way
  // in either generation.
  ColumnSpec c;
  c.fields.type = 4;
  c.fields.columnNumber = key;
  c.fields.sortIndex = key;
  c.fields.flags = 0x13;
  c.fields.length = 4;
  c.name = name;
  return c;
}

// Widens each char to one UTF-16 unit, which matches the text only for ASCII; each call in this
// file passes ASCII names built from letters, digits and underscores.
std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Each test of this suite runs once per generation, 3 or 4, which also picks the builders' layout.
class TableDef : public ::testing::TestWithParam<int> {
 protected:
  // The generation of this run, passed to every builder and used to choose the expected sizes (1-
  // or 2-byte name lengths, header sizes).
  int Gen() const { return GetParam(); }
};

// Names the two runs Jet3 and Jet4 from the parameter, so a failure shows which layout it came
// from.
INSTANTIATE_TEST_SUITE_P(BothGenerations, TableDef, ::testing::Values(3, 4),
                         [](const auto& info) { return "Jet" + std::to_string(info.param); });

TEST_P(TableDef, ReadsEveryColumnTypeWithItsNameAndRowCount) {
  // Codes 13 and 14 are left out; the rest, including codes above 12, must come back unchanged as
  // the column type.
  const std::vector<std::uint8_t> types = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18};
  DefinitionBuilder def(Gen());
  // A count above 16 bits, so the two row-count accessors differ: the current page's count keeps
  // only 0x2345, the definition's keeps all of 0x12345.
  def.RowCount(0x12345);
  for (std::uint8_t t : types) def.Column(U("col" + std::to_string(t)), t);
  ImageBuilder image(Gen());
  const int page = image.AddTableDefinition(def.Body());
  Loaded f(image);

  ASSERT_TRUE(f.r.LoadTableDef(page));
  ASSERT_EQ(ListSize(f.r), types.size());
  EXPECT_EQ(HeaderColumnCount(f.r), static_cast<std::int32_t>(types.size()));
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::string name = "col" + std::to_string(types[i]);
    EXPECT_EQ(Utf16ToUtf8(f.r.ColumnName(static_cast<std::int32_t>(i))), name);
    EXPECT_EQ(TypeOf(f.r, i), types[i]);  // any code stays as stored
    // One byte per character in generation 3, two in generation 4; e.g. "col15" is 5 or 10.
    EXPECT_EQ(NameLengthOf(f.r, i), name.size() * (Gen() == 3 ? 1 : 2));
  }
  EXPECT_EQ(f.r.CurrentPageRowCount(), 0x2345);  // the low 16 bits
  EXPECT_EQ(f.r.DefinitionRowCount(), 0x12345u);
  // An index one past the last column and a negative index both give an empty name rather than
  // failing.
  EXPECT_EQ(f.r.ColumnName(static_cast<std::int32_t>(types.size())), u"");
  EXPECT_EQ(f.r.ColumnName(-1), u"");
}

// ---------------------------------------------------------------------------
// Column names.

struct NameCase {
  const char* label;
  // A case with 3 or 4 runs only in that generation; 0 runs in both.
  int generation;  // 0: both
  std::optional<std::u16string> text;
  // Raw bytes of the name entry, used with storedLength to build entries no u16string can express,
  // such as stray zero bytes or odd lengths.
  Bytes storedBytes;  // with storedLength, when text is absent
  std::uint16_t storedLength = 0;
  // A null expected name turns into the placeholder "Column_3" in the test below, the ordinal of
  // the tested column in stored order.
  const char* expected;  // nullptr: the "Column_" name
  // The "Column_" name stands for a name that could not be read, not for one that is not
  // plain ASCII.
  bool unreadable = false;
};

// Each row: label, generation, name text or raw entry, expected cleaned name, and whether the name
// counts as unreadable. Cleaning drops control codes and the characters . ! [ ] `, then trims
// blanks: "Unit.Price" becomes "UnitPrice". A non-ASCII name gets the placeholder but is not
// listed as unreadable; a name that cleans to nothing, or whose bytes cannot be decoded, is
// listed.
const NameCase kNameCases[] = {
    {"plain", 0, u"Amount", {}, 0, "Amount"},
    {"full stop between words", 0, u"Unit.Price", {}, 0, "UnitPrice"},
    {"every removed character", 0, u"a!b[c]d`e.f", {}, 0, "abcdef"},
    {"control codes", 0, u"\x01Ta\x1Fx\x0D", {}, 0, "Tax"},
    {"blanks around", 0, u"  Net Total  ", {}, 0, "Net Total"},
    {"only blanks", 0, u"   ", {}, 0, nullptr, true},
    {"only removed characters", 0, u".![]", {}, 0, nullptr, true},
    {"non-ASCII", 0, u"Ums\u00e4tze", {}, 0, nullptr},
    {"non-ASCII with a control code", 0, u"Ums\u00e4\x02tze", {}, 0, nullptr, true},
    {"control code at the end", 0, u"A\x01", {}, 0, "A"},
    {"length 0", 0, std::nullopt, {}, 0, nullptr, true},
    {"ends at a zero byte", 3, std::nullopt, {'a', 'b', 0, 'c'}, 4, "ab"},
    {"a zero byte first", 3, std::nullopt, {0, 'b', 'c'}, 3, nullptr, true},
    {"a byte of no character", 3, std::nullopt, {'a', 0x81, 'c'}, 3, nullptr, true},
    {"ends at a zero character", 4, std::nullopt, {'a', 0, 'b', 0, 0, 0, 'c', 0}, 8, "ab"},
    {"half of a surrogate pair", 4, std::nullopt, {'a', 0, 0x00, 0xD8, 'c', 0}, 6, nullptr, true},
    {"a whole surrogate pair", 4, std::nullopt, {'a', 0, 0x3D, 0xD8, 0x00, 0xDE}, 6, nullptr},
    {"a noncharacter", 4, std::nullopt, {'a', 0, 0xFF, 0xFF}, 4, nullptr, true},
    {"odd length keeps the last byte alone", 4, std::nullopt, {'A', 0, 'B'}, 3, "AB"},
    {"longest stored length", 3, std::u16string(255, u'x'), {}, 0, "x*255"},
    {"longest stored length", 4, std::u16string(255, u'x'), {}, 0, "x*255"},
    {"length 511 is too long but skipped", 4, std::nullopt, Bytes(511, 'z'), 511, nullptr, true},
};

// "x*255" is shorthand for 255 'x' characters; any other expected name is returned as written.
std::string Expand(const char* expected) {
  const std::string e = expected;
  return e == "x*255" ? std::string(255, 'x') : e;
}

TEST_P(TableDef, ColumnNamesAreCleanedOrReplaced) {
  for (const NameCase& c : kNameCases) {
    // Generation-specific rows are skipped in the other generation's run.
    if (c.generation != 0 && c.generation != Gen()) continue;
    SCOPED_TRACE(c.label);
    DefinitionBuilder def(Gen());
    // Two plain columns first, so the tested column is third in stored order and its placeholder
    // is "Column_3".
    def.Column(u"c1", 4).Column(u"c2", 4);
    // Keyed 2, with c4 and c5 keyed 3 and 4 below, so the tested column stays third in the
    // expected list after sorting.
    ColumnSpec tested = KeyedColumn(u"", 2);
    if (c.text) {
      tested.name = *c.text;
    } else {
      // Without text the entry is built from the raw length and bytes, so the stored length can
      // disagree with what a string would give (e.g. 511 in generation 4).
      tested.storedEntry = def.NameEntry(c.storedLength, c.storedBytes);
    }
    def.Column(tested).Column(KeyedColumn(u"c4", 3)).Column(KeyedColumn(u"c5", 4));
    ImageBuilder image(Gen());
    const int page = image.AddTableDefinition(def.Body());
    Loaded f(image);
    ASSERT_TRUE(f.r.LoadTableDef(page));
    std::string expected = c.expected ? Expand(c.expected) : "";
    // Both a null and an empty expectation become the placeholder, whose number is the 1-based
    // position of the column in stored order.
    if (expected.empty()) expected = "Column_3";  // the ordinal in stored order
    EXPECT_EQ(Names(f.r), (std::vector<std::string>{"c1", "c2", expected, "c4", "c5"}));
    // For text cases the stored length is the entry size less its length prefix: "Amount" in
    // generation 4 is a 14-byte entry with a 2-byte prefix, so 12.
    const std::uint16_t stored =
        c.text ? static_cast<std::uint16_t>(def.NameEntry(*c.text).size() - (Gen() == 3 ? 1 : 2)) : c.storedLength;
    const bool placeholder = expected == "Column_3";
    // A placeholder reports its own length, 8 for "Column_3", in both generations, not the stored
    // length of the name it replaced.
    EXPECT_EQ(NameLengthOf(f.r, 2), placeholder ? 8 : stored);
    // The reader lists unreadable names by list index (2), while the definition facts list them by
    // the placeholder name that replaced them.
    EXPECT_EQ(f.r.UnreadableColumnNames(), c.unreadable ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{});
    EXPECT_EQ(f.r.DefinitionFacts().unreadableColumnNames,
              c.unreadable ? std::vector<std::u16string>{u"Column_3"} : std::vector<std::u16string>{});
  }
}

// Unlike column names, CleanObjectName trims nothing: the case with a trailing blank keeps it ("x
// "); it only drops control codes and the listed punctuation.
TEST(TableDefNames, CleanObjectNameRemovesControlCodesAndPunctuationOfNames) {
  auto r = NewReader(4);
  struct {
    std::u16string in, out;
  } cases[] = {
      {u"Order Details", u"Order Details"},
      {u"a.b!c[d]e`f", u"abcdef"},
      {std::u16string(u"\x01\x09\x0A\x1F") + u"x" + u"\x20", u"x "},
      {u"caf\u00e9 #1 (x)", u"caf\u00e9 #1 (x)"},  // only the listed characters go
      {u"", u""},
  };
  // Each input string is echoed on failure, converted to UTF-8 for printing.
  for (const auto& c : cases) EXPECT_EQ(r->CleanObjectName(c.in), c.out) << Utf16ToUtf8(c.in);
}

// AsciiOnly returns s whole when its first n characters are all ASCII and empty otherwise; n past
// the end checks the whole string and n of 0 checks nothing, so even "é" passes.
TEST(TableDefNames, AsciiOnlyLooksAtTheFirstNCharacters) {
  struct {
    std::u16string s;
    std::int32_t n;
    std::u16string out;
  } cases[] = {
      {u"Name", 4, u"Name"},
      {u"Na\u00efve", 6, u""},
      {u"Na\u00efve", 2, u"Na\u00efve"},  // the non-ASCII character lies beyond n
      {u"Na\u00efve", 100, u""},
      {u"\u00e9", 0, u"\u00e9"},
      {u"", 5, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(MdbParent::AsciiOnly(c.s, c.n), c.out) << Utf16ToUtf8(c.s) << " " << c.n;
}

TEST(TableDefNames, OlderNamesAreReadAsWindows1252) {
  // 0x80 is the euro sign in Windows-1252: not ASCII, so the column takes a
  // "Column_" name, as does a Latin-1 letter; index names keep such characters.
  DefinitionBuilder def(3);
  // A column keyed 0 whose name entry holds four raw bytes, one of them 0x80, which is not ASCII
  // in Windows-1252, so the expected name is the placeholder "Column_1".
  def.Column(ColumnSpec{KeyedColumn(u"", 0).fields, u"", def.NameEntry(4, {'C', 0x80, 'S', 'T'})});
  def.PhysicalIndex({{0}, 0, 1923});
  // The index name is stored as three raw bytes; decoded as Windows-1252 they give the string
  // checked below, showing that index names keep non-ASCII characters that column names replace.
  def.LogicalIndex({0, 0, u"", def.NameEntry(3, {'I', 0x80, 0xE9})});
  ImageBuilder image(3);
  const int page = image.AddTableDefinition(def.Body());
  Loaded f(image);
  ASSERT_TRUE(f.r.LoadTableDef(page));
  EXPECT_EQ(Names(f.r), (std::vector<std::string>{"Column_1"}));
  const std::vector<IndexInfo> indexes = f.r.ReadIndexes(page);
  ASSERT_EQ(indexes.size(), 1u);
  EXPECT_EQ(indexes[0].name, u"I\u20ac\u00e9");
}

// ---------------------------------------------------------------------------
// Column order.

TEST_P(TableDef, SortsByTheSortKeyBelow255DeclaredColumns) {
  // Each case gives the stored keys in stored order and the names expected after sorting.
  struct {
    std::vector<std::uint16_t> keys;
    std::vector<std::string> expected;
  } cases[] = {
      {{2, 0, 1}, {"k0", "k1", "k2"}},
      {{0, 0, 0}, {"a", "b", "c"}},  // equal keys (the engine's own tables) keep the stored order
      {{5, 1, 9}, {"k1", "k5", "k9"}},
      {{0xFFFF, 0x8000, 1}, {"k1", "k32768", "k65535"}},  // unsigned 16-bit keys
  };
  for (const auto& c : cases) {
    DefinitionBuilder def(Gen());
    const char* plain[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // When all keys are equal the columns are named a, b, c, so the expected list can only match
      // if the stored order is kept.
      const bool allEqual = std::all_of(c.keys.begin(), c.keys.end(), [&](auto k) { return k == c.keys[0]; });
      // Otherwise each name carries its key: keys {5, 1, 9} store k5, k1, k9 and must sort to k1,
      // k5, k9; keys 0xFFFF and 0x8000 sort last, showing the comparison is unsigned.
      const std::string name = allEqual ? plain[i] : "k" + std::to_string(c.keys[i]);
      def.Column(KeyedColumn(U(name), c.keys[i]));
    }
    ImageBuilder image(Gen());
    const int page = image.AddTableDefinition(def.Body());
    Loaded f(image);
    ASSERT_TRUE(f.r.LoadTableDef(page));
    EXPECT_EQ(Names(f.r), c.expected);
  }
}

TEST_P(TableDef, Declaring255ColumnsKeepsTheStoredOrderAnd254AreSorted) {
  for (int count : {254, 255}) {
    SCOPED_TRACE(count);
    DefinitionBuilder def(Gen());
    // Stored in descending key order; the definition spans several pages.
    for (int i = 0; i < count; ++i) {
      // Keys run downwards, so with 255 columns the first stored column is c254 and the last c0.
      const auto key = static_cast<std::uint16_t>(count - 1 - i);
      def.Column(KeyedColumn(U("c" + std::to_string(key)), key));
    }
    ImageBuilder image(Gen());
    const int page = image.AddTableDefinition(def.Body());
    // The definition must spill onto a continuation page, so sorting and the 255 rule are tested
    // on a definition that spans several pages.
    ASSERT_GT(image.PageCount(), page + 1);
    Loaded f(image);
    ASSERT_TRUE(f.r.LoadTableDef(page));
    const auto names = Names(f.r);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
    // 254 columns are sorted and start at c0; 255 columns keep stored order and start at c254.
    EXPECT_EQ(names.front(), count == 254 ? "c0" : "c254");
    EXPECT_EQ(names.back(), count == 254 ? "c253" : "c0");
    // Compares numeric keys parsed after the leading 'c', since string order would put c10 before
    // c2.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      const int ka = std::stoi(a.substr(1)), kb = std::stoi(b.substr(1));
      return count == 254 ? ka < kb : ka > kb;
    }));
  }
}

// ---------------------------------------------------------------------------
// The definition chain.

// Pages whose bodies are filled with one byte each, chained as a case says; the
// first page declares 65535 columns, so that the columns run to the end of the
// assembled definition and their type bytes tell which page each came from.
struct ChainCase {
  const char* label;
  // P is page index 0; pages holds the page numbers the image assigned, in creation order.
  int pages;                       // the first page P and pages 1 .. pages-1 after it
  // -1 writes 0, which ends the chain; an index at or beyond pages is written as a raw page
  // number, as 99 is in the last case.
  std::vector<int> links;          // continuation of each page, as an index into the pages (-1: 0)
  std::vector<int> expectedOrder;  // the pages whose bodies the definition holds, in order
};

// Links {1, 2, 1} send P to A, A to B and B back to A, and the expected order takes A and B once
// each. Links {1, 0} send A back to P, and P's body is read a second time. A page that links to
// itself adds its body once.
const ChainCase kChainCases[] = {
    {"one continuation page", 2, {1, -1}, {0, 1}},
    {"P, A, B, A takes A and B once", 3, {1, 2, 1}, {0, 1, 2}},
    {"P, A, P takes P's body once more", 2, {1, 0}, {0, 1, 0}},
    {"a page that continues itself", 2, {1, 1}, {0, 1}},
    {"continuation beyond the file", 2, {1, 99}, {0, 1}},
};

// Page i's body is filled with 0x10 + i, so a column whose type byte falls in that range came from
// page i.
std::uint8_t FillOf(int index) { return static_cast<std::uint8_t>(0x10 + index); }

// How many columns (a descriptor and a name length each) a definition of
// `pages` pages with no physical index has room for.
std::size_t ColumnsFilling(const MdbParent& r, std::size_t pages) {
  // S is the page size, D the descriptor size and L the name-length size: 18 and 1 bytes in
  // generation 3, 25 and 2 in generation 4.
  const std::int64_t S = r.PageSize(), D = r.Generation() == 3 ? 18 : 25, L = r.Generation() == 3 ? 1 : 2;
  // The first page counts whole and each continuation adds its page less an 8-byte header: with a
  // 4096-byte page and 2 pages, 4096 + 4088 = 8184 bytes.
  const std::int64_t length = S + static_cast<std::int64_t>(pages - 1) * (S - 8);
  const std::int64_t descStart = 8 + (r.Generation() == 3 ? 35 : 55);
  // Columns start after 8 bytes plus a 35- or 55-byte header: in the 4096-byte generation 4
  // example, (8184 - 63) / 27 = 300 columns.
  return static_cast<std::size_t>((length - descStart) / (D + L));
}

TEST_P(TableDef, AssemblesTheChainOncePerPage) {
  for (const ChainCase& c : kChainCases) {
    SCOPED_TRACE(c.label);
    ImageBuilder image(Gen());
    // The body room after each page's 8-byte header; every page's body is filled completely.
    const std::size_t room = static_cast<std::size_t>(image.PageSize()) - 8;
    std::vector<int> pages;
    for (int i = 0; i < c.pages; ++i) pages.push_back(image.AddTableDefPage(0, Bytes(room, FillOf(i))));
    DefinitionBuilder header(Gen());
    header.DeclareColumnCount(0xFFFF);
    const Bytes head = header.Body();
    // The header body declaring 65535 columns overwrites the start of P's body after its 8-byte
    // header; the rest of P keeps its fill byte.
    std::copy(head.begin(), head.end(), image.PageBytes(pages[0]).begin() + 8);
    for (int i = 0; i < c.pages; ++i) {
      // Maps the case's link index to the page number to write, following the rules of the links
      // field.
      const int link = c.links[static_cast<std::size_t>(i)];
      image.SetContinuation(pages[static_cast<std::size_t>(i)], link < 0 ? 0
                                                                : link >= c.pages
                                                                    ? static_cast<std::uint32_t>(link)
                                                                    : pages[static_cast<std::size_t>(link)]);
    }
    Loaded f(image);
    ASSERT_TRUE(f.r.LoadTableDef(pages[0]));

    // The runs of fill bytes among the columns' type bytes, in order.
    std::vector<int> order;
    // Only type bytes inside the fill range count; header bytes read as descriptors fall outside
    // it and are skipped.
    for (std::size_t i = 0; i < ListSize(f.r); ++i) {
      const int t = TypeOf(f.r, i);
      if (t < 0x10 || t >= 0x10 + c.pages) continue;
      // A run of equal fill bytes is recorded once, so order lists page bodies in the order the
      // definition holds them.
      if (order.empty() || order.back() != t - 0x10) order.push_back(t - 0x10);
    }
    EXPECT_EQ(order, c.expectedOrder);
    // The columns fill exactly the assembled definition, continuation headers left out.
    EXPECT_EQ(ListSize(f.r), ColumnsFilling(f.r, c.expectedOrder.size()));
    // The declared count is set to the number of columns actually kept.
    EXPECT_EQ(HeaderColumnCount(f.r), static_cast<std::int32_t>(ListSize(f.r)));
  }
}

TEST_P(TableDef, ALongChainEndsAtABoundedLength) {
  ImageBuilder image(Gen());
  const std::size_t room = static_cast<std::size_t>(image.PageSize()) - 8;
  DefinitionBuilder header(Gen());
  header.DeclareColumnCount(0xFFFF);
  Bytes first = header.Body();
  first.resize(room, FillOf(0));
  int previous = image.AddTableDefPage(0, first);
  const int p = previous;
  for (int i = 1; i < 300; ++i) {
    // Fills wrap after 0xE0 pages, so each fill byte stays within 0x10 .. 0xEF.
    const int page = image.AddTableDefPage(0, Bytes(room, FillOf(i % 0xE0)));
    image.SetContinuation(previous, static_cast<std::uint32_t>(page));
    previous = page;
  }
  Loaded f(image);
  ASSERT_TRUE(f.r.LoadTableDef(p));
  // The first page and 63 continuation pages.
  EXPECT_EQ(ListSize(f.r), ColumnsFilling(f.r, 64));
  // No column may come from page 64 or later, whose fill would be 0x50 or above.
  for (std::size_t i = 0; i < ListSize(f.r); ++i) ASSERT_LT(TypeOf(f.r, i), FillOf(64));
}

TEST_P(TableDef, NamesAcrossAPageBoundaryAndACutChain) {
  DefinitionBuilder def(Gen());
  // Enough names to reach the second page, with all descriptors in the first.
  const int count = Gen() == 3 ? 60 : 100;
  for (int i = 0; i < count; ++i) def.Column(U("a_rather_long_column_name_" + std::to_string(i)), 10);
  const Bytes body = def.Body();
  ImageBuilder image(Gen());
  const int page = image.AddTableDefinition(body);
  // The body must take at least one continuation page after the definition page.
  ASSERT_GE(image.PageCount(), page + 2);
  {
    Loaded f(image);
    ASSERT_TRUE(f.r.LoadTableDef(page));
    const auto names = Names(f.r);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(names[static_cast<std::size_t>(i)], "a_rather_long_column_name_" + std::to_string(i));
  }
  // The continuation page is lost: the names in the first page survive, the name
  // cut by the page's end and the ones after it take "Column_" names.
  image.SetContinuation(page, 5000);
  Loaded f(image);
  ASSERT_TRUE(f.r.LoadTableDef(page));
  const auto names = Names(f.r);
  // Name offsets are measured against this room: a name is kept only if its entry ends inside the
  // first page's body.
  const std::size_t room = static_cast<std::size_t>(image.PageSize()) - 8;
  const DefinitionSections at = def.Sections();
  const std::size_t entry = Gen() == 3 ? 1 : 2;
  std::size_t pos = at.names;
  std::vector<std::int32_t> unreadable;
  for (int i = 0; i < count; ++i) {
    // Each name is 26 characters plus the digits of i, doubled in generation 4; e.g. i = 5 gives
    // 27 characters, 54 bytes.
    const std::size_t len = (26 + std::to_string(i).size()) * (Gen() == 3 ? 1 : 2);
    const bool whole = pos + entry + len <= room;
    const std::string expected =
        whole ? "a_rather_long_column_name_" + std::to_string(i) : "Column_" + std::to_string(i + 1);
    EXPECT_EQ(names.at(static_cast<std::size_t>(i)), expected);
    if (!whole) unreadable.push_back(i);
    // The position moves past every entry, whole or not, following the lengths stored in the first
    // page.
    pos += entry + len;
  }
  // Those names could not be read.
  EXPECT_FALSE(unreadable.empty());
  EXPECT_EQ(f.r.UnreadableColumnNames(), unreadable);
}

// ---------------------------------------------------------------------------
// Failures.

TEST_P(TableDef, RefusesWhatIsNoDefinition) {
  DefinitionBuilder sound(Gen());
  sound.Column(u"a", 4);
  ImageBuilder image(Gen());
  const int good = image.AddTableDefinition(sound.Body());
  // A definition declaring no columns must be refused.
  const int noColumns = image.AddTableDefinition(DefinitionBuilder(Gen()).Body());
  DefinitionBuilder farDescriptors(Gen());
  // Declaring 1000 physical indexes pushes the column descriptors past the first page, which must
  // be refused.
  farDescriptors.Column(u"a", 4).DeclareRealIndexCount(1000);
  const int far = image.AddTableDefinition(farDescriptors.Body());
  Loaded f(image);
  const auto pages = static_cast<std::int32_t>(f.r.PageCount());
  struct {
    const char* label;
    std::int32_t page;
  } cases[] = {
      {"negative page", -1},
      {"the header page", 0},
      {"one past the last page", pages},
      {"far beyond", pages + 1000},
      {"no column declared", noColumns},
      {"descriptors beyond the first page", far},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The good definition is loaded before each case, so the size check below shows that a failed
    // load empties the list rather than keeping the previous one.
    ASSERT_TRUE(f.r.LoadTableDef(good));
    EXPECT_FALSE(f.r.LoadTableDef(c.page));
    EXPECT_EQ(ListSize(f.r), 0u);
  }
}

// ---------------------------------------------------------------------------
// Damaged definitions: each loads in bounded time and memory and gives false or
// the columns that survive.

struct DamageCase {
  const char* label;
  void (*damage)(DefinitionBuilder&, Bytes& body);
  bool loads;
  // 0 with loads set means the count is compared with what fits in the page instead of a fixed
  // number.
  std::size_t columns;  // when it loads
  // The name expected for the third column; "Column_3" where its bytes are damaged.
  const char* thirdName = "memo";
};

const DamageCase kDamageCases[] = {
    {"column count far above the columns", [](DefinitionBuilder& d, Bytes& b) { Put16(b, d.ColumnCountAt(), 0xFFFF); },
     true, 0 /* bounded by room, checked below */},
    {"index count of 2^31 - 1", [](DefinitionBuilder& d, Bytes& b) { Put32(b, d.IndexCountAt(), 0x7FFFFFFF); }, true,
     3},
    {"negative index count", [](DefinitionBuilder& d, Bytes& b) { Put32(b, d.IndexCountAt(), 0x80000000u); }, true, 3},
    {"physical index count of 2^31 - 1",
     [](DefinitionBuilder& d, Bytes& b) { Put32(b, d.RealIndexCountAt(), 0x7FFFFFFF); }, false, 0},
    {"the last name's bytes are gone",
     [](DefinitionBuilder& d, Bytes& b) {
       // The offset just past the "id" and "name" entries, which is where the third name's entry
       // begins.
       const std::size_t at = d.Sections().names + d.NameEntry(u"id").size() + d.NameEntry(u"name").size();
       // Only the third entry's length field is left: 200 characters in either generation (400
       // bytes in generation 4), with none of their bytes present.
       b.resize(at + (d.Generation() == 3 ? 1 : 2));
       if (d.Generation() == 3)
         b[at] = 200;
       else
         Put16(b, at, 400);
     },
     true, 3, "Column_3"},
    {"index name lengths past the end",
     [](DefinitionBuilder& d, Bytes& b) {
       // The first index name gets a length far beyond the body, which is then cut 6 bytes later.
       const std::size_t at = d.Sections().indexNames;
       if (d.Generation() == 3)
         b[at] = 0xFF;
       else
         Put16(b, at, 0x7FFF);
       b.resize(at + 6);
     },
     true, 3},
    {"physical index marker broken",
     [](DefinitionBuilder& d, Bytes& b) { Put32(b, d.Sections().physicalIndexes, 0xDEADBEEF); }, true, 3},
    {"column numbers of the index past every column",
     [](DefinitionBuilder& d, Bytes& b) {
       // Generation 4 skips 4 bytes before the column entries; ten entries three bytes apart get
       // column numbers 0x7000 and up, which no column has.
       const std::size_t at = d.Sections().physicalIndexes + (d.Generation() == 3 ? 0 : 4);
       for (int k = 0; k < 10; ++k)
         Put16(b, at + 3 * static_cast<std::size_t>(k), static_cast<std::uint16_t>(0x7000 + k));
     },
     true, 3},
};

TEST_P(TableDef, DamagedDefinitionsLoadBoundedOrFail) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.label);
    DefinitionBuilder def(Gen());
    def.Column(u"id", 4).Column(u"name", 10).Column(u"memo", 12);
    def.PhysicalIndex({{0}, 1, 1923}).PhysicalIndex({{1, 0}, 0, 1923});
    def.LogicalIndex({0, 1, u"PrimaryKey", std::nullopt}).LogicalIndex({1, 0, u"byName", std::nullopt});
    Bytes body = def.Body();
    c.damage(def, body);
    ImageBuilder image(Gen());
    const int page = image.AddTableDefinition(body);
    Loaded f(image);
    ASSERT_EQ(f.r.LoadTableDef(page), c.loads);
    if (!c.loads) continue;
    const std::int64_t S = image.PageSize();
    // Columns that fit after the table header and two 8- or 12-byte entries, at 19 or 27 bytes
    // each: with 4096-byte pages in generation 4, (4096 - 8 - 55 - 24) / 27 = 148.
    const std::size_t roomColumns =
        static_cast<std::size_t>((S - 8 - (Gen() == 3 ? 35 : 55) - 2 * (Gen() == 3 ? 8 : 12)) / (Gen() == 3 ? 19 : 27));
    if (c.columns == 0) {
      EXPECT_EQ(ListSize(f.r), roomColumns);
    } else {
      ASSERT_EQ(ListSize(f.r), c.columns);
      EXPECT_EQ(Names(f.r), (std::vector<std::string>{"id", "name", c.thirdName}));
    }
    EXPECT_EQ(HeaderColumnCount(f.r), static_cast<std::int32_t>(ListSize(f.r)));
    // At most one index per logical entry that fits the definition.
    EXPECT_LE(f.r.ReadIndexes(page).size(), static_cast<std::size_t>(S / (Gen() == 3 ? 20 : 28)));
  }
}

// ---------------------------------------------------------------------------
// Indexes.

std::vector<IndexInfo> LoadIndexes(int generation, const DefinitionBuilder& def, std::int32_t* pageOut = nullptr) {
  ImageBuilder image(generation);
  const int page = image.AddTableDefinition(def.Body());
  Loaded f(image);
  EXPECT_TRUE(f.r.LoadTableDef(page));
  if (pageOut) *pageOut = page;
  return f.r.ReadIndexes(page);
}

TEST_P(TableDef, IndexesNameTheirColumnsAndFlags) {
  DefinitionBuilder def(Gen());
  def.Column(u"a", 4).Column(u"b", 10).Column(u"c", 4);
  // Physical indexes 0 .. 3; each logical index below names one by its first field, and the 0x01
  // here marks it unique.
  def.PhysicalIndex({{0, 1}, 0x01, 1923});  // unique
  def.PhysicalIndex({{2}, 0x00, 1923});
  def.PhysicalIndex({{1}, 0x00, 1923});
  def.PhysicalIndex({{2}, 0x01, 1923});  // unique
  def.LogicalIndex({0, 0x01, u"PrimaryKey", std::nullopt});
  // Blanks around a name are trimmed only in generation 4, as the expected table shows.
  def.LogicalIndex({1, 0x00, u"  byC  ", std::nullopt});
  // Logical flag 0x02 marks a foreign key and 0x01 a primary key; uniqueness comes from the
  // physical index, not the logical flags.
  def.LogicalIndex({2, 0x02, u"relation", std::nullopt});
  def.LogicalIndex({3, 0x00, u"uniqueC", std::nullopt});
  std::int32_t page = 0;
  const auto infos = LoadIndexes(Gen(), def, &page);
  ASSERT_EQ(infos.size(), 4u);
  struct {
    std::u16string name, columns;
    int primary, foreign, unique;
  } expected[] = {
      {u"PrimaryKey", u"a , b ", 1, 0, 1},
      // A non-unique index over a fixed-length column stays non-unique.
      {Gen() == 3 ? u"  byC  " : u"byC", u"c ", 0, 0, 0},
      {u"relation", u"b ", 0, 1, 0},
      {u"uniqueC", u"c ", 0, 0, 1},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(infos[i].name, expected[i].name);
    EXPECT_EQ(infos[i].columnList, expected[i].columns);
    EXPECT_EQ(infos[i].isPrimary, expected[i].primary);
    EXPECT_EQ(infos[i].isForeignKey, expected[i].foreign);
    EXPECT_EQ(infos[i].isUnique, expected[i].unique);
    EXPECT_EQ(infos[i].tableDefPage, page);
  }
}

TEST_P(TableDef, IndexColumnsGoByColumnNumberAcrossDeletedColumns) {
  // Columns 1 and 4 were deleted: the stored list holds numbers 0, 2, 3, 5.
  DefinitionBuilder def(Gen());
  const std::pair<const char16_t*, std::uint16_t> columns[] = {{u"id", 0}, {u"id2", 2}, {u"data", 3}, {u"data2", 5}};
  for (const auto& [name, number] : columns) def.Column(KeyedColumn(name, number));
  // Physical indexes list column numbers, not positions: number 2 is "id2" and 5 is "data2".
  def.PhysicalIndex({{2}, 0, 1923}).PhysicalIndex({{5, 0}, 0, 1923}).PhysicalIndex({{1, 3, 4, 9}, 0, 1923});
  def.LogicalIndex({0, 0, u"id2", std::nullopt}).LogicalIndex({1, 0, u"pair", std::nullopt});
  def.LogicalIndex({2, 0, u"gaps", std::nullopt});
  const auto infos = LoadIndexes(Gen(), def);
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].columnList, u"id2 ");
  // Key order is kept, "data2" before "id", and each name is followed by a blank, with ", "
  // between names.
  EXPECT_EQ(infos[1].columnList, u"data2 , id ");
  EXPECT_EQ(infos[2].columnList, u"data ");  // numbers no column has are passed over
  // The numbers keep the key's order and every stored entry, so that a key over
  // a column the table no longer has cannot pass for a key over fewer columns.
  EXPECT_EQ(infos[0].columnNumbers, (std::vector<std::int16_t>{2}));
  EXPECT_EQ(infos[1].columnNumbers, (std::vector<std::int16_t>{5, 0}));
  EXPECT_EQ(infos[2].columnNumbers, (std::vector<std::int16_t>{1, 3, 4, 9}));
}

TEST_P(TableDef, ALogicalIndexWithoutAPhysicalIndex) {
  // Physical index numbers that no physical entry has: negative, one past the single entry's
  // number range, and the largest 32-bit value.
  for (std::int32_t real : {-1, 5, 0x7FFFFFFF}) {
    SCOPED_TRACE(real);
    DefinitionBuilder def(Gen());
    def.Column(u"a", 4);
    def.PhysicalIndex({{0}, 0, 1923});
    def.LogicalIndex({real, 0x01, u"orphan", std::nullopt}).LogicalIndex({0, 0, u"kept", std::nullopt});
    const auto infos = LoadIndexes(Gen(), def);
    // It has no name: the newer generation drops it, the older keeps it empty.
    ASSERT_EQ(infos.size(), Gen() == 3 ? 2u : 1u);
    if (Gen() == 3) {
      EXPECT_EQ(infos[0].name, u"");
      EXPECT_EQ(infos[0].columnList, u"");
      EXPECT_EQ(infos[0].tableDefPage, 0);
      // The orphan's 0x01 logical flag still makes it primary in generation 3, though it has no
      // columns and no page.
      EXPECT_EQ(infos[0].isPrimary, 1);
    }
    EXPECT_EQ(infos.back().name, u"kept");
    EXPECT_EQ(infos.back().columnList, u"a ");
  }
}

TEST_P(TableDef, AnEmptyIndexNameKeepsItsPlace) {
  struct {
    const char* label;
    int generation;
    std::u16string first;
    std::optional<Bytes> firstEntry;
  } cases[] = {
      {"zero length", 0, u"", std::nullopt},
      {"only blanks", 4, u"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.generation != 0 && c.generation != Gen()) continue;
    SCOPED_TRACE(c.label);
    DefinitionBuilder def(Gen());
    def.Column(u"a", 4).Column(u"b", 4).Column(u"c", 4);
    def.PhysicalIndex({{0}, 0, 1923}).PhysicalIndex({{1}, 0, 1923}).PhysicalIndex({{2}, 0, 1923});
    def.LogicalIndex({0, 0, c.first, c.firstEntry});
    def.LogicalIndex({1, 0, u"second", std::nullopt}).LogicalIndex({2, 0, u"third", std::nullopt});
    const auto infos = LoadIndexes(Gen(), def);
    std::vector<std::pair<std::u16string, std::u16string>> got;
    for (const IndexInfo& i : infos) got.push_back({i.name, i.columnList});
    std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"second", u"b "}, {u"third", u"c "}};
    // Generation 3 keeps the empty-named index in first place; generation 4 drops it, blanks or
    // zero length alike.
    if (Gen() == 3) expected.insert(expected.begin(), {u"", u"a "});
    EXPECT_EQ(got, expected);
  }
}

TEST(TableDefIndexes, AnIndexNameLengthThatCannotBeOneEndsTheNames) {
  DefinitionBuilder def(4);
  def.Column(u"a", 4).Column(u"b", 4);
  def.PhysicalIndex({{0}, 0, 1923}).PhysicalIndex({{1}, 0, 1923});
  // A stored length of 600 with 600 bytes; the label says such a length cannot be one, and the
  // expectation is that both index names are lost.
  def.LogicalIndex({0, 0, u"", def.NameEntry(600, Bytes(600, 'x'))});
  def.LogicalIndex({1, 0, u"second", std::nullopt});
  // Where the first name ends cannot be known: neither index has a name.
  EXPECT_TRUE(LoadIndexes(4, def).empty());
}

// The indexes a definition declares that its index sections do not give are counted with every
// load, whether indexes are collected or not. The older generation keeps an index whose name
// cannot be read (unnamed); the newer one drops it, and counts it.
TEST_P(TableDef, IndexesThatCannotBeReadAreCounted) {
  struct Case {
    const char* label;
    int generation;  // 0: both
    std::function<void(DefinitionBuilder&)> build;
    // Expected lost count in generation 3, which keeps unnamed indexes and so counts none in these
    // cases.
    std::int64_t lostOlder;
    std::int64_t lostNewer;
  };
  const auto two = [](DefinitionBuilder& def) {
    def.PhysicalIndex({{0}, 0, 1923}).PhysicalIndex({{1}, 0, 1923});
    def.LogicalIndex({0, 0x01, u"PrimaryKey", std::nullopt}).LogicalIndex({1, 0, u"second", std::nullopt});
  };
  const std::vector<Case> cases = {
      {"every index read", 0, two, 0, 0},
      {"no index", 0, [](DefinitionBuilder&) {}, 0, 0},
      {"a name length that cannot be one", 4,
       [](DefinitionBuilder& def) {
         def.PhysicalIndex({{0}, 0, 1923}).PhysicalIndex({{1}, 0, 1923});
         def.LogicalIndex({0, 0, u"", def.NameEntry(600, Bytes(600, 'x'))});
         def.LogicalIndex({1, 0, u"second", std::nullopt});
       },
       0, 2},
      {"a logical index without a physical index", 0,
       [](DefinitionBuilder& def) {
         def.PhysicalIndex({{0}, 0, 1923});
         def.LogicalIndex({-1, 0, u"orphan", std::nullopt}).LogicalIndex({0, 0, u"kept", std::nullopt});
       },
       0, 1},
      // The names are looked for after 40 entries, where the definition holds none.
      {"more declared than the definition holds", 0,
       [&two](DefinitionBuilder& def) {
         two(def);
         // The definition holds two indexes but declares 40; generation 4 counts all 40 as lost.
         def.DeclareIndexCount(40);
       },
       0, 40},
      {"a count beyond the most a definition may declare", 0,
       [&two](DefinitionBuilder& def) {
         two(def);
         // A count above the most a definition may declare leaves the lost count at 0 in both
         // generations.
         def.DeclareIndexCount(100000);
       },
       0, 0},
  };
  for (const Case& c : cases) {
    if (c.generation != 0 && c.generation != Gen()) continue;
    SCOPED_TRACE(c.label);
    DefinitionBuilder def(Gen());
    def.Column(u"a", 4).Column(u"b", 4);
    c.build(def);
    ImageBuilder image(Gen());
    const int page = image.AddTableDefinition(def.Body());
    Loaded f(image);
    ASSERT_TRUE(f.r.LoadTableDef(page));
    const std::int64_t lost = Gen() == 3 ? c.lostOlder : c.lostNewer;
    // The count is set by LoadTableDef alone and stays the same after ReadIndexes, so reading
    // indexes adds nothing to it.
    EXPECT_EQ(f.r.UnreadableIndexCount(), lost);
    EXPECT_EQ(f.r.DefinitionFacts().unreadableIndexes, lost);
    f.r.ReadIndexes(page);
    EXPECT_EQ(f.r.UnreadableIndexCount(), lost);
  }
}

// A definition whose continuation page is lost before its index sections: none of its indexes
// can be read, in either generation.
TEST_P(TableDef, IndexesBeyondACutChainAreCounted) {
  DefinitionBuilder def(Gen());
  // The same long-name layout as the cut-chain name test, so the index sections fall on the
  // continuation page.
  const int count = Gen() == 3 ? 60 : 100;
  for (int i = 0; i < count; ++i) def.Column(U("a_rather_long_column_name_" + std::to_string(i)), 10);
  def.PhysicalIndex({{0}, 0, 1923}).PhysicalIndex({{1}, 0, 1923});
  def.LogicalIndex({0, 0x01, u"PrimaryKey", std::nullopt}).LogicalIndex({1, 0, u"second", std::nullopt});
  ImageBuilder image(Gen());
  const int page = image.AddTableDefinition(def.Body());
  {
    Loaded f(image);
    ASSERT_TRUE(f.r.LoadTableDef(page));
    EXPECT_EQ(f.r.UnreadableIndexCount(), 0);
    EXPECT_TRUE(f.r.UnreadableColumnNames().empty());
  }
  image.SetContinuation(page, 5000);
  Loaded f(image);
  ASSERT_TRUE(f.r.LoadTableDef(page));
  // With the continuation lost, both declared indexes count as unreadable, and none is returned.
  EXPECT_EQ(f.r.UnreadableIndexCount(), 2);
  EXPECT_TRUE(f.r.ReadIndexes(page).empty());
}

TEST_P(TableDef, EachReadingGivesTheTablesIndexesOnce) {
  DefinitionBuilder def(Gen());
  def.Column(u"Name", 10).Column(u"Id", 4);
  def.PhysicalIndex({{1}, 1, 1923}).LogicalIndex({0, 1, u"PrimaryKey", std::nullopt});
  ImageBuilder image(Gen());
  const int page = image.AddTableDefinition(def.Body());
  Loaded f(image);
  ASSERT_TRUE(f.r.LoadTableDef(page));
  EXPECT_EQ(f.r.ReadIndexes(page).size(), 1u);
  // Loads and lookups between two readings add nothing: each reading gives the
  // table's indexes once.
  EXPECT_EQ(f.r.IdColumnIndex(page), 1);
  const std::vector<IndexInfo> again = f.r.ReadIndexes(page);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].columnList, u"Id ");
}

// ---------------------------------------------------------------------------
// Lookups and the built-in catalog columns.

TEST_P(TableDef, LookupsMatchNamesExactly) {
  DefinitionBuilder def(Gen());
  for (const char16_t* name : {u"name", u"Type", u"Id", u"Name", u"Flags", u"szColumn", u"ID"}) def.Column(name, 4);
  ImageBuilder image(Gen());
  const int page = image.AddTableDefinition(def.Body());
  DefinitionBuilder other(Gen());
  other.Column(u"x", 4);
  const int otherPage = image.AddTableDefinition(other.Body());
  Loaded f(image);
  // Lookups are case-sensitive: "Name" at 3, not "name" at 0.
  EXPECT_EQ(f.r.NameColumnIndex(page), 3);  // not "name"
  // "Id" at 2, not "ID" at 6.
  EXPECT_EQ(f.r.IdColumnIndex(page), 2);    // not "ID"
  EXPECT_EQ(f.r.TypeColumnIndex(page), 1);
  EXPECT_EQ(f.r.FlagsColumnIndex(page), 4);
  EXPECT_EQ(f.r.ColumnIndexByName(page, u"szColumn"), 5);
  EXPECT_EQ(f.r.ColumnIndexByName(page, u"szcolumn"), -1);
  EXPECT_EQ(f.r.ColumnIndexByName(page, u""), -1);
  EXPECT_EQ(f.r.NameColumnIndex(otherPage), -1);
  // A lookup loads the page it searches, so the list now holds the other table's single column.
  EXPECT_EQ(Names(f.r), (std::vector<std::string>{"x"}));  // the lookup left its table loaded
  // Page numbers below 0 or beyond the page count give -1 rather than loading.
  EXPECT_EQ(f.r.NameColumnIndex(-3), -1);
  EXPECT_EQ(f.r.NameColumnIndex(static_cast<std::int32_t>(f.r.PageCount()) + 1), -1);
}

TEST_P(TableDef, BuiltInCatalogColumnsReplaceTheList) {
  DefinitionBuilder def(Gen());
  for (int i = 0; i < 12; ++i) def.Column(U("c" + std::to_string(i)), 4);
  ImageBuilder image(Gen());
  const int page = image.AddTableDefinition(def.Body());
  Loaded f(image);
  ASSERT_TRUE(f.r.LoadTableDef(page));

  // Replaces the loaded 12 columns with fixed catalog columns and returns 1.
  EXPECT_EQ(f.r.UseBuiltInCatalogColumns(), 1);
  struct {
    const char* name;
    std::uint8_t type;
    std::uint16_t number, variable;
    std::uint8_t flags;
    std::uint16_t fixedOffset, length, nameLength;
  } expected[] = {
      {"Id", 4, 0, 0, 0x13, 0, 4, 2},           {"ParentId", 4, 1, 0, 0x13, 4, 4, 8},
      {"Name", 10, 2, 0, 0x12, 0xADF0, 255, 4}, {"Type", 3, 3, 1, 0x13, 8, 2, 4},
      {"DateCreate", 8, 4, 1, 0x13, 10, 8, 10}, {"DateUpdate", 8, 5, 1, 0x13, 18, 8, 10},
      {"Owner", 9, 6, 1, 0x32, 0xADF0, 255, 5}, {"Flags", 4, 7, 2, 0x13, 26, 4, 5},
  };
  // Generation 3 gets all eight catalog columns, generation 4 the first four.
  const std::size_t count = Gen() == 3 ? 8 : 4;
  EXPECT_EQ(HeaderColumnCount(f.r), static_cast<std::int32_t>(count));
  ASSERT_EQ(ListSize(f.r), count);
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(expected[i].name);
    const ColumnFields got = FieldsOf(f.r, i);
    EXPECT_EQ(Utf16ToUtf8(f.r.ColumnName(static_cast<std::int32_t>(i))), expected[i].name);
    EXPECT_EQ(got.type, expected[i].type);
    EXPECT_EQ(got.columnNumber, expected[i].number);
    EXPECT_EQ(got.variableIndex, expected[i].variable);
    EXPECT_EQ(got.flags, expected[i].flags);
    EXPECT_EQ(got.fixedOffset, expected[i].fixedOffset);
    EXPECT_EQ(got.length, expected[i].length);
    // The built-in names report their character count in both generations, e.g. 8 for "ParentId".
    EXPECT_EQ(NameLengthOf(f.r, i), expected[i].nameLength);
    if (Gen() == 4) {
      EXPECT_EQ(got.sortIndex, 0);
    }
  }
  // The third built-in column is "Name" in either generation.
  EXPECT_EQ(f.r.ColumnName(2), u"Name");
}

}  // namespace
