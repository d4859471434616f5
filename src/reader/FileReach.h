#pragma once
// How far a file's own structures say it reaches, against where it ends. A file
// cut short (a copy broken off, a disk that filled up) leaves its structures
// naming pages past its last page: the catalog names definitions, definitions
// name their continuation pages and usage maps, usage maps name data pages.
//
// One number in a damaged field can name any page, so a single reference past
// the end proves nothing: the file counts as cut short when its structures name
// at least two pages past its end (a usage map's pages count each only where the
// map also names a page the census gives its table, so that it is the table's
// own map and not damaged bytes; another map counts once), or when it ends in
// the middle of a page that one of them names (a file's pages are whole).

#include <cstdint>
#include <optional>
#include <vector>

namespace reader {

class MdbParent;

// The verdict: the file's last whole page, and the highest page its structures
// name past it.
struct CutShort {
  std::int64_t lastPage = 0;
  std::int64_t highestNamed = 0;
  std::uint64_t references = 0;
};

class FileReach {
 public:
  // Against the file as the reader sees it now (its whole pages).
  explicit FileReach(const MdbParent& reader);

  // A structure of the file names page: counted when it lies past the file's end
  // and within what the format can address.
  void Note(std::int64_t page);
  // The first pages of the census's definitions (those that read as the start
  // of one): each one's continuation page, its usage map's record and the pages
  // its usage map names. Uses the reader's page buffer.
  void NoteDefinitions(MdbParent& reader, const std::vector<std::int32_t>& definitions);

  // Set when the file's structures name at least two pages past its end, or the
  // page the file ends in the middle of.
  std::optional<CutShort> Verdict() const;

 private:
  void Count(std::uint64_t references, std::int64_t lowest, std::int64_t highest);

  std::uint64_t m_pageCount;
  std::uint64_t m_addressable;
  // Whether the file holds part of page m_pageCount (it ends in the middle of it).
  bool m_endsInAPage;
  bool m_namesPartPage = false;
  std::uint64_t m_references = 0;
  std::int64_t m_highest = -1;
};

}  // namespace reader
