#pragma once
// A file the reader writes (the per-table text export): created anew or emptied,
// written in order, closed by its destructor.

#include <cstdint>
#include <span>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& utf8Path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // Writes every byte or reports false.
  bool Write(std::span<const std::uint8_t> bytes);

 private:
  int m_fd = -1;
};
