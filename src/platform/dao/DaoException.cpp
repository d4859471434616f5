/*
 * Builds the engine's exceptions, whose what() text joins the error number to the description. It
 * also counts engine users: AfxDaoInit starts SQLite and adds one user only after that succeeds,
 * AfxDaoTerm removes one but never goes below zero, and DaoEngineUsers reads the count.
 */
#include <atomic>

#include <sqlite3.h>

#include "base/Utf.h"
#include "platform/dao/Dao.h"

namespace {
std::atomic<int> g_engineUsers{0};
}  // namespace

CDaoException::CDaoException() : m_what("database engine error without error information") {}

CDaoException::CDaoException(long code, std::u16string description)
    : m_pErrorInfo(std::make_shared<CDaoErrorInfo>(CDaoErrorInfo{code, std::move(description)})),
      m_what("database engine error " + std::to_string(code) + ": " +
             base::Utf16ToUtf8(m_pErrorInfo->m_strDescription)) {}

long DaoErrorCode(const std::exception& e) {
  const auto* dao = dynamic_cast<const CDaoException*>(&e);
  return dao ? dao->ErrorCode() : 0;
}

void AfxDaoInit() {
  const int rc = sqlite3_initialize();
  if (rc != SQLITE_OK) {
    throw CDaoException(DaoErrorReserved,
                        u"The database engine could not be started: " + base::Utf8ToUtf16(sqlite3_errstr(rc)) + u".");
  }
  ++g_engineUsers;
}

void AfxDaoTerm() {
  int users = g_engineUsers.load();
  // A failed exchange reloads users with the current count and retries, so concurrent terms each
  // remove exactly one, and a count already at zero is left as it is.
  while (users > 0 && !g_engineUsers.compare_exchange_weak(users, users - 1)) {
  }
}

int DaoEngineUsers() { return g_engineUsers.load(); }
