#pragma once
// Where one connection's temporary files go. SQLite makes temporary files of its
// own while a statement runs: the sorted runs of an index being built over a
// table larger than the page cache, a statement's temporary tables. Its default
// file system puts them in the system's temporary folder (SQLITE_TMPDIR, TMPDIR,
// /var/tmp, /usr/tmp, /tmp), which may be small or full while the disk the user
// chose for the database has room: the index would then fail with "database or
// disk is full".
//
// A TemporaryFolder is a file system of its own for one connection, registered
// with SQLite under a name of its own and handed to sqlite3_open_v2: it passes
// every call to the default file system (the one in place when it is made) and
// gives each temporary file a name in the chosen folder, so that the default
// file system makes it there (new, never through a link, deleted at once and
// gone when it is closed). SQLite's process-wide temporary folder
// (sqlite3_temp_directory, PRAGMA temp_store_directory) is not touched: it is
// shared by every connection of the process and not safe to change while other
// threads use SQLite.

#include <memory>
#include <string>

namespace daoimpl {

class TemporaryFolder {
 public:
  // For temporary files in folder (UTF-8; "" for the current folder).
  explicit TemporaryFolder(const std::string& folder);
  // Unregisters the file system; no connection may use it any more.
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // The name to give sqlite3_open_v2.
  const char* VfsName() const;

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace daoimpl
