#include "lxreport/LXStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "lxreport/LXSpillFile.h"
#include "platform/classes/TempFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/PlantedLinks.h"
#include "tests/TestTemp.h"

TEST(LXStreamTest, SpillsOnlyPastTheLimit) {
  std::string Spill;
  {
    TLXStream S(10);
    uint8_t Ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    S.WriteBuffer(Ten, 10);
    EXPECT_TRUE(S.InMemory());  // exactly at the limit stays in memory
    S.WriteByte(10);
    ASSERT_FALSE(S.InMemory());
    Spill = S.FileName();
    EXPECT_TRUE(FileExists(Spill));
    EXPECT_EQ(ExtractFileName(Spill).rfind("LXP", 0), 0u);
    EXPECT_EQ(ExtractFilePath(Spill), GetTempPath());
    EXPECT_EQ(S.Position(), 11);  // at the end of the data; writes append
    S.WriteByte(11);
    EXPECT_EQ(S.Size(), 12);
    S.SetPosition(9);
    EXPECT_EQ(S.ReadByte(), 9);
    EXPECT_EQ(S.ReadByte(), 10);
  }
  EXPECT_FALSE(FileExists(Spill));  // the spill file dies with the stream
}

TEST(LXStreamTest, OpenedFileIsKeptAndSavedWhole) {
  std::string Path = GetTempFileName(GetTempPath(), "tst");
  {
    TFileStream F(Path, fmCreate);
    for (int I = 0; I < 25000; ++I) F.WriteByte(static_cast<uint8_t>(I * 7));
  }
  {
    auto S = TLXStream::CreateFromFile(Path);
    EXPECT_FALSE(S->InMemory());
    EXPECT_TRUE(S->FileName().empty());
    EXPECT_EQ(S->MemoryLimit(), 0);
    S->Seek(100, soBeginning);
    TMemoryStream Copy;
    S->SaveToStream(Copy);  // the whole stream, whatever the position
    ASSERT_EQ(Copy.Size(), 25000);
    EXPECT_EQ(Copy.Bytes()[24999], static_cast<uint8_t>(24999 * 7));
  }
  EXPECT_TRUE(FileExists(Path));
  DeleteFile(Path);
  EXPECT_THROW(TLXStream::CreateFromFile("/nonexistent-dir-xyz/r.lxp"), EFOpenError);
}

TEST(LXStreamTest, SaveEmptyWritesNothing) {
  TLXStream S(100000);
  TMemoryStream Out;
  S.SaveToStream(Out);
  EXPECT_EQ(Out.Size(), 0);
}

// A link put in place of a spill file's name the moment it is made (another user of a temporary
// folder without the sticky bit) reaches no file of ours: the page stream's spill and the export's
// spill file are written and read through the descriptors that made them.
TEST(LXStreamTest, LinksPlantedForTheSpillFilesReachNothing) {
  TTestTempFiles Files;
  const std::string Victim = Files.Path("victim.txt");
  std::ofstream(Victim) << "the user's file";
  std::string Bytes(70000, '\0');
  for (size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<char>(I * 31 % 251);
  {
    TPlantedLinks Links(Victim);
    TLXStream S(10);
    S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    ASSERT_FALSE(S.InMemory());
    TLXSpillFile Spill;
    Spill.Write(Bytes);
    EXPECT_EQ(Links.Planted(), 2);
    TMemoryStream Back;
    S.SaveToStream(Back);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(Back.Memory()), static_cast<size_t>(Back.Size())) == Bytes);
    Spill.Rewind();
    std::string Read;
    while (Spill.Read(Read, 4096) > 0) {}
    EXPECT_TRUE(Read == Bytes);
  }
  std::ifstream In(Victim);
  const std::string Left(std::istreambuf_iterator<char>(In), {});
  EXPECT_TRUE(Left == "the user's file") << "the file the links lead to holds " << Left.size() << " bytes";
}
