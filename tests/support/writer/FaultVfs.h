#pragma once
// A wrapper around SQLite's default file system, installed as the default for
// the test process, that makes writes fail on request: as a full disk
// (SQLITE_FULL) or as an input/output error (SQLITE_IOERR_WRITE). Disarmed, it
// passes every call through unchanged. The engine opens its databases on the
// default file system, so a test reaches the engine's failures without changing
// the engine.

#include <cstdint>

namespace faultvfs {

enum class Fault { DiskFull, IoError };

// Makes the wrapper SQLite's default file system (once; later calls do nothing).
void Install();
// From now on writes fail with fault once `budget` more bytes have been written;
// syncs and truncations fail with it too once the budget is spent.
void Arm(Fault fault, std::int64_t budget = 0);
void Disarm();
// Calls refused since the last Arm.
int Refused();

}  // namespace faultvfs
