/*
 * Implements TppDataPipeline, which walks a data source's records between a begin rule and an end
 * rule, or through a bookmark list when one is set, stepping by MoveBy. Open and Close wrap
 * OpenData and CloseData in before and after events. First, Last, Next and Prior place the data,
 * skip masters whose details are empty, and then recompute FState from GetBOF and GetEOF. A linked
 * detail bounds its records by its master's link values, or by a link range index keyed on the
 * master's record number. InitializeTraversal must run before a traversal, and SaveTraversalState
 * and RestoreTraversalState let a traversal be resumed later.
 */
#include "ppreport/core/ppDB.h"

#include <algorithm>
#include <cstdlib>

#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppReaderUtils.h"

// Builds the published property and event table once, through a function-local static, and chains
// it to TppRelative's table; each property's default is declared beside it.
const TClassInfo& TppDataPipeline::StaticClassInfo() {
  using P = TppDataPipeline;
  static const TClassInfo Info = TClassDef<P>("TppDataPipeline", &TppRelative::StaticClassInfo())
                                     .Prop("MoveBy", &P::GetMoveBy, &P::SetMoveBy)
                                     .Default(1)
                                     .Prop("RangeBegin", &P::RangeBegin, &P::SetRangeBegin)
                                     .Default(rbFirstRecord)
                                     .Prop("RangeEnd", &P::RangeEnd, &P::SetRangeEnd)
                                     .Default(reLastRecord)
                                     .Prop("RangeEndCount", &P::RangeEndCount, &P::SetRangeEndCount)
                                     .Default(0)
                                     .Prop("SkipWhenNoRecords", &P::SkipWhenNoRecords, &P::SetSkipWhenNoRecords)
                                     .Default(1)
                                     .Prop("UserName", &P::GetUserName, &P::SetUserName)
                                     .Prop("Visible", &P::Visible, &P::SetVisible)
                                     .Default(1)
                                     .Event("AfterClose", &P::AfterClose)
                                     .Event("AfterOpen", &P::AfterOpen)
                                     .Event("BeforeClose", &P::BeforeClose)
                                     .Event("BeforeOpen", &P::BeforeOpen)
                                     .Event("OnDataChange", &P::OnDataChange)
                                     .Event("OnFirst", &P::OnFirst)
                                     .Event("OnGotoBookmark", &P::OnGotoBookmark)
                                     .Event("OnLast", &P::OnLast)
                                     .Event("OnMasterRecordPositionChange", &P::OnMasterRecordPositionChange)
                                     .Event("OnNext", &P::OnNext)
                                     .Event("OnPrior", &P::OnPrior)
                                     .Event("OnRecordPositionChange", &P::OnRecordPositionChange)
                                     .Event("OnTraversal", &P::OnTraversal);
  return Info;
}

// The event mask holds the record-position event, which is the one EventNotify acts on when it
// comes from the master.
TppDataPipeline::TppDataPipeline(TComponent* AOwner) : TppRelative(AOwner) {
  EventMask().Include(ciPipelineRecordPositionChange);
  PipelineMade();
}

TppDataPipeline::~TppDataPipeline() { BeforeDestruction(); }

// The bookmark list is cleared before the current-record bookmark is reset. ClearBookmarkList
// skips the current mark, so SetCurrentRecordBookmark(0) frees that mark exactly once.
void TppDataPipeline::Destroying() {
  // The bookmarks go back to the class that made them while it is still whole.
  ClearBookmarkList();
  SetCurrentRecordBookmark(0);
  FDetailPipelines.clear();
  FLinkRangeIndex.reset();
  TppRelative::Destroying();
}

// ---- opening

void TppDataPipeline::Open() {
  DoBeforeOpen();
  OpenData();
  UpdateState();
  DoAfterOpen();
}

// FState is zeroed directly. The data-change notice goes out before AfterClose, and its
// UpdateState leaves the state at 0 because the data is inactive.
void TppDataPipeline::Close() {
  DoBeforeClose();
  CloseData();
  FState = 0;
  DoOnDataChange();
  DoAfterClose();
}

// Each Do* event helper calls the user handler first and then sends the matching event notice to
// listeners.
void TppDataPipeline::DoAfterClose() {
  if (AfterClose) AfterClose(this);
  SendEventNotify(this, ciPipelineAfterClose, nullptr);
}

void TppDataPipeline::DoAfterOpen() {
  if (AfterOpen) AfterOpen(this);
  SendEventNotify(this, ciPipelineAfterOpen, nullptr);
}

void TppDataPipeline::DoBeforeClose() {
  if (BeforeClose) BeforeClose(this);
  SendEventNotify(this, ciPipelineBeforeClose, nullptr);
}

void TppDataPipeline::DoBeforeOpen() {
  if (BeforeOpen) BeforeOpen(this);
  SendEventNotify(this, ciPipelineBeforeOpen, nullptr);
}

// ---- state and notices

void TppDataPipeline::UpdateState() {
  FState = 0;
  if (HasState(csDestroying) || !GetActive()) return;
  const bool Bof = GetBOF();
  const bool Eof = GetEOF();
  if (Bof && Eof)
    FState = ppdsNoRecords;
  else
    FState = (Bof ? ppdsFirstRecord : 0) | (Eof ? ppdsLastRecord : 0);
}

// A linked pipeline that is on its last record ignores new record numbers.
void TppDataPipeline::SetRecordNo(int Value) {
  if (IsLinked() && LastRecord()) return;
  FRecordNo = Value;
}

void TppDataPipeline::SetSkipWhenNoRecords(bool Value) {
  FSkipWhenNoRecords = Value;
  DoOnDataChange();
}

// Suppressed while streaming, destroying or freeing children, and inside MoveBy (FMoving). MoveBy
// then sends a single notice from its finally block.
void TppDataPipeline::DoOnDataChange() {
  if (HasState(csReading) || HasState(csLoading) || HasState(csDestroying) || FreeingChildren() || FMoving ||
      DataChangesSuppressed())
    return;
  UpdateState();
  SendNotify(this, ppopDataChange);
  SendEventNotify(this, ciPipelineDataChange, nullptr);
  if (OnDataChange) OnDataChange(this);
}

void TppDataPipeline::DoOnTraversal() {
  if (OnTraversal) OnTraversal(this);
  SendEventNotify(this, ciPipelineTraversal, nullptr);
}

// Kept silent for a linked pipeline while InitializeTraversal resets its links, which happens
// while FLinksReady is false.
void TppDataPipeline::DoOnRecordPositionChange() {
  if (!FLinksReady && IsLinked()) return;
  if (OnRecordPositionChange) OnRecordPositionChange(this);
  SendEventNotify(this, ciPipelineRecordPositionChange, nullptr);
}

void TppDataPipeline::DoOnMasterRecordPositionChange() {
  if (OnMasterRecordPositionChange) OnMasterRecordPositionChange(this);
  SendEventNotify(this, ciPipelineMasterRecordPositionChange, nullptr);
}

// At this level, going to either end only announces a position change.
void TppDataPipeline::GotoFirstRecord() { DoOnRecordPositionChange(); }

void TppDataPipeline::GotoLastRecord() { DoOnRecordPositionChange(); }

// ---- bookmarks

bool TppDataPipeline::GotoBookmark(TppBookmark Bookmark) {
  if (!IsBookmarkValid(Bookmark)) return false;
  if (OnGotoBookmark) OnGotoBookmark(this, Bookmark);
  SendEventNotify(this, ciPipelineGotoBookmark, nullptr);
  DoOnRecordPositionChange();
  return true;
}

// Orders bookmarks by their value: A=3 and B=7 give -1, and equal values give 0.
int TppDataPipeline::CompareBookmarks(TppBookmark A, TppBookmark B) { return A < B ? -1 : (A > B ? 1 : 0); }

// Every entry is checked before the old list is cleared, so a bad entry throws and leaves the
// previous list in place.
void TppDataPipeline::SetBookmarkList(std::vector<TppBookmark> Bookmarks) {
  for (TppBookmark B : Bookmarks)
    if (!IsBookmarkValid(B)) throw EDataError(ppErrorText(ClassName(), "SetBookmarkList", SppInvalidBookmark));
  ClearBookmarkList();
  FBookmarkList = std::move(Bookmarks);
}

// The list is swapped out before freeing, so it is already empty during FreeBookmark. The
// current-record mark is skipped because SetCurrentRecordBookmark owns it.
void TppDataPipeline::ClearBookmarkList() {
  std::vector<TppBookmark> Old;
  Old.swap(FBookmarkList);
  for (TppBookmark B : Old)
    if (B != FCurrentRecordBookmark) FreeBookmark(B);
}

// 0 means no mark. The old mark is freed only when the bookmark list does not also hold it, so a
// shared mark is never freed twice.
void TppDataPipeline::SetCurrentRecordBookmark(TppBookmark Value) {
  if (Value == FCurrentRecordBookmark) return;
  if (Value != 0 && !IsBookmarkValid(Value))
    throw EDataError(ppErrorText(ClassName(), "SetCurrentRecordBookmark", SppInvalidBookmark));
  const TppBookmark Old = FCurrentRecordBookmark;
  FCurrentRecordBookmark = Value;
  if (Old != 0 && std::find(FBookmarkList.begin(), FBookmarkList.end(), Old) == FBookmarkList.end())
    FreeBookmark(Old);
}

void TppDataPipeline::GotoMarkedRecord(TppBookmark Bookmark) {
  // A mark that no longer names a record (its data changed since) cannot be stood on: the
  // traversal stops here instead of going on from the record it is on.
  if (!GotoBookmark(Bookmark)) throw EDataError(Format(SppMarkedRecordGone, {GetUserName()}));
}

// Compares the present position with the current-record mark, using -1, 0 or 1 as in
// CompareBookmarks. It returns false when the mark is not valid. The temporary bookmark is freed
// even if the compare throws.
bool TppDataPipeline::CompareWithCurrentRecordBookmark(int& Result) {
  if (!IsBookmarkValid(FCurrentRecordBookmark)) return false;
  const TppBookmark Here = GetBookmark();
  TFinally Free([&] { FreeBookmark(Here); });
  Result = CompareBookmarks(Here, FCurrentRecordBookmark);
  return true;
}

// ---- moving

void TppDataPipeline::MoveBy(int Count) {
  FMoving = true;
  TFinally Notices([this] {
    FMoving = false;
    DoOnDataChange();
    DoOnRecordPositionChange();
  });
  // A zero move at record 0 first goes to the first record.
  if (Count == 0 && FRecordNo == 0) GotoFirstRecord();
  const int Moved = std::abs(MoveDataBy(Count));
  const bool Forward = (Count > 0 && FMoveBy >= 0) || (Count <= 0 && FMoveBy < 0);
  FRecordNo += Forward ? Moved : -Moved;
}

// Returns whether a step happened. In bookmark mode with 3 marks and the count at 2, the count
// becomes 3 and FRecordNo rises without a goto, and the result is true. The next call returns
// false.
bool TppDataPipeline::StepForward() {
  if (!FBookmarkList.empty()) {
    // Bounded by the list: each step takes the next bookmark.
    if (static_cast<size_t>(FTraversalCount) >= FBookmarkList.size()) return false;
    ++FTraversalCount;
    ++FRecordNo;
    if (static_cast<size_t>(FTraversalCount) < FBookmarkList.size())
      GotoMarkedRecord(FBookmarkList[static_cast<size_t>(FTraversalCount)]);
    return true;
  }
  if (IsLinked()) return LinkedMoveBy(FMoveBy) != 0;
  const int Before = FRecordNo;
  MoveBy(FMoveBy);
  return FRecordNo != Before;
}

bool TppDataPipeline::StepBackward() {
  if (!FBookmarkList.empty()) {
    if (FTraversalCount <= 0) return false;
    --FTraversalCount;
    --FRecordNo;
    GotoMarkedRecord(FBookmarkList[static_cast<size_t>(FTraversalCount)]);
    return true;
  }
  // A linked step reports whether the data actually moved.
  if (IsLinked()) return LinkedMoveBy(-FMoveBy) != 0;
  const int Before = FRecordNo;
  MoveBy(-FMoveBy);
  return FRecordNo != Before;
}

// Skipping stops where the data stops moving too, so a range whose end lies behind the
// direction of travel cannot keep it turning.
void TppDataPipeline::SkipForward() {
  // FDataTraversed marks the range as begun, which the current-record rules in GetBOF and GetEOF
  // read.
  while (!DetailsHaveRecords() && !GetEOF()) {
    const bool Moved = StepForward();
    UpdateState();
    FDataTraversed = true;
    if (!Moved) break;
  }
}

void TppDataPipeline::SkipBackward() {
  while (!DetailsHaveRecords() && !GetBOF()) {
    const bool Moved = StepBackward();
    UpdateState();
    FDataTraversed = true;
    if (!Moved) break;
  }
}

// Resets the traversal. A linked pipeline keeps its record number. A bookmark list starts at its
// first mark. rbCurrentRecord with no mark (0) stays where the data is.
void TppDataPipeline::First() {
  FDataTraversed = false;
  FTraversalCount = 0;
  if (!IsLinked()) FRecordNo = 0;
  if (NoRecords()) return;
  if (!FBookmarkList.empty()) {
    GotoMarkedRecord(FBookmarkList[0]);
  } else {
    switch (FRangeBegin) {
      case rbFirstRecord:
        IsLinked() ? LinkedFirst() : GotoFirstRecord();
        SkipForward();
        break;
      case rbLastRecord:
        IsLinked() ? LinkedLast() : GotoLastRecord();
        SkipBackward();
        break;
      case rbCurrentRecord:
        if (FCurrentRecordBookmark != 0) GotoMarkedRecord(FCurrentRecordBookmark);
        break;
    }
  }
  // Unlinked: EOF right after placing means there are no records; otherwise the state is
  // recomputed with the first-record flag forced. Linked: the flag follows whether the details
  // have records.
  if (!IsLinked()) {
    if (GetEOF()) {
      IncludeState(ppdsNoRecords);
    } else {
      UpdateState();
      IncludeState(ppdsFirstRecord);
    }
  } else if (!NoRecords()) {
    IncludeState(DetailsHaveRecords() ? ppdsFirstRecord : ppdsNoRecords);
  }
  if (OnFirst) OnFirst(this);
  SendEventNotify(this, ciPipelineFirst, nullptr);
}

// FRecordCount becomes known the first time GetEOF reports the end, so only a count already seen
// sets the record number.
void TppDataPipeline::Last() {
  if (!IsLinked() && FRecordCount > 0) FRecordNo = FRecordCount;
  if (NoRecords()) return;
  if (!FBookmarkList.empty()) {
    GotoMarkedRecord(FBookmarkList[FBookmarkList.size() - 1]);
  } else {
    switch (FRangeEnd) {
      case reFirstRecord:
        IsLinked() ? LinkedFirst() : GotoFirstRecord();
        SkipForward();
        break;
      case reLastRecord:
        IsLinked() ? LinkedLast() : GotoLastRecord();
        SkipBackward();
        break;
      case reCurrentRecord:
        if (FCurrentRecordBookmark != 0) GotoMarkedRecord(FCurrentRecordBookmark);
        break;
      // Counting from the end re-runs First and then steps with Next until FRangeEndCount steps
      // are taken or the data ends.
      case reCount:
        First();
        while (FTraversalCount < FRangeEndCount && !GetEOF()) Next();
        break;
    }
  }
  UpdateState();
  IncludeState(ppdsLastRecord);
  if (OnLast) OnLast(this);
  SendEventNotify(this, ciPipelineLast, nullptr);
}

// In range mode the traversal count rises even when no move happens (already at EOF, or both rules
// on the current record), which lets reCount and reCurrentRecord reach their end.
void TppDataPipeline::Next() {
  if (!FBookmarkList.empty()) {
    ++FTraversalCount;
    ++FRecordNo;
    if (static_cast<size_t>(FTraversalCount) < FBookmarkList.size())
      GotoMarkedRecord(FBookmarkList[static_cast<size_t>(FTraversalCount)]);
    FDataTraversed = true;
  } else {
    if (!GetEOF() && !BothCurrentRecordRules()) IsLinked() ? (void)LinkedMoveBy(FMoveBy) : MoveBy(FMoveBy);
    FDataTraversed = true;
    ++FTraversalCount;
  }
  SkipForward();
  UpdateState();
  if (OnNext) OnNext(this);
  SendEventNotify(this, ciPipelineNext, nullptr);
}

// The mark at count-1 is visited before the count drops, so a GotoMarkedRecord that throws leaves
// FTraversalCount unchanged.
void TppDataPipeline::Prior() {
  if (!FBookmarkList.empty()) {
    if (FTraversalCount > 0) {
      --FRecordNo;
      GotoMarkedRecord(FBookmarkList[static_cast<size_t>(FTraversalCount - 1)]);
      --FTraversalCount;
    }
  } else {
    if (!GetBOF() && !BothCurrentRecordRules()) IsLinked() ? (void)LinkedMoveBy(-FMoveBy) : MoveBy(-FMoveBy);
    --FTraversalCount;
  }
  SkipBackward();
  UpdateState();
  if (OnPrior) OnPrior(this);
  SendEventNotify(this, ciPipelinePrior, nullptr);
}

// ---- the ends of the range

bool TppDataPipeline::LinkedBOF() {
  if (FMasterDataPipeline && FMasterDataPipeline->NoRecords()) return true;
  int Start;
  if (FLinkRangeIndex && FMasterDataPipeline && FLinkRangeIndex->GetRangeStart(FMasterDataPipeline->RecordNo(), Start))
    return IsDataBOF() || FNoLinkedRecords || FRecordNo < Start;
  return IsDataBOF() || FNoLinkedRecords || CompareLinkValues() < 0;
}

// Mirrors LinkedBOF: past the indexed range end, or link values above the master's. A master
// without records ends its detail at once.
bool TppDataPipeline::LinkedEOF() {
  if (FMasterDataPipeline && FMasterDataPipeline->NoRecords()) return true;
  int End;
  if (FLinkRangeIndex && FMasterDataPipeline && FLinkRangeIndex->GetRangeEnd(FMasterDataPipeline->RecordNo(), End))
    return IsDataEOF() || FNoLinkedRecords || FRecordNo > End;
  return IsDataEOF() || FNoLinkedRecords || CompareLinkValues() > 0;
}

// rbLastRecord makes the data's end the start of travel. For unlinked rbCurrentRecord before any
// step, forward travel (FMoveBy>0) is at BOF while the position is at or before the mark
// (Order<=0), and backward travel while it is at or after it.
bool TppDataPipeline::GetBOF() {
  if (!FBookmarkList.empty()) return FTraversalCount == 0;
  if (IsLinked()) {
    if (FNoLinkedRecords) return true;
    switch (FRangeBegin) {
      case rbFirstRecord: return LinkedBOF();
      case rbLastRecord: return LinkedEOF();
      case rbCurrentRecord: return !FDataTraversed;
    }
    return false;
  }
  switch (FRangeBegin) {
    case rbFirstRecord: return IsDataBOF();
    case rbLastRecord: return IsDataEOF();
    case rbCurrentRecord: {
      if (FDataTraversed) return false;
      if (FRangeEnd == reCurrentRecord || IsDataBOF()) return true;
      int Order;
      if (!CompareWithCurrentRecordBookmark(Order)) return false;
      return FMoveBy <= 0 ? Order >= 0 : Order <= 0;
    }
  }
  return false;
}

// For unlinked reCurrentRecord after a step, the end is passed once the position lies beyond the
// mark in the direction of travel. For reCount the end comes when the count is reached or the data
// runs out in that direction.
bool TppDataPipeline::GetEOF() {
  bool Eof = false;
  if (!FBookmarkList.empty()) {
    Eof = static_cast<size_t>(FTraversalCount) >= FBookmarkList.size();
  } else if (IsLinked()) {
    if (FNoLinkedRecords) return true;
    switch (FRangeEnd) {
      case reFirstRecord: return LinkedBOF();
      case reLastRecord: return LinkedEOF();
      case reCurrentRecord: return FTraversalCount == 1;
      case reCount:
        return FTraversalCount >= FRangeEndCount || (FMoveBy > 0 && LinkedEOF()) || (FMoveBy < 0 && LinkedBOF());
    }
    return false;
  } else {
    switch (FRangeEnd) {
      case reFirstRecord: Eof = IsDataBOF(); break;
      case reLastRecord: Eof = IsDataEOF(); break;
      case reCurrentRecord:
        Eof = (IsDataBOF() && IsDataEOF()) || FDataTraversed;
        if (FDataTraversed && FRangeBegin != rbCurrentRecord && !IsDataEOF()) {
          int Order;
          if (CompareWithCurrentRecordBookmark(Order)) Eof = FMoveBy <= 0 ? Order < 0 : Order > 0;
        }
        break;
      case reCount:
        Eof = FTraversalCount >= FRangeEndCount || (FMoveBy > 0 && IsDataEOF()) || (FMoveBy < 0 && IsDataBOF());
        break;
    }
  }
  // The first unlinked EOF records how many steps the range held; Last uses this to set FRecordNo.
  if (Eof && !IsLinked() && FRecordCount == -1) FRecordCount = FRecordNo;
  return Eof;
}

// ---- details

bool TppDataPipeline::DetailsHaveRecords() {
  if (FDetailPipelines.empty() || !FSkipEmptyDetails) return true;
  for (TppDataPipeline* D : FDetailPipelines)
    if (!D->NoRecords() && !(D->IsLinked() && D->CompareLinkValues() != 0)) return true;
  return false;
}

// Keeps only pipelines whose master is this one, excluding itself and duplicates. AddNotify lets a
// removed detail reach Notify, which erases it from the list.
void TppDataPipeline::BuildDetailList(const std::vector<TppDataPipeline*>& Pipelines) {
  FDetailPipelines.clear();
  for (TppDataPipeline* P : Pipelines)
    if (P && P != this && P->FMasterDataPipeline == this &&
        std::find(FDetailPipelines.begin(), FDetailPipelines.end(), P) == FDetailPipelines.end()) {
      AddNotify(P);
      FDetailPipelines.push_back(P);
    }
}

// While FLinksReady is false, going to the first record fires no position change. The finally
// block restores FLinksReady even if a reset throws. The link value vectors are sized to the link
// count with empty variants.
void TppDataPipeline::InitializeTraversal(const std::vector<TppDataPipeline*>& Pipelines) {
  FLinksReady = false;
  {
    TFinally Ready([this] { FLinksReady = true; });
    if (IsLinked()) {
      if (GetActive()) GotoFirstRecord();
      FRecordNo = 0;
      FNoLinkedRecords = false;
      FMasterLinkValues.assign(static_cast<size_t>(GetLinkCount()), Variant());
      FDetailLinkValues.assign(static_cast<size_t>(GetLinkCount()), Variant());
      EnsureLinkRangeIndex().Clear();
    }
  }
  FDataTraversed = false;
  FRecordCount = -1;
  FSkipEmptyDetails = false;
  BuildDetailList(Pipelines);
  // A single detail that sets SkipWhenNoRecords false empties the list, which turns skipping off
  // for all details.
  for (TppDataPipeline* D : FDetailPipelines)
    if (!D->SkipWhenNoRecords()) {
      FDetailPipelines.clear();  // one detail that wants its empty masters shows them all
      break;
    }
  FSkipEmptyDetails = !FDetailPipelines.empty();
}

TppDataPipeline::TTraversalState TppDataPipeline::SaveTraversalState() const {
  return {FState,          FTraversalCount,   FRecordNo,         FRecordCount,     FDataTraversed,
          FNoLinkedRecords, FSkipEmptyDetails, FDetailPipelines, FMasterLinkValues, FDetailLinkValues};
}

// Only details still listed in Alive come back, and skipping resumes only if at least one of them
// remains.
void TppDataPipeline::RestoreTraversalState(const TTraversalState& Saved, const std::vector<TppDataPipeline*>& Alive) {
  FState = Saved.State;
  FTraversalCount = Saved.TraversalCount;
  FRecordNo = Saved.RecordNo;
  FRecordCount = Saved.RecordCount;
  FDataTraversed = Saved.DataTraversed;
  FNoLinkedRecords = Saved.NoLinkedRecords;
  FMasterLinkValues = Saved.MasterLinkValues;
  FDetailLinkValues = Saved.DetailLinkValues;
  FDetailPipelines.clear();
  for (TppDataPipeline* D : Saved.Details)
    if (std::ranges::find(Alive, D) != Alive.end()) FDetailPipelines.push_back(D);
  FSkipEmptyDetails = Saved.SkipEmptyDetails && !FDetailPipelines.empty();
}

// The index is created on first use and then reused; InitializeTraversal clears it for each
// traversal.
TppLinkRangeIndex& TppDataPipeline::EnsureLinkRangeIndex() {
  if (!FLinkRangeIndex) FLinkRangeIndex = std::make_unique<TppLinkRangeIndex>();
  return *FLinkRangeIndex;
}

// ---- master

void TppDataPipeline::SetMasterDataPipeline(TppDataPipeline* Value) {
  if (Value == this) return;
  for (const TppDataPipeline* P = Value; P; P = P->FMasterDataPipeline)
    if (P == this) return;
  if (FMasterDataPipeline != Value) FreeLinks();
  if (FMasterDataPipeline) FMasterDataPipeline->RemoveEventNotify(this);
  FMasterDataPipeline = Value;
  if (Value) Value->AddEventNotify(this);
}

// Walks the whole master chain, so a master's master also counts.
bool TppDataPipeline::IsDetailOf(const TppDataPipeline* Pipeline) const {
  if (!Pipeline) return false;
  for (const TppDataPipeline* P = FMasterDataPipeline; P; P = P->FMasterDataPipeline)
    if (P == Pipeline) return true;
  return false;
}

// The stored name is used only while no master is set and the name is not empty.
void TppDataPipeline::ResolveMasterDataPipeline(const TppDataPipelineList& List) {
  if (FMasterDataPipeline || FMasterDataPipelineName.empty()) return;
  SetMasterDataPipeline(List.GetDataPipelineForName(FMasterDataPipelineName));
}

// When the master is removed, the reference is dropped, and its links are freed unless this
// pipeline is itself being destroyed. Any removed partner is also dropped from the detail list.
void TppDataPipeline::Notify(TppCommunicator* Partner, TppNotifyOperation Operation) {
  if (Operation == ppopRemove) {
    if (Partner == FMasterDataPipeline) {
      FMasterDataPipeline = nullptr;
      if (!HasState(csDestroying)) FreeLinks();
    }
    std::erase(FDetailPipelines, Partner);
  }
  TppRelative::Notify(Partner, Operation);
}

// Only a record-position change that comes from the current master becomes a master-position
// event.
void TppDataPipeline::EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) {
  TppRelative::EventNotify(Sender, EventID, Params);
  if (EventID == ciPipelineRecordPositionChange && Sender == FMasterDataPipeline && Sender)
    DoOnMasterRecordPositionChange();
}

// ---- fields by name

int TppDataPipeline::IndexOfFieldName(const std::string& Name) {
  TStringList Names;
  if (!GetFieldNames(Names)) return -1;
  return Names.IndexOf(Name);
}

// The alias is mapped to its field first. An empty or null value becomes its type's default:
// false, 0 or an empty string. Other types return the value unchanged.
Variant TppDataPipeline::GetFieldValues(const std::string& Name) {
  const std::string FieldName = GetFieldNameForAlias(Name);
  Variant V = GetFieldValue(FieldName);
  if (!V.IsEmpty() && !V.IsNull()) return V;
  switch (GetFieldDataType(FieldName)) {
    case dtBoolean: return Variant(false);
    case dtDate:
    case dtTime:
    case dtDateTime:
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLongint: return Variant(0);
    case dtChar:
    case dtString:
    case dtMemo: return Variant(std::string());
    default: return V;
  }
}

// ---- names and streams

std::string TppDataPipeline::DisplayName() const {
  if (!GetUserName().empty()) return GetUserName();
  if (!Name().empty()) return Name();
  const std::string Data = DataText();
  return Data.empty() ? ClassName() : Data;
}

// A display name "Orders" with data text "X" gives "Orders (X)". Empty data text, or data text
// equal to the name, gives the name alone.
std::string TppDataPipeline::NameAndData() const {
  const std::string Data = DataText();
  const std::string Named = DisplayName();
  return Data.empty() || Data == Named ? Named : Named + " (" + Data + ")";
}

bool TppDataPipeline::HasField(const std::string& FieldName) { return IndexOfFieldName(FieldName) >= 0; }

// Empty when there is no record key. Without key text, the 1-based record number is used, so
// Key.Record 4 reads "5". A linked record adds its master's name and each master link field with
// its current value.
std::string TppDataPipeline::RecordPlace() {
  TRecordKey Key;
  if (!GetRecordKey(Key)) return {};
  const std::string KeyText = RecordKeyText();
  std::string Place = Format(SppRecordPlace, {KeyText.empty() ? std::to_string(Key.Record + 1) : KeyText, DisplayName()});
  if (!IsLinked() || !FMasterDataPipeline) return Place;
  std::string Values;
  for (int I = 0; I < GetLinkCount(); ++I) {
    const std::string& Field = GetLinkAt(I)->MasterFieldName;
    Values += (I ? ", " : "") + Field + " = " + VarToStr(FMasterDataPipeline->GetFieldValue(Field));
  }
  return Place + " (" + FMasterDataPipeline->DisplayName() + ": " + Values + ")";
}

// While reading or loading, a name that the base did not keep as given is remembered as
// FStoredUserName.
void TppDataPipeline::SetUserName(const std::string& Value) {
  TppRelative::SetUserName(Value);
  if ((HasState(csReading) || HasState(csLoading)) && GetUserName() != Value) FStoredUserName = Value;
}

// Looks the handler name up among the root's methods, then asks Reader.OnFindMethod, whose Error
// flag set to true discards the answer. Only a std::function<void(TObject*)> is bound; otherwise
// the event is left unchanged.
void TppDataPipeline::ReadLegacyHandler(TReader& Reader, TNotifyEvent& Event) {
  const std::string Name = Reader.ReadIdent();
  std::any Code;
  if (TComponent* Root = Reader.Root())
    if (const TMethodInfo* M = Root->ClassInfo()->FindMethod(Name)) Code = M->Bind(Root);
  if (!Code.has_value() && Reader.OnFindMethod) {
    bool Error = true;
    Reader.OnFindMethod(Reader, Name, Code, Error);
    if (Error) Code.reset();
  }
  if (const auto* Fn = std::any_cast<std::function<void(TObject*)>>(&Code)) Event.SetMethod(Name, *Fn);
}

// The master's name is written when it differs from the ancestor's or, with no ancestor, whenever
// a master is set. The three older properties below are only read: they never have data to write
// and their writers are empty.
void TppDataPipeline::DefineProperties(TFiler* Filer) {
  TppRelative::DefineProperties(Filer);
  auto MasterName = [](const TPersistent* P) {
    const auto* D = dynamic_cast<const TppDataPipeline*>(P);
    return D && D->FMasterDataPipeline ? D->FMasterDataPipeline->Name() : std::string();
  };
  const bool HasData = Filer->Ancestor() ? MasterName(Filer->Ancestor()) != MasterName(this)
                                         : FMasterDataPipeline != nullptr;
  Filer->DefineProperty(
      "MasterDataPipelineName", [this](TReader& R) { FMasterDataPipelineName = R.ReadString(); },
      [this, MasterName](TWriter& W) { W.WriteString(MasterName(this)); }, HasData);
  // Older streams: the handlers of the events now called AfterClose and AfterOpen, and the master
  // as a reference (peeked into the master's name by ReadState, skipped here).
  Filer->DefineProperty(
      "OnClose", [this](TReader& R) { ReadLegacyHandler(R, AfterClose); }, [](TWriter&) {}, false);
  Filer->DefineProperty(
      "OnOpen", [this](TReader& R) { ReadLegacyHandler(R, AfterOpen); }, [](TWriter&) {}, false);
  Filer->DefineProperty(
      "MasterDataPipeline", [](TReader& R) { R.SkipValue(); }, [](TWriter&) {}, false);
}

// The older master reference is peeked as an identifier before the base read, because
// DefineProperties skips that value.
void TppDataPipeline::ReadState(TReader& Reader) {
  const std::string Legacy = TppHReaderUtils::PeekIdentProperty(Reader, "MasterDataPipeline");
  if (!Legacy.empty()) FMasterDataPipelineName = Legacy;
  TppRelative::ReadState(Reader);
}
