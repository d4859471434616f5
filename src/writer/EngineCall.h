#pragma once
// Engine calls of the writer and the two kinds of failure they meet: a failure
// of one object (a value, a row, a table, an index, a saved query, a relation),
// after which the writer goes on without that object, and a failure of the
// database file itself, which ends the run.

#include <exception>
#include <optional>
#include <string>

#include "base/Utf.h"
#include "platform/dao/Dao.h"

namespace writer {

struct EngineError {
  long code = 0;
  std::u16string description;
};

// Thrown out of the phases when the database file itself failed.
class RunFailure : public std::exception {
 public:
  explicit RunFailure(EngineError error) : m_error(std::move(error)) {}
  const EngineError& Error() const { return m_error; }
  const char* what() const noexcept override { return "the repaired database failed"; }

 private:
  EngineError m_error;
};

// Whether an engine error number is a failure of the database file rather than
// of the object the call was about: no room on the disk, an input/output error,
// the file replaced or deleted by another program, no memory, a damaged or locked file, no permission to write it, the
// database closed under the writer.
inline bool IsFileFailure(long code) {
  switch (code) {
    case DaoErrorDiskFull:
    case DaoErrorDiskIo:
    case DaoErrorFileReplaced:
    case DaoErrorSystemResources:
    case DaoErrorCannotOpenDatabase:
    case DaoErrorNoPermission:
    case DaoErrorLocked:
    case DaoErrorObjectClosed: return true;
    default: return false;
  }
}

inline EngineError ErrorOf(const CDaoException& e) {
  EngineError error;
  error.code = e.ErrorCode();
  if (e.m_pErrorInfo) error.description = e.m_pErrorInfo->m_strDescription;
  return error;
}

// Runs one engine call: nothing when it succeeded, the error when it failed for
// its object alone; throws RunFailure when the file failed or when something
// other than the engine failed (out of memory).
template <class Call>
std::optional<EngineError> Attempt(Call&& call) {
  try {
    call();
    return std::nullopt;
  } catch (const CDaoException& e) {
    EngineError error = ErrorOf(e);
    if (IsFileFailure(error.code)) throw RunFailure(std::move(error));
    return error;
  } catch (const RunFailure&) {
    throw;
  } catch (const std::exception& e) {
    throw RunFailure({0, base::Utf8ToUtf16(e.what())});
  }
}

}  // namespace writer
