/*
 * Builds the report viewer's main MDI window: a left panel of five speed buttons and two page
 * labels, beside a preview that fills the rest of the client area. The constructor wires each
 * button's click through a table of member-function pointers, then calls DoCreate, whose OnCreate
 * handler registers the report file type with the registry and the desktop through
 * RegisterFileType. The four navigation handlers change the preview's page number and refresh both
 * labels through UpdatePageLabels, which reads the page count from the preview's printer.
 * FPrinting stops a second print from starting while one runs, and ModalCloseRequested uses the
 * same flag to cancel a running print.
 */
#include "app/Main.h"

#include "app/ViewerConsts.h"
#include "lxreport/forms/LXPrev.h"
#include "platform/app/Application.h"
#include "platform/app/DesktopFileTypes.h"
#include "platform/app/Registry.h"
#include "platform/classes/ScopeGuard.h"

namespace {
// Compares the last four characters case-sensitively; the size test needs at least one character
// before the extension, so "a.png" matches but a bare ".png" or "a.PNG" does not.
bool IsImageFile(const std::string& Path) {
  for (const char* Ext : {".png", ".svg", ".xpm"})
    if (Path.size() > 4 && Path.compare(Path.size() - 4, 4, Ext) == 0) return true;
  return false;
}
}  // namespace

void RegisterFileType(std::string Extension, std::string TypeName, const std::string& Description,
                      const std::string& Command, const std::string& Icon, const TDesktopNames& Names) {
  // Removes every dot, not only a leading one, so "..lxp" and "lx.p" both become "lxp"; an
  // extension made only of dots ends up empty and is rejected on the next line.
  std::erase(Extension, '.');
  if (Extension.empty() || Command.empty()) return;
  // Bare keeps the dotless form for the automatic type name, the desktop id and the MIME type,
  // while Extension gets exactly one leading dot for the registry key.
  std::string Bare = Extension;
  Extension = "." + Extension;
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CLASSES_ROOT);
  if (TypeName.empty()) TypeName = Bare + SAutoFileSuffix;
  Reg.OpenKey(Extension, true);
  Reg.WriteString("", TypeName);
  Reg.OpenKey(TypeName, true);
  Reg.WriteString("", Description);
  if (!Icon.empty()) {
    Reg.OpenKey(TypeName + "\\DefaultIcon", true);
    Reg.WriteString("", Icon);
  }
  Reg.OpenKey(TypeName + "\\shell\\open\\command", true);
  // Appends the quoted "%1" placeholder, so the opened file's path reaches the command as one
  // argument even when it contains spaces.
  Reg.WriteString("", Command + " \"%1\"");
  Reg.CloseKey();

  TDesktopFileType Desktop;
  Desktop.Id = "mivoreport-" + Bare;
  Desktop.Extension = Extension;
  // Both the id and the MIME type come from the bare extension, so "lxp" gives the MIME type
  // "application/x-lxp".
  Desktop.MimeType = "application/x-" + Bare;
  Desktop.Description = Names.Comment.empty() ? Description : Names.Comment;
  Desktop.Name = Names.Name;
  Desktop.Command = Command;
  // A theme icon name wins; otherwise the registry icon is reused only when it names a .png, .svg
  // or .xpm file, so an executable path used as the registry icon leaves Desktop.Icon unassigned.
  if (!Names.Icon.empty()) Desktop.Icon = Names.Icon;
  else if (IsImageFile(Icon)) Desktop.Icon = Icon;
  RegisterDesktopFileType(Desktop);
}

const TClassInfo& TMains::StaticClassInfo() {
  // Built once, on the first call, on top of TForm's class info; it publishes the six handlers
  // under their own names.
  static const TClassInfo Info = TClassDef<TMains>("TMains", &TForm::StaticClassInfo())
                                     .Method("FormCreate", &TMains::FormCreate)
                                     .Method("SpeedButton1Click", &TMains::SpeedButton1Click)
                                     .Method("SpeedButton2Click", &TMains::SpeedButton2Click)
                                     .Method("SpeedButton3Click", &TMains::SpeedButton3Click)
                                     .Method("SpeedButton4Click", &TMains::SpeedButton4Click)
                                     .Method("SpeedButton5Click", &TMains::SpeedButton5Click);
  return Info;
}

TMains::TMains(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(std::string(SMainsCaption) + SContactPhone);
  SetClientWidth(696);
  SetClientHeight(480);
  SetWindowState(wsMaximized);
  SetFormStyle(fsMDIForm);
  Font().SetName("MS Sans Serif");
  Font().SetHeight(-11);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alLeft);
  Panel1->SetWidth(65);
  Panel1->SetCaption("");

  LXPreview1 = new TLXPreview(this);
  LXPreview1->SetName("LXPreview1");
  LXPreview1->SetParent(this);
  LXPreview1->SetAlign(alClient);
  LXPreview1->HorzScrollBar()->SetTracking(true);
  LXPreview1->VertScrollBar()->SetTracking(true);

  struct Spec {
    TSpeedButton** Field;
    const char* Name;
    const char* Icon;
    void (TMains::*Handler)(TObject*);
  };
  const Spec Buttons[] = {{&SpeedButton1, "SpeedButton1", "last-page", &TMains::SpeedButton1Click},
                          {&SpeedButton2, "SpeedButton2", "first-page", &TMains::SpeedButton2Click},
                          {&SpeedButton3, "SpeedButton3", "previous-page", &TMains::SpeedButton3Click},
                          {&SpeedButton4, "SpeedButton4", "next-page", &TMains::SpeedButton4Click},
                          {&SpeedButton5, "SpeedButton5", "print", &TMains::SpeedButton5Click}};
  for (size_t I = 0; I < std::size(Buttons); ++I) {
    auto* B = new TSpeedButton(this);
    B->SetName(Buttons[I].Name);
    B->SetParent(Panel1);
    // Buttons are 57 pixels high but placed 56 apart, so neighbours overlap by one pixel; the
    // fifth (I = 4) spans 232 to 289, just above LPage at 288.
    B->SetBounds(4, 8 + 56 * static_cast<int>(I), 57, 57);
    B->SetLayout(blGlyphTop);
    B->SetCaption(SMainsButtons[I][0]);
    B->SetHint(SMainsButtons[I][1]);
    B->SetGlyph(LXIcon(Buttons[I].Icon));
    // The member-function pointer is captured by value, because the Buttons array is gone once the
    // constructor returns.
    B->OnClick = [this, H = Buttons[I].Handler](TObject* Sender) { (this->*H)(Sender); };
    *Buttons[I].Field = B;
  }
  SetShowHint(true);

  LPage = new TLabel(this);
  LPage->SetName("LPage");
  LPage->SetParent(Panel1);
  LPage->SetAutoSize(false);
  LPage->SetBounds(2, 288, 62, 17);
  LPageTotal = new TLabel(this);
  LPageTotal->SetName("LPageTotal");
  LPageTotal->SetParent(Panel1);
  LPageTotal->SetAutoSize(false);
  LPageTotal->SetBounds(2, 304, 62, 17);

  // OnCreate is assigned before DoCreate, so FormCreate, and with it the file-type registration,
  // runs from inside the constructor.
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  DoCreate();
}

// The registry keeps its description as ever ("Mivo Report File" and the title joined); the desktop
// shows the program under its one name, the file type under its own, and the program's picture
// installed in the user's icon folder.
void TMains::FormCreate(TObject*) {
  // Without an Application both strings stay empty; Program is the Command argument, so
  // RegisterFileType then returns early and registers nothing.
  std::string Program = Application ? Application->ExeName() : std::string();
  std::string Title = Application ? Application->Title() : std::string();
  int Size = 0;
  std::vector<uint8_t> Png = LXIconPng(SProgramIcon, Size);
  // Fields in order Name, Comment, Icon: the title names the program, the description text becomes
  // the type's comment, and the icon name comes from InstallDesktopIcon.
  TDesktopNames Desktop{Title, SReportFileDescription, InstallDesktopIcon(SProgramIcon, Png, Size)};
  RegisterFileType(SReportFileExtension, "", std::string(SReportFileDescription) + Title, Program, Program, Desktop);
}

int32_t TMains::PageCount() const {
  // Yields 0 when no printer is attached; the last-page and next-page handlers rely on that.
  return LXPreview1->LXPrinter() ? LXPreview1->LXPrinter()->PageCount() : 0;
}

void TMains::UpdatePageLabels() {
  LPage->SetCaption(SPageLabel + std::to_string(LXPreview1->PageNumber()));
  LPageTotal->SetCaption(SPageTotalLabel + std::to_string(PageCount()));
}

void TMains::SpeedButton1Click(TObject*) {
  LXPreview1->SetPageNumber(PageCount());
  UpdatePageLabels();
}

void TMains::SpeedButton2Click(TObject*) {
  LXPreview1->SetPageNumber(1);
  UpdatePageLabels();
}

void TMains::SpeedButton3Click(TObject*) {
  if (LXPreview1->PageNumber() > 0) {
    LXPreview1->SetPageNumber(LXPreview1->PageNumber() - 1);
    UpdatePageLabels();
  }
}

void TMains::SpeedButton4Click(TObject*) {
  // Stops at the last page: with 12 pages, page 11 moves to 12, while page 12 stays put and the
  // labels are not refreshed.
  if (LXPreview1->PageNumber() + 1 <= PageCount()) {
    LXPreview1->SetPageNumber(LXPreview1->PageNumber() + 1);
    UpdatePageLabels();
  }
}

// The print processes messages between pages, where the window may be closed.
void TMains::SpeedButton5Click(TObject*) {
  TLXPrinter* P = LXPreview1->LXPrinter();
  // Print processes messages between pages, so a click arriving meanwhile returns here at once
  // instead of starting a nested print.
  if (!P || FPrinting) return;
  FPrinting = true;
  // Resets the flag whether Print returns or throws, so a failed or cancelled print does not keep
  // the button from printing again.
  TFinally Done([this] { FPrinting = false; });
  P->Print();
}

void TMains::ModalCloseRequested() {
  // Acts only while a print started by SpeedButton5Click is running; with no printer or no print
  // in progress this does nothing.
  if (TLXPrinter* P = LXPreview1->LXPrinter(); P && FPrinting) P->Cancel();
}

void TMains::WndProc(TMessage& Message) {
  if (Message.Msg == WM_MOUSEWHEEL) {
    // The wheel delta is the high word of WParam read as a signed 16-bit value: a high word of
    // 0xFF88 gives -120, one notch backward.
    LXPreview1->WheelScroll(static_cast<int16_t>(static_cast<uint16_t>(Message.WParam >> 16)),
                            TLXPreview::DesktopScrollLines());
    // The message is marked handled and not passed on to TForm::WndProc.
    Message.Result = 1;
    return;
  }
  TForm::WndProc(Message);
}
