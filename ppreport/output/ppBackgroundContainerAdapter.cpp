/*
 * Builds, on the worker thread, a private copy of a report's owner from a background print request
 * and readies its report to print without dialogs. A process-wide table, guarded by a mutex, maps
 * an owner's class record to a factory. CreateContainer uses that factory, or else the class
 * record's constructor when the class is no control. It then finds the producer by the request's
 * name. The constructor loads the stored definition and autosearch values into that producer,
 * copies the page request and printer setup, hooks a communicator for the before-print event and
 * checks the code-set events. ProducerEvent later hands the pages to each device.
 */
#include "ppreport/output/ppBackgroundContainerAdapter.h"

#include <map>
#include <mutex>
#include <string_view>

#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/classes/SyncObjs.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppAutoSearchRTTI.h"
#include "ppreport/core/ppDevice.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppPrinterSetup.h"
#include "ppreport/core/ppProd.h"
#include "ppreport/core/ppReportTemplateRTTI.h"
#include "ppreport/core/ppTypes.h"
#include "ppreport/output/ppBackGroundPrintRequest.h"

// ---- the container factories

namespace {
// Keyed by the address of the class record, so only that exact class matches, never a parent of
// it.
struct TFactories {
  std::mutex Lock;
  std::map<const TClassInfo*, TppBackgroundContainerFactory> ByClass;
};

// A function-local static, built on first use, so a registration made during static initialisation
// still finds the table.
TFactories& Factories() {
  static TFactories F;
  return F;
}

// Returns a copy of the factory taken under the lock, so the factory runs outside it while other
// threads register or remove classes; an empty function when the class has none.
TppBackgroundContainerFactory FactoryFor(const TClassInfo& Class) {
  std::lock_guard<std::mutex> Guard(Factories().Lock);
  auto It = Factories().ByClass.find(&Class);
  return It == Factories().ByClass.end() ? TppBackgroundContainerFactory() : It->second;
}

// A window cannot be made off the main thread. The forms library lies above this one, so its
// control classes are known by their names.
bool IsWindowClass(const TClassInfo& Class) {
  // Walks from the class up through each parent and stops at the first control name, so a form
  // whose chain reaches TControl answers true.
  for (const TClassInfo* C = &Class; C; C = C->Parent)
    if (std::string_view(C->Name) == "TControl" || std::string_view(C->Name) == "THeadlessControl") return true;
  return false;
}

// An instance that is no component cannot hold a report: it is freed, and nothing is made.
TComponent* ToComponent(TPersistent* Made) {
  // A made object that is no component yields null here and is deleted at once, so nothing is left
  // behind.
  auto* C = dynamic_cast<TComponent*>(Made);
  if (!C) delete Made;
  return C;
}

// The method part of every error text the adapter records.
const char SppCreateContainer[] = "CreateContainer";
}  // namespace

// operator[] inserts or overwrites, which is what lets a second registration replace the first.
void RegisterBackgroundContainerClass(const TClassInfo& OwnerClass, TppBackgroundContainerFactory Factory) {
  std::lock_guard<std::mutex> Guard(Factories().Lock);
  Factories().ByClass[&OwnerClass] = std::move(Factory);
}

void UnregisterBackgroundContainerClass(const TClassInfo& OwnerClass) {
  std::lock_guard<std::mutex> Guard(Factories().Lock);
  Factories().ByClass.erase(&OwnerClass);
}

void ClearBackgroundContainerClasses() {
  std::lock_guard<std::mutex> Guard(Factories().Lock);
  Factories().ByClass.clear();
}

// ---- TppBackgroundContainerAdapter

TppBackgroundContainerAdapter::TppBackgroundContainerAdapter(TppBackgroundPrintRequest* Request) {
  {
    // Making the container and looking up its producer run under the global name-space lock, which
    // teardown takes again.
    TLock Guard(GlobalNameSpace());
    CreateContainer(Request);
  }
  // A failed creation leaves FContainer null with the error recorded; the constructor returns
  // without raising and the caller reads ErrorFound.
  if (!FContainer) return;
  try {
    // The stream is rewound first, so loading starts at its beginning wherever it was last read.
    Request->ReportStream().SetPosition(0);
    TppReportTemplateRTTI::LoadFromStream(FProducer, Request->ReportStream());
    TppAutoSearchRTTI::WriteAutoSearchFields(FProducer, Request->AutoSearchGroups());
    FPageRequest = std::make_unique<TppPageRequest>();
    FPageRequest->Assign(Request->PageRequest());
    FPrinterSetup = std::make_unique<TppPrinterSetup>();
    FPrinterSetup->CopySettings(*Request->PrinterSetup());
    // The communicator hears only ciProducerBeforePrint, and its handler forwards to
    // ProducerEvent, which sets up the publisher's devices for this print.
    FCommunicator.reset(new TppCommunicator(nullptr));
    FCommunicator->EventMask().Include(ciProducerBeforePrint);
    FCommunicator->OnEventNotify = [this](TppCommunicator*, TppCommunicator* Sender, int EventID,
                                          TraParamList* Params) { ProducerEvent(Sender, EventID, Params); };
    FProducer->AddEventNotify(FCommunicator.get());
    FProducer->SetArchiveFileName(Request->ArchiveFileName());
    FProducer->SetDeviceType(Request->DeviceType());
    FProducer->SetEnableProcessMessages(false);
    FProducer->SetPrinterSetup(FPrinterSetup.get());
    FProducer->SetShowAutoSearchDialog(false);
    FProducer->SetShowCancelDialog(false);
    FProducer->SetShowPrintDialog(false);
    FProducer->SetTextFileName(Request->TextFileName());
    // A missing handler is recorded rather than raised, so the adapter stays whole and the caller
    // sees ErrorFound.
    CheckCodeEvents(*Request);
  } catch (...) {
    // The caller never sees a half-made adapter: the container goes with the exception.
    TLock Guard(GlobalNameSpace());
    // Torn down in the same order as the destructor: the communicator before the container that
    // holds the producer it was added to.
    FCommunicator.reset();
    FreeAndNil(FContainer);
    throw;
  }
}

TppBackgroundContainerAdapter::~TppBackgroundContainerAdapter() {
  TLock Guard(GlobalNameSpace());
  FPageRequest.reset();
  FCommunicator.reset();
  FreeAndNil(FContainer);
  // The printer setup goes after the container, whose producer was pointed at it.
  FPrinterSetup.reset();
}

void TppBackgroundContainerAdapter::CheckCodeEvents(const TppBackgroundPrintRequest& Request) {
  for (const auto& [Component, Event] : Request.CodeEvents()) {
    // The report itself is named by the request; the rest by their names in the container.
    TComponent* C = Component.empty() ? FProducer : FContainer->FindComponent(Component);
    // An absent component, a class with no published property of that name, or a property with no
    // MethodAssigned test all count as unhandled.
    const TPropInfo* Prop = C ? C->ClassInfo()->FindProp(Event) : nullptr;
    if (Prop && Prop->MethodAssigned && Prop->MethodAssigned(C)) continue;
    // For example, an empty component name, a producer named Report1 and the event BeforePrint
    // give "Report1.BeforePrint".
    const std::string Named = (Component.empty() ? FProducer->Name() : Component) + "." + Event;
    // Returning here stops at the first unhandled event, so only one is reported.
    return RecordError("The event " + Named +
                       " was set in code, and the report's copy for the background print has no handler for it: the "
                       "document would not be the one printed in the foreground. Bind it to a published method of "
                       "the container's class (the report's definition names it), set it where the container is made "
                       "(its factory or constructor) for an event of a pipeline, or print in the foreground.");
  }
}

// Overwrites rather than appends: only the last recorded error is kept.
void TppBackgroundContainerAdapter::RecordError(const std::string& Text) {
  FErrorFound = true;
  FErrorMessage = ppErrorText("TppBackgroundContainerAdapter", SppCreateContainer, Text);
}

void TppBackgroundContainerAdapter::CreateContainer(TppBackgroundPrintRequest* Request) {
  if (!Request) return RecordError("Request cannot be nil.");
  if (!Request->OwnerClass()) return RecordError("Request.OwnerClass cannot be nil.");
  const std::string ClassName = Request->OwnerClass()->Name;
  const TClassInfo& OwnerClass = *Request->OwnerClass();
  TComponent* Made = nullptr;
  TppBackgroundContainerFactory Factory = FactoryFor(OwnerClass);
  // A failure is caught here, on this thread: the application's exception event belongs to the
  // main thread and is not borrowed.
  try {
    // A registered factory wins over the constructor, even for a window class; without one, a
    // window class or a class with no constructor leaves Made null.
    if (Factory)
      Made = Factory();
    else if (OwnerClass.Create && !IsWindowClass(OwnerClass))
      Made = ToComponent(OwnerClass.Create(nullptr));
  } catch (const Exception& E) {
    FErrorFound = true;
    FErrorMessage = std::string(E.ClassName()) + ": " + E.Message();
  } catch (const std::exception& E) {
    FErrorFound = true;
    FErrorMessage = std::string("Exception: ") + E.what();
  }
  if (FErrorFound) {
    if (Made) Made->Free();
    return;
  }
  if (!Made) {
    // Say what would have made one: a window is never made off the main thread.
    if (Factory)
      return RecordError("Cannot create container: " + ClassName + ". The factory registered for it made none.");
    // The message names the reason the fallback was refused.
    const char* Why = IsWindowClass(OwnerClass) ? " is a window, which is not made on a background print thread"
                                                : " has no constructor in its class record";
    return RecordError("Cannot create container: " + ClassName + ". " + ClassName + Why +
                       ": register a factory for it with RegisterBackgroundContainerClass before printing in the "
                       "background.");
  }
  // The producer is looked up by the request's name among the components the container owns.
  TComponent* Found = Made->FindComponent(Request->ProducerName());
  auto* Producer = dynamic_cast<TppProducer*>(Found);
  if (!Found)
    RecordError("Cannot find producer in owner: " + Request->ProducerName());
  else if (!Producer)
    RecordError("Component found for " + Request->ProducerName() + " is not a TppProducer: " + Found->ClassName());
  // On either failure the made container is freed and the adapter keeps nothing.
  if (!Producer) {
    Made->Free();
    return;
  }
  // Only a container holding a producer is kept, so a non-null FContainer always comes with a
  // valid FProducer.
  FContainer = Made;
  FProducer = Producer;
}

void TppBackgroundContainerAdapter::ProducerEvent(TppCommunicator*, int EventID, TraParamList*) {
  // Only the before-print event matters, and only once the producer has a publisher.
  if (EventID != ciProducerBeforePrint || !FProducer || !FProducer->Publisher()) return;
  TppPublisher* Publisher = FProducer->Publisher();
  for (int I = 0; I < Publisher->GetDeviceCount(); ++I) {
    TppDevice* D = Publisher->GetDevice(I);
    // Each device prints only the pages the request asked for.
    D->SetPageRequest(FPageRequest.get());
    // The handler already on the device is kept and called first, then the adapter's own
    // OnPageReceive.
    TppPageReceiveEvent Before = D->OnPageReceive;
    D->OnPageReceive = [this, Before](TObject* Sender, TObject* Page) {
      if (Before) Before(Sender, Page);
      if (OnPageReceive) OnPageReceive();
    };
  }
}
