// The folder and path of a save: the upper-cased file name, the new folder with
// its number when the name is taken, and a chosen folder that cannot be used.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "WriterTestSupport.h"
#include "support/Layers.h"
#include "writer/SaveFolder.h"

namespace writertest {
namespace {

TEST(SaveFolder, TheFileNameInUpperCaseCharacterByCharacter) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"/data/shop.mdb", u"SHOP.MDB"},
      {u"shop.mdb", u"SHOP.MDB"},  // a path without a separator is the name
      {u"/data/", u""},
      {u"/d/b\u00e4ckerei.mdb", u"B\u00c4CKEREI.MDB"},
      {u"/d/stra\u00dfe.mdb", u"STRA\u00dfE.MDB"},    // one character stays one character
      {u"/d/\ufb00.mdb", u"\ufb00.MDB"},              // so does a ligature
      {u"/d/\u01c6\u01c5.mdb", u"\u01c4\u01c4.MDB"},  // dz with caron, small and title case
      {u"/d/\u1f80.mdb", u"\u1f80.MDB"},              // its upper case is two characters
      {u"/d/\U00010428.mdb", u"\U00010400.MDB"},      // a pair of surrogates is one character
      {u"/d/a" + std::u16string(1, char16_t{0xD800}) + u"b.mdb",
       u"A" + std::u16string(1, char16_t{0xD800}) + u"B.MDB"},  // an unpaired surrogate stays
      {u"C:\\data\\shop.mdb", u"C:\\DATA\\SHOP.MDB"},           // a backslash is no separator here
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(UpperCaseFileName(path), name) << Utf16ToUtf8(path);
}

// A second and a third save of the same file into the same folder get the
// folders 0NAME and 1NAME; a chosen folder ending in "/" gets no second one.
TEST(SaveFolder, ATakenNameGetsANumberInFront) {
  TempDir dir;
  const std::u16string chosen = Utf8ToUtf16(dir.Path());
  const std::u16string source = u"/data/Shop.mdb";
  const char* expected[] = {"SHOP.MDB", "0SHOP.MDB", "1SHOP.MDB"};
  for (const char* name : expected) {
    const DatabaseFolder made = MakeDatabaseFolder(chosen + (name[0] == '0' ? u"/" : u""), source);
    EXPECT_EQ(made.error, 0);
    EXPECT_EQ(made.folder, chosen + u"/" + Utf8ToUtf16(name) + u"/");
    EXPECT_EQ(made.databasePath, made.folder + u"Rep_SHOP.sqlite");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(name)));
  }
  // A file of the name is taken too.
  ASSERT_TRUE(WriteWholeFile(dir.File("2SHOP.MDB"), "x"));
  EXPECT_EQ(MakeDatabaseFolder(chosen, source).folder, chosen + u"/3SHOP.MDB/");
}

TEST(SaveFolder, AChosenFolderThatCannotBeUsedIsSaidSo) {
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("file"), "x"));
  struct Case {
    std::string chosen;
    int error;
  };
  const Case cases[] = {
      {dir.File("missing"), ENOENT},
      {dir.File("file"), ENOTDIR},
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const DatabaseFolder made = MakeDatabaseFolder(Utf8ToUtf16(c.chosen), u"/d/x.mdb");
    EXPECT_TRUE(made.chosenFolderUnusable);
    EXPECT_EQ(made.error, c.error);
    EXPECT_TRUE(made.folder.empty());
  }
  // A chosen path with blanks around it is taken as it is: no such folder.
  EXPECT_TRUE(MakeDatabaseFolder(Utf8ToUtf16(" " + dir.Path() + " "), u"/d/x.mdb").chosenFolderUnusable);

  // A folder without write permission (root may write anywhere).
  if (geteuid() != 0) {
    ASSERT_EQ(mkdir(dir.File("locked").c_str(), 0555), 0);
    const DatabaseFolder made = MakeDatabaseFolder(Utf8ToUtf16(dir.File("locked")), u"/d/x.mdb");
    EXPECT_TRUE(made.chosenFolderUnusable);
    EXPECT_EQ(made.error, EACCES);
  }
}

// A damaged file's name too long for the file system: the folder and the database
// are named after as much of it as fits (characters of several bytes never cut),
// and a second save still gets a folder of its own.
TEST(SaveFolder, NamesTooLongForTheFileSystemAreShortenedAndStayUnique) {
  TempDir dir;
  for (const std::u16string& stem :
       {std::u16string(300, u'x'), std::u16string(120, u'\u00e9'), std::u16string(243, u'a')}) {
    const std::u16string source = u"/d/" + stem + u".mdb";
    const DatabaseFolder first = MakeDatabaseFolder(Utf8ToUtf16(dir.Path()), source);
    const DatabaseFolder second = MakeDatabaseFolder(Utf8ToUtf16(dir.Path()), source);
    for (const DatabaseFolder& made : {first, second}) {
      ASSERT_EQ(made.error, 0);
      const std::string folderName = std::filesystem::path(Utf16ToUtf8(made.folder)).parent_path().filename();
      const std::string fileName = std::filesystem::path(Utf16ToUtf8(made.databasePath)).filename();
      EXPECT_LE(folderName.size(), kMaxNameBytes);
      // Room for the "R" of a rename, the temporary name's ending and the journal's.
      EXPECT_LE(fileName.size() + 24, kMaxNameBytes);
      EXPECT_TRUE(fileName.starts_with("Rep_") && fileName.ends_with(".sqlite")) << fileName;
      EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(fileName)), fileName);  // whole characters only
      EXPECT_TRUE(std::filesystem::is_directory(Utf16ToUtf8(made.folder)));
    }
    EXPECT_NE(first.folder, second.folder);
  }
  EXPECT_EQ(RepairedDatabaseName(u"NWIND.MDB"), u"Rep_NWIND.sqlite");
  EXPECT_EQ(RepairedDatabaseName(u"ARCHIVE.2019.ACCDB"), u"Rep_ARCHIVE.2019.sqlite");
  EXPECT_EQ(RepairedDatabaseName(u"NOEXTENSION"), u"Rep_NOEXTENSION.sqlite");
  EXPECT_EQ(RepairedDatabaseName(u".MDB"), u"Rep_.MDB.sqlite");
}

// A chosen folder reached through symbolic links (the folder itself or one above it) is used
// through its real path.
TEST(SaveFolder, AChosenFolderReachedThroughLinksIsUsedByItsRealPath) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.File("real/inner").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.File("real").c_str(), dir.File("link").c_str()), 0);
  const std::string real = std::filesystem::canonical(dir.File("real")).string();
  for (const std::string& chosen : {dir.File("link"), dir.File("link/inner")}) {
    const DatabaseFolder made = MakeDatabaseFolder(Utf8ToUtf16(chosen), u"/d/x.mdb");
    ASSERT_EQ(made.error, 0) << chosen;
    EXPECT_TRUE(Utf16ToUtf8(made.folder).starts_with(real + "/")) << Utf16ToUtf8(made.folder);
  }
}

}  // namespace
}  // namespace writertest
