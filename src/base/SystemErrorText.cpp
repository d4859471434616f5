/*
 * Maps an errno to lower-case English words: fixed phrases for the listed causes, and otherwise
 * the system's text with a leading capital lowered.
 */
#include "base/SystemErrorText.h"

#include <cerrno>
#include <cstring>

#include "base/Utf.h"

namespace base {

std::u16string SystemErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return u"permission denied";
    case EROFS: return u"read-only file system";
    case ENOSPC: return u"no space left on the device";
    case EDQUOT: return u"disk quota exceeded";
    case ENOTDIR: return u"not a folder";
    case EISDIR: return u"a folder, not a file";
    case ENOENT: return u"no such file or folder";
    case ENAMETOOLONG: return u"name too long for the file system";
    case ELOOP: return u"too many symbolic links";
    case EEXIST: return u"already exists";
    case EIO: return u"input/output error";
    case EFBIG: return u"file too large";
    case EMFILE:
    case ENFILE: return u"too many open files";
    case EBUSY: return u"in use";
    case EINVAL: return u"not a regular file";
    default: break;
  }
  char buffer[256] = {};
  // The GNU strerror_r gives its text, which may or may not be in buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  // With no text from the system, the words become "error " and the number.
  std::u16string words = Utf8ToUtf16(text != nullptr ? text : "error " + std::to_string(error));
  // Only an ASCII capital is lowered: adding 32 turns 'P' (0x50) into 'p' (0x70).
  if (!words.empty() && words[0] >= u'A' && words[0] <= u'Z') words[0] = static_cast<char16_t>(words[0] + 32);
  return words;
}

}  // namespace base
