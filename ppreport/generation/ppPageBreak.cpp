/*
 * Implements the page break object: on its first generation it makes its band out of space and
 * complete, then marks itself as overflowing. On the next page the second generation only clears
 * that mark, so the objects below it go on there. It uses no space on either page.
 */
#include "ppreport/generation/ppPageBreak.h"

#include "ppreport/core/ppClass.h"
#include "ppreport/generation/ppBands.h"

const TClassInfo& TppPageBreak::StaticClassInfo() {
  using C = TppPageBreak;
  static const TClassInfo Info = TClassDef<C>("TppPageBreak", &TppStretchable::StaticClassInfo())
                                     .Prop("ShiftRelativeTo", &C::ShiftRelativeTo, &C::SetShiftRelativeTo)
                                     .Prop("Top", &C::GetTop, &C::SetTop)
                                     .Stored(false)  // streamed as mmTop
                                     .Prop("Visible", &C::Visible, &C::SetVisible)
                                     .Default(1);
  return Info;
}

TppPageBreak::TppPageBreak(TComponent* AOwner) : TppStretchable(AOwner) {
  TppComponent::SetParentWidth(true);
  SetspHeight(13);
}

TppPageBreak::~TppPageBreak() { BeforeDestruction(); }

void TppPageBreak::GenerateContent() {
  SetSpaceUsed(0);
  // Taken on the page before: what lies below goes on from here.
  if (OverFlow()) {
    SetOverFlow(false);
    return;
  }
  if (TppCustomBand* B = GenerationBand()) {
    B->SetOutOfSpace(true);
    B->SetGenerationComplete(true);
  }
  SetOverFlow(true);
}

void TppPageBreak::SetShiftRelativeTo(TppStretchable* Value) {
  TppStretchable::SetShiftRelativeTo(Value);
  // A break that shifts with an object stretches; one that follows none does not.
  SetStretch(Value != nullptr);
}
