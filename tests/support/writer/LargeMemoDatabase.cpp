/*
 * Builds a newer-generation file in which a single chain of long-value records sits on its own
 * pages between the catalog and the Notes table, and every row of Notes points to that chain. Each
 * layout check that finds a page in the wrong place makes the function return a file with an empty
 * path.
 */
#include "support/writer/LargeMemoDatabase.h"

#include <algorithm>

#include "support/Layers.h"
#include "support/image/LongValueBuilder.h"

std::u16string LargeMemoText(std::size_t memoCharacters) {
  // Letters follow by position: position 10 gives 'a' + 10 % 26, which is 'k'. When memoCharacters
  // is below 10, resize cuts the prefix itself.
  std::u16string text = u"Note 0000 ";
  text.reserve(memoCharacters);
  while (text.size() < memoCharacters) text.push_back(static_cast<char16_t>(u'a' + text.size() % 26));
  text.resize(memoCharacters);
  return text;
}

LargeMemoFile WriteLargeMemoFile(SyntheticDatabase& db, int rows, std::size_t memoCharacters) {
  LargeMemoFile file;
  // Any other generation returns an empty path.
  if (db.Generation() != 4) return file;
  ImageBuilder& image = db.Image();
  db.AddBlankPage();  // 1: the catalog's definition lands at page 2
  // Pages: 2 the catalog, 3 its data, from 4 the long value's records, then the table.
  constexpr std::int32_t kCatalog = 2;
  constexpr int kFirstValuePage = 4;

  const Bytes value = db.TextValue(LargeMemoText(memoCharacters));
  // Each page takes 4076 bytes of the value. Example: 10000 characters are 20000 UTF-16 bytes,
  // which make five pieces on pages 4 to 8, so Notes lands at page 9.
  const std::size_t room = 4096 - 16 - 4;  // a chain record on a page of its own
  std::vector<std::pair<int, std::size_t>> pieces;
  for (std::size_t done = 0; done < value.size(); done += room) {
    pieces.emplace_back(kFirstValuePage + static_cast<int>(pieces.size()), std::min(room, value.size() - done));
  }
  const auto notesPage = static_cast<std::int32_t>(kFirstValuePage + pieces.size());
  const Bytes reference = ChainRef(static_cast<std::uint32_t>(value.size()), RecordPlace{kFirstValuePage, 0});

  if (db.AddCatalog({{kCatalog, u"MSysObjects"}, {notesPage, u"Notes"}}) != kCatalog) return file;
  if (image.PageCount() != kFirstValuePage) return file;
  LongValuePages pages(image);
  pages.AddChain(value, pieces);
  pages.Write();
  std::vector<SyntheticRow> notes;
  for (int r = 0; r < rows; ++r) notes.push_back(SyntheticRow{{I32Bytes(r + 1), reference}, false});
  if (db.AddTable(u"Notes", {{u"Id", 4}, {u"Text", 12}}, notes) != notesPage) return file;
  file.path = db.Write();
  file.memoCharacters = memoCharacters;
  return file;
}
