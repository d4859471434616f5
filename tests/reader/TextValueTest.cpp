// Text values: single-byte text, UTF-16 text and compressed text, as cells hold
// them (each value followed by the zero bytes every decoded value has).

#include <gtest/gtest.h>

#include "RowTestSupport.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/TextValue.h"
#include "support/Layers.h"

namespace {

// Decode puts the value into cell 0 of a one-cell row, pads it with two zero bytes that the length
// leaves out, and asks the reader to decode cell 0. Length is set apart from the bytes, so tests
// can give one that differs from what is held. For example, value {0x41, 0x42} with length 2 is
// held as four bytes.
std::u16string Decode(MdbParent& reader, const Bytes& value, std::int32_t length) {
  Row row(1);
  row[0].data = value;
  row[0].data.resize(row[0].data.size() + 2);
  row[0].length = length;
  return reader.DecodeText(&row, 0, 2);
}

// Each case holds a label, the generation given to NewReader (3 or 4 here), the raw bytes before
// padding, and the text expected.
struct TextCase {
  const char* what;
  int generation;
  Bytes value;
  std::u16string text;
};

TEST(TextValues, BothGenerations) {
  const std::vector<TextCase> cases = {
      {"UTF-16", 4, {0x41, 0, 0x42, 0}, u"AB"},
      {"UTF-16 beyond Latin", 4, {0x1C, 0x04, 0x38, 0x04, 0x40, 0x04}, u"\u041C\u0438\u0440"},
      {"UTF-16 ends at a zero unit", 4, {0x41, 0, 0, 0, 0x42, 0}, u"A"},
      {"an odd last byte pairs with a zero byte", 4, {0x41, 0, 0x42}, u"AB"},
      {"... and adds nothing when it is zero", 4, {0x41, 0, 0}, u"A"},
      {"a unit with one zero byte is a character", 4, {0x00, 0x04, 0x41, 0x00, 0x20, 0x00}, u"\u0400A "},
      {"compressed", 4, {0xFF, 0xFE, 0x41, 0x42}, u"AB"},
      {"compressed Latin-1", 4, {0xFF, 0xFE, 0xE4, 0x6B, 0xF6}, u"\u00E4k\u00F6"},
      {"a zero opens a run of 16-bit characters", 4, {0xFF, 0xFE, 0x41, 0x00, 0x3A, 0x04}, u"A\u043A"},
      {"... which a zero ends", 4, {0xFF, 0xFE, 0x41, 0x00, 0x3A, 0x04, 0x00, 0x42}, u"A\u043AB"},
      {"runs of one byte hold no character", 4, {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, u"A"},
      {"an odd run drops its last byte", 4, {0xFF, 0xFE, 0x00, 0x3A, 0x04, 0x43, 0x00, 0x44}, u"\u043A"},
      {"the marker alone", 4, {0xFF, 0xFE}, u""},
      {"single-byte", 3, {0x41, 0x42}, u"AB"},
      {"single-byte of the upper half", 3, {0xE9, 0xFF}, u"\u00E9\u00FF"},
      {"single-byte 0x80 to 0x9F as Windows-1252", 3, {0x92, 0x80, 0x93, 0x94}, u"\u2019\u20AC\u201C\u201D"},
      {"single-byte ends at a zero", 3, {0x41, 0x00, 0x42}, u"A"},
      {"older text behind the marker from its third byte", 3, {0xFF, 0xFE, 0x41, 0x42}, u"AB"},
  };
  // Each case gets a fresh reader of its own generation, and the length passed is the byte count
  // before the two padding zeros.
  for (const TextCase& c : cases) {
    auto reader = NewReader(c.generation);
    EXPECT_EQ(Decode(*reader, c.value, static_cast<std::int32_t>(c.value.size())), c.text) << c.what;
  }
}

TEST(TextValues, ValuesWithoutBytesOrLength) {
  for (const int generation : {3, 4}) {
    auto reader = NewReader(generation);
    // A length of -1 gives a single space, the same result as a null row, a cell with no bytes, or
    // a cell index past the row's one cell.
    EXPECT_EQ(Decode(*reader, {0x41, 0}, -1), u" ");
    EXPECT_EQ(Decode(*reader, {}, 0), u"");  // a value of no bytes
    // A length shorter than the bytes cuts the value, so only 0x41 is read.
    EXPECT_EQ(Decode(*reader, {0x41, 0x42}, 1), u"A");
    EXPECT_EQ(reader->DecodeText(nullptr, 0, 2), u" ");
    Row row(1);  // a cell without bytes
    row[0].length = 4;
    EXPECT_EQ(reader->DecodeText(&row, 0, 2), u" ");
    EXPECT_EQ(reader->DecodeText(&row, 3, 2), u" ");
    // A length beyond the bytes held reads only what is there.
    Row longer(1);
    longer[0].data = {0x41, 0, 0x42, 0};
    longer[0].length = 400;
    // Generation 3 reads single bytes and stops at the zero after 0x41, while generation 4 reads
    // the 16-bit units 0x0041 and 0x0042.
    EXPECT_EQ(reader->DecodeText(&longer, 0, 2), generation == 3 ? u"A" : u"AB");
  }
}

TEST(TextValues, CompressedTextAtTheValuesEnd) {
  // A run that reaches the end of the value ends there.
  EXPECT_EQ(DecodeCompressedText(Bytes{0x41, 0x00, 0x3A, 0x04}), u"A\u043A");
  // The zero opens a run of 16-bit characters, and the lone 0x3A is too short to hold one, so
  // nothing is decoded.
  EXPECT_EQ(DecodeCompressedText(Bytes{0x00, 0x3A}), u"");
  EXPECT_EQ(DecodeCompressedText(Bytes{0x00}), u"");
  EXPECT_EQ(DecodeCompressedText(Bytes{}), u"");
  Bytes all;
  std::u16string expected;
  // Bytes 1 to 255 contain no zero to open a run, so each byte maps straight to the character of
  // the same value, 0x80 to 0x9F included.
  for (int b = 1; b < 256; ++b) {
    all.push_back(static_cast<std::uint8_t>(b));
    expected.push_back(static_cast<char16_t>(b));
  }
  EXPECT_EQ(DecodeCompressedText(all), expected);
}

// UTF-16 text reads the same from bytes at an even or an odd address.
TEST(TextValues, Utf16TextAtAnyAddress) {
  const Bytes units = {0x41, 0x00, 0x3A, 0x04, 0x42, 0x00, 0x43, 0x00, 0x44, 0x00, 0x00, 0x00, 0x45, 0x00};
  // Shifts 0 to 3 place the value at each alignment, and subspan leaves out the 0xEE filler.
  for (std::size_t shift : {0u, 1u, 2u, 3u}) {
    Bytes buffer(shift, 0xEE);
    buffer.insert(buffer.end(), units.begin(), units.end());
    const ByteView value = ByteView(buffer).subspan(shift);
    EXPECT_EQ(DecodeUtf16Text(value), u"A\u043ABCD") << shift;
    // Nine bytes end in the lone byte 0x44, which pairs with a zero to give D. The five-byte
    // prefix ends in 0x42 the same way and gives B.
    EXPECT_EQ(DecodeUtf16Text(value.first(9)), u"A\u043ABCD") << shift;  // the odd last byte 0x44
    EXPECT_EQ(DecodeUtf16Text(value.first(5)), u"A\u043AB") << shift;
  }
}

}  // namespace
