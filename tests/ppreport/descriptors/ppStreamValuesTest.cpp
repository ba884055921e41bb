// Stream-valued names by name over real components: the stream a memo or a rich text holds is read
// as an object reference (and stays the component's), and the rich text's stream methods read and
// write a script's own stream.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/classes/StringList.h"
#include "ppreport/generation/ppMemo.h"
#include "ppreport/generation/ppRichTx.h"
#include "tests/ppreport/descriptors/ppDescriptorsTestSupport.h"

namespace descriptorstest {
namespace {

// The whole stream, whatever its position.
std::string StreamText(TStream& S) {
  std::string Text(static_cast<size_t>(S.Size()), '\0');
  S.SetPosition(0);
  S.ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  return Text;
}

const TraRTTI& DescriptorFor(TPersistent& O) { return *TraRTTIClassRegistry::GetRTTIClass(O); }

// Each name reads the component's own stream, filled afresh from its content at every read; the
// name is read-only, and nothing but the component's content changes the stream.
TEST(ppStreamValuesTest, ComponentsHandOutTheStreamsTheyHold) {
  struct Case {
    const char* Name;
    std::function<TppComponent*(TComponent&)> Make;
    std::function<void(TppComponent&, const std::string&)> SetContent;
  };
  const Case Cases[] = {
      {"MemoStream", [](TComponent& F) -> TppComponent* { return new TppMemo(&F); },
       [](TppComponent& C, const std::string& T) { dynamic_cast<TppMemo&>(C).SetText(T); }},
      {"RichTextStream", [](TComponent& F) -> TppComponent* { return new TppRichText(&F); },
       [](TppComponent& C, const std::string& T) { dynamic_cast<TppRichText&>(C).SetRichText(T); }},
      // A data rich text takes its content from its event at each read.
      {"RichTextStream", [](TComponent& F) -> TppComponent* { return new TppDBRichText(&F); },
       [](TppComponent& C, const std::string& T) {
         dynamic_cast<TppDBRichText&>(C).OnGetRichText = [T](TObject*, std::string& Text) { Text = T; };
       }},
  };
  for (const Case& K : Cases) {
    TComponent Form(nullptr);
    TppComponent* C = K.Make(Form);
    SCOPED_TRACE(C->ClassName() + "." + K.Name);
    K.SetContent(*C, "Prezado cliente");
    TraValue V = Get(*C, K.Name);
    auto* S = dynamic_cast<TMemoryStream*>(V.Obj);
    ASSERT_NE(nullptr, S);
    EXPECT_NE(std::string::npos, StreamText(*S).find("Prezado cliente"));

    K.SetContent(*C, "Segunda via");
    EXPECT_EQ(S, Get(*C, K.Name).Obj);  // the same stream, refilled
    const std::string Now = StreamText(*S);
    EXPECT_NE(std::string::npos, Now.find("Segunda via"));
    EXPECT_EQ(std::string::npos, Now.find("Prezado"));

    TMemoryStream Other;
    EXPECT_FALSE(SetObj(*C, K.Name, &Other));
    EXPECT_EQ(S, Get(*C, K.Name).Obj);
  }
}

// "SaveToRTFStream" writes into the script's stream and "LoadFromRTFStream" reads from it, whether
// the stream is bound through a variable or handed over itself; the stream read by name from one
// rich text loads another. Nil, or an object that is no stream, is not served and changes nothing.
TEST(ppStreamValuesTest, RichTextMethodsReadAndWriteTheCallersStream) {
  TComponent Form(nullptr);
  auto* From = new TppRichText(&Form);
  auto* To = new TppRichText(&Form);
  From->SetRichText("Prezado cliente, obrigado");
  const TraRTTI& D = DescriptorFor(*From);

  auto Save = D.GetParams("SaveToRTFStream");
  ASSERT_EQ(1, Save->Count());
  EXPECT_EQ(&TStreamClassInfo(), Save->GetParamRec(0).ClassType);
  TMemoryStream Script;
  TStream* Bound = &Script;
  Save->BindParam(0, &Bound);
  ASSERT_TRUE(D.CallMethod(From, "SaveToRTFStream", Save.get()));
  EXPECT_EQ(0u, StreamText(Script).rfind("{\\rtf", 0));

  auto Load = D.GetParams("LoadFromRTFStream");
  Script.SetPosition(0);
  Load->BindConstParam(0, &Script);
  ASSERT_TRUE(D.CallMethod(To, "LoadFromRTFStream", Load.get()));
  EXPECT_EQ(From->GetPlainText(), To->GetPlainText());

  To->SetRichText("Outro texto");
  Load->BindConstParam(0, Get(*From, "RichTextStream").Obj);
  ASSERT_TRUE(D.CallMethod(To, "LoadFromRTFStream", Load.get()));
  EXPECT_EQ(From->GetPlainText(), To->GetPlainText());

  To->SetRichText("Outro texto");
  TStringList NoStream;
  for (TObject* Arg : {static_cast<TObject*>(nullptr), static_cast<TObject*>(&NoStream)}) {
    Load->BindConstParam(0, Arg);
    EXPECT_FALSE(D.CallMethod(To, "LoadFromRTFStream", Load.get()));
    Save->BindConstParam(0, Arg);
    EXPECT_FALSE(D.CallMethod(To, "SaveToRTFStream", Save.get()));
  }
  EXPECT_EQ("Outro texto", To->GetPlainText().substr(0, 11));
  // A stream never passes for another object.
  EXPECT_FALSE(SetObj(*To, "Font", &Script));
  EXPECT_FALSE(SetObj(*To, "ShiftRelativeTo", &Script));
}

}  // namespace
}  // namespace descriptorstest
