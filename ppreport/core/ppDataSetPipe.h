#pragma once
// TppDataSetPipeline: a data pipeline over one of the platform's data sets (a SQLite table or
// query, an in-memory data set): record access, bookmarks and master/detail links.
//
// Fields: the pipeline's TppField children describe the data set's fields; when it has none
// when it opens, it makes one per field of the data set (alias: the field's display label).
// Links: a link pairs the records SQL's join on its two fields pairs, as SQLite compares the values
// the data holds by its columns' affinity and collation (TDataSet::ColumnRule): numbers by value
// (64-bit integers exactly), a text against a number as a number where the text reads as one and
// the other column is numeric, dates by their value, texts by the columns' collation (BINARY, NOCASE,
// RTRIM) and the link's case rule (IsCaseSensitive unset: ASCII letters folded, as COLLATE NOCASE
// does), NULL with nothing; two columns whose collations compare otherwise are refused. A linked detail's data set must be sorted in that comparison's order, in
// each link's direction; the detail range of a master record is then found by binary search and kept
// in the link range index. The order is checked as the records are read, before any of them is used
// (a record is used only once every record before it was found in order): a run reads no record for
// the check that it would not read anyway, and one out of order stops it there. The detail
// follows its master: every move of the master puts the detail on the first record of the new
// master's range (or marks it empty), so the master's skipping of records without details sees the
// details of the record it stands on. A detail the application closes and opens again on each
// master move (a query with the master's values as parameters, in the master's
// OnRecordPositionChange) takes its state from the rows it shows then.
#include <memory>
#include <unordered_map>

#include "platform/data/DB.h"
#include "ppreport/core/ppDB.h"

class TppDataSetPipeline : public TppDataPipeline {
  DECLARE_CLASSINFO(TppDataSetPipeline)
public:
  explicit TppDataSetPipeline(TComponent* AOwner);
  ~TppDataSetPipeline() override;

  TDataSet* DataSet() const { return FDataSet; }
  // A new data set drops the fields of the old one.
  void SetDataSet(TDataSet* Value);

  // ---- TppDataPipeline
  bool IsDataBOF() const override;
  bool IsDataEOF() const override;
  // Opens the data set when it is closed (and closes it again in CloseData, but only that opening).
  void OpenData() override;
  void CloseData() override;
  bool GetActive() const override;
  void ReleaseRead(const std::function<void()>& Between = {}) override;
  uint64_t Reading() const override;
  uint64_t Revision() const override;
  // The record put back is the one of the same number in the new reading (the last when fewer are
  // left). A record being changed is left as it is, and so is the reading.
  void ReadAnew() override;
  void BindToMoment(TDbReadMoment& Moment) override;
  void CheckNotChanging() const override;
  void GotoFirstRecord() override;
  void GotoLastRecord() override;
  int MoveDataBy(int Count) override;
  TppField* GetCurrentField() const override { return nullptr; }
  bool DataChangesSuppressed() const override;
  int GetFieldCount() const override;
  TppField* GetFieldAt(int Index) const override;
  int GetLinkCount() const override;
  TppMasterFieldLink* GetLinkAt(int Index) const override;
  TppBookmark GetBookmark() override;
  void FreeBookmark(TppBookmark Bookmark) override;
  bool IsBookmarkValid(TppBookmark Bookmark) const override;
  bool GotoBookmark(TppBookmark Bookmark) override;
  // Record order for bookmarks of this pipeline; the base order otherwise.
  int CompareBookmarks(TppBookmark A, TppBookmark B) override;
  // Field values: empty while the data set is closed, and while a linked detail has no records
  // for its master; EDataError for a name the open data set does not have.
  bool IsFieldNull(const std::string& FieldName) override;
  bool GetFieldNames(TStrings& List) override;
  double GetFieldAsDouble(const std::string& FieldName) override;
  TPicture* GetFieldAsPicture(const std::string& FieldName) override;
  std::string GetFieldAsString(const std::string& FieldName) override;
  TppDataType GetFieldDataType(const std::string& FieldName) override;
  Variant GetFieldValue(const std::string& FieldName) override;
  void GetFieldAsStream(const std::string& FieldName, TStream& Stream) override;
  // Changing records goes to the data set (TDataSet::Edit, Insert, Post, Cancel): EDatabaseError
  // where it cannot write. A post stands on the record written; the data's change is announced.
  void Edit() override;
  void Insert() override;
  void Post() override;
  void Cancel() override;
  // The data set's transaction; a rollback announces the data read again.
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  void SetFieldValue(const std::string& FieldName, const Variant& Value) override;
  // The whole stream becomes the field's value (its text for a field that is no blob).
  void SetFieldFromStream(const std::string& FieldName, TStream& Stream) override;
  // The first record whose field reads as Value (its text), from the first record on; the
  // position stays where it was when none does.
  bool Locate(const std::string& FieldName, const Variant& Value, TLocateOptions Options) override;
  std::string GetFieldAlias(const std::string& FieldName) override;
  std::string GetFieldNameForAlias(const std::string& Alias) override;
  TppField* GetFieldForName(const std::string& FieldName) override;
  bool IsDataTypeSupported(TppDataType DataType) const override;
  // Makes Master this pipeline's master when it is not (null when that is refused) and adds the
  // link of the two fields (aliases resolved to field names).
  TppMasterFieldLink* AddLink(TppDataPipeline* Master, const std::string& MasterFieldAlias,
                              const std::string& DetailFieldAlias) override;
  bool IsLinked() const override;
  void FreeLinks() override;
  int CompareLinkValues() override;
  // A run starts: its records are checked against the links' order again as it reads them (the data
  // may have changed since the last run, an in-memory data set in place). EDataError naming the
  // pipeline, the link and the field when a link field is missing.
  void CheckLinkOrder() override;
  // The records after those read so far, to the end, checked as well (the end of a run that read
  // every page: a record out of order after the last one used would belong to an earlier master).
  void CheckLinkOrderToEnd() override;
  void LinkedFirst() override;
  void LinkedLast() override;
  int LinkedMoveBy(int Count) override;
  bool IsDataAvailable() const override;
  void DoOnMasterRecordPositionChange() override;
  // The data set's opening and record, with the fields' state: values read on one record of one
  // reading stay what they are (a post reads the records again); none while a record is changed.
  bool GetRecordKey(TRecordKey& Key) const override;
  // Raises EDataError naming the pipeline when its data set is closed while a run reads it.
  void CheckNotClosedUnderRun() const;
  void FieldChanged() override;
  void InsertChild(int Index, TppRelative* Child) override;
  void RemoveChild(TppRelative* Child) override;

  // The select, its lines joined and cut short (keeping its closing ORDER BY), or the table's name.
  std::string DataText() const override;
  // The field holding the key of the table the records come from ("ID = 1500"), where there is one.
  std::string RecordKeyText() const override;
  // Reads FieldName as a run would: false when the open data set has no such field.
  bool HasField(const std::string& FieldName) override;

  // The pipeline's data type of a field type of the platform.
  static TppDataType DataTypeOf(TFieldType Type);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // The fields and links among the children, and the fields by name (ASCII case ignored, the
  // first of a name wins): made when first asked after the children or a field changed.
  struct TChildIndex;
  const TChildIndex& Children() const;
  void ChildrenChanged();
  TField* DataField(const std::string& FieldName, const char* Operation) const;
  // The data set to change a record of; EDataError without one.
  TDataSet& EditedDataSet(const char* Operation) const;
  // Whether the cursor stands on a record of this pipeline's range.
  bool OnRecord() const;
  // The field on the current record; null when there is none to read.
  TField* RecordField(const std::string& FieldName, const char* Operation) const;
  void CreateFields();
  void FreeFields();
  // The record at 0-based Index of the open data set; false when there is none.
  bool GotoRecordIndex(int64_t Index);
  int64_t RecordIndex() const;
  // Finds the current master's detail range: true with its bounds, false when it is empty (the
  // cursor then stands where the range would begin).
  bool FindLinkedRange(int& Start, int& End);
  // How the links compare, made for the reading and field list under way (a new reading or master
  // opening makes it again); the master's key of its current record, and the detail's. Keys are the
  // values as the readings read them: a post during a run that changes a link field is shown where its
  // record stands, and moves no record to another master's range.
  struct TLinkPlan;
  std::shared_ptr<const TLinkPlan> LinkPlan();
  void MasterKey(const TLinkPlan& Plan, std::vector<TDbValue>& Key) const;
  void DetailKey(const TLinkPlan& Plan, std::vector<TDbValue>& Key) const;
  // The current detail record against the master's key, in link order (0: they pair).
  int CompareWithMaster(const TLinkPlan& Plan, const std::vector<TDbValue>& Master);
  // Every record up to Index (0-based) was read and found in link order (EDataError at the first out
  // of order, naming it); the position stays. Nothing for a pipeline that is not linked.
  void CheckOrderThrough(int64_t Index);
  // The record (0-based) out of order after Before: EDataError naming the pipeline, its select, the
  // two records' link values and the order the links need.
  [[noreturn]] void OrderFailed(const TLinkPlan& Plan, int64_t Record, const std::vector<TDbValue>& Before,
                                const std::vector<TDbValue>& Here) const;
  // A failed read of the data set, named for the user: the pipeline, its select, the record.
  [[noreturn]] void ReadFailed(const std::exception& E, int64_t Record) const;

  TDataSet* FDataSet = nullptr;
  // The data set's opening this pipeline made (OpenData), 0 when it opened none.
  uint64_t FOpenedDataSet = 0;
  std::unordered_map<TppBookmark, TBookmark> FBookmarks;
  TppBookmark FLastBookmark = 0;
  std::unique_ptr<TPicture> FPicture;
  mutable std::unique_ptr<TChildIndex> FChildIndex;
  uint64_t FFieldsVersion = 0;
  std::shared_ptr<const TLinkPlan> FLinkPlan;
  // The records found in link order: those before FCheckedTo of the reading, field list and run the
  // plan was made for; the link key of the last of them.
  int64_t FCheckedTo = 0;
  std::vector<TDbValue> FCheckedLast;
  uint64_t FCheckRun = 0;
  // The reading the data set showed at the last move of the master.
  uint64_t FMasterMoveReading = 0;
};
