// The print dialog at work: loading its controls from the page request and the printer, the
// controls' events, the checks of OK, and putting the choices back after a cancel.
#include <QApplication>

#include <algorithm>
#include <array>

#include "platform/classes/ScopeGuard.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPrinter.h"
#include "ppreport/core/ppPrinterList.h"
#include "ppreport/core/ppUtils.h"
#include "ppreport/output/forms/ppPDlg.h"

namespace {
// Strips only spaces, not tabs, from both ends; "  3 " gives "3", and an empty or all-space string
// gives an empty one.
std::string Trimmed(const std::string& S) {
  const size_t B = S.find_first_not_of(' ');
  return B == std::string::npos ? std::string() : S.substr(B, S.find_last_not_of(' ') - B + 1);
}

// The device-type name a class is registered under (empty when it is not).
std::string RegisteredDeviceName(const TClassInfo& Class) {
  // The first registered entry whose class pointer is this very class gives the name.
  for (const TppDeviceClassEntry& E : GetDeviceClasses())
    if (E.Class == &Class) return E.DeviceName;
  return {};
}

// The printers to choose from: the list without "Screen", and without "Default" when it stands
// for no printer at all (the list always holds it).
std::vector<std::string> ChoosablePrinterNames(TppPrinterSetup& Setup) {
  // "Default" alone does not count as a real printer: {"Screen", "Default"} yields an empty list,
  // while {"Default", "HP"} keeps both names.
  std::vector<std::string> Names;
  bool Real = false;
  if (TStrings* All = Setup.PrinterNames())
    for (int I = 0; I < All->Count(); ++I) {
      const std::string N = All->Get(I);
      if (N == "Screen") continue;
      Names.push_back(N);
      if (N != "Default") Real = true;
    }
  if (!Real) Names.clear();
  return Names;
}

bool IsFileDeviceClass(const TClassInfo* Class) {
  // A null class is not a file device.
  return Class && Class->InheritsFrom(&TppFileDevice::StaticClassInfo());
}
}  // namespace

// ---- inputs

void TppPrintDialog::SetPageRequest(TppPageRequest* Request) {
  TppCustomPrintDialog::SetPageRequest(Request);
  // Keeps its own copy of the request; assigning it to itself is skipped, and a null request
  // leaves the copy as it was.
  if (Request && Request != FOwnPageRequest.get()) FOwnPageRequest->Assign(Request);
}

void TppPrintDialog::SetBackgroundPrintSettings(TppBackgroundPrintSettings* Settings) {
  // Null settings leave the dialog's own settings unchanged.
  if (Settings) FBackgroundPrintSettings->Assign(Settings);
}

int TppPrintDialog::PrinterPicture(const std::string& PrinterName) {
  // Picture 1 marks a network queue and 0 marks everything else, including a printer the list does
  // not know.
  std::shared_ptr<TppPrinterInfo> Info = GetPrinterList()->GetPrinterInfo(PrinterName, false);
  if (!Info) return 0;
  // A queue whose device is reached over the network, by the scheme of its address.
  const std::string& Port = Info->Port();
  const size_t Colon = Port.find("://");
  if (Colon == std::string::npos) return 0;
  const std::string Scheme = LowerCaseAscii(Port.substr(0, Colon));
  static const std::array<const char*, 9> Network = {"ipp",  "ipps", "http", "https", "socket",
                                                     "lpd", "smb",  "dnssd", "mdns"};
  return std::any_of(Network.begin(), Network.end(), [&](const char* S) { return Scheme == S; }) ? 1 : 0;
}

const TClassInfo* TppPrintDialog::SelectedFileClass() const {
  // An index of -1 or past the parallel class list gives null.
  const int I = cbxPrintToFileTypes->ItemIndex();
  return I >= 0 && I < static_cast<int>(FFileClasses.size()) ? FFileClasses[static_cast<size_t>(I)] : nullptr;
}

// ---- activation

void TppPrintDialog::Activate() {
  TppCustomPrintDialog::Activate();
  // Activate and DoShow both try to initialise; FInitialised makes it happen once.
  if (!FInitialised) InitDialog();
}

void TppPrintDialog::DoShow() {
  TppCustomPrintDialog::DoShow();
  if (!FInitialised) InitDialog();
}

void TppPrintDialog::InitDialog() {
  // With no printer or request nothing is loaded and FInitialised stays false, so the next
  // Activate or DoShow tries again.
  if (!Printer || !PageRequest) return;
  FWorkRequest = PageRequest;
  FWorkPrinter = Printer;
  // The choices are saved before any control is loaded, because InitPrinters can change the
  // printer name; a cancel then restores the original.
  SaveChoices();
  // While FInitialising is true, the change events do not write back into the request or the file
  // names; TRestore puts back the old value when the scope ends.
  TRestore<bool> Quiet(FInitialising, true);
  InitPrinters();
  LoadPageRequest();
  InitPrintToFile();
  InitBackgroundPrinting();
  FInitialised = true;
}

void TppPrintDialog::InitPrinters() {
  TppPrinterSetup* Setup = FWorkPrinter->GetPrinterSetup();
  cbxPrinters->Items().Clear();
  const std::vector<std::string> Names = ChoosablePrinterNames(*Setup);
  if (!Names.empty()) {
    // The combo sorts as names are added, so the setup's printer is looked up by name only after
    // all are in.
    cbxPrinters->SetSorted(true);
    for (const std::string& N : Names) cbxPrinters->Items().Add(N);
    int I = cbxPrinters->Items().IndexOf(Setup->PrinterName());
    // A printer not in the list is replaced in the setup by the first name in sorted order.
    if (I < 0) {
      Setup->SetPrinterName(cbxPrinters->Items().Get(0));
      I = 0;
    }
    cbxPrinters->SetItemIndex(I);
  } else {
    cbxPrinters->SetVisible(false);
    btnPrinterProperties->SetVisible(false);
    lblNoPrintersInstalled->SetCaption(LanguageString(8));
    lblNoPrintersInstalled->SetVisible(true);
  }
  UpdatePrinterInfo();
}

void TppPrintDialog::UpdatePrinterInfo() {
  // Without a work printer both captions are blank.
  std::shared_ptr<TppPrinterInfo> Info = FWorkPrinter ? FWorkPrinter->GetPrinterSetup()->PrinterInfo() : nullptr;
  lblPrinterTypeDesc->SetCaption(Info ? Info->Device() : std::string());
  lblPrinterWhereDesc->SetCaption(Info ? Info->Port() : std::string());
}

void TppPrintDialog::LoadPageRequest() {
  const TStringList& List = *FWorkRequest->PageList();
  auto Joined = [&List](const char* Separator) {
    std::string Text;
    // Each entry is trimmed and joined: {" 1", "3 "} with "," gives "1,3".
    for (int I = 0; I < List.Count(); ++I) Text += (I ? Separator : "") + Trimmed(List.Get(I));
    return Text;
  };
  switch (FWorkRequest->PageSetting()) {
    case psPageList:
      rdbPages->SetChecked(true);
      edtPageRange->SetText(Joined(","));
      break;
    case psSinglePage:
      rdbCurrentPage->SetChecked(true);
      break;
    case psPageRange:
      // A range keeps its bounds beside the list.
      rdbPages->SetChecked(true);
      edtPageRange->SetText(IntToStr(FWorkRequest->RangeFrom()) + "-" + IntToStr(FWorkRequest->RangeTo()));
      break;
    default:
      rdbAll->SetChecked(true);
      break;
  }
  // The range value is used directly as the item index, so the combo's items must follow the
  // enum's order.
  cbxPrintWhat->SetItemIndex(static_cast<int>(FWorkRequest->PageRange()));
  TppPrinterSetup* Setup = FWorkPrinter->GetPrinterSetup();
  SetCopiesText(Setup->Copies());
  cbxCollate->SetChecked(Setup->Collation());
  UpdateCollationPicture();
}

void TppPrintDialog::InitPrintToFile() {
  cbxPrintToFileTypes->Items().Clear();
  FFileClasses.clear();
  // With neither kind of file allowed, the panel is hidden and the dialog shrinks by its height.
  if (!AllowPrintToFile && !AllowPrintToArchive) {
    pnlPrintToFile->SetVisible(false);
    SetClientHeight(ClientHeight() - pnlPrintToFile->Height());
    return;
  }
  pnlPrintToFile->SetVisible(true);
  const std::vector<TppDeviceClassEntry> Classes = GetDeviceClasses();
  auto Add = [&](const TppDeviceClassEntry& E) {
    FFileClasses.push_back(E.Class);
    cbxPrintToFileTypes->Items().Add(E.FileType.FileDescription(static_cast<TppLanguageType>(LanguageIndex())));
  };
  // Archive types come first; FFileClasses grows in step with the combo's items, so an item index
  // is also an index into it.
  if (AllowPrintToArchive)
    for (const TppDeviceClassEntry& E : Classes)
      if (IsFileDeviceClass(E.Class) && IsArchiveDeviceClass(*E.Class)) Add(E);
  if (AllowPrintToFile)
    for (const TppDeviceClassEntry& E : Classes)
      if (IsFileDeviceClass(E.Class) && !IsArchiveDeviceClass(*E.Class)) Add(E);
  // The longest description shows whole: wider than designed when it needs, within the frame.
  cbxPrintToFileTypes->SetWidth(std::clamp(cbxPrintToFileTypes->CaptionExtent().cx, 190,
                                           bvlPrintToFile->Left() + bvlPrintToFile->Width() - 8 -
                                               cbxPrintToFileTypes->Left()));

  // An unknown DeviceType falls back to the printer device's class.
  const TClassInfo* Current = DeviceClassForName(DeviceType);
  if (!Current) Current = DeviceClassForName(ppPrinterDeviceName);
  SelectFileType(Current);
  // The save dialog starts with the stored name that matches the current kind of device.
  if (Current && Current == DeviceClassForName(ppArchiveDeviceName))
    SaveDialog1->SetFileName(ArchiveFileName);
  else if (IsFileDeviceClass(Current))
    SaveDialog1->SetFileName(TextFileName);
  UpdatePrintToFileControls();
}

void TppPrintDialog::SelectFileType(const TClassInfo* DeviceClass) {
  // The first type is selected by default, or none when the list is empty, even when the class is
  // not found.
  cbxPrintToFileTypes->SetItemIndex(FFileClasses.empty() ? -1 : 0);
  if (!IsFileDeviceClass(DeviceClass)) return;
  // A file type the dialog may not offer (an archive when archives are not allowed) is not chosen.
  const auto At = std::find(FFileClasses.begin(), FFileClasses.end(), DeviceClass);
  if (At == FFileClasses.end()) return;
  cbxPrintToFileTypes->SetItemIndex(static_cast<int>(At - FFileClasses.begin()));
  // Print to file is ticked only when the current device is one of the offered file types.
  cbxPrintToFile->SetChecked(true);
}

void TppPrintDialog::UpdatePrintToFileControls() {
  // Setting the edit's text below calls back here through its change event.
  if (FUpdatingFileControls) return;
  // The guard is cleared on every return.
  TRestore<bool> Busy(FUpdatingFileControls, true);
  const bool On = cbxPrintToFile->Checked();
  spbPrintToFile->SetEnabled(On);
  cbxPrintToFileTypes->SetEnabled(On);
  edtPrintToFileName->SetEnabled(On);
  auto ShowFileName = [this] {
    // The save dialog opens in the directory of the current name.
    if (!SaveDialog1->FileName().empty()) SaveDialog1->SetInitialDir(ExtractDirectoryPart(SaveDialog1->FileName()));
    edtPrintToFileName->SetText(SaveDialog1->FileName());
  };
  ShowFileName();
  const TClassInfo* Class = SelectedFileClass();
  if (!Class) return;
  // The selected type's stored name replaces the edit's text, so switching between an archive and
  // a file type swaps the name shown.
  SaveDialog1->SetFileName(IsArchiveDeviceClass(*Class) ? ArchiveFileName : TextFileName);
  ShowFileName();
  // The selected type's extension and filter go both into the public fields and into the save
  // dialog.
  const TppFileTypeInfo Type = DeviceClassFileType(*Class);
  DefaultFileExt = Type.DefaultExt();
  SaveDialog1->SetDefaultExt(DefaultFileExt);
  FileFilter = Type.FileFilter();
  SaveDialog1->SetFilter(FileFilter);
}

void TppPrintDialog::StoreFileName() {
  // With no type selected, the edited name is not stored.
  const TClassInfo* Class = SelectedFileClass();
  if (!Class) return;
  (IsArchiveDeviceClass(*Class) ? ArchiveFileName : TextFileName) = edtPrintToFileName->Text();
}

std::string TppPrintDialog::CompletedFileName() const {
  std::string Name = edtPrintToFileName->Text();
  const TClassInfo* Class = SelectedFileClass();
  // "out" with extension "pdf" gives "out.pdf", a bare trailing "." gives "out.pdf", and "out.txt"
  // stays as typed.
  if (!Class || Name.empty()) return Name;
  const std::string Ext = DeviceClassFileType(*Class).DefaultExt();
  if (Ext.empty()) return Name;
  const std::string Own = ExtractFileExt(Name);
  if (Own.empty()) return Name + "." + Ext;
  if (Own == ".") return Name + Ext;
  return Name;
}

void TppPrintDialog::CompleteFileExtension() {
  // The stored name becomes the completed one that the device will write.
  const TClassInfo* Class = SelectedFileClass();
  if (!Class) return;
  (IsArchiveDeviceClass(*Class) ? ArchiveFileName : TextFileName) = CompletedFileName();
}

void TppPrintDialog::InitBackgroundPrinting() {
  // At design time the background option is never shown.
  if (DesignTime) {
    cbxBackgroundPrinting->SetVisible(false);
    return;
  }
  cbxBackgroundPrinting->SetVisible(FBackgroundPrintSettings->Enabled());
  cbxBackgroundPrinting->SetChecked(FBackgroundPrintSettings->Active());
}

void TppPrintDialog::UpdateCollationPicture() {
  // Picture 0 is collated and 1 is not.
  FCollationPicture = cbxCollate->Checked() ? 0 : 1;
  imgCollate->Invalidate();
}

// ---- copies

int TppPrintDialog::CopiesValue() const { return StrToIntDef(Trimmed(edtCopies->Text()), 1); }

void TppPrintDialog::SetCopiesText(int Copies) { edtCopies->SetText(IntToStr(Copies)); }

// An unreadable count counts as 1, so "x" followed by the up arrow shows 2.
void TppPrintDialog::udCopiesClick(TUDBtnType Button) {
  // The field holds three digits: the arrows stay within 1 to 999.
  if (Button == btNext)
    SetCopiesText(std::min(CopiesValue() + 1, 999));
  else
    SetCopiesText(std::max(CopiesValue() - 1, 1));
}

// ---- events

void TppPrintDialog::cbxPrintersChange() {
  // The choice goes straight into the work printer's setup; a cancel undoes it through
  // RestoreChoices.
  const int I = cbxPrinters->ItemIndex();
  if (!FWorkPrinter || I < 0) return;
  FWorkPrinter->GetPrinterSetup()->SetPrinterName(cbxPrinters->Items().Get(I));
  UpdatePrinterInfo();
}

void TppPrintDialog::btnPrinterPropertiesClick() {
  // A declined properties dialog changes nothing.
  if (!FWorkPrinter || !FWorkPrinter->ShowPrinterProperties()) return;
  UpdatePrinterInfo();
  PrinterPropertiesAccepted = true;
}

void TppPrintDialog::cbxPrintWhatChange() {
  // Ignored while the controls are being loaded.
  if (FInitialising || !FWorkRequest) return;
  const int I = cbxPrintWhat->ItemIndex();
  // The item index is cast to the range type, in the same order as in LoadPageRequest.
  if (I >= 0) FWorkRequest->SetPageRange(static_cast<TppPageRangeType>(I));
}

void TppPrintDialog::btnPrintToFileClick() {
  // A cancelled save dialog changes nothing.
  if (!SaveDialog1->Execute()) return;
  edtPrintToFileName->SetText(SaveDialog1->FileName());
  StoreFileName();
  UpdatePrintToFileControls();
}

void TppPrintDialog::edtPrintToFileNameChange() {
  // Edits made while loading, or by UpdatePrintToFileControls itself, are ignored so the update
  // does not call itself again.
  if (FInitialising || FUpdatingFileControls) return;
  SaveDialog1->SetFileName(edtPrintToFileName->Text());
  StoreFileName();
  UpdatePrintToFileControls();
}

bool TppPrintDialog::PrintToFileChosen() const {
  // The ticked box alone does not count when the panel was hidden.
  return (AllowPrintToFile || AllowPrintToArchive) && cbxPrintToFile->Checked();
}

// ---- OK

bool TppPrintDialog::PrinterUsable() {
  // The name is taken before GetDC, which can switch the printer to "Screen".
  const std::string Chosen = FWorkPrinter->PrinterName();
  TDeviceContext* DC = nullptr;
  try {
    // An EPrintError leaves DC null, so the printer counts as unusable.
    DC = FWorkPrinter->GetDC();
  } catch (const EPrintError&) {
  }
  // A printer that cannot be opened gives way to the screen, which prints nothing.
  return DC && (Chosen == "Screen" || FWorkPrinter->PrinterName() != "Screen");
}

bool TppPrintDialog::CheckFileName() {
  // The edit's change handler keeps SaveDialog1's name in step with the text, so that name is the
  // one checked here.
  if (SaveDialog1->FileName().empty()) {
    MessageDlg(LanguageString(33), mtInformation, MsgButton(mbOK));
    return false;
  }
  // The name asked about is the one the device will write, extension completed.
  const std::string Name = CompletedFileName();
  if (!FileExists(Name)) return true;
  // An existing file is overwritten only on Yes.
  QApplication::beep();
  return MessageDlg(Name + SppFileExists + "\n" + SppFileReplace, mtWarning, mbYesNo) == mrYes;
}

void TppPrintDialog::btnOKClick() {
  // Without a request or a printer, OK closes the dialog with nothing checked.
  if (!FWorkRequest || !FWorkPrinter) {
    SetModalResult(mrOk);
    return;
  }
  TStringList Pages;
  if (rdbPages->Checked()) {
    try {
      // A page list that cannot be parsed, or that yields no pages, shows a message and keeps the
      // dialog open.
      ParsePageList(edtPageRange->Text(), Pages, true);
    } catch (const EPrintError& E) {
      MessageDlg(E.Message(), mtInformation, MsgButton(mbOK));
      return;
    }
    if (Pages.Count() == 0) {
      MessageDlg(LanguageString(32), mtInformation, MsgButton(mbOK));
      return;
    }
  }
  // A file is checked whatever the pages: a list of pages may not overwrite a file unasked.
  if (PrintToFileChosen() && !CheckFileName()) return;

  // Only the pages and current-page buttons set the page setting here.
  if (rdbPages->Checked()) {
    FWorkRequest->SetPageList(&Pages);
    FWorkRequest->SetPageSetting(psPageList);
  } else if (rdbCurrentPage->Checked()) {
    FWorkRequest->SetPageSetting(psSinglePage);
  }
  // A copies text that is not a number prints one copy.
  SetCopiesText(CopiesValue());
  FWorkPrinter->GetPrinterSetup()->SetCopies(CopiesValue());
  // The chosen type decides between archive and file, and DeviceType becomes its registered name,
  // which is empty when the class is unregistered.
  if (PrintToFileChosen()) {
    CompleteFileExtension();
    const TClassInfo* Class = SelectedFileClass();
    PrintToArchive = Class && IsArchiveDeviceClass(*Class);
    if (Class) DeviceType = RegisteredDeviceName(*Class);
    // With no type selected, neither flag is set.
    PrintToFile = !PrintToArchive && Class;
  }
  // Printing to a printer needs a device context; the message is string 8 when there are no
  // printers, otherwise string 459, or SppPrinterNoContext when 459 is empty.
  if (!PrintToFile && !PrintToArchive && !PrinterUsable()) {
    const bool None = ChoosablePrinterNames(*FWorkPrinter->GetPrinterSetup()).empty();
    const std::string Own = LanguageString(459);
    MessageDlg(None ? LanguageString(8) : (Own.empty() ? std::string(SppPrinterNoContext) : Own), mtWarning,
               MsgButton(mbOK));
    return;
  }
  SetModalResult(mrOk);
}

// ---- cancel

void TppPrintDialog::SaveChoices() {
  // The request is saved as a separate copy, so later edits to the work request do not reach it.
  FSaved.Request = std::make_unique<TppPageRequest>();
  FSaved.Request->Assign(FWorkRequest);
  TppPrinterSetup* Setup = FWorkPrinter->GetPrinterSetup();
  FSaved.PrinterName = Setup->PrinterName();
  FSaved.Copies = Setup->Copies();
  FSaved.Collation = Setup->Collation();
  FSaved.BackgroundActive = FBackgroundPrintSettings->Active();
  FSaved.ArchiveFileName = ArchiveFileName;
  FSaved.TextFileName = TextFileName;
  FSaved.DeviceType = DeviceType;
  FSaved.Valid = true;
}

void TppPrintDialog::RestoreChoices() {
  // Nothing is restored when nothing was saved.
  if (!FSaved.Valid) return;
  FWorkRequest->Assign(FSaved.Request.get());
  TppPrinterSetup* Setup = FWorkPrinter->GetPrinterSetup();
  // The printer is set only when its name has changed.
  if (Setup->PrinterName() != FSaved.PrinterName) Setup->SetPrinterName(FSaved.PrinterName);
  Setup->SetCopies(FSaved.Copies);
  Setup->SetCollation(FSaved.Collation);
  FBackgroundPrintSettings->SetActive(FSaved.BackgroundActive);
  ArchiveFileName = FSaved.ArchiveFileName;
  TextFileName = FSaved.TextFileName;
  DeviceType = FSaved.DeviceType;
  // A cancel also clears both file flags.
  PrintToFile = PrintToArchive = false;
}

void TppPrintDialog::DialogClosed(TModalResult Result) {
  // Any result other than OK undoes the choices.
  if (Result != mrOk) RestoreChoices();
}
