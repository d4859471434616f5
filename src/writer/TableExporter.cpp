/*
 * Writes one recovered table as CSV or TSV text. ExportTable loads the table's definition, and
 * BeginTableExport makes the folder beside the damaged file, refuses it unless lstat shows a real
 * directory, picks a file name not yet used by this exporter, opens the file and writes the
 * header. Each row's cells are then appended to m_line as UTF-16LE bytes and flushed at the row's
 * end. A failed flush sets m_writeFailed, which ends the row loop. m_namesUsed lasts across calls,
 * so every table of one exporter gets its own file.
 */
#include "writer/TableExporter.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/NumberText.h"
#include "base/Utf.h"
#include "reader/MdbParent.h"
#include "reader/RowCursor.h"
#include "writer/OutputPaths.h"
#include "writer/SaveFolder.h"

namespace writer {

namespace {

constexpr char16_t kComma = u',';
constexpr char16_t kTab = u'\t';
// The longest file name, in bytes, with its extension.
constexpr std::size_t kMaxFileNameBytes = 255;
// ".csv" and ".tsv" take 4 bytes of UTF-8, leaving 251 bytes for the name itself.
constexpr std::size_t kExtensionBytes = 4;

// Each UTF-16 code unit is appended low byte first, which gives little-endian without a byte-order
// mark: "A" (0x0041) gives 41 00.
void AppendUnits(std::vector<std::uint8_t>& out, std::u16string_view text) {
  for (const char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

}  // namespace

TableExporter::TableExporter(reader::MdbParent& reader, reader::ProgressSink* progress)
    : m_reader(reader), m_progress(progress) {}

// Keeps the directory part and drops every dot of the file name: "/d/db.mdb" gives "/d/dbmdb",
// "db.mdb" with no slash gives "dbmdb", and "/d/..." gives "/d/export".
std::u16string TableExporter::ExportFolder(const std::u16string& sourcePath) {
  const std::size_t slash = sourcePath.rfind(u'/');
  const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  std::u16string folder = sourcePath.substr(0, nameStart);
  for (std::size_t i = nameStart; i < sourcePath.size(); ++i) {
    if (sourcePath[i] != u'.') folder.push_back(sourcePath[i]);
  }
  // A file name of dots alone leaves no name: the folder gets one.
  if (folder.size() == nameStart) folder += u"export";
  return folder;
}

// Walks the name by code point, keeping each pair whole, and stops before the first character
// whose UTF-8 would pass 251 bytes. The name is therefore cut and never split mid-character. "a/b"
// gives "a_b", and "." gives "_.".
std::u16string TableExporter::ExportFileName(const std::u16string& tableName) {
  std::u16string name;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < tableName.size(); ++i) {
    const auto [point, units] = base::CodePointAt(tableName, i);
    char32_t c = point;
    if (base::IsSurrogate(c)) c = 0xFFFD;  // an unpaired surrogate has no place in a file name
    if (c == u'/' || c < 0x20 || c == 0x7F) c = u'_';
    const std::size_t length = base::Utf8Length(c);
    if (bytes + length > kMaxFileNameBytes - kExtensionBytes) break;
    bytes += length;
    // A valid surrogate pair is copied as its two units, and i skips the second unit.
    if (units == 2) {
      name.append(tableName, i, 2);
      ++i;
    } else {
      name.push_back(static_cast<char16_t>(c));
    }
  }
  if (name.empty() || name == u"." || name == u"..") name = u"_" + name;
  return name;
}

// Text without the separator, a quote, CR or LF is returned as it is. Otherwise quotes are doubled
// and the whole is enclosed: with a comma separator, 5,"x" gives "5,""x""".
std::u16string TableExporter::FieldText(const std::u16string& text, char16_t separator) {
  if (text.find_first_of(std::u16string{separator, u'"', u'\r', u'\n'}) == std::u16string::npos) return text;
  std::u16string quoted = u"\"";
  for (const char16_t c : text) {
    quoted.push_back(c);
    if (c == u'"') quoted.push_back(u'"');
  }
  quoted.push_back(u'"');
  return quoted;
}

void TableExporter::OpenOutputFile(const std::u16string& path, base::FileWriter* file) {
  if (file == nullptr) return;
  file->CreateOrEmpty(base::Utf16ToUtf8(path), 0644);
}

// An empty line is not written. Once a write fails, m_writeFailed stays set until BeginTableExport
// clears it, so later calls keep returning false.
bool TableExporter::Flush(base::FileWriter& file) {
  if (!m_line.empty() && !file.Write(m_line)) m_writeFailed = true;
  m_line.clear();
  return !m_writeFailed;
}

// Every name is followed by the separator, the last one too. An empty separator quotes by comma
// yet appends nothing between names.
bool TableExporter::WriteExportHeader(const std::u16string& separator, base::FileWriter* file) {
  if (file == nullptr || !file->IsOpen()) return false;
  const char16_t sep = separator.empty() ? kComma : separator[0];
  const std::int32_t columns = m_reader.RowColumnCount();
  m_line.clear();
  for (std::int32_t i = 0; i < columns; ++i) {
    AppendUnits(m_line, FieldText(m_reader.ColumnName(i), sep));
    AppendUnits(m_line, separator);
  }
  AppendUnits(m_line, u"\r\n");
  return Flush(*file);
}

// On a closed file nothing is appended. With endOfRow 1 the line is ended and flushed. Any other
// value appends one quoted-as-needed field and the separator.
void TableExporter::WriteCell(base::FileWriter& file, char16_t separator, const std::u16string& text, int endOfRow) {
  if (!file.IsOpen()) return;
  if (endOfRow == 1) {
    AppendUnits(m_line, u"\r\n");
    Flush(file);
    return;
  }
  AppendUnits(m_line, FieldText(text, separator));
  AppendUnits(m_line, std::u16string_view(&separator, 1));
}

void TableExporter::WriteCsvCell(const std::u16string& text, int endOfRow) {
  WriteCell(m_csvFile, kComma, text, endOfRow);
}

void TableExporter::WriteTsvCell(const std::u16string& text, int endOfRow) {
  WriteCell(m_tsvFile, kTab, text, endOfRow);
}

bool TableExporter::BeginTableExport(bool tsv, const std::u16string& tableName, const std::u16string& sourcePath) {
  const std::u16string folder = ExportFolder(sourcePath);
  const std::string folderPath = base::Utf16ToUtf8(folder);
  // An existing folder is used as it is; one whose name is a link (planted to
  // send the files elsewhere) is refused, and so is anything but a folder.
  ::mkdir(folderPath.c_str(), 0755);
  struct stat st {};
  base::FileWriter& file = tsv ? m_tsvFile : m_csvFile;
  m_writeFailed = false;
  m_line.clear();
  if (::lstat(folderPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    file.Close();
    return false;
  }
  // Each table of a run gets a file of its own: a name another table of the run
  // already got takes "_1", "_2", ... so that no file written is overwritten.
  const std::u16string extension = tsv ? u".tsv" : u".csv";
  const std::u16string base = ExportFileName(tableName);
  std::u16string name = base;
  // With "Orders.csv" taken, the name becomes "Orders_1", then "Orders_2". The base is cut so that
  // name, suffix and extension fit 255 bytes; the suffix is ASCII, so its size in units equals its
  // bytes.
  for (int n = 1; m_namesUsed.count(name + extension) != 0; ++n) {
    const std::u16string suffix = u"_" + base::NumberText(n);
    name = CutToBytes(base, kMaxFileNameBytes - kExtensionBytes - suffix.size()) + suffix;
  }
  m_namesUsed.insert(name + extension);
  // m_path is set before opening, so FilePath gives this path even when the open fails.
  m_path = folder + u"/" + name + extension;
  OpenOutputFile(m_path, &file);
  return WriteExportHeader(tsv ? u"\t" : u",", &file);
}

// The progress range comes from the definition's row count, while the position counts the rows the
// cursor actually visits. The final position is set to the definition's count.
bool TableExporter::ExportTable(std::int32_t tableDefPage, const std::u16string& tableName, bool tsv,
                                const std::u16string& sourcePath) {
  if (!m_reader.LoadTableDef(tableDefPage)) return false;
  const std::uint32_t rowTotal = m_reader.DefinitionRowCount();
  if (m_progress) m_progress->SendProgressRange(0, rowTotal);
  base::FileWriter& file = tsv ? m_tsvFile : m_csvFile;
  if (!BeginTableExport(tsv, tableName, sourcePath)) {
    file.Close();
    return false;
  }
  const std::int32_t columns = m_reader.RowColumnCount();
  std::uint32_t rowsRead = 0;
  for (reader::RowCursor rows(m_reader, tableDefPage); rows.Next() && !m_writeFailed;) {
    ++rowsRead;
    reader::Row& row = rows.Cells();
    for (std::int32_t c = 0; c < columns; ++c) {
      const std::u16string text = m_reader.CellText(c, &row, rows.Page(), reader::CellTextMode::Export);
      if (tsv) {
        WriteTsvCell(text, 0);
      } else {
        WriteCsvCell(text, 0);
      }
    }
    if (m_progress) m_progress->SendProgressPos(rowsRead);
    if (tsv) {
      WriteTsvCell(u"", 1);
    } else {
      WriteCsvCell(u"", 1);
    }
  }
  // The result is true only when the close succeeds and no write failed.
  const bool closed = file.Close();
  const bool written = closed && !m_writeFailed;
  if (m_progress) m_progress->SendProgressPos(rowTotal);
  return written;
}

}  // namespace writer
