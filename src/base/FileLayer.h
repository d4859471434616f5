#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

// The file-system calls behind the files the recovery writes, one virtual function each, so
// that a test can make any of them fail (a full disk on the third write, an error reported at
// close) without a real device. Paths are UTF-8. Each call gives what the system call gives on
// success (a descriptor, a byte count, 0) and the negated errno on failure.
class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // Creates path as a new file open for writing: never an existing file, never through a
  // symbolic link. The permission bits are mode less the process's umask.
  virtual int CreateNew(const std::string& path, unsigned mode);
  // Creates path, or empties the file already there, open for writing: a regular file only (not
  // a pipe, a device or a folder, and never blocking on a pipe that has no reader), never
  // through a symbolic link. A new file's permission bits are mode less the umask.
  virtual int CreateOrEmpty(const std::string& path, unsigned mode);
  // Opens the regular file at path for writing, keeping its contents: never through a symbolic
  // link, never a pipe, a device or a folder (-EINVAL, -EISDIR).
  virtual int OpenExisting(const std::string& path);
  // Makes sure the device holds room for the file's first length bytes, growing it to that
  // length where it is shorter; the bytes it holds are kept. -ENOSPC when the room is not there.
  virtual int Reserve(int fd, std::uint64_t length);
  // Cuts the file to length bytes.
  virtual int Truncate(int fd, std::uint64_t length);
  // Writes up to size bytes; may write fewer.
  virtual long Write(int fd, const void* data, std::size_t size);
  // Flushes the file's data to the device.
  virtual int Sync(int fd);
  // Closes the descriptor (also when it reports an error).
  virtual int Close(int fd);
  // Sets the permission bits of an open file.
  virtual int SetMode(int fd, unsigned mode);
  // Replaces to by from in one step.
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Remove(const std::string& path);
  // The permission bits of an existing file, following links; -ENOENT when there is none.
  virtual int Mode(const std::string& path, unsigned& mode);
  // The path with every symbolic link resolved, when it exists; empty otherwise.
  virtual std::string ResolvedPath(const std::string& path);
  // Flushes a folder's entries (a rename in it) to the device.
  virtual int SyncFolder(const std::string& folder);
};

// The system's own calls.
FileLayer& SystemFileLayer();

// The folder a path names its file in: "." for a bare name, "/" for a file at the root.
std::string FolderOf(const std::string& path);

}  // namespace base
