// tarvik_dialog: shows the exception reporter's windows for a program that may be crashing. Reads
// one request from standard input (TarvikDialogProtocol.h), shows the exception dialog, the request
// for the steps to reproduce, the SMTP progress window or a message box, and writes its reply to
// standard output.
// Without a display it writes the report to standard error and replies that nothing was shown.
// TARVIK_DIALOG_SCRIPT (commands separated by ';') drives the windows for the tests.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "exceptions/base/TarvikErrors.h"
#include "exceptions/base/TarvikTexts.h"
#include "exceptions/deliver/TarvikDialogClient.h"
#include "exceptions/deliver/TarvikDialogLayout.h"
#include "exceptions/deliver/TarvikDialogProtocol.h"
#include "exceptions/report/TarvikScreenshot.h"

namespace {
// The one request read at start-up; every window takes its fields and flags from it.
TDialogMessage Request;
std::vector<std::string> Texts;

// Takes the request's text at index I, falling back to the default customized text and then to "".
// For example, a request carrying 10 texts that asks for index 15 gets DefaultCustomizedTexts[15]
// when 15 is below CustomizedTextCount.
std::string Text(int I) {
  if (I >= 0 && I < static_cast<int>(Texts.size())) return Texts[I];
  return I >= 0 && I < CustomizedTextCount ? DefaultCustomizedTexts[I] : "";
}
QString QText(int I) { return QString::fromStdString(Text(I)); }
// A flag is on only when its field is exactly "1"; a missing field reads as "0".
bool Option(const char* Name) { return DialogField(Request, Name, "0") == "1"; }

// Keeps writing after partial writes and retries after EINTR; an error or a zero-byte write gives
// false.
bool WriteAll(int Fd, const std::string& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t W = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) return false;
    Done += static_cast<size_t>(W);
  }
  return true;
}

// The reply is encoded, then framed as a message before it goes to standard output.
void Reply(const TDialogReply& R) { WriteAll(STDOUT_FILENO, EncodeDialogMessage(EncodeDialogReply(R))); }

// Reads standard input until one whole message is in; false at its end or on damage.
std::string Pending;
// Pending keeps any bytes read past the first message, and the progress window's ReadCommands
// parses them later. A parse is tried before each read, so bytes already buffered are used first.
// Without Block, a read that still leaves the message incomplete returns false. The check parses
// into a separate Probe, so M is not touched by that check.
bool ReadMessage(TDialogMessage& M, bool Block) {
  for (;;) {
    size_t Used = 0;
    std::string Error;
    TDialogParse P = ParseDialogMessage(Pending, M, Used, Error);
    if (P == TDialogParse::Complete) {
      Pending.erase(0, Used);
      return true;
    }
    if (P == TDialogParse::Damaged) {
      std::fprintf(stderr, "tarvik_dialog: damaged request: %s\n", Error.c_str());
      return false;
    }
    char Buf[65536];
    ssize_t N = ::read(STDIN_FILENO, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    // Zero bytes means end of input; a negative result other than EINTR is a read error. Either
    // way there is no whole message.
    if (N <= 0) return false;
    Pending.append(Buf, static_cast<size_t>(N));
    if (!Block) {
      size_t U = 0;
      std::string E;
      TDialogMessage Probe;
      if (ParseDialogMessage(Pending, Probe, U, E) == TDialogParse::NeedMore) return false;
    }
  }
}

QFont FixedFont() {
  QFont F = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  F.setPixelSize(11);  // 8 points at 96 pixels per inch
  return F;
}

// Small list icons, one colour per kind.
QIcon ListIcon(const std::string& Kind) {
  QPixmap P(16, 16);
  // The kind comes from a row's seventh cell; any kind not listed here gets grey.
  P.fill(Kind == "PAS" ? QColor(40, 120, 40) : Kind == "VCL" ? QColor(40, 80, 160) : Kind == "BPL" ? QColor(160, 100, 20) : QColor(110, 110, 110));
  return QIcon(P);
}

// Builds a six-column list. Headers are indices into the texts, Widths the saved column widths,
// and RightColumns the columns aligned right. DialogRowCells splits each row into seven cells: six
// are shown and the seventh picks the icon.
QTreeWidget* MakeList(const std::vector<int>& Headers, const std::array<int, 6>& Widths, const std::vector<int>& RightColumns,
                      const std::vector<std::string>& Rows) {
  auto* L = new QTreeWidget;
  L->setColumnCount(6);
  QStringList H;
  for (int T : Headers) H << QText(T);
  L->setHeaderLabels(H);
  L->setRootIsDecorated(false);
  L->setSelectionBehavior(QAbstractItemView::SelectRows);
  L->setFont(FixedFont());
  L->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  L->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  L->setStyleSheet("QTreeWidget { background: white; color: black; }");
  for (int C = 0; C < 6; ++C) L->setColumnWidth(C, Widths[C]);
  for (const std::string& Row : Rows) {
    const std::array<std::string, 7> Cells = DialogRowCells(Row);
    auto* Item = new QTreeWidgetItem;
    for (int C = 0; C < 6; ++C) Item->setText(C, QString::fromStdString(Cells[C]));
    for (int C : RightColumns) Item->setTextAlignment(C, Qt::AlignRight | Qt::AlignVCenter);
    Item->setIcon(0, ListIcon(Cells[6]));
    L->addTopLevelItem(Item);
  }
  return L;
}

// Reads back the widths the user left, so done can save them.
std::array<int, 6> ColumnWidths(QTreeWidget* L) {
  std::array<int, 6> W{};
  for (int C = 0; C < 6; ++C) W[C] = L->columnWidth(C);
  return W;
}

QPlainTextEdit* MakeMemo(const std::string& Content) {
  auto* E = new QPlainTextEdit(QString::fromStdString(Content));
  E->setReadOnly(true);
  E->setLineWrapMode(QPlainTextEdit::NoWrap);
  E->setFont(FixedFont());
  E->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  E->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  E->setStyleSheet("QPlainTextEdit { background: white; color: black; }");
  return E;
}

// A tab page: its title line and its control, placed as the page's size changes.
class TPage : public QWidget {
public:
  // The control is reparented to the page, so the page owns it and deletes it.
  TPage(const QString& Title, QWidget* Control) : FControl(Control) {
    FTitle = new QLabel(Title, this);
    Control->setParent(this);
  }
  QWidget* Control() const { return FControl; }

protected:
  // The title takes the top 16 pixels and the control fills the rest with small margins. For
  // example, a 400x300 page gives a 392x276 control at (3, 20).
  void resizeEvent(QResizeEvent*) override {
    FTitle->setGeometry(3, 2, width() - 6, 16);
    FControl->setGeometry(3, 20, width() - 8, height() - 24);
  }

private:
  QLabel* FTitle;
  QWidget* FControl;
};

// Runs the test script's commands one by one once the window is up.
std::vector<std::string> ScriptSteps;
std::function<bool(const std::string&, const std::string&)> ScriptCommand;

// Splits a step at its first space, for example "shot a.png" becomes verb "shot" and argument
// "a.png". An unknown step is reported and skipped, and the next step still runs 300 ms later.
void RunScriptStep(size_t I) {
  if (I >= ScriptSteps.size()) return;
  const std::string& Line = ScriptSteps[I];
  size_t Space = Line.find(' ');
  std::string Verb = Line.substr(0, Space), Arg = Space == std::string::npos ? "" : Line.substr(Space + 1);
  if (!ScriptCommand(Verb, Arg)) std::fprintf(stderr, "tarvik_dialog: unknown script step \"%s\"\n", Line.c_str());
  QTimer::singleShot(300, [I] { RunScriptStep(I + 1); });
}

// Does nothing when the variable is unset or empty. Empty pieces between ';' are dropped. The
// first step waits 500 ms so the window is up.
void RunScript(std::function<bool(const std::string&, const std::string&)> Command) {
  const char* S = std::getenv("TARVIK_DIALOG_SCRIPT");
  if (!S || !*S) return;
  std::stringstream In(S);
  std::string Step;
  while (std::getline(In, Step, ';'))
    if (!Step.empty()) ScriptSteps.push_back(Step);
  ScriptCommand = std::move(Command);
  QTimer::singleShot(500, [] { RunScriptStep(0); });
}

// Handles pending events first so the latest drawing is on screen when it is captured. It returns
// true even when nothing could be written, so a "shot" step is never reported as unknown.
bool Screenshot(const std::string& Path) {
  QApplication::processEvents();
  WriteScreenshot(Path);
  return true;
}

// ---- The exception dialog ----

class TExceptionDialog : public QDialog {
public:
  TExceptionDialog() {
    FIni = DialogField(Request, "ini");
    // The height of the checkbox strip depends on which of the send and screenshot boxes are
    // visible.
    FArea = CheckBoxAreaHeight(Option("sendvisible"), Option("shotvisible"));
    setWindowTitle(QText(2));  // the window manager draws the caption
    // Changing the flags of a shown window hides it (and ends the dialog): the maximize button is
    // always asked for, and the collapsed window's fixed size keeps it from working.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    FMessage = new QLabel(this);
    FMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FMessage->setWordWrap(true);
    FOk = new QPushButton(QText(12), this);
    FOk->setDefault(true);
    // The terminate button shows text 14 when the program is to be restarted, otherwise text 13.
    FTerminate = new QPushButton(QText(Option("restart") ? 14 : 13), this);
    FDetails = new QPushButton(this);
    FSend = new QCheckBox(QText(16), this);
    FShot = new QCheckBox(QText(17), this);
    FCopy = new QCheckBox(QText(18), this);
    FCopy->setLayoutDirection(Qt::RightToLeft);  // text on the left
    FSend->setChecked(Option("sendchecked"));
    FShot->setChecked(Option("shotchecked"));
    // The screenshot box is usable only while sending is checked and the request allows
    // screenshots; the toggled handler below keeps this true.
    FShot->setEnabled(Option("shotenabled") && FSend->isChecked());
    FSend->setVisible(Option("sendvisible"));
    FShot->setVisible(Option("sendvisible") && Option("shotvisible"));
    FTerminate->setVisible(Option("terminatevisible"));
    connect(FSend, &QCheckBox::toggled, this, [this](bool On) { FShot->setEnabled(On && Option("shotenabled")); });
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    // Terminate ends the dialog like OK; only the flag, reported by Result, tells the two apart.
    connect(FTerminate, &QPushButton::clicked, this, [this] {
      FTerminateRequested = true;
      accept();
    });
    connect(FDetails, &QPushButton::clicked, this, [this] { SetExpanded(!FExpanded); });

    FTabs = new QTabWidget(this);
    // The stack list aligns column 5 right and the module list columns 3 and 4. Their widths are
    // read from the ini file, under false for the stack and true for the modules.
    FStack = MakeList({47, 48, 49, 50, 51, 52}, ReadColumnWidths(FIni, false), {5}, DialogFields(Request, "frame"));
    FModules = MakeList({62, 63, 64, 65, 66, 67}, ReadColumnWidths(FIni, true), {3, 4}, DialogFields(Request, "module"));
    // Only frames with column 5 filled send a location: the text of column 2 and column 5 read as
    // a number, where text that is not a number gives 0.
    connect(FStack, &QTreeWidget::itemActivated, this, [](QTreeWidgetItem* Item) {
      if (!Item->text(5).isEmpty()) SendSourceLocation(Item->text(2).toStdString(), Item->text(5).toUInt());
    });
    FTabs->addTab(new TPage(QText(5), MakeMemo(DialogField(Request, "general"))), QText(4));
    FTabs->addTab(new TPage(QText(7), FStack), QText(6));
    FTabs->addTab(new TPage(QText(9), FModules), QText(8));
    FTabs->addTab(new TPage(QText(11), MakeMemo(DialogField(Request, "cpu"))), QText(10));
    // The first tab shown is clamped to 0..3 and defaults to 0.
    FTabs->setCurrentIndex(static_cast<int>(DialogNumberField(Request, "starttab", 0, 0, 3)));
    // The screen size is taken once here; ApplyCollapsed uses it to center the collapsed window.
    FScreen = screen()->geometry().size();
    // The dialog always opens collapsed; Details switches between the two states.
    ApplyCollapsed();
    FOk->setFocus();
  }

  TDialogReply Result() const {
    TDialogReply R;
    R.Shown = true;
    R.SendMailChecked = FSend->isChecked();
    R.AttachScreenshotChecked = FShot->isChecked();
    R.CopyToClipboardChecked = FCopy->isChecked();
    R.TerminateRequested = FTerminateRequested;
    return R;
  }

  // Runs one test step. "shot" returns its own result, any unknown verb gives false, and every
  // other verb gives true.
  bool Command(const std::string& Verb, const std::string& Arg) {
    if (Verb == "shot") return Screenshot(Arg);
    if (Verb == "details") FDetails->click();
    else if (Verb == "ok") FOk->click();
    else if (Verb == "terminate") FTerminate->click();
    else if (Verb == "close") close();
    else if (Verb == "tab") FTabs->setCurrentIndex(std::atoi(Arg.c_str()));
    else if (Verb == "send") FSend->setChecked(Arg == "1");
    else if (Verb == "copy") FCopy->setChecked(Arg == "1");
    else if (Verb == "activate") {
      // A row index out of range finds no item, and nothing happens.
      if (QTreeWidgetItem* I = FStack->topLevelItem(std::atoi(Arg.c_str()))) emit FStack->itemActivated(I, 0);
    } else if (Verb == "state") {
      // What a test checks: the state, the sizes, what shows, and the current list's rows.
      std::ofstream Out(Arg);
      // Bools are written as 0 or 1, and "shot" gives visibility then enabled state.
      Out << "expanded " << FExpanded << "\nclient " << width() << " " << height() << "\nmessage "
          << FMessage->text().toStdString() << "\ndetails " << FDetails->text().toStdString() << "\nterminate "
          << FTerminate->isVisible() << "\nsend " << FSend->isVisible() << "\nshot " << FShot->isVisible() << " "
          << FShot->isEnabled() << "\ntabs " << FTabs->isVisible() << " " << FTabs->currentIndex() << "\n";
      // Every tab is a TPage. The memo pages hold no QTreeWidget, so they add no rows.
      auto* Page = static_cast<TPage*>(FTabs->currentWidget());
      if (auto* List = dynamic_cast<QTreeWidget*>(Page->Control()))
        for (int R = 0; R < List->topLevelItemCount(); ++R) {
          Out << "row";
          for (int C = 0; C < 6; ++C) Out << "\t" << List->topLevelItem(R)->text(C).toStdString();
          Out << "\n";
        }
    } else
      return false;
    return true;
  }

protected:
  // Only the error icon is drawn here; the child controls draw themselves.
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.drawPixmap(8, 9, style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  }

  // Every control is placed by DialogControlRects for the current size. The message label is
  // placed here only when expanded, because ApplyCollapsed places it itself.
  void resizeEvent(QResizeEvent*) override {
    TDialogControls C = DialogControlRects(width(), height(), FArea, FExpanded);
    auto Put = [](QWidget* W, const TDialogRect& R) { W->setGeometry(R.Left, R.Top, R.Width, R.Height); };
    FTabs->setGeometry(C.Tabs.Left, C.Tabs.Top, C.Tabs.Width, C.Tabs.Height);
    if (FExpanded) Put(FMessage, C.Label);
    Put(FOk, C.Ok);
    Put(FTerminate, C.Terminate);
    Put(FDetails, C.Details);
    Put(FSend, C.SendBox);
    Put(FCopy, C.CopyBox);
    Put(FShot, C.ShotBox);
    if (FExpanded) {
      // WindowState is 3 when maximized, 6 when minimized and 1 otherwise; only a normal window
      // stores its size.
      if (isMaximized()) FCoordinates.WindowState = 3;
      else if (isMinimized()) FCoordinates.WindowState = 6;
      else {
        FCoordinates.WindowState = 1;
        FCoordinates.Width = width() + 2 * FMetrics.FrameWidth;
        // Converts the client size to the window's outer size without the checkbox strip, and
        // ApplyExpanded adds it back. For example, a client height of 400 with FrameHeight 4,
        // SmallCaptionHeight 18 and FArea 20 stores 406, and reading it back gives 406+20-8-18 =
        // 400.
        FCoordinates.Height = height() + 2 * FMetrics.FrameHeight + FMetrics.SmallCaptionHeight - FArea;
        FRemembered = true;
      }
    }
  }

  // Only an expanded, non-maximized window records its position, so a maximized window leaves the
  // last normal position stored.
  void moveEvent(QMoveEvent*) override {
    if (FExpanded && !isMaximized()) {
      FCoordinates.Left = x();
      FCoordinates.Top = y();
    }
  }

  // Runs on every way out (OK, Terminate, close). Coordinates are saved only when expanded; both
  // lists' column widths are always saved.
  void done(int R) override {
    if (FExpanded) SaveCoordinates();
    WriteColumnWidths(FIni, false, ColumnWidths(FStack));
    WriteColumnWidths(FIni, true, ColumnWidths(FModules));
    QDialog::done(R);
  }

private:
  // Nothing is written until some geometry has been recorded.
  void SaveCoordinates() {
    if (FRemembered) WriteDialogCoordinates(FIni, FCoordinates);
  }

  // The expanded geometry is saved before leaving it, because the collapsed layout would not keep
  // it.
  void SetExpanded(bool On) {
    if (FExpanded) SaveCoordinates();
    FExpanded = On;
    if (On) ApplyExpanded();
    else ApplyCollapsed();
  }

  // Sizes the collapsed window to fit the message: every line (with a trailing CR removed) and the
  // checkbox line are measured, and CollapsedLayout turns the widths into the window and label
  // rectangles. Setting the minimum and maximum size to the same value fixes the size, which also
  // keeps maximize from working.
  void ApplyCollapsed() {
    FMetrics.ScreenWidth = FScreen.width();
    FMetrics.ScreenHeight = FScreen.height();
    FDetails->setText(QText(15) + " >>");
    std::string Message = DialogField(Request, "message");
    FMessage->setText(QString::fromStdString(Message));
    QFontMetrics M(FMessage->font());
    std::vector<int> Widths;
    std::stringstream S(Message);
    std::string Line;
    while (std::getline(S, Line)) {
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      Widths.push_back(M.horizontalAdvance(QString::fromStdString(Line)));
    }
    // The checkbox line is measured as the send and copy texts with four spaces between them.
    Widths.push_back(M.horizontalAdvance(QText(16) + "    " + QText(18)));
    TCollapsedLayout L = CollapsedLayout(Widths, M.height(), FArea, FMetrics);
    FTabs->hide();
    int W = L.Window.Width - 2 * FMetrics.FrameWidth;
    int H = L.Window.Height - 2 * FMetrics.FrameHeight - FMetrics.SmallCaptionHeight;
    setMinimumSize(W, H);
    setMaximumSize(W, H);
    resize(W, H);
    move(L.Window.Left, L.Window.Top);
    FMessage->setGeometry(L.Label.Left, L.Label.Top, L.Label.Width, L.Label.Height);
  }

  void ApplyExpanded() {
    FDetails->setText("<< " + QText(15));
    FMessage->setText(QText(3));
    // Each size change below reports back into FCoordinates: keep what was read apart.
    const TDialogCoordinates C = ReadDialogCoordinates(FIni, FArea, FMetrics);
    FCoordinates = C;
    // Expanded, the window may be resized down to 250x150 and has no upper limit.
    setMinimumSize(250, 150);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(C.Width - 2 * FMetrics.FrameWidth, C.Height + FArea - 2 * FMetrics.FrameHeight - FMetrics.SmallCaptionHeight);
    move(C.Left, C.Top);
    FCoordinates = C;
    FTabs->show();
    if (C.WindowState == 3) showMaximized();
    // Marked as recorded at once, so collapsing or closing saves the coordinates even when no
    // resize event followed.
    FRemembered = true;
  }

  std::string FIni;
  // Replaced in the constructor by CheckBoxAreaHeight.
  int FArea = 20;
  bool FExpanded = false, FTerminateRequested = false, FRemembered = false;
  TDialogMetrics FMetrics;
  TDialogCoordinates FCoordinates;
  QSize FScreen;
  QLabel* FMessage;
  QPushButton *FOk, *FTerminate, *FDetails;
  QCheckBox *FSend, *FShot, *FCopy;
  QTabWidget* FTabs;
  QTreeWidget *FStack, *FModules;
};

// ---- The request for the steps to reproduce ----

class TRequestDialog : public QDialog {
public:
  // A fixed-size window with a text field for the steps to reproduce; only the typed text is
  // returned.
  TRequestDialog() {
    setWindowTitle(QText(59));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    setFixedSize(474, 249);
    auto* Label = new QLabel(QText(60), this);
    Label->setGeometry(12, 10, 450, 16);
    FEdit = new QPlainTextEdit(this);
    FEdit->setFont(FixedFont());
    FEdit->setGeometry(12, 28, 453, 184);
    auto* Ok = new QPushButton(QText(61), this);
    Ok->setGeometry(390, 218, 75, 24);
    Ok->setDefault(false);
    Ok->setAutoDefault(false);  // Enter makes new lines in the text
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    FEdit->setFocus();
  }
  std::string Typed() const { return FEdit->toPlainText().toStdString(); }
  bool Command(const std::string& Verb, const std::string& Arg) {
    if (Verb == "shot") return Screenshot(Arg);
    // A literal backslash-n in the argument becomes a line break, so "type a\nb" enters two lines.
    if (Verb == "type") {
      QString T = QString::fromStdString(Arg);
      T.replace("\\n", "\n");
      FEdit->setPlainText(T);
    } else if (Verb == "ok") accept();
    else if (Verb == "escape") reject();
    else return false;
    return true;
  }

protected:
  // Escape and the close button also end the dialog as accepted, and main reads Typed after exec
  // in every case.
  void reject() override { accept(); }  // Escape keeps the text as OK does

private:
  QPlainTextEdit* FEdit;
};

// ---- The SMTP progress window ----

class TProgressDialog : public QDialog {
public:
  // Shows status and progress sent by the reporter. A notifier on standard input feeds
  // ReadCommands while the dialog runs.
  TProgressDialog() {
    setWindowTitle(QText(53));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    setFixedSize(279, 55);
    FStatus = new QLabel("", this);
    FStatus->setGeometry(12, 8, 256, 16);
    FBar = new QProgressBar(this);
    FBar->setRange(0, 100);
    FBar->setValue(0);
    FBar->setGeometry(12, 28, 255, 16);
    FInput = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(FInput, &QSocketNotifier::activated, this, [this] { ReadCommands(); });
  }
  TDialogReply Result() const {
    TDialogReply R;
    R.Shown = R.Ready = true;
    R.Status = FStatus->text().toStdString();
    R.Progress = FBar->value();
    return R;
  }

protected:
  // Only the first show queues a Ready reply. The zero-delay timer sends it once the event loop
  // runs, after the window has appeared, which tells the reporter the window is up.
  void showEvent(QShowEvent* E) override {
    QDialog::showEvent(E);
    if (!FReady) {
      FReady = true;
      QTimer::singleShot(0, this, [this] { Reply(Result()); });
    }
  }
  // The user cannot close the window with Escape or the close button; it ends only through the
  // "stop" command or a lost or damaged input.
  void reject() override {}  // closed by the mail, not by the user

private:
  // Reads once per notification and appends to the shared Pending, which may still hold bytes that
  // came after the start-up request. It then handles every whole message present: an incomplete
  // one waits for the next notification, and a damaged one closes the window.
  void ReadCommands() {
    TDialogMessage M;
    char Buf[65536];
    ssize_t N = ::read(STDIN_FILENO, Buf, sizeof Buf);
    // End of input or a failed read closes the window; main then sends the final reply.
    if (N <= 0) {
      accept();  // the reporter is gone
      return;
    }
    Pending.append(Buf, static_cast<size_t>(N));
    for (;;) {
      size_t Used = 0;
      std::string Error;
      TDialogParse P = ParseDialogMessage(Pending, M, Used, Error);
      if (P == TDialogParse::NeedMore) return;
      if (P == TDialogParse::Damaged) {
        accept();
        return;
      }
      Pending.erase(0, Used);
      // Fields are applied in order; progress is limited to 0..100 and a value that does not parse
      // gives 0.
      for (const auto& [Name, Value] : M) {
        if (Name == "status") FStatus->setText(QString::fromStdString(Value));
        else if (Name == "progress") FBar->setValue(static_cast<int>(DialogNumber(Value, 0, 0, 100)));
        else if (Name == "stop") accept();
      }
    }
  }

  bool FReady = false;
  QLabel* FStatus;
  QProgressBar* FBar;
  QSocketNotifier* FInput;
};

// ---- A message box of the reporter ----

// The box the request's flags describe (icon, Yes and No or OK, on top); its answer is the button.
int RunMessageBox() {
  // The icon is chosen from the bits of mask 0xF0 and the buttons from the bits of mask 0xF; any
  // other icon value shows none.
  const auto Flags = static_cast<uint32_t>(DialogNumberField(Request, "flags", 0, 0, UINT32_MAX));
  QString Text = QString::fromStdString(DialogField(Request, "message"));
  Text.replace("\r\n", "\n");
  QMessageBox Box;
  Box.setWindowTitle(QString::fromStdString(DialogField(Request, "caption")));
  Box.setText(Text);
  switch (Flags & 0xF0) {
    case MB_ICONERROR: Box.setIcon(QMessageBox::Critical); break;
    case MB_ICONWARNING: Box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: Box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const bool YesNo = (Flags & 0xF) == MB_YESNO;
  Box.setStandardButtons(YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  Box.setDefaultButton(YesNo ? QMessageBox::Yes : QMessageBox::Ok);
  if (Flags & MB_TOPMOST) Box.setWindowFlag(Qt::WindowStaysOnTopHint);
  RunScript([&Box](const std::string& Verb, const std::string& Arg) {
    if (Verb == "shot") return Screenshot(Arg);
    // "enter" clicks the default button, Yes or OK.
    if (Verb == "enter") Box.defaultButton()->click();
    else if (Verb == "escape") {
      // Sends the Escape key to the box as the keyboard would.
      QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&Box, &Escape);
    } else if (Verb == "state") {
      // Appended: one script may answer several boxes.
      std::ofstream Out(Arg, std::ios::app);
      Out << "caption " << Box.windowTitle().toStdString() << "\ntext " << Box.text().toStdString() << "\nicon "
          << Box.icon() << "\nbuttons";
      for (QAbstractButton* B : Box.buttons()) Out << " " << B->text().remove('&').toStdString();
      Out << "\ndefault " << Box.defaultButton()->text().remove('&').toStdString() << "\n";
    } else
      return false;
    return true;
  });
  Box.exec();
  // Closed by the window manager, a question is answered No.
  if (YesNo) return Box.clickedButton() == Box.button(QMessageBox::Yes) ? IDYES : IDNO;
  return IDOK;
}

// A display that can be used: an X or Wayland session; the offscreen platform only for a script.
bool HaveDisplay() {
  // The offscreen platform counts as a display only while TARVIK_DIALOG_SCRIPT is set at all.
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (Platform && std::string(Platform) == "offscreen") return std::getenv("TARVIK_DIALOG_SCRIPT") != nullptr;
  const char* X = std::getenv("DISPLAY");
  const char* W = std::getenv("WAYLAND_DISPLAY");
  return (X && *X) || (W && *W);
}
}  // namespace

// Under the leak checker: the session bus library keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// Exits with 2 and sends no reply when no whole request arrives or the kind is unknown. Every
// other path ends with exactly one reply, which for the progress window comes after its early
// Ready reply.
int main(int argc, char** argv) {
  if (!ReadMessage(Request, true)) return 2;
  Texts = DialogFields(Request, "text");
  const std::string Kind = DialogField(Request, "kind");
  // Without a display the exception report goes to standard error, and the reply keeps Shown false
  // but passes on the send and screenshot defaults; the other kinds get an empty reply.
  if (!HaveDisplay()) {
    if (Kind == "exception") {
      std::string All = DialogField(Request, "message") + "\n" + DialogField(Request, "report") + "\n";
      WriteAll(STDERR_FILENO, All);
      TDialogReply R;
      R.SendMailChecked = Option("sendchecked");
      R.AttachScreenshotChecked = Option("shotchecked");
      Reply(R);
    } else {
      Reply({});
    }
    return 0;
  }
  // QApplication is created only once a display is known to exist.
  QApplication App(argc, argv);
  if (Kind == "exception") {
    TExceptionDialog D;
    RunScript([&D](const std::string& V, const std::string& A) { return D.Command(V, A); });
    D.exec();
    Reply(D.Result());
  } else if (Kind == "request") {
    TRequestDialog D;
    RunScript([&D](const std::string& V, const std::string& A) { return D.Command(V, A); });
    D.exec();
    TDialogReply R;
    R.Shown = true;
    R.ReproduceText = D.Typed();
    Reply(R);
  } else if (Kind == "progress") {
    TProgressDialog D;
    // The progress window gets no script; it ends only through its own input handling.
    D.exec();
    Reply(D.Result());
  } else if (Kind == "message") {
    TDialogReply R;
    R.Shown = true;
    R.Answer = RunMessageBox();
    Reply(R);
  } else {
    std::fprintf(stderr, "tarvik_dialog: unknown request \"%s\"\n", Kind.c_str());
    return 2;
  }
  return 0;
}
