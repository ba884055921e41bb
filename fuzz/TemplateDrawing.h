#pragma once
// What the template fuzz targets draw of a loaded template, as a device draws it: each image
// component's picture (decoded) and each rich text laid out page by page, its own pictures with it.
#include <QImage>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/richtext/RichEdit.h"
#include "platform/rtl/SysUtils.h"
#include "ppreport/generation/ppCtrlsImage.h"
#include "ppreport/generation/ppRichTx.h"

// Each picture drawn into a small image, each rich text laid out page by page on it (at most a few
// pages: a long text was read whole, its layout is the rich-text target's).
inline void DrawTemplateComponents(TComponent& Owner) {
  static QImage Img(64, 64, QImage::Format_RGB32);
  TQtPainterDC Dc(&Img, 96, 96);
  TCanvas Canvas(&Dc);
  for (int I = 0; I < Owner.ComponentCount(); ++I) {
    TComponent* C = Owner.Components(I);
    try {
      // A data-aware image's picture comes from its data, which a template does not hold.
      if (auto* Image = dynamic_cast<TppCustomImage*>(C); Image && !dynamic_cast<TppDBImage*>(C)) {
        if (TGraphic* G = Image->GetPicture()->Picture().Graphic(); G && !G->Empty())
          Canvas.StretchDraw(Rect(0, 0, 64, 64), *G);
      } else if (auto* Rich = dynamic_cast<TppCustomRichText*>(C)) {
        TRichEdit& E = Rich->RichEdit();
        TRichFormatRange R;
        R.Dc = &Dc;
        R.Rc = R.RcPage = TRect{0, 0, 960, 960};
        const int Length = E.Length();
        for (int Page = 0, First = 0; Page < 4 && First < Length; ++Page) {
          R.First = First, R.Last = Length - 1;
          const int Next = E.FormatRange(R, true);
          if (Next <= First) break;
          First = Next;
        }
      }
    } catch (const Exception&) {  // a picture that does not decode is refused as it is drawn
    }
  }
  Dc.End();
}
