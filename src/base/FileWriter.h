#pragma once
// A file open for writing, through a FileLayer: made without following a link,
// written whole however little each call takes, flushed and closed with every
// error reported.

#include <cstdint>
#include <span>
#include <string>

#include "base/FileLayer.h"

namespace base {

class FileWriter {
 public:
  explicit FileWriter(FileLayer& files = SystemFileLayer());
  // Closes a file still open; an error then goes unreported (Close reports it).
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates path (UTF-8) as a new file: never an existing file, never through a symbolic link.
  // Permission bits: mode less the umask. False, nothing open, when it cannot be made.
  bool CreateNew(const std::string& path, unsigned mode);
  // Creates path, or empties the regular file already there; never through a link, never a
  // pipe, a device or a folder. False, nothing open, otherwise.
  bool CreateOrEmpty(const std::string& path, unsigned mode);
  // Opens the regular file at path for writing from its start, keeping its contents until they
  // are written over; never through a link, never a pipe, a device or a folder.
  bool OpenExisting(const std::string& path);

  // Writes every byte, going on after a short write; false on an error, or when the device
  // takes nothing and reports nothing (a full device: ENOSPC). The file stays open.
  bool Write(std::span<const std::uint8_t> bytes);
  // Sets the permission bits of the open file.
  bool SetMode(unsigned mode);
  // Makes sure the device holds room for the file's first length bytes (ENOSPC when it does
  // not); the bytes the file holds are kept.
  bool Reserve(std::uint64_t length);
  // Cuts the file to length bytes.
  bool Truncate(std::uint64_t length);
  // Flushes the file's data to the device: a full disk or an I/O error on delayed writes shows
  // at the latest here.
  bool Sync();
  // Closes the file. False when closing reported an error (data that did not reach the disk);
  // true when nothing was open.
  bool Close();

  bool IsOpen() const { return m_fd >= 0; }
  // The errno of the first failure since the file was opened, 0 when nothing failed.
  int Error() const { return m_error; }

 private:
  using Creation = int (FileLayer::*)(const std::string&, unsigned);
  bool Open(const std::string& path, unsigned mode, Creation create);
  bool Opened(int result);
  bool Fail(int result);

  FileLayer& m_files;
  int m_fd = -1;
  int m_error = 0;
};

}  // namespace base
