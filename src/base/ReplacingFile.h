#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/FileLayer.h"
#include "base/FileWriter.h"

namespace base {

// A file that takes the place of its target only once it is whole. The bytes go to a new
// temporary file in the target's folder; Commit flushes it to the device, closes it and renames
// it over the target. Until Commit has succeeded the target keeps its old contents (or stays
// absent), whatever failed on the way: a full disk, an error at flush or close, a folder that
// refuses the rename. The temporary file is removed on every failure and when the object goes
// uncommitted.
//
// A target that is a symbolic link is replaced where the link points, so the link stays. A
// replaced file keeps its permission bits; a new one gets 0666 less the umask, as any file the
// user's programs create.
class ReplacingFile {
 public:
  explicit ReplacingFile(FileLayer& files = SystemFileLayer());
  ~ReplacingFile();

  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the file for target (UTF-8). False when no temporary file can be made beside it (an
  // empty path, a missing or read-only folder).
  bool Open(const std::string& target);
  // Writes every byte, or reports false; after a failure every later call fails too.
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes, closes and renames the file over the target. True only when all of it succeeded.
  bool Commit();
  // Drops the temporary file; the target stays as it was.
  void Discard();

  // The errno of the first failure, 0 when nothing failed.
  int Error() const { return m_error; }
  // The temporary file while one exists (for tests), else empty.
  const std::string& TemporaryPath() const { return m_temporary; }

 private:
  bool Fail(int result);
  // Fails with the error the file reported.
  bool FileFailed() { return Fail(-m_file.Error()); }

  FileLayer& m_files;
  FileWriter m_file;
  std::string m_target;
  std::string m_temporary;
  int m_error = 0;
};

// Writes bytes as the whole new contents of target (UTF-8), never leaving it emptied or cut
// short for lack of room: through a ReplacingFile; where no new file can be made beside the
// target (a folder the user may not write in, or one that takes no new entry) but the target
// exists and may be written, by rewriting it in place, and only once the device has given the
// room for every byte, so that a full disk fails before any of the old contents is written
// over. Bytes go out in pieces of at most chunk bytes. 0 on success; else the errno of the
// failure that tells why, and the target is as it was (only an input/output error during an
// in-place rewrite can leave it part old and part new).
int ReplaceContents(const std::string& target, std::span<const std::uint8_t> bytes,
                    FileLayer& files = SystemFileLayer(), std::size_t chunk = std::size_t{64} * 1024);

}  // namespace base
