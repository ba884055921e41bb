// A stored value read through every field class and written back. The input is the value: its first
// byte picks how it is stored (null, a 64-bit integer or a double from the next 8 bytes, text or a
// blob of the rest). It is read by the conversions fields and parameters share, by a parameter
// holding it, and from a record of a SQLite table that a second connection wrote, one column of each
// declared type the field classes map (each column keeps it under its own affinity). Every reading
// gives a value or raises a conversion or database error. A value a field reads, written back
// through that field's setter and read again, prints as it did: saving a record unchanged changes
// nothing a report shows.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/TempFiles.h"
#include "platform/data/DB.h"
#include "platform/data/DBConvert.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

namespace {
// One column of each field class (DBTables.h), and one of no declared type. The texts are declared
// as SQLite keeps text: a column declared MEMO or STRING has numeric affinity, where SQLite turns any
// text that reads as a number into that number, whoever writes it.
const char* const Declared[] = {"VARCHAR(20)", "SMALLINT", "INTEGER",     "WORD",     "BOOLEAN", "FLOAT",
                                "MONEY",       "DECIMAL(10,2)", "NUMERIC(18,4)", "DATE", "TIME",   "DATETIME",
                                "CLOB",        "BLOB",     "GRAPHIC",     ""};
constexpr int Columns = sizeof Declared / sizeof Declared[0];

std::string Db;
sqlite3* Writer = nullptr;  // the second connection, that writes the record
sqlite3_stmt* Insert = nullptr;

void Check(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "fuzz_database_values: %s\n", What);
  std::abort();
}

void Exec(const std::string& Sql) { Check(sqlite3_exec(Writer, Sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(Writer)); }

TDbValue ValueOf(const uint8_t* Data, size_t Size) {
  const auto Number = [&](auto& Out) {
    std::memset(&Out, 0, sizeof Out);
    std::memcpy(&Out, Data + 1, std::min(sizeof Out, Size - 1));
  };
  TDbValue V;
  switch (Data[0] % 5) {
    case 0: break;
    case 1: V.Kind = TDbValueKind::Integer, Number(V.I); break;
    case 2: V.Kind = TDbValueKind::Float, Number(V.F); break;
    default:
      V.Kind = Data[0] % 5 == 3 ? TDbValueKind::Text : TDbValueKind::Blob;
      V.S.assign(reinterpret_cast<const char*>(Data + 1), Size - 1);
  }
  return V;
}

int Bind(int I, const TDbValue& V) {
  switch (V.Kind) {
    case TDbValueKind::Null: return sqlite3_bind_null(Insert, I);
    case TDbValueKind::Integer: return sqlite3_bind_int64(Insert, I, V.I);
    case TDbValueKind::Float: return sqlite3_bind_double(Insert, I, V.F);
    case TDbValueKind::Text: return sqlite3_bind_text64(Insert, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    case TDbValueKind::Blob: return sqlite3_bind_blob64(Insert, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT);
  }
  return SQLITE_MISUSE;
}

// Calls Read; false when it raised a conversion or database error (anything else is a finding).
template <class TRead>
bool Reads(TRead Read) {
  try {
    Read();
    return true;
  } catch (const EConvertError&) {
  } catch (const EDatabaseError&) {
  }
  return false;
}

// Every reading of the shared conversions, of a parameter holding the value.
void ReadConversions(const TDbValue& V) {
  const TDbCell C = dbconv::CellOf(V);
  Reads([&] { dbconv::Text(C); });
  Reads([&] { dbconv::Integer(C); });
  Reads([&] { dbconv::Float(C); });
  Reads([&] { dbconv::Boolean(C); });
  Reads([&] { dbconv::DateTime(C); });
  for (TFieldType T : {ftString, ftInteger, ftFloat, ftBoolean, ftDateTime, ftBlob}) {
    TParam P("P", T);
    switch (V.Kind) {
      case TDbValueKind::Null: P.Clear(); break;
      case TDbValueKind::Integer: P.SetAsInteger(V.I); break;
      case TDbValueKind::Float: P.SetAsFloat(V.F); break;
      case TDbValueKind::Text: P.SetAsString(V.S); break;
      case TDbValueKind::Blob: P.SetAsBlob(V.S); break;
    }
    P.SetDataType(T);
    Reads([&] { P.AsString(); });
    Reads([&] { P.AsInteger(); });
    Reads([&] { P.AsFloat(); });
    Reads([&] { P.AsBoolean(); });
    Reads([&] { P.AsDateTime(); });
  }
}

// What a field shows: its display text and its text, or that they do not read.
struct TShown {
  bool Read = false;
  std::string Display, Text;
  bool operator==(const TShown&) const = default;
};

TShown Shown(const TField& F) {
  TShown S;
  S.Read = Reads([&] {
    S.Display = F.DisplayText();
    S.Text = F.AsString();
  });
  Reads([&] { F.AsInteger(); });
  Reads([&] { F.AsFloat(); });
  Reads([&] { F.AsBoolean(); });
  Reads([&] { F.AsDateTime(); });
  return S;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where the system has a folder for it: every input commits twice, and a disk's
  // syncs would set the pace.
  static const TTempFolder Folder("fuzz_database_values-", access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : GetTempPath());
  Db = Folder.Path() + "values.db";
  Check(sqlite3_open(Db.c_str(), &Writer) == SQLITE_OK, "cannot make the database");
  std::string Create = "CREATE TABLE V (", Values;
  for (int I = 0; I < Columns; ++I) {
    Create += std::string(I ? ", " : "") + "C" + std::to_string(I) + " " + Declared[I];
    Values += I ? ", ?" : "?";
  }
  Exec(Create + ")");
  Check(sqlite3_prepare_v2(Writer, ("INSERT INTO V VALUES (" + Values + ")").c_str(), -1, &Insert, nullptr) == SQLITE_OK,
        sqlite3_errmsg(Writer));
  std::atexit([] {
    sqlite3_finalize(Insert);
    sqlite3_close(Writer);
    std::remove(Db.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const TDbValue Value = ValueOf(Data, Size);
  ReadConversions(Value);

  Exec("BEGIN; DELETE FROM V");
  for (int I = 1; I <= Columns; ++I) Check(Bind(I, Value) == SQLITE_OK, sqlite3_errmsg(Writer));
  Check(sqlite3_step(Insert) == SQLITE_DONE, sqlite3_errmsg(Writer));
  sqlite3_reset(Insert);
  Exec("COMMIT");

  TComponent Owner(nullptr);
  auto* Table = new TTable(&Owner);
  Table->SetDatabaseName(Db);
  Table->SetTableName("V");
  Table->Open();
  Check(Table->Fields().Count() == Columns, "a column without its field");
  std::vector<TShown> Before;
  std::vector<Variant> Values;
  for (int I = 0; I < Columns; ++I) {
    const TField& F = *Table->Fields()[I];
    Before.push_back(Shown(F));
    Values.emplace_back();
    if (!Reads([&] { Values.back() = F.AsVariant(); })) Before.back().Read = false;
  }
  // Each value that reads, written back as it read (a field may refuse one it cannot store, which
  // then stays as it was).
  Table->Edit();
  for (int I = 0; I < Columns; ++I)
    if (Before[I].Read) Reads([&] { Table->Fields()[I]->SetAsVariant(Values[I]); });
  Table->Post();
  Table->First();
  for (int I = 0; I < Columns; ++I)
    if (Before[I].Read && !(Shown(*Table->Fields()[I]) == Before[I])) {
      std::fprintf(stderr, "%s: \"%s\" became \"%s\"\n", Declared[I], Before[I].Display.c_str(),
                   Shown(*Table->Fields()[I]).Display.c_str());
      Check(false, "a value written back as it read prints otherwise");
    }
  return 0;
}
