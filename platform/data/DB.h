#pragma once
// Data sets as reports walk them: a cursor over records, typed fields, bookmarks,
// query parameters. Records are cached as they are fetched, so Prior and
// bookmarks work on sources that can only be read forward. A source that can
// read its records again from the start (a query) keeps only a window of the
// latest records in memory, and every record it read, in the order read, in a
// spool of its own (DBSpool.h): walking forward takes the same memory for a
// million records as for a thousand, and a record far from the window is read
// from the spool, never from the source again. Until it is closed (or writes a
// record) such a data set shows its records as they were first read, whatever
// others write to the source meanwhile.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

DECLARE_EXCEPTION(EDatabaseError, Exception)

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBlob,
  ftMemo,
  ftGraphic,
};

// What a data set is doing: closed, walking its records, or changing one.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// One stored value, typed the way the source typed it (SQLite's storage
// classes). Fields convert on reading; nothing is converted on storing.
enum class TDbValueKind : uint8_t { Null, Integer, Float, Text, Blob };

struct TDbValue {
  TDbValueKind Kind = TDbValueKind::Null;
  int64_t I = 0;
  double F = 0;
  std::string S;  // text (UTF-8) or blob bytes

  TDbValue() = default;
  TDbValue(int V) : Kind(TDbValueKind::Integer), I(V) {}
  TDbValue(int64_t V) : Kind(TDbValueKind::Integer), I(V) {}
  TDbValue(bool V) : Kind(TDbValueKind::Integer), I(V ? 1 : 0) {}
  // A TDateTime is stored as its day count.
  TDbValue(double V) : Kind(TDbValueKind::Float), F(V) {}
  TDbValue(const char* V) : Kind(TDbValueKind::Text), S(V) {}
  TDbValue(std::string V) : Kind(TDbValueKind::Text), S(std::move(V)) {}
  static TDbValue Null() { return {}; }
  static TDbValue Blob(std::string Bytes) {
    TDbValue R;
    R.Kind = TDbValueKind::Blob;
    R.S = std::move(Bytes);
    return R;
  }
};

// How SQL compares a select's column with another in a join: a table's column by the affinity of its
// declared type (Blob: none declared, or BLOB) and its collation (BINARY unless declared, upper case);
// an expression has neither (None, no collation).
struct TDbColumnRule {
  enum class TAffinity : uint8_t { None, Blob, Text, Numeric };
  TAffinity Affinity = TAffinity::None;
  std::string Collation;
};

// A read-only look at a stored value; Bytes points into the record cache.
struct TDbCell {
  TDbValueKind Kind = TDbValueKind::Null;
  int64_t I = 0;
  double F = 0;
  std::string_view Bytes;
};

// Records in one flat array of cells and one byte arena: no allocation per
// record, which is what keeps walking a million rows cheap.
class TRecordStore {
public:
  void Reset(int Columns);
  int Columns() const { return FColumns; }
  int64_t Count() const { return FColumns ? static_cast<int64_t>(FCells.size()) / FColumns : 0; }
  TDbCell Cell(int64_t Rec, int Col) const;
  // Appending a record: one Put per column, in order.
  void PutNull();
  void PutInteger(int64_t V);
  void PutFloat(double V);
  void PutBytes(TDbValueKind Kind, const void* Data, size_t Size);
  void Put(const TDbValue& V);
  void PutCell(const TDbCell& C);
  // Forgets the first N records (the rest move to the front), or the last one.
  void DropFirst(int64_t N);
  void DropLast();
  // Bytes held, cells and texts.
  size_t MemoryUsed() const { return FCells.size() * sizeof(TStoredCell) + FBytes.size(); }

private:
  struct TStoredCell {
    int64_t Value;  // integer, float bits, or offset into FBytes
    uint32_t Len;
    TDbValueKind Kind;
  };
  std::vector<TStoredCell> FCells;
  std::string FBytes;
  int FColumns = 0;
};

// Inline: every record read goes through it, into the spool and the fields, whichever file calls it.
inline TDbCell TRecordStore::Cell(int64_t Rec, int Col) const {
  const TStoredCell& S = FCells[static_cast<size_t>(Rec * FColumns + Col)];
  TDbCell C;
  C.Kind = S.Kind;
  switch (S.Kind) {
    case TDbValueKind::Integer: C.I = S.Value; break;
    case TDbValueKind::Float: std::memcpy(&C.F, &S.Value, sizeof C.F); break;
    case TDbValueKind::Text:
    case TDbValueKind::Blob: C.Bytes = std::string_view(FBytes.data() + S.Value, S.Len); break;
    case TDbValueKind::Null: break;
  }
  return C;
}

class TDataSet;
class TRecordSpool;

// A field reads the data set's current record; with no current record it is null.
class TField : public TComponent {
  DECLARE_CLASSINFO(TField)
public:
  explicit TField(TComponent* AOwner);

  TDataSet* DataSet() const { return FDataSet; }
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& V) { FFieldName = V; }
  // The caption of the field; its name until one is set.
  const std::string& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const std::string& V) { FDisplayLabel = V; }
  TFieldType DataType() const { return FDataType; }
  // Declared length of strings, scale of BCD values, 0 otherwise.
  int Size() const { return FSize; }
  void SetSize(int V) { FSize = V; }
  // 1-based position in the record.
  int FieldNo() const { return FFieldNo; }
  int Index() const { return FFieldNo - 1; }
  virtual bool IsBlob() const { return false; }

  bool IsNull() const;
  // Each accessor raises EDatabaseError when the field's type has no such
  // reading, and EConvertError when the stored value does not convert.
  virtual std::string AsString() const;
  virtual int64_t AsInteger() const;
  virtual double AsFloat() const;
  virtual bool AsBoolean() const;
  virtual TDateTime AsDateTime() const;
  // Null, or the value under the class library's variant type for the field's
  // data type (smallint, integer, word, boolean, double, currency for BCD, date, string).
  Variant AsVariant() const;
  // The text a report prints.
  virtual std::string DisplayText() const { return AsString(); }

  // Setters, while the data set edits or inserts (EDatabaseError otherwise). The value is stored
  // as the field's type keeps it (numbers as numbers, dates as ISO text, blobs as bytes); a value
  // that does not convert raises (naming the field and the value) and changes nothing. Null and
  // empty variants clear the field.
  void SetAsVariant(const Variant& Value);
  void SetAsString(const std::string& Value) { SetAsVariant(Variant(Value)); }
  void SetAsInteger(int64_t Value) { SetAsVariant(Variant(Value)); }
  void SetAsFloat(double Value) { SetAsVariant(Variant(Value)); }
  void SetAsBoolean(bool Value) { SetAsVariant(Variant(Value)); }
  void SetAsDateTime(TDateTime Value) { SetAsVariant(Variant::OfDate(Value)); }
  void Clear() { SetAsVariant(Variant::Null()); }

protected:
  TDbCell Cell() const;
  [[noreturn]] void AccessError(const char* TypeName) const;
  void Store(TDbValue Value);

private:
  friend class TDataSet;
  TDataSet* FDataSet = nullptr;
  std::string FFieldName;
  std::string FDisplayLabel;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FFieldNo = 0;
};

class TStringField : public TField {
  DECLARE_CLASSINFO(TStringField)
public:
  using TField::TField;
  std::string AsString() const override;
  int64_t AsInteger() const override;
  double AsFloat() const override;
  bool AsBoolean() const override;
  TDateTime AsDateTime() const override;
};

class TIntegerField : public TField {
  DECLARE_CLASSINFO(TIntegerField)
public:
  using TField::TField;
  std::string AsString() const override;
  int64_t AsInteger() const override;
  double AsFloat() const override;
};

class TSmallintField : public TIntegerField {
  DECLARE_CLASSINFO(TSmallintField)
public:
  using TIntegerField::TIntegerField;
};

class TWordField : public TIntegerField {
  DECLARE_CLASSINFO(TWordField)
public:
  using TIntegerField::TIntegerField;
};

class TFloatField : public TField {
  DECLARE_CLASSINFO(TFloatField)
public:
  using TField::TField;
  std::string AsString() const override;
  int64_t AsInteger() const override;
  double AsFloat() const override;
  std::string DisplayText() const override;
  // Money format for the display text; set by TCurrencyField.
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool V) { FCurrency = V; }

private:
  bool FCurrency = false;
};

class TCurrencyField : public TFloatField {
  DECLARE_CLASSINFO(TCurrencyField)
public:
  explicit TCurrencyField(TComponent* AOwner);
};

// Fixed-point values held to ten-thousandths, as the class library's BCD fields.
class TBCDField : public TField {
  DECLARE_CLASSINFO(TBCDField)
public:
  using TField::TField;
  std::string AsString() const override;
  int64_t AsInteger() const override;
  double AsFloat() const override;
};

class TBooleanField : public TField {
  DECLARE_CLASSINFO(TBooleanField)
public:
  using TField::TField;
  std::string AsString() const override;
  bool AsBoolean() const override;
};

class TDateTimeField : public TField {
  DECLARE_CLASSINFO(TDateTimeField)
public:
  using TField::TField;
  std::string AsString() const override;
  double AsFloat() const override { return AsDateTime(); }
  TDateTime AsDateTime() const override;
};

class TDateField : public TDateTimeField {
  DECLARE_CLASSINFO(TDateField)
public:
  using TDateTimeField::TDateTimeField;
};

class TTimeField : public TDateTimeField {
  DECLARE_CLASSINFO(TTimeField)
public:
  using TDateTimeField::TDateTimeField;
};

class TBlobField : public TField {
  DECLARE_CLASSINFO(TBlobField)
public:
  using TField::TField;
  bool IsBlob() const override { return true; }
  // The bytes, unchanged.
  std::string AsString() const override;
  // "(BLOB)", or "(Blob)" when null; memo and graphic fields name themselves.
  std::string DisplayText() const override;
  int64_t BlobSize() const;
  // Writes the bytes at the stream's position.
  void SaveToStream(TStream& Stream) const;
  // The whole stream, from its start, becomes the value (text for a memo).
  void LoadFromStream(TStream& Stream);
};

class TMemoField : public TBlobField {
  DECLARE_CLASSINFO(TMemoField)
public:
  using TBlobField::TBlobField;
};

class TGraphicField : public TBlobField {
  DECLARE_CLASSINFO(TGraphicField)
public:
  using TBlobField::TBlobField;
};

// The fields of an open data set, in record order.
class TFields {
public:
  int Count() const { return static_cast<int>(FList.size()); }
  TField* Fields(int Index) const;
  TField* operator[](int Index) const { return Fields(Index); }
  // Case-insensitive; null when missing.
  TField* FindField(std::string_view Name) const;
  // Raises EDatabaseError when missing.
  TField* FieldByName(std::string_view Name) const;

private:
  friend class TDataSet;
  std::vector<TField*> FList;
};

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
};

class TFieldDefs {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TFieldDef& Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void Add(const std::string& Name, TFieldType DataType, int Size = 0) { FItems.push_back({Name, DataType, Size}); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TFieldDef> FItems;
};

// A position in a data set: its record's number in the order read and what the record held. It
// names that record for the data set's life, whatever part of the records is held, and across a
// reopening of the same source (the record of that number read then must hold the same values);
// GotoBookmark lands on it or fails.
struct TBookmark {
  const TDataSet* DataSet = nullptr;
  uint64_t Generation = 0;  // the opening it was taken in
  uint64_t Source = 0;      // what the records are: one source across its reopenings
  int64_t Record = -1;
  uint64_t Content = 0;     // a digest of the record's values
  bool Assigned() const { return DataSet != nullptr; }
};

// The cursor. Subclasses describe their columns in InternalOpen and hand over
// records through FetchRecord; everything else is here.
class TDataSet : public TComponent {
  DECLARE_CLASSINFO(TDataSet)
public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  bool Active() const { return FActive; }
  // While the data set is being read from a stream, opening waits for Loaded.
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // Navigation raises EDatabaseError on a closed data set. Next on the last
  // record sets EOF and stays on that record; Prior on the first sets BOF.
  void First();
  // First on a new reading of the source as it is now, or as it is at the read moment the data set is
  // bound to (one reading a moment); a source that cannot read again just goes to its first record.
  void ReadAnew();
  void Next();
  void Prior();
  // Goes to the last record and sets EOF, as the class library does.
  void Last();
  // The class library's EOF and BOF (EOF is a C macro, hence the spelling).
  bool Eof() const { return FEOF; }
  bool Bof() const { return FBOF; }
  bool IsEmpty() const;
  // The records read, once the source was read to its end; before, the source's count while it
  // holds its read (a query counts what it is reading, without reading its records here), else
  // every remaining record is read to count them.
  int64_t RecordCount();
  // 1-based number of the current record, 0 when there is none.
  int64_t RecNo() const;

  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  TField* FindField(std::string_view Name) const { return FFields.FindField(Name); }
  TField* FieldByName(std::string_view Name) const { return FFields.FieldByName(Name); }
  // Fields are made on every Open and freed on Close.
  bool DefaultFields() const { return true; }
  TFieldDefs& FieldDefs() { return FFieldDefs; }

  TBookmark GetBookmark() const;
  // Raises EDatabaseError, and stays where it was, for a bookmark of another data set or source,
  // or one whose record is no longer there as it was.
  void GotoBookmark(const TBookmark& Bookmark);
  // The same, answering false instead of raising when the record is not there (the source's own
  // failures still raise).
  bool TryGotoBookmark(const TBookmark& Bookmark);
  void FreeBookmark(TBookmark& Bookmark) { Bookmark = TBookmark(); }
  // Whether the bookmark may name a record of this data set as it is open now (GotoBookmark
  // still checks the record).
  bool BookmarkValid(const TBookmark& Bookmark) const;
  // The reading the data set shows: a new number at every Open and whenever the records are read
  // again (after a post, a rollback), never the same for two readings in the process.
  uint64_t Reading() const { return FGeneration; }
  // Changes whenever what a record of the reading shows may have changed where it stands (a post at a
  // report run's read moment, or a rollback of one, TDbReadMoment): what was taken from a record of the
  // reading may be out of date.
  uint64_t Revision() const { return FOverlayVersion ? *FOverlayVersion : 0; }
  // The opening the data set is in: the number of the reading its last Open began.
  uint64_t Opening() const { return FOpening; }
  // Goes to the 0-based record Index, reading up to it; false, and no move, when there is none.
  bool MoveTo(int64_t Index);
  // -1, 0 or 1 by record order; an unassigned bookmark comes first.
  int CompareBookmarks(const TBookmark& A, const TBookmark& B) const;

  // No data-aware controls here: the counter is kept for callers that nest these calls.
  void DisableControls() { ++FDisableCount; }
  void EnableControls() {
    if (FDisableCount > 0) --FDisableCount;
  }
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // The bytes of a blob field of the current record as a new stream at position 0.
  std::unique_ptr<TStream> CreateBlobStream(TField* Field) const;

  // A source that holds a read of its database between records (a statement half read, which
  // keeps other programs from writing) is read to its end into the spool, which lets go of it:
  // whatever others write afterwards, the records stay those of this reading, none lost or
  // repeated. The position stays. Nothing for a source read to its end or that keeps its records.
  // Between, when given, runs every few hundred records read meanwhile: a window handles its
  // messages there, so a select of millions of rows never holds it.
  void ReleaseRead(const std::function<void()>& Between = {});
  // The records read of the reading under way (all of them once the source handed over its last).
  int64_t RecordsRead() const;

  // ---- changing records (a source that can write them: CanModify)
  TDataSetState State() const { return FActive ? FEditState : dsInactive; }
  virtual bool CanModify() const { return false; }
  // Edit starts changing the current record (on an empty data set it inserts); Insert starts a
  // new record with every field null. Fields read the record being changed until Post or Cancel.
  // Moving to another record posts a changed record first and cancels an unchanged one; Close
  // drops it.
  void Edit();
  void Insert();
  // Writes the record: a record edited only while its row still holds, in each field set, what the
  // data set showed at Edit. A failure raises, writes nothing and leaves the record being changed
  // (Post again or Cancel). After a write the records are read again (bookmarks of the earlier
  // reading are no longer valid) and the data set stands on the record written; bound to a report
  // run's read moment (TDbReadMoment), it keeps the moment's reading, which shows the values posted
  // (DBTables.h), and the record it stood on.
  void Post();
  void Cancel();
  // A field was set since Edit or Insert.
  bool Modified() const;
  // Posts kept or dropped together, on a source that writes them (elsewhere these do nothing):
  // after StartTransaction the posts are seen by this thread only (DBTables.h: every data set of the
  // thread over the file writes in it), until Commit keeps them all or Rollback drops them all (a record
  // being changed too) and reads again what held them. Closing the last data set over the file drops
  // them. A Commit that fails raises and drops them as Rollback does.
  virtual void StartTransaction() {}
  virtual void Commit() {}
  virtual void Rollback() {}

  void Loaded() override;

  // For fields: the current record's value of a column, as the data set shows it (the record being
  // changed, or the reading with the values laid over it).
  TDbCell CurrentCell(int FieldNo) const;
  // The current record's value of a column as its reading read it, whatever was posted to its row since:
  // what puts it in its place among the records (a link's order).
  TDbCell ReadCell(int FieldNo) const;
  // How SQL compares field FieldNo's column in a join, while open; false where the source cannot say
  // (not SQL): the field's type stands for it then.
  virtual bool ColumnRule(int /*FieldNo*/, TDbColumnRule& /*Rule*/) const { return false; }

protected:
  // Closes while the subclass is whole (its InternalClose runs) and frees the fields, which the
  // owner's pass over its components would otherwise free behind the field list.
  void Destroying() override;
  // Fills FieldDefs() and prepares the source. Raises on failure.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  // Appends one record to Records(); false when the source has no more.
  virtual bool FetchRecord() { return false; }
  // A source whose records outlive Close keeps them (the in-memory data set).
  virtual bool KeepRecordsOnClose() const { return false; }
  // A source that can start again from its first record (the next FetchRecord gives it) keeps
  // only a window of records, and the records read in its spool. Refetch starts it again for a
  // new reading (ReadAgain); a source must let go of what it holds of its database once it has
  // handed over its last record.
  virtual bool CanRefetch() const { return false; }
  virtual void Refetch() {}
  // What the records of an opening are: an opening whose text equals an earlier one's within the same
  // reading (no ReadAgain since) reads the same records, so bookmarks of that one stay good. Empty:
  // every opening is a new source.
  virtual std::string SourceIdentity() const { return {}; }
  // The number of records of the reading under way, without fetching them here; -1 when the
  // source cannot tell (a count that might see other records than the reading must not answer).
  virtual int64_t CountRecords() { return -1; }
  // The reading under way began at the read moment the data set is bound to (TDbReadMoment): ReadAnew
  // keeps it.
  virtual bool ReadAtThisMoment() const { return false; }
  // Raises where the source cannot start again now (its read is inside a step): before ReadAgain
  // drops anything.
  virtual void CheckCanReadAgain() const {}
  TRecordStore& Records() { return FRecords; }
  void CheckActive() const;
  void CheckInactive() const;
  // Called when records were added to an open data set from outside a fetch.
  void RecordsAppended();

  // Changing records. Why Edit and Insert refuse on a source that cannot write.
  virtual std::string ReadOnlyReason() const;
  // Edit on the current record: may refuse it by raising.
  virtual void InternalEdit() {}
  // Writes EditValues (the fields whose EditChanged is true) as one change of the source; raises,
  // changing nothing, when it cannot.
  virtual void InternalPost(bool /*Inserting*/) { throw EDatabaseError(ReadOnlyReason()); }
  // After a write, in browse state: the source puts the cursor on the record written. Hint is the
  // edited record's index (-1 for an insert), Stood the record the cursor stood on; Written the values
  // posted (one per record column) and Changed the fields set.
  virtual void AfterPost(int64_t /*Hint*/, int64_t /*Stood*/, const std::vector<TDbValue>& /*Written*/,
                         const std::vector<bool>& /*Changed*/) {}
  // One value per record column (the hidden ones too), in order.
  const std::vector<TDbValue>& EditValues() const { return FEditValues; }
  // The record as Edit found it (as the data set showed it), one value per record column; empty for an
  // insert.
  const std::vector<TDbValue>& EditOriginal() const { return FEditOriginal; }
  bool EditChanged(int FieldIndex) const { return FEditChanged.at(static_cast<size_t>(FieldIndex)); }
  // Reads the records again from the first, as a new reading: fields stay, bookmarks go.
  void ReadAgain();
  // Values laid over the records of the reading where they are read (this process's posts the reading
  // lacks): Version, while not null, changes whenever they may have changed, and LayOver gives those of
  // the current record, one per field column (empty, or none where nothing is laid over).
  void SetOverlay(const uint64_t* Version);
  virtual void LayOver(std::vector<std::optional<TDbValue>>& /*Values*/) const {}
  // On the first record, or at the end of an empty data set; no state checks.
  void ToFirst();
  // Columns a subclass hands over after the fields' ones in each record, which make no field
  // (a table's rowid).
  void SetHiddenColumns(int Count) { FHiddenColumns = Count; }

private:
  bool Fetched(int64_t Rec);
  void FetchAll();
  // Appends the next record to the window: from the spool, else from the source (false at its end).
  bool FetchNext();
  // Reads the source to its end into the spool, the window as it is.
  void SpoolRest(const std::function<void()>& Between = {});
  // Moves the window to begin at record From (at most the records read): empty, read on from there.
  void MoveWindow(int64_t From);
  // What the records of the opening are (the bookmarks' Source): its text within the reading, or the
  // opening itself for data that has no text.
  uint64_t SourceOfIdentity() const;
  uint64_t Digest(int64_t Rec) const;
  // Drops records from the front of the window, up to FKeep.
  void Trim();
  // The end of the window, and of the records read (in the spool, when the source keeps one).
  int64_t Known() const { return FFirst + FRecords.Count(); }
  void DoOpen();
  void DoClose();
  void CreateFields();
  void DestroyFields();
  friend class TField;
  void SetFieldValue(const TField& Field, TDbValue Value);
  // Before a move: a changed record is posted, an unchanged one dropped.
  void CheckBrowseMode();
  void EndEdit();

  TRecordStore FRecords;
  TFields FFields;
  TFieldDefs FFieldDefs;
  bool FActive = false;
  bool FStreamedActive = false;
  bool FBOF = true;
  bool FEOF = true;
  int64_t FCurrent = -1;
  // The number of the window's first record.
  int64_t FFirst = 0;
  // The first record the window keeps while records are read: the one before the record wanted.
  // While walking to the end (Last), none.
  int64_t FKeep = 0;
  bool FLoose = false;
  uint64_t FGeneration = 0;
  uint64_t FOpening = 0;
  // What is laid over the records: its version, and the current record's values as last laid over.
  const uint64_t* FOverlayVersion = nullptr;
  mutable int64_t FOverRecord = -1;
  mutable uint64_t FOverSeen = 0;
  mutable std::vector<std::optional<TDbValue>> FOver;
  int FDisableCount = 0;
  // The source was read to its end.
  bool FFetchDone = false;
  int FHiddenColumns = 0;
  TDataSetState FEditState = dsBrowse;
  std::vector<TDbValue> FEditValues;
  std::vector<TDbValue> FEditOriginal;
  std::vector<bool> FEditChanged;
  uint64_t FSource = 0;
  std::string FSourceIdentity;
  // The reading the sources of every text belong to: a new one at ReadAgain.
  uint64_t FSourceReading = 0;
  // Every record of the reading, of a source that can start again (CanRefetch).
  std::unique_ptr<TRecordSpool> FSpool;
};

// A query parameter: a name, a data type and a value. The typed setters set
// the data type as well, as the class library's do.
class TParam {
public:
  TParam(std::string Name, TFieldType DataType) : FName(std::move(Name)), FDataType(DataType) {}
  const std::string& Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType V) { FDataType = V; }
  bool IsNull() const { return FValue.Kind == TDbValueKind::Null; }
  void Clear() { FValue = TDbValue(); }
  const TDbValue& Value() const { return FValue; }
  // Takes type and value, keeps the name.
  void AssignParam(const TParam& Source) {
    FDataType = Source.FDataType;
    FValue = Source.FValue;
  }

  void SetAsString(const std::string& V) { Set(ftString, TDbValue(V)); }
  void SetAsInteger(int64_t V) { Set(ftInteger, TDbValue(V)); }
  void SetAsSmallInt(int V) { Set(ftSmallint, TDbValue(V)); }
  void SetAsWord(int V) { Set(ftWord, TDbValue(V)); }
  void SetAsFloat(double V) { Set(ftFloat, TDbValue(V)); }
  void SetAsCurrency(double V) { Set(ftCurrency, TDbValue(V)); }
  void SetAsBCD(double V) { Set(ftBCD, TDbValue(V)); }
  void SetAsBoolean(bool V) { Set(ftBoolean, TDbValue(V)); }
  void SetAsDate(TDateTime V) { Set(ftDate, TDbValue(V)); }
  void SetAsTime(TDateTime V) { Set(ftTime, TDbValue(V)); }
  void SetAsDateTime(TDateTime V) { Set(ftDateTime, TDbValue(V)); }
  void SetAsBlob(std::string Bytes) { Set(ftBlob, TDbValue::Blob(std::move(Bytes))); }
  void SetAsMemo(std::string Text) { Set(ftMemo, TDbValue(std::move(Text))); }

  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

private:
  void Set(TFieldType T, TDbValue V) {
    FDataType = T;
    FValue = std::move(V);
  }
  std::string FName;
  TFieldType FDataType;
  TDbValue FValue;
};

class TParams {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TParam* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  TParam* operator[](int Index) const { return Items(Index); }
  // Case-insensitive; null when missing.
  TParam* FindParam(std::string_view Name) const;
  // Raises EDatabaseError when missing.
  TParam* ParamByName(std::string_view Name) const;
  TParam* CreateParam(TFieldType DataType, const std::string& Name);
  void Clear() { FItems.clear(); }
  // Takes the types and values of the same-named parameters of Source.
  void AssignValues(const TParams& Source);

private:
  std::vector<std::unique_ptr<TParam>> FItems;
};

// The field class a data type is read through.
const TClassInfo& FieldClassOf(TFieldType DataType);
const char* FieldTypeName(TFieldType DataType);
