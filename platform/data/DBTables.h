#pragma once
// Tables and queries over SQLite, the embedded database. DatabaseName is the
// path of the database file, whatever it looks like ("file:a.db" is that file
// in the working folder, never a URI). Opening reads (the file must exist);
// ExecSQL writes and creates the file when it is missing.
//
// Field classes by the column's declared type (upper-cased, first match wins):
//   contains BOOL                          -> TBooleanField
//   contains DATETIME or TIMESTAMP         -> TDateTimeField
//   contains DATE                          -> TDateField
//   contains TIME                          -> TTimeField
//   contains WORD                          -> TWordField
//   contains SMALLINT or TINYINT           -> TSmallintField
//   contains INT                           -> TIntegerField (64-bit values)
//   contains MONEY or CURRENCY             -> TCurrencyField
//   contains DECIMAL or NUMERIC            -> TBCDField (Size = scale, "(p,s)")
//   contains REAL, FLOA or DOUB            -> TFloatField
//   contains MEMO or CLOB                  -> TMemoField
//   contains CHAR, TEXT or STRING          -> TStringField (Size = "(n)", else 0)
//   contains GRAPHIC, IMAGE or PICTURE     -> TGraphicField
//   contains BLOB or BINARY                -> TBlobField
//   no declared type (expressions, untyped columns): by the first record's
//   value: integer -> TIntegerField, real -> TFloatField, blob -> TBlobField,
//   text, null or no record -> TStringField.
// Dates and times in the database: ISO text ("2024-03-05", "14:30:00",
// "2024-03-05 14:30:00", 'T' and a trailing 'Z' accepted) or a number of days
// since 1899-12-30 with the time as fraction. Date, time and date-time
// parameters are bound as ISO text, booleans as 0 and 1.
//
// An open data set keeps only a window of the latest records it read (DB.h): a step back
// beyond it runs the statement again from the start, and RecordCount asks SQLite to count. Both
// see the database as it is then; a bookmark lands on its row as it was or fails.
// A select starts again at a row of its order, rather than passing over the rows before it, where
// SQLite walks that order by an index: its final ORDER BY names columns of the select (by name or
// number; a COLLATE, ASC or DESC, NULLS FIRST or LAST each), its rows come from one table and, where
// the order may have ties, the table's rowid (or INTEGER PRIMARY KEY) is a column of the select.
// The select is then read in that order, ties by the rowid, and it starts again at a row with one
// statement for the rest of the row's ties and one for each term after. A select read in the
// order of an integer column that grows from row to row starts again at a row of that column.
// Between the requests of a report the statement lets go of the database (ReleaseRead), so that
// other programs can write; reading on starts it again after the last row held.
//
// Changing records: a record is written to the row of its rowid, as one statement of its own
// (committed at once, or nothing written when it fails), with every value bound as a parameter
// and the names quoted. A table reads its rowid beside its fields; a query can be changed when
// all its columns that come from a table come from one, and one of them is that table's rowid
// (or the column that is the rowid: INTEGER PRIMARY KEY). Its columns are written to the table
// columns they read; an expression column cannot be written. A join, an aggregate, a view, a
// table without rowid cannot be changed: Edit and Insert say why. The connection takes no writes
// but the data set's own.
#include <optional>
#include <string>
#include <vector>

#include "platform/data/DB.h"

struct sqlite3;
struct sqlite3_stmt;

// The name SQLite is given for the database file Path: that same file, whatever SQLite would make
// of the name. A relative name goes as "./name", since SQLite reads one that begins with "file:" as
// a URI wherever URIs are on (Debian's build has them on, a program may turn them on for the whole
// process, and no flag of an open turns them off), and ":memory:" as no file at all.
std::string SQLiteFileName(const std::string& Path);

class TDBDataSet : public TDataSet {
  DECLARE_CLASSINFO(TDBDataSet)
public:
  explicit TDBDataSet(TComponent* AOwner);
  ~TDBDataSet() override;
  const std::string& DatabaseName() const { return FDatabaseName; }
  // The data set must be closed.
  void SetDatabaseName(const std::string& V);
  bool CanModify() const override { return Active() && FTarget.RowIdColumn >= 0; }
  // A transaction of the data set's own connection, taking the database's write lock at once
  // (waiting for another program's as a post does).
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;

protected:
  virtual std::string SelectSQL() const = 0;
  // Binds the statement's parameters 1 to Count, the select's own (a statement made from the select
  // has those first).
  virtual void BindParams(sqlite3_stmt*, int /*Count*/) const {}
  void InternalOpen() override;
  void InternalClose() override;
  bool FetchRecord() override;
  int64_t SkipRecords(int64_t Count) override;
  bool CanRefetch() const override { return true; }
  void Refetch() override;
  std::vector<int> OrderKey() const override;
  bool SeekRecord(const std::vector<int>& Columns, const std::vector<TDbCell>& Key) override;
  bool InternalReleaseRead() override;
  int64_t CountRecords() override;
  // The file and the select.
  std::string SourceIdentity() const override;
  // Raises EDatabaseError with SQLite's message.
  [[noreturn]] static void RaiseSQLite(sqlite3* Db, const std::string& Context);
  static sqlite3* OpenDatabase(const std::string& Path, bool Write);
  // Between opening the database and preparing the select.
  virtual void BeforeSelect(sqlite3* /*Db*/) {}
  // Columns at the end of the select that are not fields.
  virtual int HiddenColumns() const { return 0; }
  std::string ReadOnlyReason() const override;
  void InternalEdit() override;
  void InternalPost(bool Inserting) override;
  void AfterPost(int64_t Hint) override;

private:
  // Prepares SQL (the select, or the statement that reads its records) with its parameters bound.
  void PrepareSelect(const std::string& SQL);
  // Makes FStmt the select less its first Count rows, which SQLite passes over without making
  // them; false, changing nothing, when SQLite will not take the select as a subquery.
  bool StartAfter(int64_t Count);
  // The select as a subquery: "SELECT * FROM (select)", for a clause to follow.
  std::string WrappedSelect() const;
  // Makes FStmt the given select over WrappedSelect(), Values bound after the select's own
  // parameters; false, changing nothing, when SQLite will not prepare it or it reads other columns.
  bool StartWith(const std::string& Wrapped, const std::vector<TDbValue>& Values = {});
  bool StepRow();
  // Sees that a select (SeekRecord) starts at a row where its key grows from row to row.
  bool SeekRising(int Column, int64_t Key);

  // ---- the order the records are read in (DBTablesOrder.cpp)
  // A term of it: a record column and how the select sorts it.
  struct TOrderTerm {
    int Column = -1;
    std::string Sort;  // the column as WrappedSelect() names it, with the select's COLLATE
    bool Descending = false;
    bool NullsFirst = true;
    bool Nullable = true;  // may hold NULL
  };
  // Of a start at a key: the condition on the select's rows of one statement and its values.
  struct TKeyStep {
    std::string Where;
    std::vector<TDbValue> Values;
  };
  // From the prepared select: the order it reads its records in (FOrder), kept only where SQLite
  // walks it by an index from the first row and from any key; the statement that reads the records
  // in it then (FReadSQL).
  void LearnOrder();
  // The terms of the select's final ORDER BY as record columns; empty when it has none that can be.
  std::vector<TOrderTerm> OrderTerms() const;
  // WrappedSelect() with the condition (when one is given) and FOrder's ORDER BY.
  std::string OrderedSelect(const std::string& Where) const;
  // The statements that read from the record of the key on, in FOrder; none for a key they cannot.
  std::vector<TKeyStep> KeySteps(const std::vector<TDbCell>& Key) const;
  // What SQLite's plan of SQL says: no sorting, one loop over a table at the top (Search: which
  // starts at a key); Plain: only that there is no sorting.
  bool Walks(const std::string& SQL, const std::vector<TDbValue>& Values, bool Search, bool Plain = false) const;
  // Makes FStmt the next of FSteps; false when none is left.
  bool NextStep();

  // The database file for reading, and for writing only while a record is posted.
  static sqlite3* OpenForEditing(const std::string& Path);
  // From the prepared select's column origins: where its records are written, or why not.
  void DescribeEditing();
  struct TEditTarget {
    std::string Table;                 // quoted schema and name
    std::string RowId;                 // the name that reads the rowid there
    int RowIdColumn = -1;              // the record column holding it; -1: cannot be changed
    std::vector<std::string> Columns;  // per field: the table column it reads, empty for none
    const char* Refusal = nullptr;
  };
  TEditTarget FTarget;
  int64_t FEditRowId = 0;    // the row an edit writes to
  int64_t FPostedRowId = 0;  // the row a post wrote
  std::string FDatabaseName;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FStmt = nullptr;
  bool FAtStart = false;  // FStmt reads from the first row and has not been stepped since it was prepared or reset
  bool FOffset = false;   // FStmt is the select less its first rows (StartAfter, SeekRecord)
  int64_t FCount = -1;    // counted once an opening
  int FSeekable = -1;     // whether SQLite seeks the key rather than sorts for it: -1 not asked yet
  std::vector<TOrderTerm> FOrder;  // empty: none learnt
  std::string FReadSQL;            // reads the records from the first: the select, or it in FOrder
  std::vector<TKeyStep> FSteps;    // the statements of a start at a key still to come after FStmt
};

class TTable : public TDBDataSet {
  DECLARE_CLASSINFO(TTable)
public:
  explicit TTable(TComponent* AOwner);
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& V);

protected:
  std::string SelectSQL() const override;
  // The rowid is read as a hidden last column (when the table has one).
  void BeforeSelect(sqlite3* Db) override;
  int HiddenColumns() const override { return FRowId.empty() ? 0 : 1; }

private:
  std::string FTableName;
  std::string FRowId;
};

// Parameters are written ":Name" in the SQL text; Params is rebuilt whenever
// the text changes, keeping the types and values of names that remain. A
// parameter without a value is bound as NULL.
class TQuery : public TDBDataSet {
  DECLARE_CLASSINFO(TQuery)
public:
  explicit TQuery(TComponent* AOwner);

  const std::vector<std::string>& SQL() const { return FSQL; }
  // Changing the text closes the query.
  void SetSQL(const std::vector<std::string>& Lines);
  std::string SQLText() const;
  void SetSQLText(const std::string& Text);

  TParams& Params() { return FParams; }
  int ParamCount() const { return FParams.Count(); }
  TParam* ParamByName(std::string_view Name) const { return FParams.ParamByName(Name); }

  // Runs every statement of the text on its own connection.
  void ExecSQL();
  // Rows changed by the last statement ExecSQL ran.
  int64_t RowsAffected() const { return FRowsAffected; }

protected:
  std::string SelectSQL() const override { return SQLText(); }
  void BindParams(sqlite3_stmt* Stmt, int Count) const override;
  // The file, the select and the parameters' values.
  std::string SourceIdentity() const override;

private:
  std::vector<std::string> FSQL;
  TParams FParams;
  int64_t FRowsAffected = 0;
};

// The names of the ":Name" parameters in SQL text, first appearances in order,
// skipping quoted text and comments.
std::vector<std::string> ParseSQLParamNames(std::string_view SQL);
// A term of a select's final ORDER BY: a column by name (Table when qualified) or by its 1-based
// Position, its COLLATE, its direction, where its NULLs go (0 by default, 1 first, 2 last).
struct TSQLOrderTerm {
  std::string Name, Table;
  int Position = 0;
  std::string Collate;
  bool Descending = false;
  int Nulls = 0;
};
// The terms of the final ORDER BY at the top level of SQL text; none when it has none, when
// anything but such terms is there (an expression, a LIMIT after it) or when it cannot be read.
std::optional<std::vector<TSQLOrderTerm>> ParseSQLOrderBy(std::string_view SQL);
// The statement without its final ORDER BY, which a count need not sort for; the statement as it
// is when it has none at the top level, when a LIMIT follows (the rows kept depend on the order)
// or when it cannot be read to its end.
std::string_view WithoutFinalOrderBy(std::string_view SQL);
// Name as an SQL identifier: in double quotes, its own double quotes doubled.
std::string QuoteSQLName(std::string_view Name);
// The field type for a declared column type; ftUnknown when the declaration is empty
// or says nothing known. Size receives the declared length or scale.
TFieldType FieldTypeOfDeclared(std::string_view Declared, int& Size);
