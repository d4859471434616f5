#pragma once
// A system error (errno) in the words a message shows a user after a path:
// "/home/ann/out: permission denied". Fixed English words, whatever the
// locale's, for the causes a user can act on; the system's own text for the
// rest. EINVAL is how the file layers here report a path that is not a
// regular file (a device, a pipe).

#include <string>

namespace base {

// Lower-case words without a full stop, e.g. "read-only file system".
std::u16string SystemErrorText(int error);

}  // namespace base
