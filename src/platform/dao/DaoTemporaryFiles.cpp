#include "platform/dao/DaoTemporaryFiles.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace daoimpl {

struct TemporaryFolder::State {
  sqlite3_vfs vfs{};
  sqlite3_vfs* real = nullptr;  // the default file system when the folder was made
  std::string folder;           // ends with "/" unless empty
  std::string name;             // the file system's registered name
  int nameRoom = 0;             // bytes kept after the real file's own for a temporary file's name
};

namespace {

using State = TemporaryFolder::State;

State& Of(sqlite3_vfs* vfs) { return *static_cast<State*>(vfs->pAppData); }

// A temporary name is tried this often before SQLite's own choice is taken.
constexpr int kNameTries = 4;

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  State& state = Of(vfs);
  sqlite3_vfs* real = state.real;
  if (name != nullptr) return real->xOpen(real, name, file, flags, outFlags);
  // A temporary file: a name in the folder, kept in the room after the real file's own (the
  // file system may keep the pointer until the file is closed), ending in two zero bytes as
  // SQLite's own temporary names do.
  char* path = reinterpret_cast<char*>(file) + real->szOsFile;
  int rc = SQLITE_CANTOPEN;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::uint64_t random = 0;
    sqlite3_randomness(sizeof random, &random);
    const int length = std::snprintf(path, static_cast<std::size_t>(state.nameRoom), "%s.kestrune-%016llx.tmp",
                                     state.folder.c_str(), static_cast<unsigned long long>(random));
    if (length < 0 || length + 2 > state.nameRoom) break;
    path[length + 1] = '\0';
    rc = real->xOpen(
        real, path, file,
        flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE,
        outFlags);
    if (rc == SQLITE_OK) return rc;
    if (file->pMethods != nullptr) {
      file->pMethods->xClose(file);
      file->pMethods = nullptr;
    }
    // Only a name that is taken is worth another try.
    int exists = 0;
    if (real->xAccess(real, path, SQLITE_ACCESS_EXISTS, &exists) != SQLITE_OK || exists == 0) break;
  }
  return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xDelete(real, name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xAccess(real, name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xFullPathname(real, name, n, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xDlOpen(real, name);
}
void DlError(sqlite3_vfs* vfs, int n, char* out) {
  sqlite3_vfs* real = Of(vfs).real;
  real->xDlError(real, n, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xDlSym(real, handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
  sqlite3_vfs* real = Of(vfs).real;
  real->xDlClose(real, handle);
}
int Randomness(sqlite3_vfs* vfs, int n, char* out) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xRandomness(real, n, out);
}
int Sleep(sqlite3_vfs* vfs, int micro) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xSleep(real, micro);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xCurrentTime(real, out);
}
int GetLastError(sqlite3_vfs* vfs, int n, char* out) {
  sqlite3_vfs* real = Of(vfs).real;
  return real->xGetLastError(real, n, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  sqlite3_vfs* real = Of(vfs).real;
  if (real->iVersion >= 2 && real->xCurrentTimeInt64 != nullptr) return real->xCurrentTimeInt64(real, out);
  double days = 0;
  const int rc = real->xCurrentTime(real, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

std::atomic<unsigned> g_made{0};

}  // namespace

TemporaryFolder::TemporaryFolder(const std::string& folder) : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  sqlite3_initialize();
  s.real = sqlite3_vfs_find(nullptr);
  s.folder = folder;
  if (!s.folder.empty() && s.folder.back() != '/') s.folder.push_back('/');
  s.name = "kestrune-temporary-folder-" + std::to_string(++g_made);
  s.nameRoom = s.real->mxPathname + 2;
  sqlite3_vfs& v = s.vfs;
  v.iVersion = 2;
  v.szOsFile = s.real->szOsFile + s.nameRoom;
  v.mxPathname = s.real->mxPathname;
  v.zName = s.name.c_str();
  v.pAppData = &s;
  v.xOpen = Open;
  v.xDelete = Delete;
  v.xAccess = Access;
  v.xFullPathname = FullPathname;
  v.xDlOpen = DlOpen;
  v.xDlError = DlError;
  v.xDlSym = DlSym;
  v.xDlClose = DlClose;
  v.xRandomness = Randomness;
  v.xSleep = Sleep;
  v.xCurrentTime = CurrentTime;
  v.xGetLastError = GetLastError;
  v.xCurrentTimeInt64 = CurrentTimeInt64;
  sqlite3_vfs_register(&v, 0);
}

TemporaryFolder::~TemporaryFolder() { sqlite3_vfs_unregister(&m_state->vfs); }

const char* TemporaryFolder::VfsName() const { return m_state->name.c_str(); }

}  // namespace daoimpl
