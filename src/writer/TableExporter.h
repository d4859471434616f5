#pragma once
// The per-table text export: one recovered table written as comma-separated
// (.csv) or tab-separated (.tsv) text, a header line of column names and one line
// per row of the table's data pages, deleted rows included. No command reaches
// it; a caller names the table and the damaged file.
//
// The file: UTF-16 little-endian code units without a byte-order mark; every
// field followed by the separator (the last one of a line too); lines ended by
// CR LF. A field holding the separator, a double quote, CR or LF is enclosed in
// double quotes with its double quotes doubled (RFC 4180), so that a CSV reader
// gets every cell back whole; header names likewise. Cells are the reader's
// Export-mode texts.
//
// Where: a folder beside the damaged file, named after it with the dots of its
// file name removed (".../data/db.mdb" gives ".../data/dbmdb"), made when
// missing and refused when its name is a symbolic link; in it, the table's name
// made into a safe file name (no "/", not "." or "..", no control characters, at
// most 255 bytes with the extension) and ".csv" or ".tsv". Within the run of one
// exporter every table gets its own file: a name already given gets "_1", "_2",
// ... The file is made anew or emptied, never through a link.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/FileWriter.h"
#include "reader/ReaderLink.h"

namespace reader {
class MdbParent;
}  // namespace reader

namespace writer {

class TableExporter {
 public:
  // progress may be null.
  TableExporter(reader::MdbParent& reader, reader::ProgressSink* progress);

  // Exports the table at tableDefPage. False when its definition cannot be read,
  // the file cannot be made, or a write fails (the file is then closed). A stop
  // request ends the rows early; the file holds the rows written, and the result
  // is true.
  bool ExportTable(std::int32_t tableDefPage, const std::u16string& tableName, bool tsv,
                   const std::u16string& sourcePath);

  // Makes the folder, opens the file and writes the header line; true when the
  // header was written.
  bool BeginTableExport(bool tsv, const std::u16string& tableName, const std::u16string& sourcePath);
  // Opens file on path for writing, made anew or emptied; a regular file only,
  // never through a link. A failure leaves the file closed.
  static void OpenOutputFile(const std::u16string& path, base::FileWriter* file);
  // The header line: each column's name and the separator, then the line end.
  // False when the file is not open or the write failed.
  bool WriteExportHeader(const std::u16string& separator, base::FileWriter* file);
  // One field and a comma (a tab) into the open .csv (.tsv) file; with endOfRow 1
  // the line end only, which also writes the line out.
  void WriteCsvCell(const std::u16string& text, int endOfRow);
  void WriteTsvCell(const std::u16string& text, int endOfRow);

  // The export folder for a damaged file's path.
  static std::u16string ExportFolder(const std::u16string& sourcePath);
  // A table name as a file name inside that folder (without the extension).
  static std::u16string ExportFileName(const std::u16string& tableName);
  // A field as written: enclosed in quotes when it holds the separator, a quote,
  // CR or LF.
  static std::u16string FieldText(const std::u16string& text, char16_t separator);

  // The path of the last file opened.
  const std::u16string& FilePath() const { return m_path; }

 private:
  void WriteCell(base::FileWriter& file, char16_t separator, const std::u16string& text, int endOfRow);
  // Writes the line held so far; false (and the failure remembered) when the
  // write failed.
  bool Flush(base::FileWriter& file);

  reader::MdbParent& m_reader;
  reader::ProgressSink* m_progress;
  base::FileWriter m_csvFile;
  base::FileWriter m_tsvFile;
  std::vector<std::uint8_t> m_line;  // the line being written, UTF-16LE
  bool m_writeFailed = false;
  std::u16string m_path;
  // The file names given in this run, with their extensions.
  std::set<std::u16string> m_namesUsed;
};

}  // namespace writer
