/*
 * Wraps SQLite's default file system in a registered one whose file objects keep the real file
 * right behind a small header. Every call is forwarded to the real file system or file, but Write,
 * Truncate and Sync first ask Refuse whether the armed fault's byte budget still covers them.
 * Install has to run before a database is opened for the wrapper to serve that open. Arm, Disarm
 * and Refused share atomic globals with Refuse, so the test can arm or read them while the engine
 * is writing.
 */
#include "support/writer/FaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include "support/Layers.h"

namespace faultvfs {
namespace {

// While false, Refuse lets every call through and leaves the budget and the counter untouched.
std::atomic<bool> g_armed{false};
// The armed Fault, stored as its int value; FaultCode maps it to SQLite's code.
std::atomic<int> g_fault{0};
// Bytes still allowed before writes fail. It goes negative on the first refusal and stays below
// zero until the next Arm.
std::atomic<std::int64_t> g_budget{0};
std::atomic<int> g_refused{0};

// The default file system found at Install, before the wrapper is registered; every forwarded call
// goes to it.
sqlite3_vfs* g_real = nullptr;
// Static storage, because sqlite3_vfs_register keeps this pointer for the rest of the process.
sqlite3_vfs g_vfs;

// SQLite allocates szOsFile bytes for each file, which is sizeof(File) plus the real file's size,
// so the real file fits in the tail. base must come first so that a sqlite3_file* can be cast to
// File*.
struct File {
  sqlite3_file base;
  sqlite3_file* real;  // lies right after this struct
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// Any fault other than DiskFull gives SQLITE_IOERR_WRITE.
int FaultCode() { return g_fault.load() == static_cast<int>(Fault::DiskFull) ? SQLITE_FULL : SQLITE_IOERR_WRITE; }

// The fault's code when this call must fail, else SQLITE_OK.
int Refuse(std::int64_t bytes) {
  if (!g_armed.load()) return SQLITE_OK;
  // Example: after Arm(DiskFull, 8192), two 4096-byte writes leave 4096 and then 0, and both pass.
  // A third write leaves -4096 and is refused. Zero-byte calls pass for as long as the budget is
  // not negative.
  if (g_budget.fetch_sub(bytes) - bytes >= 0) return SQLITE_OK;
  // Forcing -1 makes every later call fail, including the zero-cost syncs and truncations, even if
  // the overdraw was only partly charged.
  g_budget.store(-1);
  ++g_refused;
  return FaultCode();
}

int Close(sqlite3_file* f) {
  sqlite3_file* real = Real(f);
  // A real file whose open left pMethods null has nothing to close. Clearing the wrapper's
  // pMethods marks it closed.
  const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  return Real(f)->pMethods->xRead(Real(f), buf, n, off);
}
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  // The write's size is charged before forwarding, so a refused write never reaches the real file.
  if (const int rc = Refuse(n)) return rc;
  return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  // Costs no bytes, so it fails only once the budget has been overdrawn.
  if (const int rc = Refuse(0)) return rc;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (const int rc = Refuse(0)) return rc;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
// Sizes, locks, reads and the remaining calls are never refused.
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// Reachable only through the version 2 and 3 tables, which are the only ones that set the
// shared-memory calls.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), off, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), off, p); }

// One table per version of the real file's methods, so that SQLite sees the
// same abilities through the wrapper.
sqlite3_io_methods g_methods[4];

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  // The real file is placed in the bytes right after the wrapper's header, which szOsFile
  // reserved.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // Zeroing makes pMethods null unless the real open sets it, which the check below relies on.
  std::memset(file->real, 0, static_cast<std::size_t>(g_real->szOsFile));
  const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  // With pMethods null, SQLite does not call Close on this file, so the wrapper mirrors the real
  // file.
  if (file->real->pMethods == nullptr) {
    f->pMethods = nullptr;
    return rc;
  }
  // The wrapper's table has the real file's version, capped at 3. That hides calls the real file
  // lacks; g_methods[0] is never filled.
  const int version = std::min(file->real->pMethods->iVersion, 3);
  f->pMethods = &g_methods[version];
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return g_real->xDlSym(g_real, handle, symbol); }
void DlClose(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int micro) { return g_real->xSleep(g_real, micro); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

}  // namespace

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The default file system can be looked up only once SQLite is initialized.
    sqlite3_initialize();
    g_real = sqlite3_vfs_find(nullptr);
    for (int version = 1; version <= 3; ++version) {
      sqlite3_io_methods& m = g_methods[version];
      m = {};
      m.iVersion = version;
      m.xClose = Close;
      m.xRead = Read;
      m.xWrite = Write;
      m.xTruncate = Truncate;
      m.xSync = Sync;
      m.xFileSize = FileSize;
      m.xLock = Lock;
      m.xUnlock = Unlock;
      m.xCheckReservedLock = CheckReservedLock;
      m.xFileControl = FileControl;
      m.xSectorSize = SectorSize;
      m.xDeviceCharacteristics = DeviceCharacteristics;
      if (version >= 2) {
        m.xShmMap = ShmMap;
        m.xShmLock = ShmLock;
        m.xShmBarrier = ShmBarrier;
        m.xShmUnmap = ShmUnmap;
      }
      if (version >= 3) {
        m.xFetch = Fetch;
        m.xUnfetch = Unfetch;
      }
    }
    g_vfs = {};
    // The wrapper fills in calls only up to version 2 of the file system structure, so it claims
    // no more than that.
    g_vfs.iVersion = std::min(g_real->iVersion, 2);
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "kestrune-fault";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The second argument makes the wrapper the default for every later open that names no file
    // system.
    sqlite3_vfs_register(&g_vfs, 1);
  });
}

// The fault, budget and counter are stored before armed turns true, so a call that sees the
// wrapper armed uses the new budget.
void Arm(Fault fault, std::int64_t budget) {
  g_fault.store(static_cast<int>(fault));
  g_budget.store(budget);
  g_refused.store(0);
  g_armed.store(true);
}

// Leaves the budget and the counter as they are, so Refused still reports the count from the last
// Arm.
void Disarm() { g_armed.store(false); }

int Refused() { return g_refused.load(); }

}  // namespace faultvfs
