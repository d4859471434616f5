#pragma once
// A file the table text export writes: created anew or emptied, a regular file
// only and never reached through a link, written in order, closed by its
// destructor.

#include <cstdint>
#include <span>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, and the file closed, when the path names a link, anything but a
  // regular file, or nothing that can be made.
  bool Open(const std::string& utf8Path);
  // False when closing reported an error (data that did not reach the disk).
  bool Close();
  bool IsOpen() const { return m_fd >= 0; }
  // Writes every byte or reports false.
  bool Write(std::span<const std::uint8_t> bytes);

 private:
  int m_fd = -1;
};
