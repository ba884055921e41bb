// The report classes' published properties, older stream properties, copies and conversions.
#include <any>

#include "platform/classes/Filer.h"
#include "ppreport/core/ppAutoSearch.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppCache.h"
#include "ppreport/core/ppParameter.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppUtils.h"
#include "ppreport/generation/ppChildReport.h"
#include "ppreport/generation/ppReport.h"

namespace {
// Versions whose streams the report converts.
constexpr int ppVersionOrientationInSetup = 1270;
// Streams older than this carried RowSpacing as a report property; ConvertFromVersion moves the
// value that DefineProperties read onto the detail band.
constexpr int ppVersionRowSpacing = 3000;
// Reports read from streams older than this get their outline turned off in ConvertFromVersion.
constexpr int ppVersionOutline = 6100;

// A property of older streams that is read and forgotten.
void DropOnRead(TFiler* Filer, const char* Name) {
  // The reader skips the value so the stream stays in step. With no writer and HasData false, the
  // property is never written back.
  Filer->DefineProperty(Name, [](TReader& R) { R.SkipValue(); }, nullptr, false);
}

// The identifier read, or empty when the value is of another kind (skipped).
std::string ReadIdentOrSkip(TReader& R) {
  // A value of any other kind, such as a string or an integer, is skipped rather than read, so the
  // next property still starts at the right place.
  if (R.NextValue() != vaIdent) {
    R.SkipValue();
    return {};
  }
  return R.ReadIdent();
}
}  // namespace

void TppReport::DefineProperties(TFiler* Filer) {
  TppBandedReport::DefineProperties(Filer);
  // These four older properties are read and dropped; nothing keeps their values.
  for (const char* Name : {"AllowPrintCancel", "PreviewPages", "SuppressFormFeed", "Viewer"}) DropOnRead(Filer, Name);
  Filer->DefineProperty("DataSource", [this](TReader& R) { FDataSourceName = ReadIdentOrSkip(R); }, nullptr, false);
  // Only the identifier poLandscape gives landscape; any other identifier, or a value that is not
  // an identifier, leaves FLandscape false.
  Filer->DefineProperty(
      "Orientation", [this](TReader& R) { FLandscape = ReadIdentOrSkip(R) == "poLandscape"; }, nullptr, false);
  // The older NoDataPages value becomes the report's page limit.
  Filer->DefineProperty("NoDataPages", [this](TReader& R) { SetPageLimit(R.ReadInteger()); }, nullptr, false);
  // The value is only kept here; ConvertFromVersion applies it to the detail band.
  Filer->DefineProperty("RowSpacing", [this](TReader& R) { FRowSpacing = R.ReadSingle(); }, nullptr, false);
  Filer->DefineProperty(
      "OnAutoSearchDialogCreate",
      [this](TReader& R) {
        // The older OnAutoSearchDialogCreate handler is bound to BeforeAutoSearchDialogCreate. It
        // is first looked up by name on the reader's root, and taken only when its code holds a
        // std::function<void(TObject*)>.
        const std::string Name = ReadIdentOrSkip(R);
        if (Name.empty()) return;
        if (TComponent* Root = R.Root()) {
          const TMethod M = MethodByName(Root, Name);
          if (M.Assigned()) {
            if (const auto* Code = std::any_cast<std::function<void(TObject*)>>(&M.Code)) {
              BeforeAutoSearchDialogCreate.SetMethod(M.Name, *Code);
              return;
            }
          }
        }
        // Failing that, the reader's OnFindMethod hook is asked. Without a hook the handler is
        // dropped.
        if (!R.OnFindMethod) return;
        std::any Code;
        // The Error flag the hook returns is not read. Only whether Code ends up holding the right
        // function type decides whether the handler is set.
        bool Error = true;
        R.OnFindMethod(R, Name, Code, Error);
        if (const auto* Fn = std::any_cast<std::function<void(TObject*)>>(&Code))
          BeforeAutoSearchDialogCreate.SetMethod(Name, *Fn);
      },
      nullptr, false);
}

void TppReport::Transfer(TPersistent* Source) {
  TppBandedReport::Transfer(Source);
  auto* S = dynamic_cast<TppReport*>(Source);
  // A source that is not a TppReport, or is this report itself, gets only the banded report's
  // transfer.
  if (!S || S == this) return;
  // Page states cached for the old definition are emptied before the source's settings come over.
  FCacheManager->Reset();
  FCachePages = S->FCachePages;
  SetShowAutoSearchDialog(S->ShowAutoSearchDialog());
  OnPageRequest = S->OnPageRequest;
  AfterAutoSearchDialogCreate = S->AfterAutoSearchDialogCreate;
  AfterOpenDataPipelines = S->AfterOpenDataPipelines;
  BeforeAutoSearchDialogCreate = S->BeforeAutoSearchDialogCreate;
  BeforeOpenDataPipelines = S->BeforeOpenDataPipelines;
  OnAutoSearchDialogClose = S->OnAutoSearchDialogClose;
  OnGetAutoSearchValues = S->OnGetAutoSearchValues;
  OnInitializeParameters = S->OnInitializeParameters;
  OnOutlineNodeCreate = S->OnOutlineNodeCreate;
  ChildReportLoadedHook = S->ChildReportLoadedHook;
  FDataSourceName = S->FDataSourceName;
  FOutlineSettings->Assign(S->FOutlineSettings.get());
  // The criteria are the report's children as its bands are: they move with the definition.
  for (TppAutoSearchField* F : std::vector<TppAutoSearchField*>(FAutoSearchFields)) F->Free();
  // Each source criterion is re-parented to this report and, when the owners differ, given this
  // report's owner, so the criteria leave the source.
  for (TppAutoSearchField* F : std::vector<TppAutoSearchField*>(S->FAutoSearchFields)) {
    F->SetParent(this);
    if (Owner() && F->Owner() != Owner()) F->ChangeOwner(Owner());
  }
  // The parameter list moves the same way. When the source has none, this report keeps its own.
  if (S->FParameters) {
    TppParameterList* P = S->FParameters;
    P->SetParent(this);
    if (Owner() && P->Owner() != Owner()) P->ChangeOwner(Owner());
  }
}

void TppReport::ConvertFromVersion(int Version) {
  TppBandedReport::ConvertFromVersion(Version);
  // Before this version the orientation was a report property, read into FLandscape by
  // DefineProperties; here it moves into the printer setup.
  if (Version < ppVersionOrientationInSetup) PrinterSetup()->SetOrientation(FLandscape ? poLandscape : poPortrait);
  // For example, a stream of version 2000 with a RowSpacing of 5000 gives the detail band a bottom
  // offset of 5000. A zero spacing, or a report without a detail band, changes nothing.
  if (Version < ppVersionRowSpacing && FRowSpacing != 0)
    if (TppBand* Detail = FindBand(btDetail)) Detail->SetBottomOffset(FRowSpacing);
  if (Version < ppVersionOutline) FOutlineSettings->SetEnabled(false);
}

const TClassInfo& TppBandedReport::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassDef<TppBandedReport> D("TppBandedReport", &TppCustomReport::StaticClassInfo());
    // The banded report publishes the producer's properties plus its two events; TppReport's class
    // record adds its own on top.
    PublishProducerProperties(D);
    D.Event("OnPageRequest", &TppBandedReport::OnPageRequest)
        .Event("OnAssignPreviewFormSettings", &TppBandedReport::OnAssignPreviewFormSettings);
    return TClassInfo(D);
  }();
  return Info;
}

const TClassInfo& TppReport::StaticClassInfo() {
  using R = TppReport;
  // CachePages is not written while it equals its default of 0. ParametersEditor is never written,
  // because Stored(false).
  static const TClassInfo Info =
      TClassDef<R>("TppReport", &TppBandedReport::StaticClassInfo())
          .Prop("CachePages", &R::CachePages, &R::SetCachePages)
          .Default(0)
          .Prop("OutlineSettings", &R::OutlineSettings, &R::SetOutlineSettings)
          .Prop("ParametersEditor", &R::ParametersEditor, &R::SetParametersEditor)
          .Stored(false)
          .Event("AfterAutoSearchDialogCreate", &R::AfterAutoSearchDialogCreate)
          .Event("AfterOpenDataPipelines", &R::AfterOpenDataPipelines)
          .Event("BeforeAutoSearchDialogCreate", &R::BeforeAutoSearchDialogCreate)
          .Event("BeforeOpenDataPipelines", &R::BeforeOpenDataPipelines)
          .Event("OnAutoSearchDialogClose", &R::OnAutoSearchDialogClose)
          .Event("OnGetAutoSearchValues", &R::OnGetAutoSearchValues)
          .Event("OnInitializeParameters", &R::OnInitializeParameters)
          .Event("OnOutlineNodeCreate", &R::OnOutlineNodeCreate);
  return Info;
}

const TClassInfo& TppChildReport::StaticClassInfo() {
  // A child report publishes nothing beyond what the banded report does.
  static const TClassInfo Info = TClassDef<TppChildReport>("TppChildReport", &TppBandedReport::StaticClassInfo());
  return Info;
}
