/*
 * Creates and removes the temporary test folder, reads and writes whole files, and locates the
 * shared fixtures folder.
 */
#include "support/image/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>
#include "support/Layers.h"

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // TMPDIR is used unless it is unset or empty. mkdtemp rewrites the trailing X's in place, which
  // is why it needs a writable buffer.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrune-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder");
  m_path = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing, and a failed removal is ignored.
  std::filesystem::remove_all(m_path, ec);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string bytes(std::istreambuf_iterator<char>(in), (std::istreambuf_iterator<char>()));
  // A failed read gives the same empty result as an empty file.
  if (in.bad()) return {};
  return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string FixturesDir() {
#ifdef KESTRUNE_FIXTURES_DIR
  const std::string dir = KESTRUNE_FIXTURES_DIR;
#else
  const std::string dir = "../shared/fixtures";
#endif
  std::error_code ec;
  // The folder counts only when it has an expected subfolder. The relative default resolves
  // against the current working directory.
  if (std::filesystem::is_directory(dir + "/expected", ec)) return dir;
  return {};
}
