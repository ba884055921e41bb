// The producer's print run, its copy and its streams (version conversion), and the unit.
#include <exception>
#include <utility>

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ScopeGuard.h"
#include "ppreport/core/ppConsts.h"
#include "ppreport/core/ppFormRegistry.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPrintRunDialogs.h"
#include "ppreport/core/ppProd.h"
#include "ppreport/core/ppProdRTTI.h"
#include "ppreport/core/ppUnits.h"
#include "ppreport/core/ppUtils.h"

// ---- the print run

namespace {
// A device of a registered class, owned by Owner.
template <class D>
D* CreateDevice(const TClassInfo* Class, TComponent* Owner) {
  // Without a registered class or a factory on it, nothing is made, and callers treat that null
  // the same as a device of the wrong kind.
  if (!Class || !Class->Create) return nullptr;
  TPersistent* Made = Class->Create(Owner);
  if (auto* Device = dynamic_cast<D*>(Made)) return Device;
  // The object made is not a D: a component is released through Free, anything else is deleted,
  // and the caller gets null, so nothing made here outlives a failed match.
  if (auto* C = dynamic_cast<TComponent*>(Made))
    C->Free();
  else
    delete Made;
  return nullptr;
}
}  // namespace

// The file device of the run, or null (printing to the printer). Without a print dialog the device
// type decides; with one, the dialog's choice of a file or an archive, its file names and its pages.
TppFileDevice* TppProducer::CreateFileDevice(const TppPrintDialogChoice* Choice) {
  // With a dialog, a choice of neither file nor archive means the printer; without a dialog, the
  // device type alone decides below.
  if (Choice && !Choice->PrintToFile && !Choice->PrintToArchive) return nullptr;
  const TClassInfo* Class = DeviceClassForName(Choice ? Choice->DeviceType : FDeviceType);
  // A type whose class is not a file device (the screen or the printer) gives null, so the run
  // prints to the printer.
  if (!Class || !Class->InheritsFrom(&TppFileDevice::StaticClassInfo())) return nullptr;
  const bool IsArchive = IsArchiveDeviceClass(*Class);
  // The dialog's archive flag must agree with the class. For example, PrintToArchive true with a
  // DeviceType naming a text-file class gives null, and the run goes to the printer.
  if (Choice && IsArchive != Choice->PrintToArchive) return nullptr;
  TppFileDevice* Device = CreateDevice<TppFileDevice>(Class, this);
  if (!Device) return nullptr;
  Device->SetLanguageIndex(FLanguageIndex);
  if (Choice && Choice->PageRequest) Device->SetPageRequest(Choice->PageRequest);
  // An archive device takes only a file name; the save-text handler, file type and PDF settings
  // below are for the other file devices.
  if (IsArchive) {
    Device->SetFileName(Choice ? Choice->ArchiveFileName : FArchiveFileName);
    return Device;
  }
  // The handler goes through the virtual SaveTextEvent, so a report that overrides it sees each
  // text the device saves.
  Device->SetSaveTextHandler([this](TObject* Sender, std::string& Text) { SaveTextEvent(Sender, Text); });
  Device->SetTextFileType(FTextFileType);
  // PDF settings go only to a device class that publishes a "PDFSettings" object property with a
  // setter; other file devices skip this.
  if (const TPropInfo* P = Device->ClassInfo()->FindProp("PDFSettings"); P && P->SetObj)
    P->SetObj(Device, FPDFSettings.get());
  Device->SetFileName(Choice ? Choice->TextFileName : FTextFileName);
  return Device;
}

namespace {
// A form of the kind owned by the application, as the interface the run drives it through; null
// when no form class is registered for the kind (the run goes on without that dialog).
template <class I>
I* CreateRunDialog(const char* Role, TComponent*& Form) {
  if (!GetFormClass(Role)) return nullptr;
  TComponent* Made = CreateFormOfRole(Role, Application);
  auto* Dialog = dynamic_cast<I*>(Made);
  // A registered form that lacks the interface is freed before the error is raised; its class name
  // is read first because the message needs it after Free.
  if (!Dialog) {
    const std::string Name = Made->ClassName();
    Made->Free();
    throw ETalvorError(Format(SppFormNotOfKind, {Name, std::string(Role)}));
  }
  // Form is set only on success, so the producer's field never holds a rejected, freed form.
  Form = Made;
  return Dialog;
}
}  // namespace

void TppProducer::ResetForNewPaper() {
  TRestore NotProducing(FProducing, false);
  // The cached pages are dropped and the publisher reset, so the next job lays pages out for the
  // new paper; FProducing is held false meanwhile.
  FPublisher->ResetPageCache();
  Reset();
}

void TppProducer::PrintToPrinter() {
  // A cancel dialog that is still present means a run is under way; this call only clears
  // FProducing and prints nothing.
  if (FCancelDialog) {
    FProducing = false;
    return;
  }
  // An unregistered device type ends the call with a language-string error naming the type, before
  // any device or saved setup exists.
  if (!DeviceClassForName(FDeviceType)) {
    FProducing = false;
    throw ETalvorError(FormatLanguageString(1074, {FDeviceType}));
  }
  // Whatever ends the run before its devices have ended it cleans it up.
  TOnException Failed([this] {
    // FSavedPrinterSetup is non-null only until CleanUpPrintRun resets it, so an exception after
    // clean-up has already run does not clean up twice.
    if (FSavedPrinterSetup) CleanUpPrintRun();
  });
  FPrinterChanged = false;
  // A print of its own ends its run; one from an open preview leaves the preview's run going.
  FPrintEndsRun = !FPreviewForm && !RunInProgress();
  // The setup as it was before the dialog is kept, to find a paper change and to be restored at
  // the end unless SavePrinterSetup is on.
  FSavedPrinterSetup = std::make_unique<TppPrinterSetup>();
  FSavedPrinterSetup->CopySettings(*FPrinterSetup);

  // The printer device can be null when no class is registered under the printer name; the dialog
  // then gets no printer.
  FPrinterDevice = CreateDevice<TppDevice>(DeviceClassForName(ppPrinterDeviceName), this);
  if (FPrinterDevice) {
    FPrinterDevice->SetStackable(true);
    FPrinterDevice->SetLanguageIndex(FLanguageIndex);
    if (TppPrinter* P = FPrinterDevice->Printer()) P->SetPrinterSetup(*FPrinterSetup);
  }

  // The print dialog edits the printer device's setup and says which pages go where.
  IppPrintDialog* Dialog =
      FShowPrintDialog ? CreateRunDialog<IppPrintDialog>(ppPrintDialogRole, FPrintDialog) : nullptr;
  TppPrintDialogChoice Choice;
  if (Dialog) {
    TppPrintDialogInputs In;
    // The dialog is told about design time only when an owner exists and is being designed.
    In.DesignTime = Owner() && Owner()->HasState(csDesigning);
    In.DeviceType = FDeviceType;
    In.Printer = FPrinterDevice ? FPrinterDevice->Printer() : nullptr;
    In.LanguageIndex = FLanguageIndex;
    In.AllowPrintToArchive = FAllowPrintToArchive;
    In.AllowPrintToFile = FAllowPrintToFile;
    In.ArchiveFileName = FArchiveFileName;
    In.BackgroundPrintSettings = FBackgroundPrintSettings.get();
    In.TextFileName = FTextFileName;
    In.CurrentPage = FCurrentPage;
    In.Icon = Icon();
    Dialog->PreparePrintDialog(this, In);
    DoPrintDialogCreate();
    const bool Ok = Dialog->ExecutePrintDialog();
    DoPrintDialogClose();
    Choice = Dialog->PrintDialogChoice();
    // The dialog's background choice is stored even when the dialog was cancelled.
    FBackgroundPrintSettings->SetActive(Choice.BackgroundPrintActive);
    if (!Ok) {
      CleanUpPrintRun();
      return;
    }
  }

  // With background printing active, no device is made here; the background handler is given the
  // run.
  if (!FBackgroundPrintSettings->Active()) {
    if (TppFileDevice* Made = CreateFileDevice(Dialog ? &Choice : nullptr)) {
      // A file device left from an earlier run: the new one is freed and the error raised, and the
      // Failed guard then cleans up.
      if (FFileDevice) {
        Made->Free();
        throw ETalvorError(ppErrorText("TppProducer", "PrintToPrinter", SppFileDeviceExists));
      }
      FFileDevice = Made;
    } else {
      TppPrinter* P = FPrinterDevice ? FPrinterDevice->Printer() : nullptr;
      // No printer device, or a printer without a device context: the user is warned and the run
      // ends without a job.
      if (!FPrinterDevice || (P && !P->GetDC())) {
        MessageDlg(LanguageString(1020), mtWarning, MsgButton(mbOK));
        CleanUpPrintRun();
        return;
      }
      if (Dialog && Choice.PageRequest) FPrinterDevice->SetPageRequest(Choice.PageRequest);
    }
  }

  // Only one device gets the publisher: the file device when there is one, else the printer
  // device.
  if (FFileDevice) {
    FFileDevice->SetPublisher(FPublisher);
    EmptyHook(FFileDevice);
  } else if (FPrinterDevice) {
    FPrinterDevice->SetPublisher(FPublisher);
    EmptyHook(FPrinterDevice);
    // The printer's setup, as the dialog left it, becomes the producer's; SetPrinterSetup counts a
    // page-definition or orientation change as a layout change.
    if (TppPrinter* P = FPrinterDevice->Printer()) SetPrinterSetup(P->GetPrinterSetup());
  }

  // A change of paper drops the pages made for the old one, and the flag makes CleanUpPrintRun
  // drop them again after the run.
  if (FSavedPrinterSetup && !FPrinterSetup->IsSamePaper(*FSavedPrinterSetup)) {
    FPrinterChanged = true;
    ResetForNewPaper();
  }

  if (FBackgroundPrintSettings->Active()) {
    // The clean-up runs whether the background hand-off returns or raises.
    TFinally CleanUp([this] {
      if (FSavedPrinterSetup) CleanUpPrintRun();
    });
    if (Dialog)
      InternalPrintInBackground(Choice.PageRequest, Choice.DeviceType, Choice.TextFileName, Choice.ArchiveFileName);
    else
      PrintInBackground();
    return;
  }

  // The cancel dialog shows the devices' progress; its Cancel ends the job.
  IppCancelDialog* Progress =
      FShowCancelDialog ? CreateRunDialog<IppCancelDialog>(ppCancelDialogRole, FCancelDialog) : nullptr;
  // The dialog is freed on every exit; the field is cleared before Free so neither the check at
  // the top nor CleanUpPrintRun sees a freed form.
  TFinally ReleaseProgress([this] {
    TComponent* D = FCancelDialog;
    FCancelDialog = nullptr;
    if (D) D->Free();
  });
  // No cancel dialog (not wanted, or no form registered): the job runs at once.
  if (!Progress) {
    PrintToDevices();
    return;
  }
  // Only the device that receives the publisher reports its progress to the dialog.
  TppDevice* Shows = FFileDevice ? static_cast<TppDevice*>(FFileDevice) : FPrinterDevice;
  Progress->AttachProducer(
      this, FLanguageIndex, Icon(),
      [this](TObject*) {
        Cancel();
        DoCancel();
      },
      [this](TObject*) {
        // Closing detaches the dialog from both devices, so neither reaches it after it is freed.
        DoCancelDialogClose();
        if (FFileDevice) FFileDevice->SetCancelDialog(nullptr);
        if (FPrinterDevice) FPrinterDevice->SetCancelDialog(nullptr);
      });
  if (Shows) Shows->SetCancelDialog(FCancelDialog);
  DoCancelDialogCreate();
  // Non-modal: the dialog is shown and the job runs within this call.
  if (!FModalCancelDialog) {
    Progress->ShowCancelDialog(false, nullptr);
    PrintToDevices();
    return;
  }
  // The job runs inside the dialog's modal loop; what it raises goes to the caller once the dialog
  // is down, never into the loop.
  std::exception_ptr Error;
  Progress->ShowCancelDialog(true, [this, Progress, &Error](TObject*) {
    try {
      PrintToDevices();
    } catch (...) {
      Error = std::current_exception();
      Progress->CloseCancelDialog();
    }
  });
  // Rethrown once the modal loop is over; the Failed guard then cleans up if the run has not done
  // so.
  if (Error) std::rethrow_exception(Error);
  // Closed before the job could start: the run ends without it.
  if (FSavedPrinterSetup) CleanUpPrintRun();
}

void TppProducer::CleanUpPrintRun() {
  // A cancel dialog still open is closed before the devices it shows are freed.
  if (auto* Progress = dynamic_cast<IppCancelDialog*>(FCancelDialog)) Progress->CloseCancelDialog();
  if (FPrinterChanged) ResetForNewPaper();
  // Without SavePrinterSetup the setup from before the dialog comes back; with it, the dialog's
  // changes stay.
  if (!FSavePrinterSetup && FSavedPrinterSetup) SetPrinterSetup(FSavedPrinterSetup.get());
  {
    // FreeAndNil clears each field, so a later run or clean-up sees no stale device or dialog.
    TLock Guard(GlobalNameSpace());
    FreeAndNil(FPrintDialog);
    FSavedPrinterSetup.reset();
    FreeAndNil(FFileDevice);
    FreeAndNil(FPrinterDevice);
  }
  FProducing = false;
  FPrinterChanged = false;
  // The next print reads the data as it is then.
  if (std::exchange(FPrintEndsRun, false)) {
    Reset();
    ReleaseRunData();
  }
  // Listeners are told only after every run flag and device has been reset.
  SendEventNotify(this, ciProducerPrintRunFinished, nullptr);
}

// ---- copy

void TppProducer::Assign(const TPersistent* Source) {
  const auto* S = dynamic_cast<const TppProducer*>(Source);
  // Any other source falls back to the base class's Assign.
  if (!S) {
    TppRelative::Assign(Source);
    return;
  }
  FAllowPrintToFile = S->FAllowPrintToFile;
  FAllowPrintToArchive = S->FAllowPrintToArchive;
  FArchiveFileName = S->FArchiveFileName;
  FConverted = S->FConverted;
  FConvertedFromPre40 = S->FConvertedFromPre40;
  FDeviceType = S->FDeviceType;
  FIcon->Assign(S->FIcon.get());
  FLanguage = S->FLanguage;
  FLanguageIndex = S->FLanguageIndex;
  FModalCancelDialog = S->FModalCancelDialog;
  FShowCancelDialog = S->FShowCancelDialog;
  FShowPrintDialog = S->FShowPrintDialog;
  SetTag(S->Tag());
  FTextFileName = S->FTextFileName;
  FTextFileType = S->FTextFileType;
  FVersion = S->FVersion;
  FVersionNo = S->FVersionNo;
  // The settings are copied into the existing setup object, so a pointer already taken from
  // PrinterSetup stays valid.
  FPrinterSetup->CopySettings(*S->FPrinterSetup);
  FTextSearchSettings->Assign(S->FTextSearchSettings.get());
  AfterPrint = S->AfterPrint;
  BeforePrint = S->BeforePrint;
  OnCancel = S->OnCancel;
  OnCancelDialogCreate = S->OnCancelDialogCreate;
  OnCancelDialogClose = S->OnCancelDialogClose;
  OnAssignPreviewFormSettings = S->OnAssignPreviewFormSettings;
  OnPreviewFormCreate = S->OnPreviewFormCreate;
  OnPreviewFormClose = S->OnPreviewFormClose;
  OnPrintDialogCreate = S->OnPrintDialogCreate;
  OnPrintDialogClose = S->OnPrintDialogClose;
  OnPrintingComplete = S->OnPrintingComplete;
  OnSaveText = S->OnSaveText;
}

// ---- streams and versions

void TppProducer::DefineProperties(TFiler* Filer) {
  TppRelative::DefineProperties(Filer);
  // Older streams name the device by kind; read, never written.
  Filer->DefineProperty(
      "Device",
      [this](TReader& R) {
        // A value that is not an identifier is skipped, keeping the reader in step with the
        // stream.
        if (R.NextValue() != vaIdent) {
          R.SkipValue();
          return;
        }
        const std::string Id = R.ReadIdent();
        // An unrecognised identifier leaves the device type as it was.
        if (Id == "dvScreen") SetDeviceType(ppScreenDeviceName);
        else if (Id == "dvPrinter") SetDeviceType(ppPrinterDeviceName);
        else if (Id == "dvFile") SetDeviceType(ppTextFileDeviceName);
        else if (Id == "dvArchive") SetDeviceType(ppArchiveDeviceName);
      },
      [](TWriter&) {}, false);
  Filer->DefineProperty(
      "Version",
      [this](TReader& R) {
        FVersion = R.ReadString();
        // Paired like ppProducerVersion "9.01" and ppProducerVersionNo 9010.
        FVersionNo = static_cast<int>(VersionToInteger(FVersion));
      },
      [](TWriter& W) { W.WriteString(ppProducerVersion); }, !dynamic_cast<TppProducer*>(Filer->Ancestor()));
}

void TppProducer::Loaded() {
  const int Current = ppProducerVersionNo;
  if (FVersionNo >= Current) {
    // Beta builds of the current version wrote the build number after "Beta Build ".
    constexpr std::string_view Beta = "Beta Build";
    // The build digit sits 11 characters past "Beta Build". For "Beta Build 7", 7 > 6 gives 3999;
    // build 3, a non-digit or the end of the string gives 3998. Both count as before 4.0.
    if (const size_t At = FVersion.find(Beta); At != std::string::npos) {
      const size_t Digit = At + 11;
      const char C = Digit < FVersion.size() ? FVersion[Digit] : '0';
      const int Build = C >= '0' && C <= '9' ? C - '0' : 0;
      FVersionNo = Build > 6 ? 3999 : 3998;
    }
  }
  // A report marked as converted from before 4.0 is announced, with a one-second wait, when
  // printed.
  FConvertedFromPre40 = FVersionNo <= 3999;
  // An older stream is converted once and then stamped with the current version, so it is saved as
  // current.
  if (FVersionNo < Current) {
    ConvertFromVersion(FVersionNo);
    FConverted = true;
  }
  FVersion = ppProducerVersion;
  FVersionNo = Current;
  TppRelative::Loaded();
}

void TppProducer::ConvertFromVersion(int Version) {
  // Spanish reports from 4210 or earlier are switched to Mexican Spanish through SetLanguage.
  if (Version <= 4210 && FLanguage == lgSpanish) SetLanguage(lgSpanishMexico);
  // Streams older than 7010 load with text search off.
  if (Version < 7010) FTextSearchSettings->SetEnabled(false);
}

// ---- the unit

void InitializeProducerUnit() {
  RegisterPPClasses({&TppProducer::StaticClassInfo(), &TppPrinterSetup::StaticClassInfo(),
                     &TppTextSearchSettings::StaticClassInfo(), &TppPreviewFormSettings::StaticClassInfo(),
                     &TppBackgroundPrintSettings::StaticClassInfo(), &TppPDFSettings::StaticClassInfo()});
  RegisterEnumType("TppZoomSettingType", EnumInfo<TppZoomSettingType>());
  RegisterEnumType("TWindowState", EnumInfo<TppPreviewWindowState>());
  TraRTTIClassRegistry::RegisterRTTIClass(TraTppProducerRTTI());
  ppResourceManager().AddModule("tlPrint");
}

void FinalizeProducerUnit() {
  // Undoes InitializeProducerUnit in the reverse order of registration.
  ppResourceManager().RemoveModule("tlPrint");
  TraRTTIClassRegistry::UnregisterRTTIClass(TraTppProducerRTTI());
  UnregisterEnumType("TWindowState");
  UnregisterEnumType("TppZoomSettingType");
  UnregisterPPClasses({&TppProducer::StaticClassInfo(), &TppPrinterSetup::StaticClassInfo(),
                       &TppTextSearchSettings::StaticClassInfo(), &TppPreviewFormSettings::StaticClassInfo(),
                       &TppBackgroundPrintSettings::StaticClassInfo(), &TppPDFSettings::StaticClassInfo()});
}
