// SQLite's own temporary files under the data library's file layer: a sort too big for memory goes
// through one, unlinked as it is made; a big one is closed on a thread of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/data/SQLiteFileTest.h"

namespace {

// The process's descriptors, and those of them that are files unlinked and at least Size bytes long.
struct TDescriptors {
  int All = 0, BigUnlinked = 0;
};
TDescriptors Descriptors(int64_t Size) {
  TDescriptors D;
  for (const auto& E : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++D.All;
    struct stat S {};
    if (::stat(E.path().c_str(), &S) == 0 && S_ISREG(S.st_mode) && S.st_nlink == 0 && S.st_size >= Size)
      ++D.BigUnlinked;
  }
  return D;
}

}  // namespace

// 40,000 rows of 600 bytes sorted by a column with no index: SQLite's sort goes through a file of 24 MB
// it unlinked. The rows come in order, every one, and once the query is closed the file is closed too
// (soon after, not by the step that ended the sort) and no descriptor is left.
TEST_F(SQLiteFile, ASortThroughABigTemporaryFileReadsWholeAndLeavesNoDescriptor) {
  constexpr int Rows = 40000;
  Exec("CREATE TABLE T (Id INTEGER PRIMARY KEY, K INTEGER, B BLOB)");
  Exec("WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I + 1 < 40000) "
       "INSERT INTO T SELECT I, (I * 7919) % 40000, zeroblob(600) FROM N");
  const int Before = Descriptors(0).All;
  {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText("SELECT K, B FROM T ORDER BY K");
    Q.Open();
    EXPECT_GE(Descriptors(16 << 20).BigUnlinked, 1) << "the sort did not go through a big temporary file";
    int Seen = 0;
    for (; !Q.Eof(); Q.Next()) {
      ASSERT_EQ(Seen, Q.FieldByName("K")->AsInteger());
      ++Seen;
    }
    EXPECT_EQ(Rows, Seen);
    Q.Close();
  }
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Descriptors(0).All > Before && std::chrono::steady_clock::now() < Until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Before, Descriptors(0).All) << "a descriptor was left open";
}
