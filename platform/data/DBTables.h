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
// The select is run once an opening and its rows are taken in the order SQLite gives them, whatever
// the select says (any ORDER BY, none, a join, a LIMIT): the data set keeps a window of the latest
// records in memory and every record read in its spool (DB.h, DBSpool.h), so a step back, a
// bookmark or a record far ahead is read from there, never by running the select again. Until the
// data set is closed, or posts a record, it shows the rows as first read. RecordCount asks SQLite to
// count while the select is being read (the count sees the rows the select reads: the read holds
// the database), without the statement's final ORDER BY unless a LIMIT follows it; once the select
// was read to its end, the count is the records read. Between the requests of a report the select is
// read to its end into the spool (ReleaseRead), which lets go of the database, so that other
// programs can write meanwhile: once, at the cost of reading the rest of the rows. A run of a band
// or pp report reads at one moment (TDbReadMoment): the selects of its masters, details and lookups
// share one read transaction of each file, so a detail read late in the run matches its master;
// another program's write waits for the moment's end under the rollback journal (WAL lets it write).
// A select opened just before, still holding a read of the file's latest state, is not read again:
// its reading is the moment's.
//
// Changing records: a record is written to the row of its rowid, as one statement of its own
// (committed at once, or nothing written when it fails), with every value bound as a parameter
// and the names quoted. A table reads its rowid beside its fields; a query can be changed when
// all its columns that come from a table come from one, and one of them is that table's rowid
// (or the column that is the rowid: INTEGER PRIMARY KEY). Its columns are written to the table
// columns they read; an expression column cannot be written. A join, an aggregate, a view, a
// table without rowid cannot be changed: Edit and Insert say why. A record edited is written only
// while its row holds, in each field set, what the data set showed at Edit (UPDATE ... WHERE each field
// IS its value then): a row another writer changed or deleted since refuses the post, naming the data
// set, the record's key and the field, and is never written over. The connection takes no writes
// but the data set's own. A post beside the data set's half-read select (whose read, under WAL, may
// be of an earlier state than the file's) reads the rest of the select into the spool when SQLite
// will not write from that read, and writes from the file as it is.
//
// StartTransaction begins the application's transaction on the file for the whole thread (DBFile.h): on a
// connection of its own that every post and ExecSQL of the thread's data sets over the file (by any name)
// goes through until Commit or Rollback, through any of them, ends it; a select the thread opens or reads
// anew meanwhile (not at a run's moment) reads through it and sees what it wrote, as on one connection, and
// no write waits for it. Rollback reads again every data set that read inside it; closing the last data set
// of the thread over the file drops it. Under the rollback journal a
// write (a post, a transaction, ExecSQL) first lets go of this thread's reads of the file, which
// would otherwise keep it out (TDBDataSet::LetGoBeforeWrite): at once, or refused at once while one
// of them is inside a step of SQLite. A lock another connection holds through the 5 s wait is named
// in the error, which a later retry may not meet.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/DB.h"
#include "platform/data/DBKeep.h"

struct sqlite3;
struct sqlite3_stmt;
struct TDbThread;
struct TDbRunWait;
class TDbFile;
class TDbFileSnapshot;

// The name SQLite is given for the database file Path: that same file, whatever SQLite would make
// of the name. A relative name goes as "./name", since SQLite reads one that begins with "file:" as
// a URI wherever URIs are on (Debian's build has them on, a program may turn them on for the whole
// process, and no flag of an open turns them off), and ":memory:" as no file at all.
std::string SQLiteFileName(const std::string& Path);

class TDBDataSet;

// A read moment, owned by a report's run: the data sets bound to it read their database files at one
// instant, from the run's first page to its last. Each file is read through one connection of the
// moment, inside one read transaction begun for every file of the data sets bound when BeginReading runs
// (or when a bound data set first reads a file the moment does not read yet), so the selects of two files
// match too. Meanwhile another program's write waits (rollback journal) or stays unseen (WAL). While the
// run waits (between a preview's requests, or once its selects are read) LetGoOfFiles reads the selects
// half read to their end into their spool and, under the rollback journal, lets the file go: another
// program may write then, and a select the run opens afterwards (a parameter query the application opens
// again) takes the file again at the moment's state, or raises naming the data set and the file when
// another connection wrote to it meanwhile. When the moment ends, the selects read at it are read to their
// end, the files let go, and each data set reads as it did before it was bound: at the last of the other
// moments bound to it that lives, whatever order they end in, or as an unbound one.
//
// A post of this thread (through a bound data set or any other) goes to the file at once (or with the
// application's transaction) and shows where its record stands in every reading made at a moment of this
// thread before it, whichever data set made it: the data sets keep their records and their order and show the values posted (DBFile.h lays them over
// the records as read), and so do the selects read at a moment afterwards (a parameter query opened again),
// for the rows they read with their rowid; a rollback takes them back from all of them. A post that changes
// a record's place (a sort or link field) shows it where it stands: ReadCell gives the record as read. This
// thread's other writes to a file the moment reads (ExecSQL, a record inserted) go through at once and are
// in none of the moment's readings, and a post through a bound data set over a row they changed is refused
// as another writer's change: under
// WAL beside the moment's read; under the rollback journal the moment's reading of that file is kept
// (DBKeep.h): before the write changes a page the moment still reads, the page as it read it is kept in
// the temporary folder (once a page, gone with the moment), and its selects, half read or opened later,
// read on from there, so what it reads stays one reading whatever is written, at the cost of the pages
// written over; a write to the file by any name (a hard link, an attached database) counts. A page that
// cannot be kept (a full temporary folder) refuses that write and every later one to the file during
// the moment, with the first error; a write refused later inside its commit (the database's disk full as
// the file grows) is put back by SQLite and the reading stays as it was. Pages another program's crashed
// transaction left in the file, rolled back by whichever connection reads next, are never kept as the
// moment's: the moment reads on at its state, or stops naming the other connection while the journal is
// still there. A write while one of the thread's selects of that file is in the middle of a step of SQLite
// (a window's message handled during a sort) is refused at once: that read can be neither left nor finished
// there (TDBDataSet::LetGoBeforeWrite).
//
// A wait for another program's lock while the moment reads is one wait of 5 s for the moment: once it
// ran out, every read of that file at the moment fails at once with the same error.
//
// A moment and the data sets bound to it belong to the thread that made it.
class TDbReadMoment {
public:
  TDbReadMoment();
  ~TDbReadMoment();
  TDbReadMoment(const TDbReadMoment&) = delete;
  TDbReadMoment& operator=(const TDbReadMoment&) = delete;
  // From now until the moment ends, D's selects read at the moment: its opening, a reading anew
  // (TDataSet::ReadAnew keeps a reading begun at the moment), a posted record. A select D holds half
  // read of its file's latest state becomes the moment's reading of that file, not read again. A data set
  // that reads no database file is left as it is, and so is one bound to a moment whose run makes pages
  // now (this run was started from one of its events): it keeps that run's reading. Raises EDatabaseError, binding nothing, when D has a
  // record being changed (Edit or Insert not yet posted or cancelled): a run would post or drop it with
  // its first move. Label names D in that error and in the moment's others (D's Name when empty).
  void Bind(TDataSet* D, std::string_view Label = {});
  // Raises that error when D has a record being changed.
  static void CheckNotChanging(const TDataSet* D, std::string_view Label = {});
  // D is bound to a moment whose run makes pages now: that run reads it.
  static bool ReadsNow(const TDataSet* D);
  // The read of every file of the data sets bound so far begins now, if it has not.
  void BeginReading();
  // The run makes pages at the moment from StartMaking to StopMaking (nested pairs count).
  void StartMaking();
  void StopMaking();
  // The run waits: each select half read at the moment is read to its end into its spool (Between runs
  // every few hundred records meanwhile) and, under the rollback journal, the file is let go until the
  // run reads it again. Until StartMaking the bound data sets read as unbound ones do (the application
  // refreshing a grid while a preview waits reads the file as it is; the run then sees a new reading).
  // Making: the caller makes pages at the moment now (its selects are read and it
  // lays the rest out). Nothing while another run makes pages at the moment (the caller's run was
  // started inside it).
  void LetGoOfFiles(const std::function<void()>& Between = {}, bool Making = false);
  // The run failed or was cancelled: each select half read at the moment stops where it is, without
  // reading on (its records read stay; a step further raises naming it, until it is read anew or
  // closed), and the files are let go. Nothing while a run makes pages at the moment.
  void Abandon();

private:
  friend class TDBDataSet;
  enum class TState : uint8_t {
    Reading,  // inside the moment's read transaction of the file
    LetGo,    // let go; taken again on the next read, if nobody wrote meanwhile
    Lost,     // written by another connection while let go: its reads raise Error
  };
  struct TReader {
    std::string File;
    sqlite3* Db;
    bool Wal;
    TState State;
    int64_t DataVersion = 0;  // when let go
    std::string Error;        // why it is lost
    DbKeep::TIdentity Id;     // the file, whatever its name
    // What the read holds of this thread's posts to the file (DBFile.h).
    std::shared_ptr<TDbFileSnapshot> Snapshot;
  };
  struct TBound {
    TDBDataSet* D;
    std::string Label;
  };
  // The moment of that serial while it lives on this thread.
  static TDbReadMoment* Alive(uint64_t Serial);
  // The moment's connection to D's file, begun now if the moment does not read it yet, taken again if
  // it was let go. Raises naming D when the moment can no longer read that file as it did.
  sqlite3* ConnectionFor(TDBDataSet* D);
  // The reader of File (the name SQLite gives it), or null.
  TReader* ReaderOf(const std::string& File);
  TReader* ReaderThrough(sqlite3* Db);
  // Begins the read of the file Db names, on a connection of the moment's own; Db is used only for
  // its name. The reader of that file if the moment has one already.
  TReader& Begin(sqlite3* Db);
  // R, let go, reads again at the moment's state, or is lost (and raises naming Label).
  void TakeAgain(TReader& R, const std::string& Label);
  // R's read ends until the run reads the file again.
  void LetGoOf(TReader& R);
  bool ReadsThrough(sqlite3* Db) const;
  const std::string& LabelOf(const TDBDataSet* D) const;
  // D goes: no moment keeps it.
  static void Forget(TDBDataSet* D);
  // D's select, half read on D's own connection, reads the file as it is now: it becomes a reading
  // of the moment, whose connection to that file begins here, at that same state. False (nothing
  // changed) when the moment reads that file already, or another program wrote since the select
  // began.
  bool Adopt(TDBDataSet* D);
  // Before this thread writes to Files under the rollback journal: the moment's reading of each of them
  // let go while the run waits is taken again, to be kept from the write on (DBKeep.h). Raises, at once,
  // the error of a page of that reading that could not be kept at an earlier write.
  void LetGo(const std::vector<DbKeep::TIdentity>& Files);
  // What the run waited for locks so far (its waits together last 5 s), and its connections' waits.
  int64_t FLockWaitedMs = 0;
  std::vector<std::unique_ptr<TDbRunWait>> FWaits;

  uint64_t FSerial;
  std::shared_ptr<TDbThread> FThread;
  std::vector<TReader> FReaders;
  std::vector<TBound> FBound;
  int FMaking = 0;
  // The run waits for its next request (let go of its files, or failed): its data sets read as
  // unbound ones meanwhile.
  bool FWaiting = false;
};

// While one lives, SQLite's long stretches of work on this thread's data sets (the sort before a
// select's first row, a count, a wait for another program's write lock) call Wait every few thousand
// steps of their program and every few milliseconds of a wait: a window handles its messages there.
// Wait answering false stops that work, and the read raises EAbort (a quiet stop, not an error).
// Wait never runs inside itself: a data set used from it would run SQLite inside its own step. Wait
// must not raise (SQLite's own frames lie between it and the step): what it raises stops the work
// as false does, and is lost.
class TDBWaitScope {
public:
  explicit TDBWaitScope(std::function<bool()> Wait);
  ~TDBWaitScope();
  TDBWaitScope(const TDBWaitScope&) = delete;
  TDBWaitScope& operator=(const TDBWaitScope&) = delete;
  // Runs the innermost scope's Wait on this thread: false when it asks to stop.
  static bool Waiting();

private:
  std::function<bool()> FWait;
  TDBWaitScope* FOuter;
  bool FInside = false;
};

class TDBDataSet : public TDataSet {
  DECLARE_CLASSINFO(TDBDataSet)
public:
  explicit TDBDataSet(TComponent* AOwner);
  ~TDBDataSet() override;
  const std::string& DatabaseName() const { return FDatabaseName; }
  // The data set must be closed.
  void SetDatabaseName(const std::string& V);
  bool CanModify() const override { return Active() && FTarget.RowIdColumn >= 0; }
  // The thread's transaction on the data set's file (above), taking the database's write lock at once
  // (waiting for another program's as a post does); one already open on the file raises. Commit and
  // Rollback end it through any data set of the thread over the file, open or closed; nothing outside
  // one.
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  // SQLite's last failure on Db, after what was being done; a lock another connection held through
  // the whole wait is named as such.
  static std::string SQLiteMessage(sqlite3* Db, const std::string& Context);
  // The field reading the rowid of the one table the records come from (its INTEGER PRIMARY KEY),
  // which names a record for the user; null where there is none.
  TField* KeyField() const;
  bool ColumnRule(int FieldNo, TDbColumnRule& Rule) const override;

protected:
  friend class TDbReadMoment;
  virtual std::string SelectSQL() const = 0;
  // Binds the statement's parameters 1 to Count, the select's own (a statement made from the select
  // has those first).
  virtual void BindParams(sqlite3_stmt*, int /*Count*/) const {}
  void InternalOpen() override;
  void InternalClose() override;
  bool FetchRecord() override;
  bool CanRefetch() const override { return true; }
  void Refetch() override;
  int64_t CountRecords() override;
  bool ReadAtThisMoment() const override;
  void CheckCanReadAgain() const override;
  // The file and the select.
  std::string SourceIdentity() const override;
  // Raises EDatabaseError with SQLite's message; a lock another program held through the whole wait
  // is named as such, and a wait its scope stopped raises EAbort.
  [[noreturn]] static void RaiseSQLite(sqlite3* Db, const std::string& Context);
  // Lets the innermost TDBWaitScope run during Db's long work.
  static void WatchLongWork(sqlite3* Db);
  // The same for a connection of M's, whose waits for a lock are M's run's.
  static void WatchRunLongWork(sqlite3* Db, TDbReadMoment* M);
  // Runs Take until it answers other than SQLITE_BUSY, waiting between as M's run waits for a lock on
  // Db's file (its waits together last 5 s); once that wait runs out, SQLITE_BUSY with Why saying so. A
  // wait its scope stopped raises EAbort.
  static int WhileBusy(sqlite3* Db, TDbReadMoment* M, const std::function<int()>& Take, std::string& Why);
  static sqlite3* OpenDatabase(const std::string& Path, bool Write);
  // Before this thread writes through Writer (a data set's connection, the transaction's, or ExecSQL's):
  // under the rollback journal a read of a file it writes (its main database or an attached one, by
  // whatever name) would keep the write out until it ends, so this thread's reads of those files go
  // first, in one pass: each half-read select on another connection than Writer (a select on Writer
  // reads inside the write) is read to its end into its spool, and each read moment's reading is kept
  // (TDbReadMoment::LetGo).
  // While a read of such a file is inside a step of SQLite on this thread (the write comes from a
  // window's message handled during it), none can go: the write is refused at once, naming the file
  // after Context, what was being done.
  static void LetGoBeforeWrite(sqlite3* Writer, const char* Context);
  static int Exec(sqlite3* Db, const char* SQL);
  // The file Db reads, as SQLite names it; empty for none.
  static std::string FileOf(sqlite3* Db);
  enum class TJournal { Unknown, Rollback, Wal };
  // The journal mode of Db's database Schema; unknown where it cannot be read (a lock).
  static TJournal JournalOf(sqlite3* Db, const char* Schema = "main");
  // Db is inside a step of SQLite on this thread (a window's message is handled during it): SQLite
  // forbids any use of it there.
  static bool InStep(sqlite3* Db);
  // Between opening the database and preparing the select.
  virtual void BeforeSelect(sqlite3* /*Db*/) {}
  // Columns at the end of the select that are not fields.
  virtual int HiddenColumns() const { return 0; }
  std::string ReadOnlyReason() const override;
  void InternalEdit() override;
  void InternalPost(bool Inserting) override;
  void AfterPost(int64_t Hint, int64_t Stood, const std::vector<TDbValue>& Written,
                 const std::vector<bool>& Changed) override;

private:
  // Prepares the select with its parameters bound.
  void PrepareSelect();
  // Finalizes the select's statement, leaving the read moment it read at.
  void DropStatement();
  // M ends, or lets the file go: a select of M's reading reads its rest into the spool, and goes.
  void LeaveMoment(TDbReadMoment* M, const std::function<void()>& Between = {});
  // M's run failed: a select of M's reading goes as far as it was read; a step further raises.
  void StopReading(TDbReadMoment* M, const std::string& Label);
  // The values posted to the current record's row that its reading lacks.
  void LayOver(std::vector<std::optional<TDbValue>>& Values) const override;
  // The moment the data set was bound to last, of those that live.
  TDbReadMoment* BoundMoment() const;
  // The moment the data set reads at now: the one it is bound to, unless that one's run waits (between
  // its requests), when the data set reads the file as it is, as an unbound one does.
  TDbReadMoment* ActiveMoment() const;
  // The connection a new select of the data set reads through: its moment's, the transaction's (which
  // sees what the transaction wrote), or its own.
  sqlite3* ReadingDb();
  // The reading begins on Db: at a moment it shows the posts the moment's read lacks.
  void ReadingOn(sqlite3* Db, TDbReadMoment* Moment);
  // The connection the statement reads through; null without one.
  sqlite3* StatementDb() const;
  bool StepRow();
  // Why the post of the fields Set wrote no row: the row is gone, or another writer changed a field.
  [[noreturn]] void RefuseUnwritten(sqlite3* Db, const std::vector<int>& Set) const;
  // The data set's name as its moment knows it, else its Name, else its table's.
  std::string Label() const;
  // The thread's file the data set names, open or closed, while a transaction is open on it; else null.
  std::shared_ptr<TDbFile> FileInTransaction() const;
  // The application's transaction on File ends: kept (Commit) or dropped. A commit that fails drops it
  // and raises. What was read inside a dropped one is read again.
  static void EndTransaction(TDbFile& File, bool Keep);
  // Runs Write, a step of a write on FDb; when the file is busy while this data set's select holds
  // a read of FDb (SQLite then neither waits nor writes over an earlier state), the select is read
  // to its end into the spool, which lets go of the read, and Write runs once more.
  int WriteBesideRead(const std::function<int()>& Write);

  // The database file for reading, and for writing only while a record is posted.
  static sqlite3* OpenForEditing(const std::string& Path);
  // From the prepared select's column origins: where its records are written, or why not.
  void DescribeEditing();
  struct TEditTarget {
    std::string Table;                 // quoted schema and name
    std::string Name;                  // the table's own name
    std::string RowId;                 // the name that reads the rowid there
    int RowIdColumn = -1;              // the record column holding it; -1: cannot be changed
    std::vector<std::string> Columns;  // per field: the table column it reads, empty for none
    const char* Refusal = nullptr;
  };
  TEditTarget FTarget;
  // Per field, from the prepared select: how SQL compares its column in a join.
  std::vector<TDbColumnRule> FColumnRules;
  int64_t FEditRowId = 0;    // the row an edit writes to
  int64_t FPostedRowId = 0;  // the row a post wrote
  std::string FDatabaseName;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FStmt = nullptr;  // finalized once it handed over its last row
  // A wait scope may stop the select's first step (a failed opening leaves nothing behind, a
  // reading stopped before its first row stays stopped) or a count's. A stop in a later step would
  // leave the select half read.
  bool FFirstStep = false;
  static int BetweenSteps(void*);
  int64_t FCount = -1;            // counted once a reading
  std::string FReadError;         // the reading failed: every later step raises this
  std::shared_ptr<TDbThread> FOwner;  // the thread that opened the data set
  uint64_t FReadMoment = 0;       // the read moment the reading began at; 0 for none
  // The read moments the data set is bound to (serial, moment), in the order they bound it: the last one
  // alive is the one it reads at.
  std::vector<std::pair<uint64_t, TDbReadMoment*>> FBindings;
  std::shared_ptr<TDbFile> FFile;                 // the file, while open
  std::shared_ptr<TDbFileSnapshot> FSnapshot;     // what the reading holds of the posts, at a moment
  uint64_t FReadInTransaction = 0;                // the transaction the reading was made in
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
// The statement without its final ORDER BY, which a count need not sort for; the statement as it
// is when it has none at the top level, when a LIMIT follows (the rows kept depend on the order)
// or when it cannot be read to its end.
std::string_view WithoutFinalOrderBy(std::string_view SQL);
// Name as an SQL identifier: in double quotes, its own double quotes doubled.
std::string QuoteSQLName(std::string_view Name);
// The field type for a declared column type; ftUnknown when the declaration is empty
// or says nothing known. Size receives the declared length or scale.
TFieldType FieldTypeOfDeclared(std::string_view Declared, int& Size);
