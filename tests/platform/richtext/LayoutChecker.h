#pragma once
// What every laid-out document must hold, checked on a document laid out page by page as a report
// lays it out (measured, then drawn to the character measured last), on what the layout says it
// drew (TRichDrawObserver):
// - every character of the text is drawn exactly once (each picture placed on its own and each text
//   box too), but for the lines a text box or a row of a fixed height has no room for, as word
//   processors clip them;
// - in reading order: in each flow of text (the text outside tables and boxes, a cell's text, a
//   box's text) each character on the line of the one before or on a later line or page; a row
//   not above the row before it (a row starts where its cells' text that is not merged down does: a
//   merge's text may stand beside the rows below, and the row after one merged whole into it starts
//   at that one's top), the text after a table below it; along a line of left-to-right
//   text, from the left;
// - inside its page's rectangle, and a box's text inside its box; a picture placed on its own on
//   the page of its anchor's line;
// - under no other character, and under no picture or box the text goes around (one it does not
//   belong to); what a document places over the text (a shape with no wrapping) may lie over it;
// - the pages finite and in proportion to the text: each moves on, none ends while the next one's
//   first line (a table cell's last, with its paragraph's space after) would have fitted below what
//   it holds (the layout's own used bottom, which covers
//   everything it drew, shapes too), with the shapes anchored in that line's paragraph and its lines
//   down to their anchors' (a shape stands on the page of its anchor's line; and where a
//   row, or a row nested in a cell, starts the page, each empty cell's line and the space before it,
//   which take their room though they draw nothing), but at a
//   page break, a column break after the last column or before a row of a fixed height (or rows
//   of no height of their own merged whole into one, which go with it, and the lines of a merge
//   from above beside it, which it needs its height for, though its cells draw nothing near its
//   top); none is made taller than
//   asked but for a first thing (a line, a picture, a row's first lines together, a row's least or
//   fixed height) that is itself taller.
// Used by the rich text tests and by fuzz_rtf on every input; the checker takes the rich text lock.
#include <string>
#include <vector>

#include "platform/graphics/Types.h"
#include "platform/richtext/RichTextDocument.h"

namespace layoutcheck {

struct TDrawnChar {
  int Position;
  double Left, Top, Right, Bottom;
};

struct TPage {
  TRect Rc;  // twips; taller than asked when not even the first line fitted the page asked for
  int Asked = 0;  // the height asked for this page
  int First = 0, Next = 0;
  int UsedBottom = 0;  // as the measuring pass answered it
  int DrawnTo = 0;     // what the drawing pass answered (Next, when it draws what was measured)
  std::vector<TDrawnChar> Chars;
  std::vector<TRichDrawnShape> Shapes;
};

struct TLaidOut {
  TRect Asked;  // the page asked for
  int From = 0;  // the position the first page was asked from
  bool Short = false;  // pages drawn to other characters than measured last: they may end early
  std::vector<TPage> Pages;
  std::vector<std::string> Faults;  // of the pagination itself (a page that does not move on)
};

// Faults that are known and not mended yet, each allowed by name where a test or the fuzz target
// says so (none by default); the change that mends one takes its name away. None is known now.
struct TAllowances {};

// The document laid out in pages of Page (twips) on a device of Ppi, from its first character to
// its end, at most MaxPages.
TLaidOut LayOutPages(TRichTextDocument& Doc, const TRect& Page, int Ppi = 600, size_t MaxPages = 100000);

// How a caller asks for its pages beside their rectangle, as callers other than a report's page
// loop do: pages of heights that change from page to page, a first page from a position a
// selection gives (inside a table's rows too), and each page drawn to a character before or after
// the one measured last, the next page going on from where the drawing ended.
struct TPaging {
  std::vector<int> Heights;  // page N is Heights[N % size] tall (none: as Page)
  int From = 0;
  std::vector<int> DrawnPast;  // page N drawn to DrawnPast[N % size] characters past its measured end
};
// Checked as any other, but that from a position inside a table's rows, the characters of those
// rows before the one a page starts at may be left out (the rows go on from a place of their own),
// that a text box anchored before it may be too (it goes with its anchor's line, on a page before
// the position; but for one anchored at its paragraph's end, from inside its text), and that pages
// drawn short may end early.
TLaidOut LayOutPages(TRichTextDocument& Doc, const TRect& Page, const TPaging& Paging, int Ppi = 600,
                     size_t MaxPages = 100000);

// The faults of a laid-out document, each naming what and where (at most Limit of them); none when
// it holds.
std::vector<std::string> CheckLaidOut(const TRichTextDocument& Doc, const TLaidOut& Laid, const TAllowances& Allow = {},
                                      size_t Limit = 20);

// Both: the faults of Doc laid out in pages of Page.
std::vector<std::string> CheckLayout(TRichTextDocument& Doc, const TRect& Page, const TAllowances& Allow = {},
                                     int Ppi = 600);

}  // namespace layoutcheck
