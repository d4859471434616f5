#pragma once
// A temporary folder for a benchmark's files, deleted with everything in it when the object goes.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class WorkFolder {
 public:
  // A fresh folder "<name>.XXXXXX" under TMPDIR (or /tmp).
  explicit WorkFolder(const std::string& name = "kestrune-job") {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~WorkFolder() {
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool IsValid() const { return !m_path.empty(); }
  std::string Path(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace bench
