/*
 * Collects a page's text lines, ranks their X and Y positions into column and line numbers, and
 * lets the concrete filter write the page cell by cell through GetText, WriteString and Flush.
 * TLXPositions does the ranking: AddPosition, between BeginUpdate and EndUpdate, merges positions
 * that round alike; EndUpdate numbers them; GetPosition reads a number back. On each page end,
 * ProcessPage numbers the entries, builds the cell index and calls StorePage. With
 * RanksColumnsOverExport the pages instead go, with only their lines numbered, into a TLXGridSpill
 * file, and Finish reads them back once every column of the export is known. Output is buffered
 * and reaches the stream at each page end and at Finish, where CloseStream commits the file.
 */
#include "lxreport/LXExportGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lxreport/LXSpillFile.h"
#include "platform/classes/ClassesConsts.h"

#include "platform/classes/SafeFileStream.h"

namespace {
// The runtime's Round: halves go to the even neighbour (the default rounding mode).
long long RoundHalfEven(long double V) { return std::llrintl(V); }
// Tenths of a millimetre per point.
constexpr long double TenthsPerPoint = 3.5277777777777777778L;
}  // namespace

// The key uses the same half-to-even rounding as AddPosition, so any position in the same whole
// tenth finds the entry; the result is null when none was added.
const TLXPositionEntry* TLXPositions::Find(long double P) const {
  const auto It = FIndex.find(RoundHalfEven(P));
  return It == FIndex.end() ? nullptr : &FList[It->second];
}

// Outside BeginUpdate/EndUpdate the call is ignored. The first position with a given rounded key
// becomes the entry's exact position, and later ones only count as clients: adding 100.3 and then
// 99.7 gives one entry at 100.3 with Clients 2.
void TLXPositions::AddPosition(long double P) {
  if (!FUpdating) return;
  const auto [It, Added] = FIndex.try_emplace(RoundHalfEven(P), FList.size());
  if (Added)
    FList.push_back(TLXPositionEntry{P});
  else
    ++FList[It->second].Clients;
}

void TLXPositions::EndUpdate() {
  FUpdating = false;
  // Distinct entries round to distinct whole numbers, so their exact positions never tie and
  // ascending order numbers them as picking the least one again and again would.
  std::vector<size_t> Order;
  // Entries numbered by an earlier EndUpdate keep their numbers. Only new entries strictly between
  // 0 and 9999999 are ranked; all others keep 0.
  for (size_t I = 0; I < FList.size(); ++I) {
    const long double E = FList[I].ExactPosition;
    if (!FList[I].Stored && E > 0 && E < 9999999) Order.push_back(I);
  }
  std::stable_sort(Order.begin(), Order.end(),
                   [this](size_t A, size_t B) { return FList[A].ExactPosition < FList[B].ExactPosition; });
  // New numbers continue after the highest one already given, so positions 250, 40 and 0 in a
  // fresh set become 2, 1 and 0.
  int32_t Next = 0;
  for (const auto& E : FList)
    if (E.Stored) Next = std::max(Next, E.NewPosition);
  for (size_t I : Order) {
    FList[I].NewPosition = ++Next;
    FList[I].Stored = true;
  }
}

// Returns 0 both for an unknown position and for one outside the numbered range.
int32_t TLXPositions::GetPosition(long double P) const {
  const auto* E = Find(P);
  return E ? E->NewPosition : 0;
}

// Pages waiting for the export's columns. Per page: the number of entries, then each entry's
// line, rounded X and text.
class TLXGridSpill {
public:
  // Encodes the page into FBuffer, which is also the read buffer after Rewind, and writes it in
  // one call. Only line, rounded X and text are kept, so entries read back carry no font,
  // alignment or direction. X is rounded exactly as TLXPositions keys it, so GetPosition on the
  // value read back finds the entry the exact position was added under.
  void WritePage(const std::vector<TTextEntry>& Entries) {
    FBuffer.clear();
    Put(static_cast<uint32_t>(Entries.size()));
    for (const auto& E : Entries) {
      Put(static_cast<int32_t>(E.Y));
      Put(static_cast<int64_t>(RoundHalfEven(E.X)));
      Put(static_cast<uint32_t>(E.Text.size()));
      FBuffer.append(E.Text);
    }
    FFile.Write(FBuffer);
  }

  // Must come between the last WritePage and the first ReadPage. It drops the written bytes still
  // held in the buffer and restarts at the file's beginning.
  void Rewind() {
    FFile.Rewind();
    FBuffer.clear();
    FAt = 0;
  }

  // The next page's entries, X the rounded position and Y the line; false after the last page.
  bool ReadPage(std::vector<TTextEntry>& Entries) {
    Entries.clear();
    uint32_t Count = 0;
    // Running out before a page's count is the normal end. Running out inside an entry means the
    // file is cut off and raises EReadError.
    if (!Get(Count)) return false;
    Entries.resize(Count);
    for (auto& E : Entries) {
      int32_t Line = 0;
      int64_t X = 0;
      uint32_t Length = 0;
      if (!Get(Line) || !Get(X) || !Get(Length) || !Fill(Length)) throw EReadError(SReadError);
      E.Y = Line;
      E.X = static_cast<long double>(X);
      E.Text.assign(FBuffer, FAt, Length);
      FAt += Length;
    }
    return true;
  }

private:
  template <class T>
  void Put(T V) {
    // Raw bytes in the machine's own byte order, the same order that Get copies back.
    FBuffer.append(reinterpret_cast<const char*>(&V), sizeof V);
  }
  template <class T>
  bool Get(T& V) {
    if (!Fill(sizeof V)) return false;
    std::memcpy(&V, FBuffer.data() + FAt, sizeof V);
    FAt += sizeof V;
    return true;
  }
  // At least N unread bytes in the buffer, unless the file ends first.
  bool Fill(size_t N) {
    if (FBuffer.size() - FAt >= N) return true;
    // Consumed bytes are dropped before reading, so the buffer does not grow with the file. Each
    // read asks for at least 64 KiB to keep file calls few.
    FBuffer.erase(0, FAt);
    FAt = 0;
    FFile.Read(FBuffer, std::max<size_t>(N, 1 << 16));
    return FBuffer.size() >= N;
  }

  TLXSpillFile FFile;
  std::string FBuffer;
  size_t FAt = 0;
};

TLXAbstractExportFilter::TLXAbstractExportFilter(const std::string& FileName) : TLXExportFilter(FileName) {}
TLXAbstractExportFilter::~TLXAbstractExportFilter() = default;

std::string TLXAbstractExportFilter::GetFilterName() const { return "LXAbstract"; }

void TLXAbstractExportFilter::Start(int PaperWidth, int PaperHeight, const TFont* Font) {
  CreateStream(FileName());
  FEntries.clear();
  FFont = std::make_unique<TFont>(Font ? *Font : TFont());
  // Width and height both come from the point size: 10 pt gives 10 × 3.5278 ≈ 35.28 tenths of a
  // millimetre. A null font falls back to a default-constructed one.
  FCharWidth = FCharHeight = FFont->Size() * TenthsPerPoint;
  FPaperWidth = PaperWidth;
  FPaperHeight = PaperHeight;
  // Each export gets a fresh column set, open for adding until StoreSpilledPages closes it at
  // Finish.
  if (RanksColumnsOverExport()) {
    FExportColumns = TLXPositions();
    FExportColumns.BeginUpdate();
    FSpill = std::make_unique<TLXGridSpill>();
  }
  TLXExportFilter::Start(PaperWidth, PaperHeight, Font);
}

void TLXAbstractExportFilter::CreateStream(const std::string& FileName) {
  // The previous stream is freed first, so an earlier uncommitted temporary file is released
  // before a new one opens.
  FStream.reset();
  FStream = std::make_unique<TSafeFileStream>(FileName);
}

void TLXAbstractExportFilter::CloseStream() {
  // Buffered text must be in the file before it is committed. A stream of another type, made by an
  // overriding CreateStream, is only closed.
  Flush();
  // The file takes its name only now: a run that fails before leaves an earlier file as it was.
  if (auto* File = dynamic_cast<TSafeFileStream*>(FStream.get())) File->Commit();
  FStream.reset();
}

void TLXAbstractExportFilter::TextOut(long double X, long double Y, const TFont* Font, TColor, TAlignment Alignment,
                                      const std::string& Text) {
  // An entry points to a kept copy, not to the caller's font. The background colour is not kept.
  // ReadsRightToLeft is read at this moment, so it is true only inside RightToLeftTextOut.
  static const TFont Default;
  FEntries.push_back(TTextEntry{Text, X, Y, static_cast<uint8_t>(Alignment), KeptFont(Font ? *Font : Default),
                                ReadsRightToLeft()});
}

const TFont* TLXAbstractExportFilter::KeptFont(const TFont& Font) {
  // A report has few distinct fonts; the latest is the likeliest.
  for (auto I = FKeptFonts.rbegin(); I != FKeptFonts.rend(); ++I)
    if (**I == Font) return I->get();
  // The copies live until Finish, so every entry's Font pointer stays valid across all pages of
  // the export.
  FKeptFonts.push_back(std::make_unique<TFont>(Font));
  return FKeptFonts.back().get();
}

void TLXAbstractExportFilter::EndPage() {
  // StorePage's output is flushed per page. Clearing entries and the cell index makes GetText
  // return empty until the next page is ranked.
  ProcessPage();
  FEntries.clear();
  FCellIndex.clear();
  Flush();
  TLXExportFilter::EndPage();
}

void TLXAbstractExportFilter::NewPage() {
  // Drops anything collected since the last EndPage, so every page starts empty.
  FEntries.clear();
  TLXExportFilter::NewPage();
}

void TLXAbstractExportFilter::Finish() {
  // Spilled pages are written before anything is freed, and CloseStream comes last so the commit
  // includes every byte.
  if (FSpill) StoreSpilledPages();
  FSpill.reset();
  FEntries.clear();
  FKeptFonts.clear();
  FFont.reset();
  CloseStream();
  TLXExportFilter::Finish();
}

void TLXAbstractExportFilter::ProcessPage() {
  if (FSpill) {
    // Lines are ranked per page now, while columns keep their exact X until StoreSpilledPages. A
    // page without text is not written at all.
    CalcLines();
    for (const auto& E : FEntries) FExportColumns.AddPosition(E.X);
    if (!FEntries.empty()) FSpill->WritePage(FEntries);
    return;
  }
  CalcColumns();
  CalcLines();
  IndexCells();
  StorePage();
}

void TLXAbstractExportFilter::IndexCells() {
  FCellIndex.assign(static_cast<size_t>(FLineCount) * static_cast<size_t>(FColCount), -1);
  for (size_t I = FEntries.size(); I-- > 0;) {
    const auto L = static_cast<int32_t>(FEntries[I].Y), C = static_cast<int32_t>(FEntries[I].X);
    if (L >= 1 && C >= 1) FCellIndex[static_cast<size_t>(L - 1) * FColCount + (C - 1)] = static_cast<int32_t>(I);
  }
}

void TLXAbstractExportFilter::StoreSpilledPages() {
  // Every page's X positions are known now, so the columns are numbered once for the whole export.
  // FColCount is therefore the same for every page, including pages that use fewer columns.
  FExportColumns.EndUpdate();
  FColCount = 0;
  for (const auto& E : FExportColumns.List()) FColCount = std::max(FColCount, E.NewPosition);
  FSpill->Rewind();
  while (FSpill->ReadPage(FEntries)) {
    FLineCount = 0;
    for (auto& E : FEntries) {
      // The X read back is the rounded key, which GetPosition maps to its export-wide column.
      E.X = FExportColumns.GetPosition(E.X);
      FLineCount = std::max<int32_t>(FLineCount, static_cast<int32_t>(E.Y));
    }
    IndexCells();
    StorePage();
    Flush();
  }
  FEntries.clear();
  FCellIndex.clear();
}

// Numbers columns for this page alone. FColCount becomes the highest number, or 0 when every entry
// lies outside the range.
void TLXAbstractExportFilter::CalcColumns() {
  TLXPositions P;
  P.BeginUpdate();
  for (const auto& E : FEntries) P.AddPosition(E.X);
  P.EndUpdate();
  FColCount = 0;
  for (auto& E : FEntries) {
    E.X = P.GetPosition(E.X);
    FColCount = std::max<int32_t>(FColCount, static_cast<int32_t>(E.X));
  }
}

void TLXAbstractExportFilter::CalcLines() {
  TLXPositions P;
  P.BeginUpdate();
  for (const auto& E : FEntries) P.AddPosition(E.Y);
  P.EndUpdate();
  FLineCount = 0;
  for (auto& E : FEntries) {
    E.Y = P.GetPosition(E.Y);
    FLineCount = std::max<int32_t>(FLineCount, static_cast<int32_t>(E.Y));
  }
}

// Both outputs are reset first. A cell out of range, or one without an index entry, gives an empty
// text with Font null and RightToLeft false.
std::string TLXAbstractExportFilter::GetText(int Line, int Column, const TFont** Font, bool* RightToLeft) const {
  if (Font) *Font = nullptr;
  if (RightToLeft) *RightToLeft = false;
  if (Line < 1 || Column < 1 || Line > FLineCount || Column > FColCount) return {};
  const size_t Cell = static_cast<size_t>(Line - 1) * FColCount + (Column - 1);
  if (Cell >= FCellIndex.size() || FCellIndex[Cell] < 0) return {};
  const auto& E = FEntries[static_cast<size_t>(FCellIndex[Cell])];
  if (Font) *Font = E.Font;
  if (RightToLeft) *RightToLeft = E.RightToLeft;
  return E.Text;
}

// Flushes once the buffer holds 64 KiB, so a long page is never held whole in memory.
void TLXAbstractExportFilter::WriteString(std::string_view S) {
  FBuffer.append(S);
  if (FBuffer.size() >= 1 << 16) Flush();
}

// Lines end in CR LF on every platform.
void TLXAbstractExportFilter::WriteLine(std::string_view S) {
  WriteString(S);
  WriteString("\r\n");
}

// Without a stream nothing is written, but the buffer is emptied all the same.
void TLXAbstractExportFilter::Flush() {
  if (FStream && !FBuffer.empty()) FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  FBuffer.clear();
}
