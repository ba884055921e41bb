#pragma once
// A document of right-to-left paragraphs (Hebrew and Arabic in several runs, a Latin word and
// numbers among them, Word's and LibreOffice's run forms), and where LibreOffice draws its words:
// what the rich text tests and the printer tests compare their drawings with.
#include <string>

#include "tests/platform/graphics/WordPlaces.h"

namespace bididoc {
using namespace wordplaces;
// A4 with margins of an inch: the text is 9026 twips wide.
constexpr int TextWidth = 9026;

// The paragraphs, one a line of the reference below: "one {two} three." in Hebrew (two bold); "I love
// Linux very much." in Hebrew; "hello {world} 123 today." in Arabic (world bold); the first again as
// Word writes it (in the Hebrew code page, each run with its complex-script attributes after
// \rtlch); LibreOffice's run form (\ltrch \rtlch\ai: one italic) with "(12)"; a left-to-right
// paragraph with Hebrew words of two formats and "(3)"; a right-to-left paragraph aligned left with a
// left indent (its start, at the right); one with a tab.
inline const std::string Rtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset177 Arial;}"
    "{\\f2\\froman\\fcharset0 Times New Roman;}}\n"
    "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\\deftab720\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1495?\\u1514? "
    "{\\rtlch\\ab\\ltrch\\b \\u1513?\\u1514?\\u1497?\\u1497?\\u1501?} \\u1513?\\u1500?\\u1493?\\u1513?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1504?\\u1497? "
    "\\u1488?\\u1493?\\u1492?\\u1489? Linux \\u1502?\\u1488?\\u1493?\\u1491?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1605?\\u1585?\\u1581?\\u1576?\\u1575? "
    "{\\rtlch\\ab\\ltrch\\b \\u1576?\\u1575?\\u1604?\\u1593?\\u1575?\\u1604?\\u1605?} 123 "
    "\\u1575?\\u1604?\\u1610?\\u1608?\\u1605?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120 {\\rtlch\\fcs1 \\af1\\afs22 \\ltrch\\fcs0 \\f1\\fs22 \\'e0\\'e7\\'fa }"
    "{\\rtlch\\fcs1 \\ab\\af1\\afs22 \\ltrch\\fcs0 \\b\\f1\\fs22 \\'f9\\'fa\\'e9\\'e9\\'ed}"
    "{\\rtlch\\fcs1 \\af1\\afs22 \\ltrch\\fcs0 \\f1\\fs22  \\'f9\\'ec\\'e5\\'f9.}\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af2\\afs22\\ltrch\\f2\\fs22 "
    "{\\ltrch \\rtlch\\ai \\u1488?\\u1495?\\u1514?}"
    "{ \\u1513?\\u1514?\\u1497?\\u1497?\\u1501? (12) \\u1513?\\u1500?\\u1493?\\u1513?.}\\par\n"
    "\\pard\\plain\\ltrpar\\ql\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 Item: "
    "{\\rtlch\\ab\\ltrch\\b \\u1513?\\u1514?\\u1497?\\u1497?\\u1501?} \\u1513?\\u1500?\\u1493?\\u1513? (3) end.\\par\n"
    "\\pard\\plain\\rtlpar\\ql\\li720\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1495?\\u1514? "
    "\\u1513?\\u1514?\\u1497?\\u1497?\\u1501?.\\par\n"
    "\\pard\\plain\\rtlpar\\qr\\sa120\\rtlch\\af0\\afs22\\ltrch\\f0\\fs22 \\u1488?\\u1495?\\u1514?\\tab "
    "\\u1513?\\u1514?\\u1497?\\u1497?\\u1501?.\\par\n}";

// Where LibreOffice 7.4 draws Rtf on A4 (headless conversion to PDF, read with pdftotext -bbox):
// each line's words left to right, a right-to-left paragraph's stop at its left end.
inline const TLines Office = {
    {{8750, 9309, ".שולש"}, {9370, 9970, "םייתש"}, {10034, 10467, "תחא"}},
    {{8456, 8995, ".דואמ"}, {9054, 9580, "Linux"}, {9644, 10121, "בהוא"}, {10184, 10466, "ינא"}},
    {{8192, 8698, ".مويلا"}, {8758, 9125, "123"}, {9188, 9898, "ملاعلاب"}, {9958, 10467, "ابحرم"}},
    {{8750, 9309, ".שולש"}, {9370, 9970, "םייתש"}, {10034, 10467, "תחא"}},
    {{8404, 8955, ".שולש"}, {9010, 9377, "(12("}, {9432, 9977, "םייתש"}, {10034, 10467, "תחא"}},
    {{1442, 1931, "Item:"}, {1994, 2263, "(3("}, {2324, 2821, "שולש"}, {2882, 3482, "םייתש"}, {3540, 3969, "end."}},
    {{1442, 2047, ".םייתש"}, {2109, 2542, "תחא"}},
    {{9142, 9747, ".םייתש"}, {10034, 10467, "תחא"}},
};

}  // namespace bididoc
