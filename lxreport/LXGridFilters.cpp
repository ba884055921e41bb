/*
 * Writes the export grid three ways: as comma-separated text, as HTML tables and as BIFF2
 * spreadsheet records. It also defines the components that add each filter class to the export
 * filter library. Each filter's StorePage walks the page's LineCount x ColCount cells through
 * GetText, whose line and column are 1-based. The spreadsheet filter writes its header records in
 * CreateStream and its closing record in CloseStream. Between those calls it carries the running
 * row across pages, both in FRow and in the report variable ___XLGlobRow. LXCSVSeparator is one
 * global shared by every comma-separated filter.
 */
#include "lxreport/LXGridFilters.h"

#include <cmath>
#include <cstring>

#include "lxreport/LXConsts.h"
#include "lxreport/LXError.h"
#include "lxreport/LXEvEnvironment.h"
#include "lxreport/LXPrntr.h"
#include "lxreport/VexaRpt.h"
#include "platform/app/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Win1252.h"

// Read by every TLXCommaSeparatedFilter; constructing a TLXCSVFilter resets it to ',' and
// SetSeparator changes it for all of them.
char LXCSVSeparator = ',';

namespace {
constexpr char XLGlobRow[] = "___XLGlobRow";

TCustomVexaRep* OwnerReport(const TLXExportFilter& F) { return dynamic_cast<TCustomVexaRep*>(F.Owner()); }

// Found is false without a report or Functions, when the name is undefined, or when the value is
// neither integer nor float. A float is truncated by the cast, so 3.7 gives 3.
int32_t ReportInteger(TCustomVexaRep* Report, const char* Name, bool& Found) {
  Found = false;
  if (!Report || !Report->Functions() || Report->Functions()->IndexOf(Name) < 0) return 0;
  TLXEvEnvironment& Env = *Report->Functions();
  if (!Env.IsCompiled()) {
    // Outside a run the variable is its expression text, which this unit writes as a whole number.
    const auto* Entry = Env.Entries(Env.IndexOf(Name));
    // The default of -1 makes negative numbers and non-numeric text alike count as not found; "-5"
    // gives Found false and 0.
    const int64_t N = Entry ? StrToIntDef(Entry->ExpressionText(), -1) : -1;
    Found = N >= 0;
    return Found ? static_cast<int32_t>(N) : 0;
  }
  TLXEvValue V;
  Env.ValueOf(Name, V);
  Found = V.Kind == evInteger || V.Kind == evFloat;
  return V.Kind == evInteger ? V.Integer : V.Kind == evFloat ? static_cast<int32_t>(V.Float) : 0;
}

void SetReportInteger(TCustomVexaRep* Report, const char* Name, int32_t N) {
  if (!Report || !Report->Functions()) return;
  // The old definition goes first; the number is stored as its decimal text, which ReportInteger
  // parses back outside a run.
  Report->Functions()->Undefine(Name);
  Report->Functions()->Define(Name, std::to_string(N));
}
}  // namespace

// Comma-separated

std::string TLXCommaSeparatedFilter::GetDescription() const { return "Comma separated text file"; }
std::string TLXCommaSeparatedFilter::GetExtension() const { return "CSV"; }
std::string TLXCommaSeparatedFilter::GetFilterName() const { return "Comma Separated"; }

// One grid line becomes one row ending in CRLF, with cells joined by LXCSVSeparator. A text He
// said "hi" becomes "He said ""hi""".
void TLXCommaSeparatedFilter::StorePage() {
  std::string Row;
  for (int L = 1; L <= LineCount(); ++L) {
    Row.clear();
    for (int C = 1; C <= ColCount(); ++C) {
      Row += '"';
      const std::string Text = GetText(L, C);
      // The guard quote lands inside the opening double quote, before the text.
      if (TextNeedsFormulaGuard(Text)) Row += '\'';
      for (char Ch : Text) {
        if (Ch == '"') Row += '"';
        Row += Ch;
      }
      Row += '"';
      Row += C == ColCount() ? std::string_view("\r\n") : std::string_view(&LXCSVSeparator, 1);
    }
    WriteString(Row);
  }
}

// HTML

std::string TLXHTMLDocumentFilter::GetDescription() const { return "HTML document for web publishing"; }
std::string TLXHTMLDocumentFilter::GetExtension() const { return "HTM"; }
std::string TLXHTMLDocumentFilter::GetFilterName() const { return "HTML document"; }

// With a file name the base class opens the file and CloseStream closes it. Without one the memory
// stream stays with the filter, and CloseStream only flushes it.
void TLXHTMLDocumentFilter::CreateStream(const std::string& FileName) {
  if (!FileName.empty()) {
    TLXAbstractExportFilter::CreateStream(FileName);
    FFreeStream = true;
  } else {
    FStream = std::make_unique<TMemoryStream>();
    FFreeStream = false;
  }
  // The tables have no document around them; this tells a browser how the texts are encoded.
  WriteLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">");
}

void TLXHTMLDocumentFilter::CloseStream() {
  if (FFreeStream)
    TLXAbstractExportFilter::CloseStream();
  else
    Flush();
}

// The report font and the cell font are both mapped, and their difference becomes SIZE. An 11 pt
// cell under a 10 pt report gives 2 - 1, so SIZE=+1. An 8 pt cell under 12 pt gives SIZE=-2. Sizes
// above 24 jump to 7.
int HTMLFontStep(int P) {
  if (P <= 8) return 0;
  if (P <= 10) return 1;
  if (P <= 12) return 2;
  if (P <= 14) return 3;
  if (P <= 18) return 4;
  if (P <= 24) return 5;
  return 7;
}

void TLXHTMLDocumentFilter::StorePage() {
  const TFont* ReportFont = Font();
  WriteString("<TABLE WIDTH=100% CELLPADDING=2 BORDER=0>");
  for (int L = 1; L <= LineCount(); ++L) {
    WriteString("<TR>");
    for (int C = 1; C <= ColCount(); ++C) {
      const TFont* CellFont = nullptr;
      bool RightToLeft = false;
      std::string Text = GetText(L, C, &CellFont, &RightToLeft);
      if (!Text.empty()) {
        // A spreadsheet program opening the page runs a cell's formula as it does a CSV file's.
        if (TextNeedsFormulaGuard(Text)) Text.insert(0, 1, '\'');
        Text = HtmlEscape(Text);
        std::string Attr;
        // Attributes are written only when both fonts are known, and only for a colour or size
        // that differs from the report's.
        if (CellFont && ReportFont) {
          if (CellFont->Color() != ReportFont->Color()) {
            const TColorRef Rgb = ColorToRGB(CellFont->Color());
            // A colour reference keeps red in its low byte, so the bytes are taken low to high to
            // give #RRGGBB.
            Attr = Format("COLOR=\"#%.2X%.2X%.2X\"", {Rgb & 0xFF, (Rgb >> 8) & 0xFF, (Rgb >> 16) & 0xFF});
          }
          if (CellFont->Size() != ReportFont->Size()) {
            const int D = HTMLFontStep(CellFont->Size()) - HTMLFontStep(ReportFont->Size());
            Attr += " SIZE=" + std::string(D < 0 ? "" : "+") + std::to_string(D);
          }
        }
        if (!Attr.empty()) Text = "<FONT " + Attr + ">" + Text + "</FONT>";
      }
      // A text read right to left says so: a browser would order it from its first letter.
      WriteString((RightToLeft ? "<TD DIR=RTL>" : "<TD>") + Text + "</TD>");
    }
    WriteLine("</TR>");
  }
  WriteString("</TABLE>");
}

// Spreadsheet

std::string TLXXLSFilter::GetDescription() const { return "Excel file format"; }
std::string TLXXLSFilter::GetExtension() const { return "XLS"; }
std::string TLXXLSFilter::GetFilterName() const { return "Excel spreadsheet"; }

namespace {
void Put16(std::string& B, uint32_t V) {
  B += static_cast<char>(V & 0xFF);
  B += static_cast<char>((V >> 8) & 0xFF);
}
void Put32(std::string& B, uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}
}  // namespace

void TLXXLSFilter::CreateStream(const std::string& FileName) {
  TLXAbstractExportFilter::CreateStream(FileName);
  std::string B;
  // Each record is a 16-bit type, then the 16-bit length of the data after it, both little-endian
  // via Put16.
  Put16(B, 0x0809), Put16(B, 6), Put16(B, 0), Put16(B, 16), Put16(B, 0);          // beginning of file
  Put16(B, 0x0042), Put16(B, 2), Put16(B, 1252);  // code page: labels are Windows-1252 bytes
  Put16(B, 0x0200), Put16(B, 10);                                                // dimensions, counts 0
  for (int I = 0; I < 5; ++I) Put16(B, 0);
  WriteString(B);
  // Both copies of the running row are reset so each export starts at row 0.
  FRow = 0;
  SetReportInteger(OwnerReport(*this), XLGlobRow, 0);
}

void TLXXLSFilter::CloseStream() {
  std::string B;
  // The closing record has no data, and it must precede the base class closing the file.
  Put16(B, 0x000A), Put16(B, 0);
  WriteString(B);
  TLXAbstractExportFilter::CloseStream();
}

void TLXXLSFilter::StorePage() {
  TCustomVexaRep* Report = OwnerReport(*this);
  bool Found = false;
  int32_t Row = ReportInteger(Report, XLGlobRow, Found);
  // Without a report to keep it the running row is the filter's own.
  if (!Found) Row = FRow;
  if (Row < 0) Row = 0;
  // Caption and progress run only for a page starting at row 0. Progress is L * 100 / LineCount,
  // so 50 lines at L = 25 gives 50; the loop runs only when LineCount > 0.
  const bool Continued = Row > 0;
  if (!Continued && LineCount() > 0 && LXProgressCaption) LXProgressCaption(SLXWritingXLS);
  TLXPrinter* Printer = Report ? Report->ActivePrinter() : nullptr;
  const TFormatSettings& FS = FormatSettings();
  for (int32_t L = 0; L < LineCount(); ++L) {
    if (Printer && !Continued) {
      Printer->SetProgress(L * 100 / LineCount());
      if (Application) Application->ProcessMessages();
    }
    for (int32_t C = 0; C < ColCount(); ++C) {
      const std::string Text = GetText(L + 1, C + 1);
      if (Text.empty()) continue;
      double Number = 0;
      // A numeric text is rewritten with FloatToStr under the same settings that WriteCell's
      // StrToFloat uses, so it parses back.
      if (CellTextIsNumber(Text, FS, Number))
        WriteCell(2, Row, C, FloatToStr(Number, FS));
      else
        WriteCell(3, Row, C, Text);
    }
    ++Row;
  }
  FRow = Row;
  SetReportInteger(Report, XLGlobRow, Row);
}

void TLXXLSFilter::WriteCell(int CellType, int32_t Row, int32_t Column, const std::string& Text) {
  if (CellType < 1 || CellType > 3) return;
  // Rows 0 to 16383 fit; row 16384 raises an error naming the file and the count 16384.
  if (Row > XLSMaxRow) throw ELXError(Format(SLXSheetFull, {FileName(), XLSMaxRow + 1}));
  std::string B;
  // Each header is 7 data bytes: row, column and three zero attribute bytes. So an integer is 7 +
  // 4 = 11 bytes, a number 7 + 8 = 15, and a label 7 + 1 length byte + its bytes.
  auto Head = [&](uint32_t Type, uint32_t Length) {
    Put16(B, Type), Put16(B, Length), Put16(B, static_cast<uint32_t>(Row)), Put16(B, static_cast<uint32_t>(Column));
    B.append(3, '\0');
  };
  if (CellType == 1) {
    Head(0x0002, 11);
    Put32(B, static_cast<uint32_t>(StrToInt(Text)));
  } else if (CellType == 2) {
    Head(0x0003, 15);
    double V = StrToFloat(Text, FormatSettings());
    uint64_t Bits;
    // The double's 64 bits are written low word first, giving the little-endian IEEE layout.
    std::memcpy(&Bits, &V, 8);
    Put32(B, static_cast<uint32_t>(Bits)), Put32(B, static_cast<uint32_t>(Bits >> 32));
  } else {
    std::string Bytes = Utf8ToWin1252(Text);
    // The label's length is a single byte, so at most 255 bytes fit.
    if (Bytes.size() > 255) Bytes.resize(255);
    Head(0x0004, static_cast<uint32_t>(Bytes.size()) + 8);
    B += static_cast<char>(Bytes.size());
    B += Bytes;
  }
  WriteString(B);
}

// Components

const TClassInfo& TLXCSVFilter::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TLXCSVFilter>("TLXCSVFilter", &TComponent::StaticClassInfo())
                                     .Prop("Separator", &TLXCSVFilter::Separator, &TLXCSVFilter::SetSeparator);
  return Info;
}
TLXCSVFilter::TLXCSVFilter(TComponent* AOwner) : TComponent(AOwner) {
  // Any Separator set before, by another component or by SetSeparator, returns to ','.
  LXCSVSeparator = ',';
  AddExportFilter(ExportFilterClassOf<TLXCommaSeparatedFilter>());
}
// This removes one entry of the class that the constructor added.
TLXCSVFilter::~TLXCSVFilter() { RemoveExportFilter(ExportFilterClassOf<TLXCommaSeparatedFilter>()); }

const TClassInfo& TLXHTMLFilter::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TLXHTMLFilter>("TLXHTMLFilter", &TComponent::StaticClassInfo());
  return Info;
}
TLXHTMLFilter::TLXHTMLFilter(TComponent* AOwner) : TComponent(AOwner) {
  AddExportFilter(ExportFilterClassOf<TLXHTMLDocumentFilter>());
}
TLXHTMLFilter::~TLXHTMLFilter() { RemoveExportFilter(ExportFilterClassOf<TLXHTMLDocumentFilter>()); }

const TClassInfo& TLXExcelFilter::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TLXExcelFilter>("TLXExcelFilter", &TComponent::StaticClassInfo());
  return Info;
}
TLXExcelFilter::TLXExcelFilter(TComponent* AOwner) : TComponent(AOwner) {
  AddExportFilter(ExportFilterClassOf<TLXXLSFilter>());
}
TLXExcelFilter::~TLXExcelFilter() { RemoveExportFilter(ExportFilterClassOf<TLXXLSFilter>()); }
