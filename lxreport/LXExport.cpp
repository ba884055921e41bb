/*
 * Base behaviour of export filters, and the process-wide filter library. The base filter only
 * marks itself active between Start and Finish; its drawing callbacks do nothing, for subclasses
 * to override. The library keeps one record per added class, with the name and extension read from
 * a temporary instance, and builds the save dialog's filter from them, after the report's own file
 * type. AddExportFilter and RemoveExportFilter do nothing while ExportFilterLibrary is null.
 */
#include "lxreport/LXExport.h"

#include "lxreport/LXConsts.h"
#include "platform/classes/ScopeGuard.h"

TLXExportFilterLibrary* ExportFilterLibrary = nullptr;
std::function<void(const std::string&)> LXProgressCaption;

std::string TLXExportFilter::GetDescription() const { return SLXAbstractFilterDescription; }
std::string TLXExportFilter::GetExtension() const { return {}; }
std::string TLXExportFilter::GetFilterName() const { return SLXAbstractFilterName; }
std::string TLXExportFilter::GetVendorName() const { return SLXFilterVendor; }
bool TLXExportFilter::GetStreaming() const { return false; }
void TLXExportFilter::Start(int, int, const TFont*) { FActive = true; }
void TLXExportFilter::EndPage() {}
void TLXExportFilter::Finish() { FActive = false; }
void TLXExportFilter::NewPage() {}
void TLXExportFilter::AcceptGraphic(long double, long double, TLXPrintable*) {}
void TLXExportFilter::AcceptBand(TLXCustomBand*, long double, long double, long double) {}
void TLXExportFilter::TextOut(long double, long double, const TFont*, TColor, TAlignment, const std::string&) {}
void TLXExportFilter::RightToLeftTextOut(long double X, long double Y, const TFont* Font, TColor BackgroundColor,
                                         TAlignment Alignment, const std::string& Text) {
  // The flag holds for this one TextOut call; its earlier value comes back when Reading leaves
  // scope.
  TRestore<bool> Reading(FReadsRightToLeft, true);
  TextOut(X, Y, Font, BackgroundColor, Alignment, Text);
}

void TLXExportFilterLibrary::AddFilter(TLXExportFilterClass FilterClass) {
  // Adding the same class twice gives two records.
  auto Filter = FilterClass->Create(std::string());
  FFilterList.push_back({FilterClass, Filter->GetFilterName(), Filter->GetExtension()});
}

void TLXExportFilterLibrary::RemoveFilter(TLXExportFilterClass FilterClass) {
  // Removal matches by filter name, not class, and drops only the first record of that name.
  const std::string Name = FilterClass->Create(std::string())->GetFilterName();
  for (auto It = FFilterList.begin(); It != FFilterList.end(); ++It)
    if (It->Name == Name) {
      FFilterList.erase(It);
      return;
    }
}

std::string TLXExportFilterLibrary::GetSaveDialogFilter() const {
  const std::string Ext = SLXReportFileExtension;
  std::string S = std::string(SLXReportFileFilterName) + "(*." + Ext + ")|*." + Ext;
  // Each filter adds a description and a pattern, e.g. name N with extension csv adds "|N
  // (*.csv)|*.csv".
  for (const auto& E : FFilterList) S += "|" + E.Name + " (*." + E.Extension + ")|*." + E.Extension;
  return S;
}

void AddExportFilter(TLXExportFilterClass FilterClass) {
  if (ExportFilterLibrary) ExportFilterLibrary->AddFilter(FilterClass);
}

void RemoveExportFilter(TLXExportFilterClass FilterClass) {
  if (ExportFilterLibrary) ExportFilterLibrary->RemoveFilter(FilterClass);
}
