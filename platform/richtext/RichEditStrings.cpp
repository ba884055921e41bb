/*
 * Presents a rich edit's paragraphs as a string list. Each read or write takes the rich text lock
 * and checks the index against Count. It then turns a line into its paragraph's start and text
 * length in the document and changes it by selecting that span in the edit and typing over it.
 * Count hides an empty last paragraph, so Insert and Delete must tell the last paragraph, which
 * has no mark after it, from the ones before it.
 */
#include "platform/richtext/RichEditStrings.h"

#include "platform/classes/ClassesConsts.h"
#include "platform/richtext/RichTextLock.h"
#include "platform/rtl/Win1252.h"

const TClassInfo& TRichEditStrings::StaticClassInfo() {
  static const TClassInfo Info = TClassDef<TRichEditStrings>("TRichEditStrings", &TStrings::StaticClassInfo());
  return Info;
}

int TRichEditStrings::Count() const {
  TLock L(RichTextLock());
  const auto& Paras = FEdit.Document().Paragraphs();
  int N = static_cast<int>(Paras.size());
  // An empty last paragraph is not a line: "a\r" holds two paragraphs, the second empty, and
  // counts 1.
  if (N > 0 && Paras.back().Text.empty()) --N;
  return N;
}

std::string TRichEditStrings::Get(int Index) const {
  TLock L(RichTextLock());
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  return Utf16ToUtf8(FEdit.Document().Paragraphs()[static_cast<size_t>(Index)].Text);
}

void TRichEditStrings::Replace(int Start, int Count, const std::u16string& Text) {
  FEdit.Select(Start, Count);
  FEdit.SetSelText(Text);
}

void TRichEditStrings::Put(int Index, const std::string& S) {
  TLock L(RichTextLock());
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  const TRichTextDocument& Doc = FEdit.Document();
  Replace(Doc.ParagraphStart(Index), static_cast<int>(Doc.Paragraphs()[static_cast<size_t>(Index)].Text.size()),
          Utf8ToUtf16(S));
}

void TRichEditStrings::Insert(int Index, const std::string& S) {
  TLock L(RichTextLock());
  const int N = Count();
  if (Index < 0 || Index > N) Error(SListIndexError, Index);
  const TRichTextDocument& Doc = FEdit.Document();
  // At Count after "a" (one paragraph, Count 1), 1 is not below 1, so "\rS" goes at the end; after
  // "a\r" (two paragraphs, Count 1), 1 is below 2, so "S\r" goes before the empty one.
  if (Index < static_cast<int>(Doc.Paragraphs().size()))
    Replace(Doc.ParagraphStart(Index), 0, Utf8ToUtf16(S) + u"\r");  // before that paragraph (or the empty last)
  else
    Replace(Doc.Length(), 0, u"\r" + Utf8ToUtf16(S));  // after a last line that has no mark
}

void TRichEditStrings::Delete(int Index) {
  TLock L(RichTextLock());
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
  const TRichTextDocument& Doc = FEdit.Document();
  int Start = Doc.ParagraphStart(Index);
  int Length = static_cast<int>(Doc.Paragraphs()[static_cast<size_t>(Index)].Text.size());
  if (Index + 1 < static_cast<int>(Doc.Paragraphs().size())) {
    ++Length;  // with its mark
  } else if (Index > 0) {
    --Start;  // the last paragraph has no mark: the one before it goes
    ++Length;
  }
  Replace(Start, Length, u"");
}

void TRichEditStrings::Clear() {
  TLock L(RichTextLock());
  Replace(0, FEdit.Length(), u"");
}

void TRichEditStrings::SetText(std::string_view Value) {
  TLock L(RichTextLock());
  Replace(0, FEdit.Length(), Utf8ToUtf16(Value));
}

void TRichEditStrings::LoadFromStream(TStream& Stream) { FEdit.LoadFromStream(Stream); }

void TRichEditStrings::SaveToStream(TStream& Stream) const { FEdit.SaveToStream(Stream); }
