// Writing a file: never through a link, never into anything but a regular file, every byte
// written however little the system takes at a time, and every error reported.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/FileWriter.h"
#include "support/image/TempDir.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(FileWriter, CreateNewRefusesAnExistingFileAndAnyLink) {
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("old"), "kept"));
  ASSERT_EQ(symlink(dir.File("old").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("absent").c_str(), dir.File("dangling").c_str()), 0);
  for (const char* name : {"old", "link", "dangling"}) {
    base::FileWriter file;
    EXPECT_FALSE(file.CreateNew(dir.File(name), 0666)) << name;
    EXPECT_EQ(file.Error(), EEXIST) << name;
    EXPECT_FALSE(file.IsOpen()) << name;
  }
  EXPECT_EQ(ReadWholeFile(dir.File("old")), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent")));

  base::FileWriter file;
  ASSERT_TRUE(file.CreateNew(dir.File("new"), 0666));
  EXPECT_TRUE(file.Write(Bytes("made")));
  EXPECT_TRUE(file.Sync());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadWholeFile(dir.File("new")), "made");
}

TEST(FileWriter, CreateOrEmptyWritesOnlyIntoARegularFileReachedWithoutALink) {
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("old"), "a longer old text"));
  base::FileWriter file;
  ASSERT_TRUE(file.CreateOrEmpty(dir.File("old"), 0644));
  EXPECT_TRUE(file.Write(Bytes("new")));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadWholeFile(dir.File("old")), "new");

  ASSERT_EQ(symlink(dir.File("old").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("absent").c_str(), dir.File("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0644), 0);
  struct Case {
    const char* name;
    int error;
  };
  // A pipe with no reader is refused at once rather than waited on.
  for (const Case& c : {Case{"link", ELOOP}, Case{"dangling", ELOOP}, Case{"folder", EISDIR}, Case{"pipe", ENXIO}}) {
    EXPECT_FALSE(file.CreateOrEmpty(dir.File(c.name), 0644)) << c.name;
    EXPECT_EQ(file.Error(), c.error) << c.name;
    EXPECT_FALSE(file.IsOpen()) << c.name;
  }
  // A pipe someone reads is still no regular file.
  const int reader = open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(file.CreateOrEmpty(dir.File("pipe"), 0644));
  EXPECT_FALSE(file.IsOpen());
  close(reader);
  EXPECT_EQ(ReadWholeFile(dir.File("old")), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent")));
  EXPECT_FALSE(file.CreateOrEmpty("", 0644));
}

// An existing file opened to be written over keeps its bytes until they are: the room for a
// longer text is reserved first (the old bytes stay), then written, then the file is cut to
// the new length. Only a regular file reached without a link is opened; nothing is made.
TEST(FileWriter, OpenExistingKeepsTheOldBytesUntilTheyAreWrittenOver) {
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("old"), "a longer old text"));
  base::FileWriter file;
  ASSERT_TRUE(file.OpenExisting(dir.File("old")));
  ASSERT_TRUE(file.Reserve(40));
  std::string reserved = ReadWholeFile(dir.File("old"));
  EXPECT_EQ(reserved.size(), 40u);
  EXPECT_EQ(reserved.substr(0, 17), "a longer old text");
  EXPECT_TRUE(file.Write(Bytes("new")));
  EXPECT_TRUE(file.Truncate(3));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadWholeFile(dir.File("old")), "new");

  ASSERT_EQ(symlink(dir.File("old").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("absent").c_str(), dir.File("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0644), 0);
  struct Case {
    const char* name;
    int error;
  };
  for (const Case& c : {Case{"link", ELOOP}, Case{"dangling", ELOOP}, Case{"folder", EISDIR}, Case{"pipe", ENXIO},
                        Case{"absent", ENOENT}}) {
    EXPECT_FALSE(file.OpenExisting(dir.File(c.name))) << c.name;
    EXPECT_EQ(file.Error(), c.error) << c.name;
    EXPECT_FALSE(file.IsOpen()) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent")));
  EXPECT_EQ(ReadWholeFile(dir.File("old")), "new");
}

// Takes nothing and reports nothing, as a full device may; reports an error at close. (Short
// writes are shown through the log's file, tests/controller/LogSaverTest.cpp.)
class FullFiles : public base::FileLayer {
 public:
  long Write(int, const void*, std::size_t) override { return 0; }
  int Close(int fd) override {
    base::FileLayer::Close(fd);
    return -EIO;
  }
};

TEST(FileWriter, AFailedWriteLeavesTheFileOpenAndTheFirstErrorIsTheOneKept) {
  TempDir dir;
  FullFiles full;
  base::FileWriter file(full);
  ASSERT_TRUE(file.CreateNew(dir.File("f"), 0666));
  EXPECT_TRUE(file.Write({}));
  EXPECT_FALSE(file.Write(Bytes("x")));
  EXPECT_EQ(file.Error(), ENOSPC);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.Error(), ENOSPC);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Write(Bytes("x")));
  EXPECT_TRUE(file.Close());  // nothing open any more

  // An error at close alone is reported too; opening again starts with no error.
  ASSERT_TRUE(file.CreateNew(dir.File("g"), 0666));
  EXPECT_EQ(file.Error(), 0);
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.Error(), EIO);
}

}  // namespace
