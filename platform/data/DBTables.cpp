#include "platform/data/DBTables.h"

#include <sqlite3.h>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBFormat.h"
#include "platform/rtl/LocaleCase.h"
#include "platform/rtl/SysUtils.h"

// ---- declared types

namespace {

bool Has(const std::string& S, const char* Word) { return S.find(Word) != std::string::npos; }

// The numbers in "(a)" or "(a,b)".
void Numbers(const std::string& S, int& A, int& B) {
  A = B = 0;
  size_t P = S.find('(');
  if (P == std::string::npos) return;
  int* Out = &A;
  for (++P; P < S.size() && S[P] != ')'; ++P) {
    char C = S[P];
    if (C >= '0' && C <= '9') {
      if (*Out < 100000000) *Out = *Out * 10 + (C - '0');
    } else if (C == ',') {
      if (Out == &B) return;
      Out = &B;
    }
  }
}

// The statement without the semicolons and blanks it may end with, to be wrapped in another.
std::string WithoutStatementEnd(std::string SQL) {
  while (!SQL.empty() && (SQL.back() == ';' || static_cast<unsigned char>(SQL.back()) <= ' ')) SQL.pop_back();
  return SQL;
}

// Binds Values to the last parameters of Stmt; false when SQLite refuses one.
bool BindLast(sqlite3_stmt* Stmt, const std::vector<TDbValue>& Values) {
  for (int I = sqlite3_bind_parameter_count(Stmt) - static_cast<int>(Values.size()) + 1; const TDbValue& V : Values) {
    int Rc = SQLITE_OK;
    switch (V.Kind) {
      case TDbValueKind::Null: Rc = sqlite3_bind_null(Stmt, I); break;
      case TDbValueKind::Integer: Rc = sqlite3_bind_int64(Stmt, I, V.I); break;
      case TDbValueKind::Float: Rc = sqlite3_bind_double(Stmt, I, V.F); break;
      case TDbValueKind::Text: Rc = sqlite3_bind_text64(Stmt, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT, SQLITE_UTF8); break;
      case TDbValueKind::Blob: Rc = sqlite3_bind_blob64(Stmt, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT); break;
    }
    if (Rc != SQLITE_OK) return false;
    ++I;
  }
  return true;
}

}  // namespace

TFieldType FieldTypeOfDeclared(std::string_view Declared, int& Size) {
  std::string S = UpperCaseAscii(Declared);
  int A, B;
  Numbers(S, A, B);
  Size = 0;
  if (Has(S, "BOOL")) return ftBoolean;
  if (Has(S, "DATETIME") || Has(S, "TIMESTAMP")) return ftDateTime;
  if (Has(S, "DATE")) return ftDate;
  if (Has(S, "TIME")) return ftTime;
  if (Has(S, "WORD")) return ftWord;
  if (Has(S, "SMALLINT") || Has(S, "TINYINT")) return ftSmallint;
  if (Has(S, "INT")) return ftInteger;
  if (Has(S, "MONEY") || Has(S, "CURRENCY")) return ftCurrency;
  if (Has(S, "DECIMAL") || Has(S, "NUMERIC")) {
    Size = B;
    return ftBCD;
  }
  if (Has(S, "REAL") || Has(S, "FLOA") || Has(S, "DOUB")) return ftFloat;
  if (Has(S, "MEMO") || Has(S, "CLOB")) return ftMemo;
  if (Has(S, "CHAR") || Has(S, "TEXT") || Has(S, "STRING")) {
    Size = A;
    return ftString;
  }
  if (Has(S, "GRAPHIC") || Has(S, "IMAGE") || Has(S, "PICTURE")) return ftGraphic;
  if (Has(S, "BLOB") || Has(S, "BINARY")) return ftBlob;
  return ftUnknown;
}

std::string QuoteSQLName(std::string_view Name) {
  std::string Q = "\"";
  for (char C : Name) {
    if (C == '"') Q += '"';
    Q += C;
  }
  return Q + "\"";
}

std::vector<std::string> ParseSQLParamNames(std::string_view SQL) {
  std::vector<std::string> Names;
  auto IdChar = [](unsigned char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$' ||
           C >= 0x80;
  };
  size_t I = 0, N = SQL.size();
  while (I < N) {
    char C = SQL[I];
    if (C == '\'' || C == '"' || C == '`' || C == '[') {
      char Close = C == '[' ? ']' : C;
      size_t E = SQL.find(Close, I + 1);
      I = E == std::string_view::npos ? N : E + 1;  // a doubled quote reopens: skipped the same way
    } else if (C == '-' && I + 1 < N && SQL[I + 1] == '-') {
      size_t E = SQL.find('\n', I);
      I = E == std::string_view::npos ? N : E + 1;
    } else if (C == '/' && I + 1 < N && SQL[I + 1] == '*') {
      size_t E = SQL.find("*/", I + 2);
      I = E == std::string_view::npos ? N : E + 2;
    } else if (C == ':') {
      size_t S = ++I;
      while (I < N && IdChar(static_cast<unsigned char>(SQL[I]))) ++I;
      if (I > S) {
        std::string Name(SQL.substr(S, I - S));
        bool Seen = false;
        for (auto& Old : Names) Seen = Seen || SameTextAscii(Old, Name) || AnsiSameText(Old, Name);
        if (!Seen) Names.push_back(std::move(Name));
      }
    } else {
      ++I;
    }
  }
  return Names;
}

// ---- TDBDataSet

const TClassInfo& TDBDataSet::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TDBDataSet>("TDBDataSet", &TDataSet::StaticClassInfo())
      .Prop("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
  return Info;
}

TDBDataSet::TDBDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TDBDataSet::~TDBDataSet() { InternalClose(); }

void TDBDataSet::SetDatabaseName(const std::string& V) {
  CheckInactive();
  FDatabaseName = V;
}

void TDBDataSet::RaiseSQLite(sqlite3* Db, const std::string& Context) {
  throw EDatabaseError(Format(SSQLiteError, {Context, Db ? sqlite3_errmsg(Db) : SOutOfMemory}));
}

std::string SQLiteFileName(const std::string& Path) {
  return Path.empty() || Path.front() == '/' ? Path : "./" + Path;
}

sqlite3* TDBDataSet::OpenDatabase(const std::string& Path, bool Write) {
  if (Path.empty()) throw EDatabaseError(SDatabaseNameMissing);
  sqlite3* Db = nullptr;
  int Flags = Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(SQLiteFileName(Path).c_str(), &Db, Flags, nullptr) != SQLITE_OK) {
    std::string Msg = Db ? sqlite3_errmsg(Db) : SOutOfMemory;
    sqlite3_close(Db);
    throw EDatabaseError(Format(SDatabaseOpenError, {Path, Msg}));
  }
  sqlite3_busy_timeout(Db, 5000);
  return Db;
}

void TDBDataSet::PrepareSelect(const std::string& SQL) {
  const char* Tail = nullptr;
  if (sqlite3_prepare_v2(FDb, SQL.c_str(), static_cast<int>(SQL.size()), &FStmt, &Tail) != SQLITE_OK)
    RaiseSQLite(FDb, SSQLErrorInSQL);
  if (!FStmt) throw EDatabaseError(SEmptySQL);
  if (sqlite3_column_count(FStmt) == 0) throw EDatabaseError(SNoResultSet);
  BindParams(FStmt, sqlite3_bind_parameter_count(FStmt));
  FAtStart = true;
  FOffset = false;
}

void TDBDataSet::Refetch() {
  FSteps.clear();
  if (FStmt && !FOffset) {
    sqlite3_reset(FStmt);
    FAtStart = true;
    return;
  }
  // The statement went when it was done, or starts further on; a fresh one reads from the first row.
  sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FOffset = false;
  if (!FDb) return;
  PrepareSelect(FReadSQL);
  if (sqlite3_column_count(FStmt) != Records().Columns()) throw EDatabaseError(SRecordsMismatch);
}

bool TDBDataSet::InternalReleaseRead() {
  // A statement stepped and not done holds the database's read lock; one reset holds nothing.
  if (!FStmt || !sqlite3_stmt_busy(FStmt)) return false;
  sqlite3_reset(FStmt);
  FSteps.clear();
  FAtStart = !FOffset;
  return true;
}

std::string TDBDataSet::SourceIdentity() const { return FDatabaseName + '\n' + SelectSQL(); }

bool TDBDataSet::SeekRecord(const std::vector<int>& Columns, const std::vector<TDbCell>& Key) {
  if (!FDb || Columns.size() != Key.size()) return false;
  if (FOrder.empty())
    return Columns.size() == 1 && Key[0].Kind == TDbValueKind::Integer && SeekRising(Columns[0], Key[0].I);
  if (Columns != OrderKey()) return false;
  std::vector<TKeyStep> Steps = KeySteps(Key);
  if (Steps.empty() || !StartWith(OrderedSelect(Steps.front().Where), Steps.front().Values)) return false;
  FSteps.assign(std::make_move_iterator(Steps.begin() + 1), std::make_move_iterator(Steps.end()));
  return true;
}

bool TDBDataSet::NextStep() {
  if (FSteps.empty()) return false;
  const TKeyStep Step = std::move(FSteps.front());
  FSteps.erase(FSteps.begin());
  if (!StartWith(OrderedSelect(Step.Where), Step.Values)) RaiseSQLite(FDb, SSQLErrorReading);
  return true;
}

bool TDBDataSet::SeekRising(int Column, int64_t Key) {
  if (FSeekable == 0 || Column < 0 || Column >= FieldDefs().Count()) return false;
  // The outer select names the column: the select must name it once.
  const std::string& Name = FieldDefs().Items(Column).Name;
  for (int I = 0; I < FieldDefs().Count(); ++I)
    if (I != Column && SameTextAscii(FieldDefs().Items(I).Name, Name)) {
      FSeekable = 0;
      return false;
    }
  const std::string Quoted = QuoteSQLName(Name);
  const std::string Wrapped = WrappedSelect() + " WHERE " + Quoted + " >= " + std::to_string(Key) +
                              " ORDER BY " + Quoted;
  // A seek that sorts the rest of the rows would cost more than passing over them.
  if (FSeekable < 0) FSeekable = Walks(Wrapped, {}, false, true);
  if (!FSeekable) return false;
  if (StartWith(Wrapped)) return true;
  FSeekable = 0;
  return false;
}

std::string TDBDataSet::WrappedSelect() const {
  // A line break ends a comment the select may end with.
  return "SELECT * FROM (" + WithoutStatementEnd(SelectSQL()) + "\n)";
}

bool TDBDataSet::StartAfter(int64_t Count) {
  // In the order the records are read in.
  return StartWith((FOrder.empty() ? WrappedSelect() : FReadSQL) + " LIMIT -1 OFFSET " + std::to_string(Count));
}

bool TDBDataSet::StartWith(const std::string& Wrapped, const std::vector<TDbValue>& Values) {
  sqlite3_stmt* Stmt = nullptr;
  TOnException Free([&] { sqlite3_finalize(Stmt); });
  if (sqlite3_prepare_v2(FDb, Wrapped.c_str(), static_cast<int>(Wrapped.size()), &Stmt, nullptr) != SQLITE_OK ||
      !Stmt || sqlite3_column_count(Stmt) != Records().Columns()) {
    sqlite3_finalize(Stmt);
    return false;
  }
  BindParams(Stmt, sqlite3_bind_parameter_count(Stmt) - static_cast<int>(Values.size()));
  if (!BindLast(Stmt, Values)) RaiseSQLite(FDb, SSQLErrorReading);
  sqlite3_finalize(FStmt);
  FStmt = Stmt;
  FAtStart = false;
  FOffset = true;
  return true;
}

int64_t TDBDataSet::CountRecords() {
  if (FCount >= 0 || !FDb) return FCount;
  // SQLite counts the rows of the statement itself, without handing them over; a statement it
  // will not take as a subquery is stepped through as a second statement instead.
  const std::string SQL = WithoutStatementEnd(SelectSQL());
  sqlite3_stmt* Count = nullptr;
  TFinally Free([&] { sqlite3_finalize(Count); });
  // SQLite sorts a subquery's rows even to count them: the count goes without the ordering.
  for (std::string_view Counted : {WithoutFinalOrderBy(SQL), std::string_view(SQL)}) {
    const std::string Wrapped = "SELECT COUNT(*) FROM (" + std::string(Counted) + "\n)";
    if (sqlite3_prepare_v2(FDb, Wrapped.c_str(), static_cast<int>(Wrapped.size()), &Count, nullptr) == SQLITE_OK &&
        Count) {
      BindParams(Count, sqlite3_bind_parameter_count(Count));
      if (sqlite3_step(Count) != SQLITE_ROW) RaiseSQLite(FDb, SSQLErrorReading);
      FCount = sqlite3_column_int64(Count, 0);
      return FCount;
    }
    sqlite3_finalize(Count);
    Count = nullptr;
  }
  if (sqlite3_prepare_v2(FDb, SQL.c_str(), static_cast<int>(SQL.size()), &Count, nullptr) != SQLITE_OK || !Count)
    RaiseSQLite(FDb, SSQLErrorInSQL);
  BindParams(Count, sqlite3_bind_parameter_count(Count));
  int64_t N = 0;
  int Rc;
  while ((Rc = sqlite3_step(Count)) == SQLITE_ROW) ++N;
  if (Rc != SQLITE_DONE) RaiseSQLite(FDb, SSQLErrorReading);
  FCount = N;
  return FCount;
}

void TDBDataSet::InternalOpen() {
  FCount = -1;
  FSeekable = -1;
  FOrder.clear();
  FSteps.clear();
  FDb = OpenForEditing(FDatabaseName);
  BeforeSelect(FDb);
  FReadSQL = SelectSQL();
  PrepareSelect(FReadSQL);
  const int Hidden = HiddenColumns();
  const int Cols = sqlite3_column_count(FStmt) - Hidden;
  SetHiddenColumns(Hidden);
  DescribeEditing();

  // Names and declared types before the first step: a statement that has no
  // records is released by that step.
  FieldDefs().Clear();
  std::vector<bool> Untyped(static_cast<size_t>(Cols));
  for (int I = 0; I < Cols; ++I) {
    const char* Name = sqlite3_column_name(FStmt, I);
    const char* Decl = sqlite3_column_decltype(FStmt, I);
    int Size = 0;
    TFieldType T = FieldTypeOfDeclared(Decl ? Decl : "", Size);
    Untyped[static_cast<size_t>(I)] = T == ftUnknown;
    FieldDefs().Add(Name ? Name : "", T, Size);
  }
  // The records are read in the order learnt: by another statement.
  LearnOrder();
  if (!FOrder.empty()) {
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    PrepareSelect(FReadSQL);
    if (sqlite3_column_count(FStmt) != Cols + Hidden) throw EDatabaseError(SRecordsMismatch);
  }
  Records().Reset(Cols + Hidden);
  bool HasRow = StepRow();
  TFieldDefs Defs;
  for (int I = 0; I < Cols; ++I) {
    TFieldDef D = FieldDefs().Items(I);
    if (Untyped[static_cast<size_t>(I)]) {
      TDbValueKind K = HasRow ? Records().Cell(0, I).Kind : TDbValueKind::Null;
      D.DataType = K == TDbValueKind::Integer ? ftInteger
                   : K == TDbValueKind::Float ? ftFloat
                   : K == TDbValueKind::Blob  ? ftBlob
                                              : ftString;
    }
    Defs.Add(D.Name, D.DataType, D.Size);
  }
  FieldDefs() = Defs;
}

void TDBDataSet::InternalClose() {
  FCount = -1;
  sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FOffset = false;
  FSteps.clear();
  sqlite3_close(FDb);
  FDb = nullptr;
}

bool TDBDataSet::StepRow() {
  if (!FStmt) return false;
  FAtStart = false;
  int Rc;
  while ((Rc = sqlite3_step(FStmt)) == SQLITE_DONE) {
    // Done: release the statement and its read lock now, not at Close; a start at a key goes on
    // with its next statement.
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    if (!NextStep()) return false;
  }
  if (Rc != SQLITE_ROW) RaiseSQLite(FDb, SSQLErrorReading);
  TRecordStore& R = Records();
  int Cols = R.Columns();
  for (int I = 0; I < Cols; ++I) {
    switch (sqlite3_column_type(FStmt, I)) {
      case SQLITE_INTEGER: R.PutInteger(sqlite3_column_int64(FStmt, I)); break;
      case SQLITE_FLOAT: R.PutFloat(sqlite3_column_double(FStmt, I)); break;
      case SQLITE_TEXT: {
        const unsigned char* T = sqlite3_column_text(FStmt, I);
        R.PutBytes(TDbValueKind::Text, T, static_cast<size_t>(sqlite3_column_bytes(FStmt, I)));
        break;
      }
      case SQLITE_BLOB: {
        const void* B = sqlite3_column_blob(FStmt, I);
        R.PutBytes(TDbValueKind::Blob, B, static_cast<size_t>(sqlite3_column_bytes(FStmt, I)));
        break;
      }
      default: R.PutNull(); break;
    }
  }
  return true;
}

bool TDBDataSet::FetchRecord() { return StepRow(); }

int64_t TDBDataSet::SkipRecords(int64_t Count) {
  // From the first row, SQLite's own OFFSET passes over rows several times faster than stepping
  // over them here (a random page far into the data). The last row passed over is stepped: a
  // select that has fewer rows (its data changed) is passed over again row by row, to count them.
  if (Count > 1 && FStmt && FAtStart && StartAfter(Count - 1)) {
    FAtStart = false;
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW) return Count;
    if (Rc != SQLITE_DONE) RaiseSQLite(FDb, SSQLErrorReading);
    Refetch();
  }
  FAtStart = false;
  int64_t Passed = 0;
  while (Passed < Count && FStmt) {
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_DONE) {
      sqlite3_finalize(FStmt);
      FStmt = nullptr;
      NextStep();
      continue;
    }
    if (Rc != SQLITE_ROW) RaiseSQLite(FDb, SSQLErrorReading);
    ++Passed;
  }
  return Passed;
}

// ---- TTable

const TClassInfo& TTable::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TTable>("TTable", &TDBDataSet::StaticClassInfo())
      .Prop("TableName", &TTable::TableName, &TTable::SetTableName);
  return Info;
}

TTable::TTable(TComponent* AOwner) : TDBDataSet(AOwner) {}

void TTable::SetTableName(const std::string& V) {
  CheckInactive();
  FTableName = V;
}

std::string TTable::SelectSQL() const {
  if (FTableName.empty()) throw EDatabaseError(STableNameMissing);
  return "SELECT *" + (FRowId.empty() ? std::string() : ", " + FRowId) + " FROM " + QuoteSQLName(FTableName);
}

// ---- TQuery

const TClassInfo& TQuery::StaticClassInfo() {
  // SQL is a list of lines here, not yet a streamed string list: not published.
  static const TClassInfo Info = TClassDef<TQuery>("TQuery", &TDBDataSet::StaticClassInfo());
  return Info;
}

TQuery::TQuery(TComponent* AOwner) : TDBDataSet(AOwner) {}

void TQuery::SetSQL(const std::vector<std::string>& Lines) {
  Close();
  FSQL = Lines;
  TParams Old;
  std::swap(Old, FParams);
  for (const std::string& Name : ParseSQLParamNames(SQLText())) FParams.CreateParam(ftUnknown, Name);
  FParams.AssignValues(Old);
}

std::string TQuery::SQLText() const {
  std::string S;
  for (const std::string& L : FSQL) {
    S += L;
    S += '\n';
  }
  return S;
}

void TQuery::SetSQLText(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t P = 0;
  while (P < Text.size()) {
    size_t E = Text.find('\n', P);
    if (E == std::string::npos) E = Text.size();
    std::string L = Text.substr(P, E - P);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    Lines.push_back(std::move(L));
    P = E + 1;
  }
  SetSQL(Lines);
}

std::string TQuery::SourceIdentity() const {
  std::string S = TDBDataSet::SourceIdentity();
  for (int I = 0; I < FParams.Count(); ++I) {
    const TParam& P = *FParams[I];
    const TDbValue& V = P.Value();
    S += '\n' + P.Name() + '\x1f' + std::to_string(P.DataType()) + '\x1f' + std::to_string(static_cast<int>(V.Kind)) +
         '\x1f' + std::to_string(V.I) + '\x1f';
    S.append(reinterpret_cast<const char*>(&V.F), sizeof V.F);
    S += '\x1f' + std::to_string(V.S.size()) + '\x1f' + V.S;
  }
  return S;
}

void TQuery::BindParams(sqlite3_stmt* Stmt, int Count) const {
  for (int I = 1; I <= Count; ++I) {
    const char* Raw = sqlite3_bind_parameter_name(Stmt, I);
    if (!Raw || Raw[0] != ':') throw EDatabaseError(SUnnamedParam);
    TParam* P = FParams.ParamByName(Raw + 1);
    const TDbValue& V = P->Value();
    int Rc;
    if (V.Kind == TDbValueKind::Null) {
      Rc = sqlite3_bind_null(Stmt, I);
    } else {
      std::string Text;
      bool AsText = false;
      switch (P->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBoolean:
          Rc = sqlite3_bind_int64(Stmt, I, P->DataType() == ftBoolean ? (P->AsBoolean() ? 1 : 0) : P->AsInteger());
          break;
        case ftFloat:
        case ftCurrency:
        case ftBCD: Rc = sqlite3_bind_double(Stmt, I, P->AsFloat()); break;
        case ftDate:
        case ftTime:
        case ftDateTime:
          if (V.Kind == TDbValueKind::Text) {
            Text = V.S;
          } else {
            TDateTime D = P->AsDateTime();
            Text = P->DataType() == ftDate ? DateToIso(D) : P->DataType() == ftTime ? TimeToIso(D) : DateTimeToIso(D);
          }
          AsText = true;
          Rc = SQLITE_OK;
          break;
        case ftBlob:
        case ftGraphic:
          Rc = sqlite3_bind_blob64(Stmt, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT);
          break;
        case ftString:
        case ftMemo:
          Text = P->AsString();
          AsText = true;
          Rc = SQLITE_OK;
          break;
        default:  // no type: as the value came
          if (V.Kind == TDbValueKind::Integer)
            Rc = sqlite3_bind_int64(Stmt, I, V.I);
          else if (V.Kind == TDbValueKind::Float)
            Rc = sqlite3_bind_double(Stmt, I, V.F);
          else if (V.Kind == TDbValueKind::Blob)
            Rc = sqlite3_bind_blob64(Stmt, I, V.S.data(), V.S.size(), SQLITE_TRANSIENT);
          else {
            Text = V.S;
            AsText = true;
            Rc = SQLITE_OK;
          }
          break;
      }
      if (AsText) Rc = sqlite3_bind_text64(Stmt, I, Text.data(), Text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (Rc != SQLITE_OK) RaiseSQLite(sqlite3_db_handle(Stmt), Format(SSQLErrorInParam, {P->Name()}));
  }
}

void TQuery::ExecSQL() {
  sqlite3* Db = OpenDatabase(DatabaseName(), true);
  sqlite3_stmt* Stmt = nullptr;
  // Both handles go, whatever raises.
  TFinally Close([&] {
    sqlite3_finalize(Stmt);
    sqlite3_close(Db);
  });
  std::string SQL = SQLText();
  const char* P = SQL.c_str();
  const char* End = P + SQL.size();
  FRowsAffected = 0;
  while (P < End) {
    const char* Tail = nullptr;
    if (sqlite3_prepare_v2(Db, P, static_cast<int>(End - P), &Stmt, &Tail) != SQLITE_OK) RaiseSQLite(Db, SSQLErrorInSQL);
    P = Tail;
    if (!Stmt) continue;  // only blanks or comments left
    BindParams(Stmt, sqlite3_bind_parameter_count(Stmt));
    int Rc;
    while ((Rc = sqlite3_step(Stmt)) == SQLITE_ROW) {
    }
    if (Rc != SQLITE_DONE) RaiseSQLite(Db, SSQLErrorExecuting);
    FRowsAffected = sqlite3_changes64(Db);
    sqlite3_finalize(Stmt);
    Stmt = nullptr;
  }
}
