/*
 * Implements the page style band: it chooses the pages it prints on from its page setting, places
 * itself at the top margin whatever the print position, and afterwards puts the engine's print
 * position back. While the report generates, every setter does nothing. CalcBandPrintPosition
 * saves the position that CompleteGeneration restores, so the two must run in that order.
 */
#include "ppreport/generation/ppPageStyle.h"

#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppEngine.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppUnits.h"
#include "ppreport/core/ppUtils.h"
#include "ppreport/generation/ppCompUtils.h"
#include "platform/rtl/SysUtils.h"

TppPageStyle::TppPageStyle(TComponent* AOwner) : TppBasicBand(AOwner) {
  ChangeHeight(13229);
  SetUserName("PageStyle");
}

TppPageStyle::~TppPageStyle() { BeforeDestruction(); }

std::string TppPageStyle::GetDefaultCaption() const { return LanguageString(691); }

// Generated and drawn first while printing; listed after every other band at design time.
std::string TppPageStyle::GetBandSortKey() const {
  return ppBandSortKey(ppReportGenerating(Report()) ? 0 : 10);
}

bool TppPageStyle::Changeable() const { return !ppReportGenerating(Report()); }

// Announces the change, then resets the band.
void TppPageStyle::Changed() {
  PropertyChanged();
  Reset();
}

void TppPageStyle::SetPageSetting(TppPageSettingType Value) {
  if (!Changeable() || Value == FPageSetting) return;
  FPageSetting = Value;
  Changed();
}

void TppPageStyle::SetPageList(const TStrings* Value) {
  if (!Changeable()) return;
  FPageList.Assign(Value);
  Changed();
}

void TppPageStyle::SetValidPages(const std::string& Value) {
  if (!Changeable() || Value == FValidPages) return;
  if (IsReading()) {  // the stored list and setting come with it
    FValidPages = Value;
    return;
  }
  // A valid text replaces the stored list and switches the setting to the page list, so ValidPages
  // overrides any earlier setting.
  TStringList Pages;
  ParsePageList(Value, Pages, false);  // a bad list raises and changes nothing
  FValidPages = Value;
  FPageList.Assign(&Pages);
  FPageSetting = psPageList;
  Changed();
}

void TppPageStyle::SetSinglePage(int32_t Value) {
  if (!Changeable() || Value == FSinglePage) return;
  FSinglePage = Value;
  Changed();
}

void TppPageStyle::SetStartPage(int32_t Value) {
  if (!Changeable() || Value == FStartPage) return;
  FStartPage = Value;
  Changed();
}

void TppPageStyle::SetEndPage(int32_t Value) {
  if (!Changeable() || Value == FEndPage) return;
  FEndPage = Value;
  Changed();
}

bool TppPageStyle::PrintsOnPage(int PageNo) const {
  switch (FPageSetting) {
    case psAll: return true;
    // Pages are looked up as right-aligned eight-character texts; example: page 3 is matched as
    // seven spaces followed by 3.
    case psPageList: return FPageList.IndexOf(Format("%8d", {PageNo})) >= 0;
    case psSinglePage: return PageNo == FSinglePage;
    case psFirstPage: return PageNo == 1;
    case psLastPage: {
      // Known only once the first pass has counted the pages.
      const TppCustomReport* R = Report();
      const TppCustomEngine* E = R ? R->GetMainReport()->Engine() : nullptr;
      return E && E->FirstPassCompleted() && PageNo == E->AbsolutePageCount();
    }
    // An end page of 0 means no upper limit: start 3 and end 0 print on page 3 and every later
    // page, start 3 and end 5 on pages 3 to 5.
    case psPageRange: return PageNo >= FStartPage && (FEndPage == 0 || PageNo <= FEndPage);
  }
  // Any other setting prints on no page.
  return false;
}

void TppPageStyle::CheckPrintOnPage() {
  // A page test that only skips the page: Visible stays the user's setting.
  const TppCustomReport* R = Report();
  const TppCustomEngine* E = R ? R->GetMainReport()->Engine() : nullptr;
  // Pages are numbered by the main report's engine, so a style in a subreport tests the page
  // number of the whole report; with no engine it skips.
  if (!E || !PrintsOnPage(E->AbsolutePageNo())) SetGenerationComplete(true);
}

void TppPageStyle::CalcBandPrintPosition() {
  TppCustomEngine& E = *Engine();
  // Saved so CompleteGeneration can put the print position back.
  FSavedPosition = E.PrintPosition();
  const TppPageDef* Def = E.Page()->PageDef();
  SetPageBottom(Def->mmHeight() - Def->mmMarginBottom());
  SetStartingPosition(Def->mmMarginTop());
  BandGeneration().PlaceBand(
      {FSavedPosition.Left, GetStartingPosition(), FSavedPosition.Right, GetStartingPosition() + mmHeight()});
}

void TppPageStyle::CompleteGeneration() {
  TppBasicBand::CompleteGeneration();
  // Without overflow the style is finished on this page.
  if (!GetOverFlow()) SetGenerationComplete(true);
  TppCustomEngine& E = *Engine();
  // Space used becomes the style's bottom, and the print position returns to where it was with no
  // height, so the other bands start where they would have without the style.
  E.SetSpaceUsed(GetPrintRect().Bottom);
  E.SetPrintPosition(FSavedPosition.Left, FSavedPosition.Top, FSavedPosition.Right, FSavedPosition.Top);
}

const TClassInfo& TppPageStyle::StaticClassInfo() {
  using B = TppPageStyle;
  static const TClassInfo Info = TClassDef<B>("TppPageStyle", &TppBasicBand::StaticClassInfo())
                                     .Prop("EndPage", &B::EndPage, &B::SetEndPage)
                                     .Default(0)
                                     .Prop("PageList", &B::PageList, &B::SetPageList)
                                     .Prop("PageSetting", &B::PageSetting, &B::SetPageSetting)
                                     .Default(psAll)
                                     .Prop("SinglePage", &B::SinglePage, &B::SetSinglePage)
                                     .Default(0)
                                     .Prop("StartPage", &B::StartPage, &B::SetStartPage)
                                     .Default(0)
                                     .Prop("ValidPages", &B::ValidPages, &B::SetValidPages);
  return Info;
}

// Registers the page style class; FinalizePageStyleUnit undoes the registration.
void InitializePageStyleUnit() { RegisterPPClasses({&TppPageStyle::StaticClassInfo()}); }

void FinalizePageStyleUnit() { UnregisterPPClasses({&TppPageStyle::StaticClassInfo()}); }
