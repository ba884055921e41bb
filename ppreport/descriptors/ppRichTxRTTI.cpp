/*
 * Builds and registers the scripting descriptors for the custom rich text and the data rich text.
 * Most members are listed through the generic Prop, Method and Event builders. The two RTF stream
 * methods are built by hand in StreamMethod, because their stream arrives as an untyped object
 * parameter and must be checked before the member is called. As in the memo descriptors, each
 * descriptor is a function-local static, so registering and unregistering both use the same
 * instance.
 */
#include "ppreport/descriptors/ppRichTxRTTI.h"

#include "ppreport/core/ppEvents.h"
#include "ppreport/core/ppRTTIDef.h"
#include "ppreport/descriptors/ppStrtchRTTI.h"
#include "ppreport/generation/ppRichTx.h"

namespace {
// A method taking the caller's stream: served only when "aStream" holds a stream (nil, or another
// object, reads and writes nothing and answers False). The stream stays the caller's.
TraEntry StreamMethod(const char* Name, void (TppCustomRichText::*Fn)(TStream&)) {
  // Built field by field: a read-only, listed method entry whose single recorded parameter is a
  // class-typed "aStream".
  TraEntry E;
  E.Name = Name;
  E.Form = TraForm::Method;
  E.Kind = vkMethod;
  E.ReadOnly = true;
  E.HasParams = E.RecordParams = true;
  E.Params = {TraParamSpec("aStream", vkClass, &TStreamClassInfo)};
  // Because the entry is already listed here, the builder chains below add no Listed() call after
  // the two Entry(StreamMethod(...)) lines.
  E.Listed = true;
  // The call answers false, and calls nothing, when the object is not a custom rich text, the
  // parameter list is missing or empty, or parameter 0 is not a TStream. The trailing bool is
  // ignored.
  E.Call = [Fn](TPersistent& O, TraParamList* P, bool) {
    auto* R = dynamic_cast<TppCustomRichText*>(&O);
    if (!R || !P || P->Count() < 1) return false;
    auto* S = dynamic_cast<TStream*>(P->ParamObject(0));
    if (!S) return false;
    (R->*Fn)(*S);
    return true;
  };
  return E;
}
}  // namespace

const TraRTTI& TraTppCustomRichTextRTTI() {
  using R = TppCustomRichText;
  // The rich text getters refresh the component's stream, strings or text and are not const, so
  // the read lambdas cast const away.
  auto Mutable = [](const R& O) -> R& { return const_cast<R&>(O); };
  static const TraRTTI Info =
      TraRTTIDef<R>("TraTppCustomRichTextRTTI", TraTppStretchableRTTI())
          .Prop("PlainText", [Mutable](const R& O) { return Mutable(O).GetPlainText(); })
          .Listed()
          .Method("FindText", &R::FindText, {"SearchStr", "StartPos", "Length", "WholeWord", "MatchCase"})
          .Listed()
          .Method("LoadFromFile", &R::LoadFromFile, {"aFileName"})
          .Listed()
          .Entry(StreamMethod("LoadFromRTFStream", &R::LoadFromRTFStream))
          .Method("SaveToFile", &R::SaveToFile, {"aFileName"})
          .Listed()
          .Entry(StreamMethod("SaveToRTFStream", &R::SaveToRTFStream))
          .Event("OnGetRichText", ciTextGetText, {TraParamSpec("Text", vkString, nullptr, {}, true)})
          .Prop("EndCharPos", &R::EndCharPos)
          .Prop("StartCharPos", &R::StartCharPos)
          // The component's own stream, refreshed at each read (a data rich text reads its field).
          .Prop("RichTextStream", [Mutable](const R& O) { return Mutable(O).GetRichTextStream(); })
          .Prop("RichTextStrings", [Mutable](const R& O) -> TStrings* { return Mutable(O).GetRichTextStrings(); })
          .Prop("Paragraph", &R::GetParagraph)
          .Prop("SelAttributes", &R::GetSelAttributes)
          .Prop("RichText", [Mutable](const R& O) { return Mutable(O).GetRichText(); }, &R::SetRichText)
          .Prop("SelText", &R::GetSelText, &R::SetSelText)
          .Prop("SelLength", &R::GetSelLength, &R::SetSelLength)
          .Prop("SelStart", &R::GetSelStart, &R::SetSelStart);
  return Info;
}

const TraRTTI& TraTppDBRichTextRTTI() {
  using R = TppDBRichText;
  // Inherits every custom rich text entry and adds only AutoDisplay.
  static const TraRTTI Info = TraRTTIDef<R>("TraTppDBRichTextRTTI", TraTppCustomRichTextRTTI())
                                  .Prop("AutoDisplay", &R::AutoDisplay, &R::SetAutoDisplay);
  return Info;
}

void InitializeRichTxRTTIUnit() {
  // Registers the parent before the descriptor that inherits from it.
  for (const TraRTTI* D : {&TraTppCustomRichTextRTTI(), &TraTppDBRichTextRTTI()})
    TraRTTIClassRegistry::RegisterRTTIClass(*D);
}

void FinalizeRichTxRTTIUnit() {
  // Unregisters the same static descriptors that were registered.
  for (const TraRTTI* D : {&TraTppCustomRichTextRTTI(), &TraTppDBRichTextRTTI()})
    TraRTTIClassRegistry::UnregisterRTTIClass(*D);
}
