// Right-to-left text as its writers meant it: paragraphs read from the right with their runs of
// several formats ordered as one line by the bidirectional algorithm, the stop at a right-to-left
// paragraph's left end; the paragraph's direction and the complex-script attributes read from RTF
// and written again; drawn as a word processor draws the same RTF, in PDF and on the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "platform/classes/Streams.h"
#include "platform/graphics/CallLogDC.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/QtPainterDC.h"
#include "tests/TestTemp.h"
#include "tests/platform/graphics/FontTestUtil.h"
#include "tests/platform/richtext/BidiDocument.h"
#include "tests/platform/richtext/RichTextTestUtil.h"

namespace RichTextBidi {
// The document laid out on A4 pages of a PDF, each edit on a page of its own, as a word processor
// lays it out: an inch in from the page's edges.
std::string DrawnPdf(TTestTempFiles& Temp, const std::vector<TRichEdit*>& Edits) {
  const std::string File = Temp.Path("bidi.pdf");
  {
    TFileStream Out(File, fmCreate);
    TPdfDocument Pdf(Out);
    for (TRichEdit* E : Edits) {
      TRichFormatRange R;
      R.Dc = &Pdf.BeginPage(21000, 29700);
      R.Rc = R.RcPage = TRect{1440, 1440, 1440 + bididoc::TextWidth, 16838 - 1440};
      E->FormatRange(R, true);
    }
    Pdf.End();
  }
  return File;
}
}  // namespace RichTextBidi
using namespace RichTextBidi;

TEST(RichTextBidiTest, DrawnInPdfAsAWordProcessorDrawsThem) {
  REQUIRE_METRIC_FONTS();
  REQUIRE_SCRIPT_FONTS();
  TTestTempFiles Temp;
  TRichEdit E = Loaded(bididoc::Rtf);
  TRichEdit Again = Loaded(E.SaveToBytes());
  const std::string Pdf = DrawnPdf(Temp, {&E, &Again});
  for (int Page : {1, 2}) {
    SCOPED_TRACE(Page == 1 ? "as read" : "written and read again");
    const bididoc::TLines Drawn = bididoc::DrawnLines(Pdf, Page);
    EXPECT_EQ(bididoc::Compare(Drawn, bididoc::Office), "") << ::testing::PrintToString(Drawn);
  }
}
