/*
 * Captures, at construction, what a producer needs in order to be run elsewhere: its name, its
 * owner's class, the device type, copies of the page request and printer setup, the report
 * template as a stream, and its auto-search fields. A producer that is null, not a TppProducer,
 * ownerless, or aimed at the screen device is refused with an EBackgroundPrintError. For reports,
 * RunComponents collects every component whose events the run fires. Each event that its property
 * reports as set, although it has no assigned method, is recorded by component and event name.
 */
#include "ppreport/output/ppBackGroundPrintRequest.h"

#include <algorithm>

#include "ppreport/core/ppAutoSearch.h"
#include "ppreport/core/ppAutoSearchRTTI.h"
#include "ppreport/core/ppBand.h"
#include "ppreport/core/ppClass.h"
#include "ppreport/core/ppComponent.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppGroup.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppProd.h"
#include "ppreport/core/ppReportTemplateRTTI.h"
#include "ppreport/core/ppTypes.h"
#include "platform/rtl/SysUtils.h"

namespace {
// The message names TppBackgroundPrintRequest and Create as its source.
[[noreturn]] void Refuse(const std::string& Text) {
  throw EBackgroundPrintError(ppErrorText("TppBackgroundPrintRequest", "Create", Text));
}

// The components whose events Report's run fires: itself, its bands, their objects, its groups, its
// sub-reports' reports with theirs, and the pipelines they read.
std::vector<TComponent*> RunComponents(TppCustomReport& Report) {
  std::vector<TComponent*> Parts{&Report};
  // Parts belong when their main report is Report, so bands and objects of sub-reports count as
  // well.
  auto Ours = [&Report](const TppCustomReport* R) { return R && R->GetMainReport() == &Report; };
  // Only components sharing Report's owner are searched; an ownerless report contributes itself
  // and its pipelines alone.
  if (TComponent* Owner = Report.Owner())
    for (int I = 0; I < Owner->ComponentCount(); ++I) {
      TComponent* C = Owner->Components(I);
      if (C == &Report) continue;
      bool Part = false;
      if (auto* B = dynamic_cast<TppBand*>(C)) Part = Ours(B->Report());
      else if (auto* G = dynamic_cast<TppGroup*>(C)) Part = Ours(G->Report());
      else if (auto* O = dynamic_cast<TppComponent*>(C)) Part = Ours(O->GetReport());
      else if (auto* R = dynamic_cast<TppCustomReport*>(C)) Part = Ours(R);
      if (Part) Parts.push_back(C);
    }
  std::vector<TppDataPipeline*> Pipelines;
  Report.GetDataPipelines(Pipelines);
  // The vector grows while it is indexed, so a chain such as detail to master to grand-master is
  // followed to its end; find keeps each pipeline once.
  for (size_t I = 0; I < Pipelines.size(); ++I)
    if (TppDataPipeline* M = Pipelines[I]->MasterDataPipeline(); M && std::ranges::find(Pipelines, M) == Pipelines.end())
      Pipelines.push_back(M);
  for (TComponent* C : std::vector<TComponent*>(Parts))
    if (auto* R = dynamic_cast<TppCustomReport*>(C); R && R != &Report) R->GetDataPipelines(Pipelines);
  // A pipeline is skipped when it is already in Parts, because it shares the report's owner.
  for (TppDataPipeline* P : Pipelines)
    if (std::ranges::find(Parts, P) == Parts.end()) Parts.push_back(P);
  return Parts;
}
}  // namespace

TppBackgroundPrintRequest::TppBackgroundPrintRequest(TPersistent* Producer, const std::string& TextFileName,
                                                     const std::string& ArchiveFileName,
                                                     const std::string& DeviceType,
                                                     const TppPageRequest* PageRequest)
    : FArchiveFileName(ArchiveFileName), FTextFileName(TextFileName) {
  if (!Producer) Refuse("Producer cannot be nil for background printing.");
  auto* P = dynamic_cast<TppProducer*>(Producer);
  if (!P) Refuse("Object passed as producer is not a TppProducer but rather a " + Producer->ClassName());
  if (!P->Owner()) Refuse("Owner of producer cannot be nil for background printing.");
  FProducerName = P->Name();
  FDeviceType = DeviceType;
  // The device name comparison is case-insensitive.
  if (SameTextAscii(DeviceType, ppScreenDeviceName))
    Refuse("The producer's device cannot be a screen device for background printing.");
  FOwnerClass = P->Owner()->ClassInfo();
  // The page request always exists; without one it keeps its defaults.
  FPageRequest = std::make_unique<TppPageRequest>();
  if (PageRequest) FPageRequest->Assign(PageRequest);
  FPrinterSetup = std::make_unique<TppPrinterSetup>();
  FPrinterSetup->CopySettings(*P->PrinterSetup());
  if (auto* Report = dynamic_cast<TppCustomReport*>(P))
    for (TComponent* C : RunComponents(*Report))
      for (const TPropInfo* Prop : C->ClassInfo()->AllProps())
        if (Prop->Kind == TPropKind::Method && Prop->MethodAssigned && Prop->MethodAssigned(C) &&
            !Prop->GetMethod(C).Assigned())
          FCodeEvents.push_back({C == P ? std::string() : C->Name(), Prop->Name});
  TppReportTemplateRTTI::SaveToStream(P, FReportStream);
  // Rewound so that a later reader of the template starts at its first byte.
  FReportStream.SetPosition(0);
  // The groups object is always made, but is filled only when the producer has auto-search fields.
  FAutoSearchGroups.reset(new TppAutoSearchGroups(nullptr));
  if (TppAutoSearchRTTI::HasAutoSearchFields(P))
    TppAutoSearchRTTI::ReadAutoSearchFields(P, FAutoSearchGroups.get());
}

TppBackgroundPrintRequest::~TppBackgroundPrintRequest() = default;
