#pragma once
// A rich edit's text as a string list, one line a paragraph, as a rich edit control's Lines: a line
// reads as plain text (UTF-8); writing one replaces its text in the format of what it replaces; loading
// and saving through a stream read and write RTF (plain text loads as the edit loads it). An empty
// last paragraph is no line, so an empty edit has none. The edit must outlive the list.
#include <string>

#include "platform/classes/StringList.h"
#include "platform/richtext/RichEdit.h"

class TRichEditStrings : public TStrings {
  DECLARE_CLASSINFO(TRichEditStrings)
public:
  explicit TRichEditStrings(TRichEdit& Edit) : FEdit(Edit) {}

  int Count() const override;
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  // At Count: after the last line.
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;
  // The whole text at once, in the format of the text's start.
  void SetText(std::string_view Value) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;

private:
  // Replaces Count characters at Start, as typing over a selection does.
  void Replace(int Start, int Count, const std::u16string& Text);

  TRichEdit& FEdit;
};
