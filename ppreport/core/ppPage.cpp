/*
 * Holds one generated page as a component whose children are its draw commands, and keeps side
 * lists of the clickable and updateable commands. Restore points record a page's properties and
 * command count, and copy the commands only just before the page would change them. Every path
 * that removes, clears, redraws or inserts before the end first calls PreserveRestorePoints.
 * TppPageRequest decides which generated pages a device wants and when that request is done. The
 * stream functions read a page and admit only draw commands, plus outline nodes under the outline
 * command.
 */
#include "ppreport/core/ppPage.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/ClassesConsts.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppOutlineDrawCommand.h"
#include "ppreport/core/ppOutlineNode.h"

namespace {
// The outline command is found through the class registry under this name, and any command whose
// class is registered under it or descends from it counts.
constexpr char OutlineCommandClass[] = "TppOutlineDrawCommand";

// Whether a class of the command's line bears the outline command's name: only then can it be of
// the class registered under that name, and the registry (a search under its lock) is asked.
bool MayBeOutlineCommand(const TppDrawCommand& Command) {
  // A walk up the command's own class chain comparing names, so commands with no such name never
  // reach the registry lookup.
  for (const TClassInfo* C = Command.ClassInfo(); C; C = C->Parent)
    if (std::strcmp(C->Name, OutlineCommandClass) == 0) return true;
  return false;
}
}  // namespace

// ---- the page

const TClassInfo& TppPage::StaticClassInfo() {
  using P = TppPage;
  static const TClassInfo Info = TClassDef<P>("TppPage", &TppRelative::StaticClassInfo())
                                     .Prop("AbsolutePageCount", &P::AbsolutePageCount, &P::SetAbsolutePageCount)
                                     .Default(0)
                                     .Prop("AbsolutePageNo", &P::AbsolutePageNo, &P::SetAbsolutePageNo)
                                     .Default(0)
                                     .Prop("Calculation", &P::Calculation, &P::SetCalculation)
                                     .Default(0)
                                     .Prop("Color", &P::Color, &P::SetColor)
                                     .Default(clWhite)
                                     .Prop("ControlGroupBreakNo", &P::ControlGroupBreakNo, &P::SetControlGroupBreakNo)
                                     .Default(0)
                                     .Prop("DocumentName", &P::DocumentName, &P::SetDocumentName)
                                     .Prop("Final", &P::Final, &P::SetFinal)
                                     .Default(0)
                                     .Prop("FirstPage", &P::FirstPage, &P::SetFirstPage)
                                     .Default(0)
                                     .Prop("LanguageIndex", &P::LanguageIndex, &P::SetLanguageIndex)
                                     .Default(0)
                                     .Prop("LastPage", &P::LastPage, &P::SetLastPage)
                                     .Default(0)
                                     .Prop("PageCount", &P::PageCount, &P::SetPageCount)
                                     .Default(0)
                                     .Prop("PageNo", &P::PageNo, &P::SetPageNo)
                                     .Default(0)
                                     .Prop("PassSetting", &P::PassSetting, &P::SetPassSetting)
                                     .NoDefault()
                                     .Prop("PrintDateTime", &P::PrintDateTime, &P::SetPrintDateTime)
                                     .AsFloat(TFloatType::Date)
                                     .Prop("PrinterSetup", &P::PrinterSetup, &P::SetPrinterSetup);
  return Info;
}

TppPage::TppPage(TComponent* AOwner) : TppRelative(AOwner), FPrinterSetup(std::make_unique<TppPrinterSetup>(this)) {}

TppPage::~TppPage() { BeforeDestruction(); }

// Restore points copy the commands before they are freed, and the producer's free notification is
// removed last.
void TppPage::Destroying() {
  PreserveRestorePoints();
  ClearDrawCommands();
  SetProducer(nullptr);
  TppRelative::Destroying();
}

void TppPage::SetPrinterSetup(const TppPrinterSetup* Value) {
  if (Value) FPrinterSetup->CopySettings(*Value);
}

void TppPage::SetProducer(TComponent* Value) {
  // Setting the same producer or the page itself does nothing.
  if (Value == FProducer || Value == this) return;
  if (FProducer) RemoveFreeNotification(FProducer);
  // A page being destroyed links no new producer, so it registers no notification it could not
  // remove.
  FProducer = HasState(csDestroying) ? nullptr : Value;
  if (FProducer) FreeNotification(FProducer);
}

void TppPage::Notification(TComponent* AComponent, TOperation Operation) {
  TppRelative::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FProducer) FProducer = nullptr;
}

// ---- draw commands

void TppPage::AddDrawCommand(TppDrawCommand* DrawCommand) {
  // A command already on this page is ignored, so it is never listed twice.
  if (!DrawCommand || DrawCommand->Page() == this) return;
  // A second outline command throws before the page or the command has changed.
  if (const TClassInfo* Outline = MayBeOutlineCommand(*DrawCommand) ? GetClass(OutlineCommandClass) : nullptr)
    if (DrawCommand->InheritsFrom(*Outline) && FindDrawCommand(*Outline))
      throw EOutlineError(ppErrorText("TppPage", "AddDrawCommand", SppSecondOutlineCommand));
  // Moving from another page removes it there first, which lets that page's restore points copy
  // it.
  if (TppPage* Old = DrawCommand->Page()) Old->RemoveDrawCommand(DrawCommand);
  DrawCommand->LinkPage(this);
  // These flags are read once here; for streamed commands Loaded rebuilds both lists.
  if (DrawCommand->IsUpdateable()) FUpdateables.push_back(DrawCommand);
  if (DrawCommand->Clickable()) FClickables.push_back(DrawCommand);
  // The page takes ownership, so freeing the page frees the command.
  if (DrawCommand->Owner() != this) {
    if (TComponent* OldOwner = DrawCommand->Owner()) OldOwner->RemoveComponent(DrawCommand);
    InsertComponent(DrawCommand);
  }
}

void TppPage::RemoveDrawCommand(TppDrawCommand* DrawCommand) {
  if (!DrawCommand || DrawCommand->Page() != this) return;
  // Restore points hold the first FCount commands by position, so they copy before one goes.
  PreserveRestorePoints();
  DrawCommand->LinkPage(nullptr);
  std::erase(FClickables, DrawCommand);
  std::erase(FUpdateables, DrawCommand);
  // During destruction the component list is left to the page's own teardown.
  if (DrawCommand->Owner() == this && !HasState(csDestroying)) RemoveComponent(DrawCommand);
}

void TppPage::ClearDrawCommands() {
  PreserveRestorePoints();
  FreeChildren();
}

void TppPage::PreserveRestorePoints() {
  // Each point copies and leaves: the list empties, and a later change costs nothing.
  while (!FRestorePoints.empty()) FRestorePoints.back()->CopyCommands();
}

TppDrawCommand* TppPage::GetDrawCommand(int Index) const { return static_cast<TppDrawCommand*>(GetChild(Index)); }

void TppPage::InsertChild(int Index, TppRelative* Child) {
  if (Child && !dynamic_cast<TppDrawCommand*>(Child)) {
    // Reading a stream gets EReadError so the load fails as a read error; other callers get the
    // report error type.
    const std::string Text = SppPageChildNotDrawCommand + Child->ClassName() + ".";
    if (HasState(csReading) || HasState(csLoading) || Child->HasState(csReading) || Child->HasState(csLoading))
      throw EReadError(Text);
    throw ETalvorError(ppErrorText("TppPage", "InsertChild", Text));
  }
  // An append leaves the first commands where restore points expect them. An insert before the end
  // shifts them: a point holding 3 commands would otherwise later copy the new one in place of the
  // third.
  if (Index < GetChildCount()) PreserveRestorePoints();
  TppRelative::InsertChild(Index, Child);
}

TppDrawCommand* TppPage::GetClickable(int Index) const {
  // Out of range gives null rather than throwing.
  if (Index < 0 || Index >= GetClickableCount()) return nullptr;
  return FClickables[static_cast<size_t>(Index)];
}

void TppPage::RedrawUpdateables(TppDevice* Device) {
  // A redraw may change the commands, so restore points copy first.
  PreserveRestorePoints();
  // A redraw may add or remove commands: walk a copy, skipping those that left.
  const std::vector<TppDrawCommand*> Commands = FUpdateables;
  for (TppDrawCommand* C : Commands) {
    if (std::find(FUpdateables.begin(), FUpdateables.end(), C) == FUpdateables.end()) continue;
    // Only commands with a pending update are redrawn, and only when a device is given.
    if (C->IsUpdatePending() && Device) Device->RedrawDrawCommand(C);
  }
}

// Returns the first command in child order whose class is Class or descends from it.
TppDrawCommand* TppPage::FindDrawCommand(const TClassInfo& Class) const {
  for (int I = 0; I < GetChildCount(); ++I)
    if (TppDrawCommand* C = GetDrawCommand(I); C && C->InheritsFrom(Class)) return C;
  return nullptr;
}

TppDrawCommand* TppPage::GetOutlineDrawCommand() const {
  // Null when no class is registered under the outline name.
  const TClassInfo* Outline = GetClass(OutlineCommandClass);
  return Outline ? FindDrawCommand(*Outline) : nullptr;
}

std::string TppPage::GetPageNoText() const { return LanguageString(18) + " " + IntToStr(FAbsolutePageNo); }

std::string TppPage::GetPageOfPagesText() const {
  return GetPageNoText() + " " + LanguageString(16) + " " + IntToStr(FAbsolutePageCount);
}

// Clears the commands and counters; colour, first-page flag, printer setup, pass setting, print
// time and producer are kept.
void TppPage::Reset() {
  ClearDrawCommands();
  FAbsolutePageNo = FAbsolutePageCount = FControlGroupBreakNo = FLanguageIndex = FPageCount = FPageNo = 0;
  FCalculation = FFinal = FLastPage = false;
  FDocumentName.clear();
}

void TppPage::Assign(const TPersistent* Source) {
  const auto* S = dynamic_cast<const TppPage*>(Source);
  if (!S) {
    TppRelative::Assign(Source);
    return;
  }
  // Properties first, then the commands are replaced by copies of all of the source's commands.
  AssignProperties(*S);
  ClearDrawCommands();
  CopyDrawCommands(*S, S->GetChildCount());
}

void TppPage::AssignProperties(const TppPage& Source) {
  const TppPage* S = &Source;
  FAbsolutePageNo = S->FAbsolutePageNo;
  FAbsolutePageCount = S->FAbsolutePageCount;
  FPageNo = S->FPageNo;
  FPageCount = S->FPageCount;
  FControlGroupBreakNo = S->FControlGroupBreakNo;
  FCalculation = S->FCalculation;
  FFinal = S->FFinal;
  FFirstPage = S->FFirstPage;
  FLastPage = S->FLastPage;
  FColor = S->FColor;
  FDocumentName = S->FDocumentName;
  FLanguageIndex = S->FLanguageIndex;
  FPassSetting = S->FPassSetting;
  FPrintDateTime = S->FPrintDateTime;
  // Goes through SetProducer so the free notification follows the new producer.
  SetProducer(S->FProducer);
  FPrinterSetup->CopySettings(*S->FPrinterSetup);
}

// Copies the first Count commands of Source in order; a class with no factory, or whose factory
// gives no draw command, is skipped.
void TppPage::CopyDrawCommands(const TppPage& Source, int Count) {
  for (int I = 0; I < Count; ++I) {
    const TppDrawCommand* From = Source.GetDrawCommand(I);
    if (!From || !From->ClassInfo()->Create) continue;
    // Owned by this page from the start, so a failing copy is freed with it.
    auto* To = dynamic_cast<TppDrawCommand*>(From->ClassInfo()->Create(this));
    if (!To) continue;
    // Assign before SetPage, so the command's clickable and updateable answers are read once its
    // fields are set.
    To->Assign(From);
    To->SetPage(this);
  }
}

// ---- the restore point

TppPageRestorePoint::TppPageRestorePoint() : FState(std::make_unique<TppPage>(nullptr)) {}

// Leaving the page's list on destruction keeps the page from calling a freed point.
TppPageRestorePoint::~TppPageRestorePoint() { Detach(); }

void TppPageRestorePoint::Take(TppPage& Page) {
  // Any earlier state is dropped; commands are copied only when the page is about to change them.
  Release();
  FState->AssignProperties(Page);
  FCount = Page.GetDrawCommandCount();
  FPage = &Page;
  Page.FRestorePoints.push_back(this);
}

void TppPageRestorePoint::Restore(TppPage& Target) {
  // Copies first when still attached, so restoring into the same page reads its commands before
  // Assign clears them.
  CopyCommands();
  // Assign clears Target and copies both the properties and the commands from the saved state.
  Target.Assign(FState.get());
}

void TppPageRestorePoint::Release() {
  Detach();
  FState->ClearDrawCommands();
}

void TppPageRestorePoint::CopyCommands() {
  if (!FPage) return;
  TppPage& Page = *FPage;
  // Leaving the list before copying is what lets PreserveRestorePoints' loop move on.
  Detach();
  FState->CopyDrawCommands(Page, FCount);
}

void TppPageRestorePoint::Detach() {
  if (!FPage) return;
  std::erase(FPage->FRestorePoints, this);
  FPage = nullptr;
}

void TppPage::Loaded() {
  // A command read from a stream joins the page before its class is whole and its properties are
  // read: what it answers is known only now.
  FClickables.clear();
  FUpdateables.clear();
  for (int I = 0; I < GetDrawCommandCount(); ++I)
    if (TppDrawCommand* C = GetDrawCommand(I)) {
      if (C->IsUpdateable()) FUpdateables.push_back(C);
      if (C->Clickable()) FClickables.push_back(C);
    }
  FPrinterSetup->Changed();
  TppRelative::Loaded();
}

// ---- the page request

const TClassInfo& TppPageRequest::StaticClassInfo() {
  using R = TppPageRequest;
  static const TClassInfo Info = TClassDef<R>("TppPageRequest", &TPersistent::StaticClassInfo())
                                     .Prop("PageList", &R::PageList, &R::SetPageList)
                                     .Prop("PageRange", &R::PageRange, &R::SetPageRange)
                                     .Default(prAll)
                                     .Prop("PageRequested", &R::PageRequested, &R::SetPageRequested)
                                     .Default(1)
                                     .Prop("PageSetting", &R::PageSetting, &R::SetPageSetting)
                                     .Default(psAll);
  return Info;
}

TppPageRequest::TppPageRequest() : FPageList(std::make_unique<TStringList>()) {}

TppPageRequest::~TppPageRequest() = default;

namespace {
// The page an entry names (plain or "%8d"), 0 when it names none.
int ListPage(const std::string& Entry) { return static_cast<int>(StrToIntDef(Trim(Entry), 0)); }

// The one page a single-page or first-page request wants.
int WantedPage(const TppPageRequest& R) { return R.PageSetting() == psFirstPage ? 1 : R.PageRequested(); }
}  // namespace

void TppPageRequest::SetPageList(const TStrings* List) {
  // A null list leaves the current list unchanged.
  if (!List) return;
  FPageList->Assign(List);
  // Completion is told by the last entry, so the list is kept in page order.
  FPageList->CustomSort([](TStringList& L, int A, int B) {
    const int PA = ListPage(L.Get(A)), PB = ListPage(L.Get(B));
    return PA < PB ? -1 : PA > PB ? 1 : 0;
  });
}

void TppPageRequest::SetPageRangeBounds(int From, int To) {
  FPageSetting = psPageRange;
  // Bounds given backwards are swapped: (9, 4) becomes 4 to 9.
  FRangeFrom = std::min(From, To);
  FRangeTo = std::max(From, To);
}

int TppPageRequest::IndexOfListPage(int Page) const {
  for (int I = 0; I < FPageList->Count(); ++I)
    if (ListPage(FPageList->Get(I)) == Page) return I;
  return -1;
}

void TppPageRequest::AddListPage(int Page) {
  // Duplicates are refused. Otherwise the entry goes before the first larger page: adding 7 to 2,
  // 5, 9 stops at index 2 and gives 2, 5, 7, 9.
  if (IndexOfListPage(Page) >= 0) return;
  int At = 0;
  while (At < FPageList->Count() && ListPage(FPageList->Get(At)) < Page) ++At;
  FPageList->Insert(At, IntToStr(Page));
}

void TppPageRequest::Reset() {
  FPageList->Clear();
  FPageSetting = psAll;
  FPageRange = prAll;
  FPageRequested = 1;
  FRangeFrom = FRangeTo = 1;
}

void TppPageRequest::Assign(const TPersistent* Source) {
  const auto* S = dynamic_cast<const TppPageRequest*>(Source);
  // A source that is no page request is ignored; nothing reaches the base class.
  if (!S) return;
  FPageList->Assign(S->FPageList.get());
  FPageRequested = S->FPageRequested;
  FPageSetting = S->FPageSetting;
  FPageRange = S->FPageRange;
  FRangeFrom = S->FRangeFrom;
  FRangeTo = S->FRangeTo;
}

bool TppPageRequest::IsRequestedPage(const TppPage& Page) {
  const int No = Page.AbsolutePageNo();
  bool Wanted = false;
  switch (FPageSetting) {
    case psAll: Wanted = true; break;
    case psPageList: Wanted = IndexOfListPage(No) >= 0; break;
    // Not const, because a single-page request is clamped as pages arrive. Asking for page 50 when
    // the last page is 12 turns the request into page 12. Asking for 0 becomes 1 when page 1
    // arrives.
    case psSinglePage:
      // A page beyond the end is the last page; one before the start the first.
      if (Page.LastPage() && Page.AbsolutePageCount() < FPageRequested)
        FPageRequested = Page.AbsolutePageCount();
      else if (FPageRequested < 1 && No == 1)
        FPageRequested = 1;
      Wanted = No == FPageRequested;
      break;
    case psFirstPage: Wanted = Page.FirstPage(); break;
    case psLastPage: Wanted = Page.LastPage(); break;
    case psPageRange: Wanted = No >= FRangeFrom && No <= FRangeTo; break;
  }
  // Odd or even filtering runs after the setting: page 3 under prEvenPages is refused.
  if (Wanted && FPageRange == prOddPages) Wanted = No % 2 != 0;
  if (Wanted && FPageRange == prEvenPages) Wanted = No % 2 == 0;
  return Wanted;
}

bool TppPageRequest::IsLastRequestedPage(const TppPage& Page) const {
  switch (FPageSetting) {
    case psAll:
    case psLastPage: return Page.LastPage();
    case psPageList:
      // As for a range: pages listed beyond the end never come, the last page ends the request.
      return Page.LastPage() ||
             (FPageList->Count() > 0 && ListPage(FPageList->Get(FPageList->Count() - 1)) == Page.AbsolutePageNo());
    case psSinglePage: return Page.AbsolutePageNo() == FPageRequested;
    case psFirstPage: return Page.FirstPage();
    // Also ends at the report's last page when the range runs past it.
    case psPageRange: return Page.AbsolutePageNo() >= FRangeTo || Page.LastPage();
  }
  return false;
}

void TppPageRequest::Merge(const TppPageRequest& Other) {
  // Any other request of more than one page widens this one to every page.
  const bool OtherOnePage = Other.FPageSetting == psSinglePage || Other.FPageSetting == psFirstPage;
  if (!OtherOnePage) {
    FPageSetting = psAll;
    return;
  }
  const int Wanted = WantedPage(Other);
  // Two different single pages become a list of both: page 3 merged with a first-page request
  // gives 1, 3. Own is taken before the setting changes, since WantedPage reads it.
  if ((FPageSetting == psSinglePage || FPageSetting == psFirstPage) && WantedPage(*this) != Wanted) {
    const int Own = WantedPage(*this);
    FPageSetting = psPageList;
    AddListPage(Own);
    AddListPage(Wanted);
  } else if (FPageSetting == psPageList) {
    AddListPage(Wanted);
  } else if (FPageSetting == psPageRange && (Wanted < FRangeFrom || Wanted > FRangeTo)) {
    // A page outside the range: the union is every page, each device keeps its own.
    FPageSetting = psAll;
  }
}

void TppPageRequest::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // The range bounds are written only under psPageRange.
  const bool Range = FPageSetting == psPageRange;
  Filer->DefineProperty(
      "RangeFrom", [this](TReader& R) { FRangeFrom = R.ReadInteger(); },
      [this](TWriter& W) { W.WriteInteger(FRangeFrom); }, Range);
  Filer->DefineProperty(
      "RangeTo", [this](TReader& R) { FRangeTo = R.ReadInteger(); }, [this](TWriter& W) { W.WriteInteger(FRangeTo); },
      Range);
}

std::string ppPageStreamRootClass(TStream& Bytes) {
  const int64_t Start = Bytes.Position();
  std::string RootClass;
  {
    TReader R(Bytes);
    R.ReadSignature();
    uint8_t Flags = 0;
    int ChildPos = 0;
    R.ReadPrefix(Flags, ChildPos);
    RootClass = R.ReadStr();
  }
  // Rewinding lets the caller read the whole stream from where it stood.
  Bytes.SetPosition(Start);
  return RootClass;
}

std::unique_ptr<TppPage, TComponentDeleter> ppReadPageStream(TStream& Bytes) {
  const std::string RootClass = ppPageStreamRootClass(Bytes);
  const TClassInfo* Class = GetClass(RootClass);
  // An unknown or non-page root class fails before any component is made.
  if (!Class || !Class->InheritsFrom(&TppPage::StaticClassInfo()))
    throw EReadError(SppPageChildNotDrawCommand + RootClass + ".");
  TReader R(Bytes);
  // Every component read is checked: draw commands are allowed anywhere, and outline nodes only
  // below an outline command or another outline node.
  R.OnCreateComponent = [](TReader& Reader, const TClassInfo& Info, TComponent*&) {
    // The outline's draw command carries the outline tree as its children.
    const TComponent* Parent = Reader.Parent();
    const bool InOutline =
        Parent && (dynamic_cast<const TppOutlineDrawCommand*>(Parent) || dynamic_cast<const TppOutlineNode*>(Parent));
    if (!Info.InheritsFrom(&TppDrawCommand::StaticClassInfo()) &&
        !(InOutline && Info.InheritsFrom(&TppOutlineNode::StaticClassInfo())))
      throw EReadError(SppPageChildNotDrawCommand + std::string(Info.Name) + ".");
  };
  // Held by the owning pointer, so the root is freed if it turns out not to be a page.
  std::unique_ptr<TComponent, TComponentDeleter> Root(R.ReadRootComponent(nullptr));
  auto* Page = dynamic_cast<TppPage*>(Root.get());
  if (!Page) throw EReadError(SppPageChildNotDrawCommand + std::string(Root ? Root->ClassInfo()->Name : "nil") + ".");
  // Ownership passes from the generic pointer to the page pointer without freeing.
  Root.release();
  return std::unique_ptr<TppPage, TComponentDeleter>(Page);
}
