#pragma once
// Memo and OLE values for synthetic images: the 12-byte reference a row stores,
// and records on long-value pages (data pages owned by "LVAL") laid out as the
// engine lays them: a chain's records each begin with a 4-byte link to the next
// one (page << 8 | row, 0 after the last), a single record holds the value alone.
// Pages may hold the records of several values; page numbers may pass 65535
// (the pages in between stay holes of a sparse file).

#include <cstdint>
#include <map>
#include <vector>

#include "support/Layers.h"
#include "support/image/ImageBuilder.h"

// Where a record lies: its long-value page and its row there.
struct RecordPlace {
  int page = 0;
  int row = 0;
};

// References as a row stores them. The length word carries the flags in its top
// bits: 0x80000000 inline, 0x40000000 one record, neither a chain.
Bytes LongValueRefBytes(std::uint32_t lengthWord, RecordPlace first);
// An inline value: its reference followed by its bytes.
Bytes InlineValue(const Bytes& value);
Bytes SingleRecordRef(std::uint32_t length, RecordPlace record);
Bytes ChainRef(std::uint32_t length, RecordPlace first);

// A chain record: the link to the next record and the data that follow it.
Bytes ChainRecord(RecordPlace next, const Bytes& data);

class LongValuePages {
 public:
  // Records are kept until Write puts their pages into the image.
  explicit LongValuePages(ImageBuilder& image) : m_image(image) {}

  // The row the next record added to page will get.
  int NextRow(int page) const;
  // Adds a record (its raw bytes) to a long-value page; entryFlags are the high
  // bits of its row-offset entry.
  RecordPlace AddRecord(int page, const Bytes& record, std::uint16_t entryFlags = 0);
  // Lays a value out as a chain: piece i is the next pieces[i].second bytes of
  // the value, on page pieces[i].first; returns the first record's place.
  RecordPlace AddChain(const Bytes& value, const std::vector<std::pair<int, std::size_t>>& pieces);

  // Writes every long-value page into the image (pages beyond its end extend it).
  void Write();

 private:
  ImageBuilder& m_image;
  std::map<int, std::vector<StoredRow>> m_pages;
};

// Bytes 0, 1, 2, ... (mod 251, so that no run repeats at a page's period), from
// a start value: recognisable values whose pieces show where they came from.
Bytes PatternBytes(std::size_t n, std::uint8_t start = 0);
