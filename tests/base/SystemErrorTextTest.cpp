// The causes a failure message names after a path, in words of their own whatever the locale.

#include <gtest/gtest.h>

#include <cerrno>

#include "base/SystemErrorText.h"

namespace {

TEST(SystemErrorText, TheCausesAUserCanActOnHaveWordsOfTheirOwn) {
  struct Case {
    int error;
    const char16_t* words;
  };
  const Case cases[] = {
      {EACCES, u"permission denied"},           {EPERM, u"permission denied"}, {EROFS, u"read-only file system"},
      {ENOSPC, u"no space left on the device"}, {ENOTDIR, u"not a folder"},    {ENOENT, u"no such file or folder"},
      {EISDIR, u"a folder, not a file"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::SystemErrorText(c.error), c.words) << c.error;
  // Another error: the system's words, beginning in lower case.
  const std::u16string other = base::SystemErrorText(ETIMEDOUT);
  ASSERT_FALSE(other.empty());
  EXPECT_FALSE(other[0] >= u'A' && other[0] <= u'Z');
}

}  // namespace
