/*
 * Writes report pages as delimited, fixed-length or handler-built text records. ReceivePage lets
 * the base device see each page first, then writes only requested, non-message pages while a job
 * is running and not cancelled. WritePage collects the saved texts, sorts them by band and
 * component save number, and builds one line per band. Each field is padded or quoted, passed
 * through OnSaveText, and the finished line goes out through WriteToFile. The position flags the
 * handler reads are set as each field is built, and ClearState resets them at job start and end.
 */
#include "ppreport/output/ppTextFileDev.h"

#include <algorithm>
#include <vector>

#include "ppreport/core/ppDrwCmd.h"
#include "ppreport/core/ppLanguage.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/core/ppUtils.h"
#include "platform/rtl/SpreadsheetText.h"

namespace {
constexpr char CrLf[] = "\r\n";
}  // namespace

// Only bytes below 0x20 are replaced; bytes of 0x80 and above, including UTF-8 multibyte
// sequences, stay as they are. Example: "a\tb\r\n" becomes "a b  ".
std::string ppBlankControlCharacters(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out)
    if (static_cast<unsigned char>(C) < 0x20) C = ' ';
  return Out;
}

// Example: the text say "hi" with ',' holds a blank and quotes, so it becomes "say ""hi""" with
// its outer quotes added. An empty text needs no quoting and comes back empty.
std::string ppQuoteField(std::string_view Text, char Delimiter) {
  const bool Quote = std::any_of(Text.begin(), Text.end(), [Delimiter](char C) {
    return C == Delimiter || C == '"' || C == '\r' || C == '\n' || (Delimiter == ',' && C == ' ');
  });
  if (!Quote) return std::string(Text);
  std::string Out = "\"";
  for (char C : Text) {
    if (C == '"') Out += '"';
    Out += C;
  }
  return Out + '"';
}

// ---- TppTextFileDevice

const TClassInfo& TppTextFileDevice::StaticClassInfo() {
  // Built once on first call as a function-local static, with TppFileDevice's info as its parent.
  static const TClassInfo Info = TClassDef<TppTextFileDevice>("TppTextFileDevice", &TppFileDevice::StaticClassInfo());
  return Info;
}

TppTextFileDevice::TppTextFileDevice(TComponent* AOwner) : TppFileDevice(AOwner) {}

std::string TppTextFileDevice::GetFileDescription(TppLanguageType) { return LanguageString(37); }

// A change while Busy is dropped without notice, so one job keeps a single layout throughout.
void TppTextFileDevice::SetTextFileType(TppFileType Value) {
  if (!Busy()) FTextFileType = Value;
}

// Adapts the producer's two-argument handler. An empty handler clears OnSaveText; otherwise the
// handler receives the component, or the device when the component is null.
void TppTextFileDevice::SetSaveTextHandler(TppSaveTextEvent Handler) {
  if (!Handler) {
    OnSaveText = nullptr;
    return;
  }
  OnSaveText = [Handler](TppDevice* Device, TComponent* Component, std::string& Text) {
    Handler(Component ? static_cast<TObject*>(Component) : Device, Text);
  };
}

// LineNo is reset here only, so it counts lines across the whole job; FieldNo restarts on each
// line.
void TppTextFileDevice::ClearState() {
  FEndOfLine = FEndOfPage = FFirstLine = FFirstField = FFirstFieldOfPage = FLastLine = false;
  FFieldNo = FLineNo = 0;
}

void TppTextFileDevice::StartJob() {
  TppFileDevice::StartJob();
  ClearState();
}

void TppTextFileDevice::EndJob() {
  ClearState();
  TppFileDevice::EndJob();
}

void TppTextFileDevice::ReceivePage(TppPage* Page) {
  TppFileDevice::ReceivePage(Page);
  // Message pages still update the status but are never written.
  if (!Page || !Busy() || Cancelled() || !IsRequestedPage()) return;
  UpdateStatus(Page);
  if (!IsMessagePage()) WritePage(*Page);
}

void TppTextFileDevice::WritePage(TppPage& Page) {
  std::vector<TppDrawText*> Fields;
  for (int I = 0; I < Page.GetDrawCommandCount(); ++I)
    if (auto* T = dynamic_cast<TppDrawText*>(Page.GetDrawCommand(I)); T && T->BandSave() && T->ComponentSave())
      Fields.push_back(T);
  if (Fields.empty()) return;
  // Numeric order of (band, component); texts with equal numbers keep their page order.
  std::stable_sort(Fields.begin(), Fields.end(), [](const TppDrawText* A, const TppDrawText* B) {
    if (A->BandSaveNo() != B->BandSaveNo()) return A->BandSaveNo() < B->BandSaveNo();
    return A->ComponentSaveNo() < B->ComponentSaveNo();
  });
  // Fixed-length and custom files get a delimiter of 0, which means no separator and no quoting.
  const char Delimiter = FTextFileType == ftComma ? ',' : FTextFileType == ftTab ? '\t' : 0;
  FFirstFieldOfPage = true;
  FEndOfPage = false;
  // Only the first line of the report's page 1 has FirstLine set.
  FFirstLine = Page.AbsolutePageNo() == 1;
  const int LastBand = Fields.back()->BandSaveNo();
  for (size_t First = 0; First < Fields.size();) {
    const int Band = Fields[First]->BandSaveNo();
    FFieldNo = 0;
    FFirstField = true;
    FEndOfLine = false;
    // The line for the highest band on the report's last page gets no CR LF, so the file does not
    // end with a line break.
    FLastLine = Page.LastPage() && Band == LastBand;
    std::string Line;
    size_t I = First;
    for (; I < Fields.size() && Fields[I]->BandSaveNo() == Band; ++I) {
      TppDrawText& Field = *Fields[I];
      // Example: bands [1,1,2]. Field 0 is followed by the same band, so nothing is flagged. Field
      // 1 is followed by band 2, so EndOfLine is set. Field 2 is the last field, so EndOfLine and
      // EndOfPage are both set.
      if (I + 1 == Fields.size()) FEndOfLine = FEndOfPage = true;
      else if (Fields[I + 1]->BandSaveNo() != Band) FEndOfLine = true;
      std::string Text = Field.Text();
      // A line break or tab inside a fixed-length field would split its record.
      if (FTextFileType == ftFixedLength)
        Text = PadText(ppBlankControlCharacters(Text), Field.SaveLength(), Field.Alignment());
      // A spreadsheet program opens comma and tab files, and would run a text that looks like a
      // formula: such a text goes behind a single quote, as the band library's CSV export writes it.
      if (Delimiter && TextNeedsFormulaGuard(Text)) Text.insert(0, 1, '\'');
      if (Delimiter) Text = ppQuoteField(Text, Delimiter);
      // The handler receives the text after padding and quoting, and may rewrite it; what it
      // leaves is what the line gets.
      if (OnSaveText) OnSaveText(this, Field.Component(), Text);
      FFirstFieldOfPage = false;
      // A separator goes before every field except the first of its line, so no line ends with
      // one.
      if (FFirstField) FFirstField = false;
      else if (Delimiter) Line += Delimiter;
      Line += Text;
      ++FFieldNo;
    }
    First = I;
    // A line whose fields all became empty writes nothing, yet it still advances LineNo.
    if (!Line.empty()) {
      // ftCustom: the handler writes its own separators and line ends.
      if (!FLastLine && FTextFileType != ftCustom) Line += CrLf;
      WriteToFile(Line.data(), static_cast<int64_t>(Line.size()));
    }
    FFirstLine = false;
    ++FLineNo;
  }
}
