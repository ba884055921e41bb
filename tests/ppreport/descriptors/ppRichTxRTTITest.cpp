// The rich text components' descriptors: every name each describes, the text, selection and search
// by name, and the stream methods that no value can feed.
#include <gtest/gtest.h>

#include "ppreport/generation/ppRichTx.h"
#include "tests/ppreport/descriptors/ppDescriptorsTestSupport.h"

namespace descriptorstest {
namespace {

// The descriptor covers the read-only positions, the plain text, the stream and format objects,
// the writable text and selection, and five methods. FindText is listed with six parameters,
// matching the six bindings in the search test below. The file and stream methods each take one.
TEST(ppRichTxRTTITest, EveryDescribedNameOfTheRichTexts) {
  ExpectNames(TppRichText::StaticClassInfo(), "TraTppCustomRichTextRTTI",
              {{"OnGetRichText", vkMethod, true, 53, 1},
               {"EndCharPos", vkInteger, true},
               {"StartCharPos", vkInteger, true},
               {"PlainText", vkString, true},
               {"RichTextStream", vkClass, true, -1, -1, "TMemoryStream"},
               {"RichTextStrings", vkClass, true, -1, -1, "TStrings"},
               {"Paragraph", vkClass, true, -1, -1, "TParaAttributes"},
               {"SelAttributes", vkClass, true, -1, -1, "TTextAttributes"},
               {"RichText", vkString, false},
               {"SelText", vkString, false},
               {"SelLength", vkInteger, false},
               {"SelStart", vkInteger, false},
               {"FindText", vkMethod, true, -1, 6},
               {"LoadFromFile", vkMethod, true, -1, 1},
               {"SaveToFile", vkMethod, true, -1, 1},
               {"LoadFromRTFStream", vkMethod, true, -1, 1},
               {"SaveToRTFStream", vkMethod, true, -1, 1}});
  // The data rich text's own descriptor is checked for AutoDisplay alone.
  ExpectNames(TppDBRichText::StaticClassInfo(), "TraTppDBRichTextRTTI", {{"AutoDisplay", vkBoolean, false}});
  // The base's read-only text and its methods come last in the data rich text's listing, in
  // exactly this order. The size check keeps the slice from starting before the listing's
  // beginning.
  const std::vector<std::string> Own = {"PlainText",  "FindText",   "LoadFromFile",
                                        "LoadFromRTFStream", "SaveToFile", "SaveToRTFStream"};
  const std::vector<std::string> Listed = ListedNames(TppDBRichText::StaticClassInfo());
  ASSERT_GE(Listed.size(), Own.size());
  EXPECT_EQ(Own, std::vector<std::string>(Listed.end() - static_cast<long>(Own.size()), Listed.end()));
}

TEST(ppRichTxRTTITest, TextSelectionAndSearchByName) {
  TComponent Form(nullptr);
  auto* Rich = new TppRichText(&Form);
  auto* Data = new TppDBRichText(&Form);
  ExpectPublishedRoundTrip(*Rich);
  ExpectPublishedRoundTrip(*Data);

  EXPECT_TRUE(SetStr(*Rich, "RichText", "Prezado cliente, obrigado"));
  // Only the first 25 characters, the length of the text written, are compared.
  EXPECT_EQ("Prezado cliente, obrigado", Get(*Rich, "PlainText").Str.substr(0, 25));
  // Start 8 and length 7 cover "cliente", since "Prezado " takes offsets 0 to 7.
  EXPECT_TRUE(SetOrd(*Rich, "SelStart", 8));
  EXPECT_TRUE(SetOrd(*Rich, "SelLength", 7));
  EXPECT_EQ("cliente", Get(*Rich, "SelText").Str);

  const TraRTTI& D = *TraRTTIClassRegistry::GetRTTIClass(*Rich);
  // The six parameters are bound by address: the text sought, start, length, whole word, match
  // case and the result. The same parameter object is reused for the second call.
  auto P = D.GetParams("FindText");
  std::string What = "OBRIGADO";
  int Start = 0, Length = 25, Found = -2;
  bool Whole = true, Case = false;
  P->BindParam(0, &What);
  P->BindParam(1, &Start);
  P->BindParam(2, &Length);
  P->BindParam(3, &Whole);
  P->BindParam(4, &Case);
  P->BindParam(5, &Found);
  EXPECT_TRUE(D.CallMethod(Rich, "FindText", P.get()));
  // With case ignored, "OBRIGADO" is found at 17, just after the 17 characters of "Prezado
  // cliente, ".
  EXPECT_EQ(17, Found);
  // Case is bound by address, so changing it changes the next call. Matching case, the capitals
  // are not found and the result is -1.
  Case = true;
  EXPECT_TRUE(D.CallMethod(Rich, "FindText", P.get()));
  EXPECT_EQ(-1, Found);

  // StartCharPos is read-only, so the write answers False.
  EXPECT_FALSE(SetOrd(*Rich, "StartCharPos", 3));
  EXPECT_TRUE(SetOrd(*Data, "AutoDisplay", 0));
  EXPECT_FALSE(Data->AutoDisplay());
}

// The text's lines and the selection's formats are objects a script reads by name; the format
// objects read and write the selection as it stands.
TEST(ppRichTxRTTITest, LinesAndSelectionFormatsByName) {
  TComponent Form(nullptr);
  auto* Rich = new TppRichText(&Form);
  // The RTF holds two paragraphs. The first has a bold word and a \line break inside it, and the
  // second is centred and indented.
  ASSERT_TRUE(SetStr(*Rich, "RichText",
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Prezado {\\b cliente}\\line ok\\par"
                     "\\pard\\qc\\li720 Obrigado}"));
  // RichTextStrings gives one string per paragraph, and the line break inside the first is kept as
  // a newline.
  auto* Lines = dynamic_cast<TStrings*>(Get(*Rich, "RichTextStrings").Obj);
  ASSERT_NE(nullptr, Lines);
  ASSERT_EQ(2, Lines->Count());
  EXPECT_EQ("Prezado cliente\nok", Lines->Get(0));
  EXPECT_EQ("Obrigado", Lines->Get(1));

  // The selection covers the bold "cliente". \fs20 is in half-points, so its size reads as 10.
  Rich->SetSelStart(8);
  Rich->SetSelLength(7);
  auto* Text = dynamic_cast<TTextAttributes*>(Get(*Rich, "SelAttributes").Obj);
  ASSERT_NE(nullptr, Text);
  EXPECT_EQ(fsBold, Text->Style());
  EXPECT_EQ(10, Text->Size());
  EXPECT_EQ("Arial", Text->Name());
  // Setting the style to italic alone drops bold. Size 14 reaches the edit control as 280, twenty
  // times the point size.
  Text->SetStyle(fsItalic);
  Text->SetSize(14);
  EXPECT_TRUE(Rich->RichEdit().SelAttributes().Italic);
  EXPECT_FALSE(Rich->RichEdit().SelAttributes().Bold);
  EXPECT_EQ(280, Rich->RichEdit().SelAttributes().Size);

  // The paragraph object reads whichever paragraph the selection is in. It is left-justified at 8
  // and centred once the start moves to 20, inside "Obrigado". There \li720 reads as an indent of
  // 36, which is 720 divided by 20.
  auto* Para = dynamic_cast<TParaAttributes*>(Get(*Rich, "Paragraph").Obj);
  ASSERT_NE(nullptr, Para);
  EXPECT_EQ(taLeftJustify, Para->Alignment());
  Rich->SetSelStart(20);
  EXPECT_EQ(taCenter, Para->Alignment());
  EXPECT_EQ(36, Para->LeftIndent());
  Para->SetAlignment(taRightJustify);
  EXPECT_EQ(TParaAlignment::Right, Rich->RichEdit().Paragraph().Alignment);
}

}  // namespace
}  // namespace descriptorstest
