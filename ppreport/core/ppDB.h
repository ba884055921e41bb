#pragma once
// Data pipelines: the pp library's data source. The engine, groups and data-aware components
// read records only through a TppDataPipeline. The base class holds what does not depend on
// where the data lives: traversal of a record range in steps of MoveBy, the begin and end rules
// of the range, bookmark lists, the first/last/no-records state, master/detail linking with the
// skipping of master records whose details are empty, and the notices and events. Record access
// is left to a descending class (TppDataSetPipeline, ppDataSetPipe.h, over the platform's data
// sets).
//
// Bookmarks are opaque handles (TppBookmark, 0 for none) that a pipeline hands out and checks:
// a handle it did not make, one it freed, or one whose record its data no longer holds as it was
// (another source opened, the record gone or changed) is refused (GotoBookmark answers false and
// the position stays, a bookmark list holding one is refused), never dereferenced.
//
// The companions: TppField (one field, a tree child of its pipeline), TppMasterFieldLink (one
// master/detail field pair), TppLinkRangeIndex (where a detail's range lies for each master
// record) and TppDataPipelineList (the pipelines a report reaches, by name).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <unordered_map>
#include <vector>

#include "platform/classes/StringList.h"
#include "platform/rtl/Variants.h"
#include "ppreport/core/ppFieldSettings.h"
#include "ppreport/core/ppRelatv.h"
#include "ppreport/core/ppTypes.h"

class TDbReadMoment;
class TPicture;
class TStream;
class TppField;
class TppMasterFieldLink;
class TppLinkRangeIndex;
class TppDataPipelineList;

using TppBookmark = uint64_t;
using TppBookmarkEvent = TEvent<void(TObject* Sender, TppBookmark Bookmark)>;

// How Locate compares (the class library's locate options), as bits.
enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = uint8_t;

// The state bits of a pipeline.
constexpr int ppdsFirstRecord = 1;
constexpr int ppdsLastRecord = 2;
constexpr int ppdsNoRecords = 4;

class TppDataPipeline : public TppRelative {
  DECLARE_CLASSINFO(TppDataPipeline)
public:
  explicit TppDataPipeline(TComponent* AOwner);
  ~TppDataPipeline() override;
  bool IsDataPipeline() const override { return true; }

  // ---- opening and traversal
  // DoBeforeOpen, OpenData, UpdateState, DoAfterOpen.
  void Open();
  // DoBeforeClose, CloseData, state cleared, DoOnDataChange, DoAfterClose.
  void Close();
  void First();
  void Next();
  void Prior();
  void Last();
  // Moves the data by Count (at least the first record for 0 at RecordNo 0); RecordNo follows in
  // the traversal direction. The notices go out even when the move raises.
  void MoveBy(int Count);
  // The begin and end of the range (see the rules in ppDB.cpp). GetEOF also fixes RecordCount
  // the first time it answers true.
  bool GetBOF();
  bool GetEOF();
  void UpdateState();
  int State() const { return FState; }
  void IncludeState(int Bits) { FState |= Bits; }
  void ExcludeState(int Bits) { FState &= ~Bits; }
  bool FirstRecord() const { return (FState & ppdsFirstRecord) != 0; }
  bool LastRecord() const { return (FState & ppdsLastRecord) != 0; }
  bool NoRecords() const { return (FState & ppdsNoRecords) != 0; }
  // Before each traversal: links set up, the details of this pipeline among Pipelines collected.
  virtual void InitializeTraversal(const std::vector<TppDataPipeline*>& Pipelines);
  // Whether the current record has details to show (always, without skipping).
  bool DetailsHaveRecords();
  // Between page requests: the data lets go of what it holds of its source (a database read that
  // keeps other programs from writing), its records and position kept. Nothing for data that
  // holds none.
  // Between runs every so often meanwhile (TDataSet::ReleaseRead).
  virtual void ReleaseRead(const std::function<void()>& Between = {}) { (void)Between; }
  // Which reading of its data the pipeline shows: a new number whenever the data is read anew
  // (opened again, or read again after a write), 0 while closed or for data that cannot tell. Pages
  // made from one reading are not gone on with over another.
  virtual uint64_t Reading() const { return 0; }
  // Changes whenever what a record of the reading shows may have changed where it stands (a post of this
  // process laid over it, or taken back by a rollback); 0 for data that cannot tell. Pages made before
  // such a change between two requests are not gone on with either.
  virtual uint64_t Revision() const { return 0; }
  // A run binds the pipeline's data to its read moment: whoever opens it, reads it again or writes
  // through it until the moment ends, it reads at that moment (TDbReadMoment::Bind). EDatabaseError
  // for data with a record being changed, named by the data set or else by the pipeline. Nothing for
  // data that reads no database.
  virtual void BindToMoment(TDbReadMoment& Moment) { (void)Moment; }
  // That error, raised before a run moves the data (a move would post or drop the change).
  virtual void CheckNotChanging() const {}
  // A run begins over data another opened (the application, another report's run): the data is
  // read again as it is now, or at the read moment it is bound to, and the record it stood on put
  // back. Nothing for data that cannot read again.
  virtual void ReadAnew() {}
  // The engine counted a record: OnTraversal and ciPipelineTraversal.
  void DoOnTraversal();
  // UpdateState, the data-change notice, ciPipelineDataChange and OnDataChange; nothing while
  // reading, loading, destroying, moving or while the data's changes are suppressed.
  void DoOnDataChange();

  // ---- settings (published)
  int GetMoveBy() const { return FMoveBy; }
  void SetMoveBy(int Value) { FMoveBy = Value; }
  TppRangeBeginType RangeBegin() const { return FRangeBegin; }
  void SetRangeBegin(TppRangeBeginType Value) { FRangeBegin = Value; }
  TppRangeEndType RangeEnd() const { return FRangeEnd; }
  void SetRangeEnd(TppRangeEndType Value) { FRangeEnd = Value; }
  int RangeEndCount() const { return FRangeEndCount; }
  void SetRangeEndCount(int Value) { FRangeEndCount = Value; }
  bool SkipWhenNoRecords() const { return FSkipWhenNoRecords; }
  void SetSkipWhenNoRecords(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

  // ---- traversal state
  bool DataTraversed() const { return FDataTraversed; }
  int TraversalCount() const { return FTraversalCount; }
  // The engine puts a saved position back.
  void SetTraversalCount(int Value) { FTraversalCount = Value; }
  int RecordNo() const { return FRecordNo; }
  // Refused for a linked pipeline standing on its last record.
  void SetRecordNo(int Value);
  int RecordCount() const { return FRecordCount; }
  bool Moving() const { return FMoving; }
  bool LinksReady() const { return FLinksReady; }
  bool NoLinkedRecords() const { return FNoLinkedRecords; }
  bool SkipEmptyDetails() const { return FSkipEmptyDetails; }
  const std::vector<TppDataPipeline*>& DetailPipelines() const { return FDetailPipelines; }
  // What a traversal holds beyond the data's record. A run printed from inside another's events sets
  // the pipelines both read up for itself (InitializeTraversal) and moves them: the outer run takes
  // this back afterwards, with its record.
  struct TTraversalState {
    int State = 0, TraversalCount = 0, RecordNo = 0, RecordCount = -1;
    bool DataTraversed = false, NoLinkedRecords = false, SkipEmptyDetails = false;
    std::vector<TppDataPipeline*> Details;
    std::vector<Variant> MasterLinkValues, DetailLinkValues;
  };
  TTraversalState SaveTraversalState() const;
  // Details that are not among Alive (gone meanwhile) are left out.
  void RestoreTraversalState(const TTraversalState& Saved, const std::vector<TppDataPipeline*>& Alive);

  // ---- bookmarks
  // The list traversal visits instead of the range, in order. Every entry must be a valid
  // bookmark of this pipeline (EDataError, the old list kept); the pipeline frees them.
  void SetBookmarkList(std::vector<TppBookmark> Bookmarks);
  void ClearBookmarkList();
  const std::vector<TppBookmark>& BookmarkList() const { return FBookmarkList; }
  TppBookmark CurrentRecordBookmark() const { return FCurrentRecordBookmark; }
  // 0 or a valid bookmark (EDataError otherwise); the pipeline frees the previous one.
  void SetCurrentRecordBookmark(TppBookmark Value);

  // ---- master and details
  TppDataPipeline* MasterDataPipeline() const { return FMasterDataPipeline; }
  // Ignores this pipeline and any pipeline whose master chain contains it.
  void SetMasterDataPipeline(TppDataPipeline* Value);
  const std::string& MasterDataPipelineName() const { return FMasterDataPipelineName; }
  bool IsDetailOf(const TppDataPipeline* Pipeline) const;
  // After loading: the master named in the stream, found in List.
  void ResolveMasterDataPipeline(const TppDataPipelineList& List);
  std::vector<Variant>& MasterLinkValues() { return FMasterLinkValues; }
  std::vector<Variant>& DetailLinkValues() { return FDetailLinkValues; }
  TppLinkRangeIndex* LinkRangeIndex() const { return FLinkRangeIndex.get(); }

  // ---- fields by name
  // What the fields read now: two equal keys (both answered true) give equal values and data
  // types. False when the pipeline cannot tell; a reader then asks for the value every time.
  struct TRecordKey {
    uint64_t Data = 0;    // the data set's opening
    int64_t Record = -1;  // its record
    uint64_t Fields = 0;  // the pipeline's field list and settings
    uint64_t Revision = 0;  // the records changed where they stand (a post during a run)
    bool operator==(const TRecordKey&) const = default;
  };
  virtual bool GetRecordKey(TRecordKey& /*Key*/) const { return false; }
  // A field of this pipeline changed its name or settings (TppField says so).
  virtual void FieldChanged() {}
  // Index in the names GetFieldNames gives, -1 when absent.
  int IndexOfFieldName(const std::string& Name);
  TppField* GetFieldObjects(const std::string& Name) { return GetFieldForName(Name); }
  // The value of the field of that alias; empty or null become the type's empty value.
  Variant GetFieldValues(const std::string& Name);
  // The user name asked for while loading when another was given (a clash).
  const std::string& StoredUserName() const { return FStoredUserName; }
  // What a message calls the pipeline: its user name, else its component name, else what it reads
  // (its class name when it cannot say).
  std::string DisplayName() const;
  // What it reads, for a message about its data: a select's first line, a table's name; empty
  // where the pipeline cannot say.
  virtual std::string DataText() const { return {}; }
  // Both, for a message about its data: "Itens (SELECT ... FROM ITENS ORDER BY CUSTID)".
  std::string NameAndData() const;
  // Where the current record is, for a message that must let the user find it: its key where the
  // data has one, else its number in the data, and, for a linked detail, its master's link values
  // ("registro ID = 1500 de Fotos (Clientes: Id = 3)", "registro 7 de Fotos"). Empty when the
  // pipeline cannot tell.
  std::string RecordPlace();
  // The current record's key ("ID = 1500"): empty where the data has none.
  virtual std::string RecordKeyText() const { return {}; }
  // Whether reading FieldName finds a field (a run checks its components' fields with it).
  virtual bool HasField(const std::string& FieldName);

  // ---- record access (descending classes)
  virtual void BuildDetailList(const std::vector<TppDataPipeline*>& Pipelines);
  virtual bool IsDataBOF() const = 0;  // the cursor's begin and end marks
  virtual bool IsDataEOF() const = 0;
  virtual void CloseData() = 0;
  virtual bool GetActive() const = 0;
  virtual void DoAfterClose();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoBeforeOpen();
  // Position the data, then call these (the notice of the new position).
  virtual void GotoFirstRecord();
  virtual void GotoLastRecord();
  virtual void OpenData() = 0;
  // Moves the cursor; answers the records actually moved.
  virtual int MoveDataBy(int Count) = 0;
  virtual TppField* GetCurrentField() const = 0;
  virtual bool DataChangesSuppressed() const = 0;
  virtual int GetFieldCount() const = 0;
  virtual TppField* GetFieldAt(int Index) const = 0;  // EListError outside
  virtual int GetLinkCount() const = 0;
  virtual TppMasterFieldLink* GetLinkAt(int Index) const = 0;  // EListError outside
  virtual bool IsFieldNull(const std::string& FieldName) = 0;
  // OnRecordPositionChange and ciPipelineRecordPositionChange (not for a linked pipeline while
  // its links are being set up).
  virtual void DoOnRecordPositionChange();
  virtual void DoOnMasterRecordPositionChange();
  virtual void FreeBookmark(TppBookmark /*Bookmark*/) {}
  virtual TppBookmark GetBookmark() = 0;
  // A bookmark this pipeline made, not freed, of the data as it is open now.
  virtual bool IsBookmarkValid(TppBookmark Bookmark) const = 0;
  virtual bool GetFieldNames(TStrings& List) = 0;
  virtual double GetFieldAsDouble(const std::string& FieldName) = 0;
  // The pipeline keeps the picture (valid until the next call); null without one.
  virtual TPicture* GetFieldAsPicture(const std::string& FieldName) = 0;
  virtual std::string GetFieldAsString(const std::string& FieldName) = 0;
  virtual TppDataType GetFieldDataType(const std::string& FieldName) = 0;
  virtual Variant GetFieldValue(const std::string& FieldName) = 0;
  // An invalid bookmark is refused (false): nothing moves, nothing is announced. The base
  // announces the move (OnGotoBookmark, ciPipelineGotoBookmark, the position notice).
  virtual bool GotoBookmark(TppBookmark Bookmark);
  // -1, 0 or 1; the base compares the handles.
  virtual int CompareBookmarks(TppBookmark A, TppBookmark B);
  // Changing a record (report templates stored in a database): Edit the current one or Insert
  // one, set its fields, Post it; Cancel drops a change not posted.
  virtual void Edit() {}
  virtual void GetFieldAsStream(const std::string& /*FieldName*/, TStream& /*Stream*/) {}
  virtual void Insert() {}
  virtual void Post() {}
  virtual void Cancel() {}
  // Posts kept or dropped together where the data can (TDataSet::StartTransaction); nothing here.
  virtual void StartTransaction() {}
  virtual void Commit() {}
  virtual void Rollback() {}
  virtual void SetFieldFromStream(const std::string& /*FieldName*/, TStream& /*Stream*/) {}
  virtual void SetFieldValue(const std::string& /*FieldName*/, const Variant& /*Value*/) {}
  virtual bool Locate(const std::string& /*FieldName*/, const Variant& /*Value*/, TLocateOptions /*Options*/) {
    return false;
  }
  virtual std::string GetFieldAlias(const std::string& FieldName) = 0;
  virtual std::string GetFieldNameForAlias(const std::string& Alias) = 0;
  virtual TppField* GetFieldForName(const std::string& FieldName) = 0;
  virtual bool IsDataTypeSupported(TppDataType DataType) const = 0;
  virtual TppMasterFieldLink* AddLink(TppDataPipeline* Master, const std::string& MasterFieldAlias,
                                      const std::string& DetailFieldAlias) = 0;
  // A detail with links to its master.
  virtual bool IsLinked() const = 0;
  virtual void FreeLinks() = 0;
  // The current detail record against the master's: negative before its detail range, 0 inside,
  // positive after.
  virtual int CompareLinkValues() = 0;
  // A linked detail's ranges are found by a search in the order of its links: a record out of that
  // order would give a master another's details, or none. A run starts with this: from then on its
  // records are checked as they are read, and the first out of order raises EDataError naming the
  // pipeline, its select, its link fields and the record. Raises it at once for a link field the
  // data does not have. Nothing for a pipeline that finds its ranges otherwise.
  virtual void CheckLinkOrder() {}
  // The records not read yet, checked to the end (a run that made every page).
  virtual void CheckLinkOrderToEnd() {}
  // Moves within the current master's detail range.
  virtual void LinkedFirst() = 0;
  virtual void LinkedLast() = 0;
  virtual int LinkedMoveBy(int Count) = 0;
  // The field query of the design surface: there is data to show.
  virtual bool IsDataAvailable() const = 0;

  // ---- events
  TNotifyEvent AfterClose, AfterOpen, BeforeClose, BeforeOpen, OnDataChange, OnFirst, OnLast,
      OnMasterRecordPositionChange, OnNext, OnPrior, OnRecordPositionChange, OnTraversal;
  TppBookmarkEvent OnGotoBookmark;

  // ---- the communicator and streams
  bool HasParent() const override { return false; }
  bool StoresDesignInfo() const override { return true; }
  void Notify(TppCommunicator* Partner, TppNotifyOperation Operation) override;
  void EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) override;
  void SetUserName(const std::string& Value) override;
  void DefineProperties(TFiler* Filer) override;
  void ReadState(TReader& Reader) override;

protected:
  void Destroying() override;
  // For descending classes' linked moves, which keep RecordNo on the data's own record number.
  void StoreRecordNo(int Value) { FRecordNo = Value; }
  void SetNoLinkedRecords(bool Value) { FNoLinkedRecords = Value; }
  TppLinkRangeIndex& EnsureLinkRangeIndex();

private:
  // Stands on a marked record (a list entry, the current record of a range); EDataError when the
  // data no longer holds it.
  void GotoMarkedRecord(TppBookmark Bookmark);
  // One step of skipping (no counting); false when nothing moved.
  bool StepForward();
  bool StepBackward();
  void SkipForward();
  void SkipBackward();
  bool LinkedBOF();
  bool LinkedEOF();
  bool BothCurrentRecordRules() const {
    return FRangeBegin == rbCurrentRecord && FRangeEnd == reCurrentRecord;
  }
  // CompareBookmarks of the current record with CurrentRecordBookmark, or 0 when that is not valid.
  bool CompareWithCurrentRecordBookmark(int& Result);
  void ReadLegacyHandler(TReader& Reader, TNotifyEvent& Event);

  std::vector<TppBookmark> FBookmarkList;
  TppBookmark FCurrentRecordBookmark = 0;
  int FRecordCount = -1;
  bool FDataTraversed = false;
  std::vector<TppDataPipeline*> FDetailPipelines;
  bool FSkipEmptyDetails = false;
  TppDataPipeline* FMasterDataPipeline = nullptr;
  std::string FMasterDataPipelineName;
  int FMoveBy = 1;
  TppRangeEndType FRangeEnd = reLastRecord;
  int FRangeEndCount = 0;
  TppRangeBeginType FRangeBegin = rbFirstRecord;
  bool FSkipWhenNoRecords = true;
  int FState = 0;
  int FTraversalCount = 0;
  bool FVisible = true;
  bool FNoLinkedRecords = false;
  bool FLinksReady = true;
  int FRecordNo = 0;
  std::vector<Variant> FMasterLinkValues;
  std::vector<Variant> FDetailLinkValues;
  std::unique_ptr<TppLinkRangeIndex> FLinkRangeIndex;
  bool FMoving = false;
  std::string FStoredUserName;
};

// One field of a pipeline (its tree child), with the settings the autosearch and query
// features use (ppFieldSettings.h).
class TppField : public TppRelative, public TppFieldSettings {
  DECLARE_CLASSINFO(TppField)
public:
  explicit TppField(TComponent* AOwner);
  ~TppField() override;

  // The alias follows while it equals the old name.
  virtual void SetFieldName(const std::string& Value);
  // EInvalidPropertyError when the pipeline does not support the type.
  void SetDataType(TppDataType Value);
  // True switches ShowAllValues off (and the reverse); neither reports a change.
  virtual void SetMandatory(bool Value) { StoreMandatory(Value); }
  virtual void SetSearchExpression(const std::string& Value);
  virtual void SetShowAllValues(bool Value) { StoreShowAllValues(Value); }

  // Every published setting equal (texts case-sensitively), Position included.
  virtual bool IsEqual(const TppField* Other) const;
  void Assign(const TPersistent* Source) override;

  // The parent when it is a pipeline.
  TppDataPipeline* GetDataPipeline() const;
  // The pipeline's reading of this field; without a pipeline 0, null, empty, true, empty.
  double GetAsDouble() const;
  TPicture* GetAsPicture() const;
  std::string GetAsString() const;
  bool GetIsNull() const;
  Variant GetValue() const;

  void DefineProperties(TFiler* Filer) override;
};

// One master/detail field pair of a linked detail (its tree child).
class TppMasterFieldLink : public TppRelative {
  DECLARE_CLASSINFO(TppMasterFieldLink)
public:
  using TppRelative::TppRelative;
  ~TppMasterFieldLink() override;

  std::string MasterFieldName;
  std::string DetailFieldName;
  TppSortOrderType DetailSortOrder = soAscending;
  bool IsCaseSensitive = false;
  TppCollationType CollationType = ctANSI;
  TppGuidCollationType GuidCollationType = gcString;
};

// Where a detail's range lies, by master record number: first and last record numbers of the
// detail, -1 for a bound not recorded.
class TppLinkRangeIndex {
public:
  struct TRange {
    int Start = -1;
    int End = -1;
  };
  void Clear();
  int Count() const { return static_cast<int>(FKeys.size()); }
  int IndexOfMasterRecNo(int RecNo) const;
  // The entry for the key, or null (valid until the index changes).
  TRange* FindRange(int RecNo);
  // Adds or replaces the entry of RecNo.
  void SetRange(int RecNo, int Start, int End);
  // True with the bound when the entry exists and the bound is recorded.
  bool GetRangeStart(int RecNo, int& Start) const;
  bool GetRangeEnd(int RecNo, int& End) const;

private:
  std::vector<int> FKeys;
  std::vector<TRange> FRanges;
  std::unordered_map<int, size_t> FIndex;
};

// What a pipeline list asks of the report it is made for (the report classes implement it).
class IppPipelineReport {
public:
  virtual ~IppPipelineReport() = default;
  // The pipelines of the report's own data module.
  virtual void GetDataModulePipelines(const std::function<void(TppDataPipeline*)>& Add) = 0;
};

// The pipelines a report can reach, each under its user name.
class TppDataPipelineList : public TStringList {
public:
  // Remembers Report and fills the list.
  explicit TppDataPipelineList(TComponent* Report);
  TComponent* Report() const { return FReport; }
  // The report's data-module pipelines, then those owned by the report's owner and, on the main
  // thread, those of every data module, then of every form, but that owner. Invisible pipelines
  // are left out.
  void Refresh();
  // The first listed pipeline whose component name is Name (letter case ignored), or null: looked
  // up by the names the pipelines had at the first lookup since the list last changed.
  TppDataPipeline* GetDataPipelineForName(const std::string& Name) const;
  TppDataPipeline* GetDataPipeline(int Index) const;  // EListError outside
  // Adds Pipeline unless listed already or invisible.
  void AddPipeline(TppDataPipeline* Pipeline);

protected:
  void Changed() override;

private:
  void AddOwnedBy(const TComponent* Owner);
  TComponent* FReport;
  // What the list holds and its pipelines by component name in upper case, so that a report and
  // each of its bands find theirs among thousands without a walk; made again after a change
  // from outside.
  bool FAdding = false;
  bool FListedValid = true;
  std::unordered_set<const TppDataPipeline*> FListed;
  mutable bool FByNameValid = false;
  mutable std::unordered_map<std::string, TppDataPipeline*> FByName;
};
