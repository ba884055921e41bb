/*
 * Turns report values into display text, driven by a display-format string and a data type, and
 * lists sample formats for each type so a user can pick one. FormatDisplayValue sends every call
 * to the formatter that is currently installed, and uses the built-in BaseFormat when none is
 * installed. The unit's initialize and finalize routines set and clear that formatter. Inside
 * FormatValue, booleans pick one side of a "true;false" string, dates and times go to
 * FormatDateTime, strings go through an edit mask, and numbers go to float or currency formatting.
 * Each sample-list entry joins the shown example to its format with ppDisplayFormatSeparator.
 */
#include "ppreport/core/ppDisplayFormat.h"

#include <atomic>
#include <cmath>

#include "platform/classes/StringList.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/EditMask.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/RtlMath.h"
#include "ppreport/core/ppUnits.h"

namespace {
// Lives as long as the program and is the fallback whenever the current formatter pointer is null.
const TppDisplayFormat BaseFormat;
// Atomic, so FormatDisplayValue reads either the old pointer or the new one while
// SetDisplayFormatClass swaps it; null means BaseFormat is used.
std::atomic<const TppDisplayFormat*> Current{nullptr};

struct TSample {
  const char* Sample;
  const char* Format;
};

// A boolean format is the true text, a semicolon, then the false text, so "OK;" prints nothing for
// false and ";Not OK" prints nothing for true.
constexpr TSample BooleanSamples[] = {{"Yes", "Yes;No"}, {"Y", "Y;N"},       {"True", "True;False"},
                                      {"T", "T;F"},      {"OK", "OK;"},      {"Done", "Done;"},
                                      {"", ";Not OK"},   {"", ";Not Done"}};
constexpr TSample DateSamples[] = {{"3/4/95", "m/d/yy"},          {"03/04/95", "mm/dd/yy"},
                                   {"03/04/1995", "mm/dd/yyyy"},  {"4-Mar-95 ", "d-mmm-yy"},
                                   {"04-Mar-95 ", "dd-mmm-yy"},   {"March 4, 1995", "mmmm d, yyyy"},
                                   {"3/4", "m/d"},                {"Mar-95", "mmm-yy"},
                                   {"March-95", "mmmm-yy"}};
constexpr TSample TimeSamples[] = {
    {"1:30 PM", "h:nn AM/PM"}, {"13:30", "h:nn"}, {"1:30:55 PM", "h:nn:ss AM/PM"}, {"13:30:55", "h:nn:ss"}};
constexpr TSample DateTimeSamples[] = {{"3/4/95 1:30:55 PM", "m/d/yy h:nn:ss AM/PM"},
                                       {"3/4/95 13:30:55", "m/d/yy h:nn:ss"}};
// These formats are edit masks for FormatMaskText, not number formats.
constexpr TSample StringSamples[] = {{"Phone", "!\\(999\\)\\ 000\\-0000;0; "},
                                     {"Extension", "!99999;0; "},
                                     {"Social Security", "000\\-00\\-0000;0; "},
                                     {"Short Zip Code", "00000;0; "},
                                     {"Long Zip Code", "00000\\-9999;0; "},
                                     {"Date", "!99/99/00;0; "},
                                     {"Long Time", "!90:00:00\\ >LL;0; "},
                                     {"Short Time", "!90:00;0; "}};
constexpr TSample NumberSamples[] = {{"-1,234", "#,0;-#,0"},
                                     {"-1,234.40", "#,0.00;-#,0.00"},
                                     {"(1,234.40)", "#,0.00;(#,0.00)"},
                                     {"($1,234.40)", "$#,0.00;($#,0.00)"},
                                     {"-$1,234.40", "$#,0.00;-$#,0.00"},
                                     {"-$1,234", "$#,0;-$#,0"},
                                     {"($1,234)", "$#,0;($#,0)"},
                                     {"-1234.4 %", "0 %"},
                                     {"-1234.40 %", "0.00 %"}};

// Taking the array by reference lets the template deduce N, so each table is passed without a
// separate count.
template <size_t N>
void AddSamples(TStrings& List, const TSample (&Samples)[N]) {
  for (const TSample& S : Samples)
    List.Add(std::string(S.Sample) + ppDisplayFormatSeparator + S.Format);
}

bool IsNumber(TppDataType T) {
  switch (T) {
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLongint:
    case dtLargeInt: return true;
    default: return false;
  }
}

// Money keeps four decimals before it is formatted.
double AsCurrency(double V) { return std::isfinite(V) && std::fabs(V) < 1e14 ? Round(V * 10000.0L) / 10000.0 : V; }
}  // namespace

// Counts the characters after the point in the positive section only, which ends at the first ';'.
// For example, "#,0.00;-#,0.00" gives First "#,0.00" with the point at 3, so 6 - 3 - 1 = 2. A
// format with no point at all returns 0 early.
int GetDecimals(std::string_view DisplayFormat) {
  if (DisplayFormat.find('.') == std::string_view::npos) return 0;
  std::string_view First = DisplayFormat.substr(0, DisplayFormat.find(';'));
  size_t Point = First.find('.');
  return Point == std::string_view::npos ? 0 : static_cast<int>(First.size() - Point - 1);
}

std::string TppDisplayFormat::FormatValue(const std::string& DisplayFormat, TppDataType DataType,
                                          const Variant& Value) const {
  // Null and empty variants print as an empty string whatever the data type.
  if (Value.IsNull() || Value.IsEmpty()) return {};
  const TFormatSettings& FS = FormatSettings();
  switch (DataType) {
    case dtBoolean: {
      // With no format, or when the variant is not a true boolean, the variant's own string text
      // is used instead.
      if (DisplayFormat.empty() || Value.VarType() != varBoolean) return Value.AsString();
      size_t Semi = DisplayFormat.find(';');
      if (Value.AsBoolean()) return DisplayFormat.substr(0, Semi);
      // With no semicolon, false prints empty; "Yes;No" prints "No" for false.
      return Semi == std::string::npos ? std::string() : DisplayFormat.substr(Semi + 1);
    }
    case dtDate:
    case dtTime:
    case dtDateTime: {
      std::string Format = DisplayFormat;
      // An empty format falls back to the settings' short date format for dates, their long time
      // format for times, and "c" for date-times.
      if (Format.empty()) Format = DataType == dtDate ? FS.ShortDateFormat : DataType == dtTime ? FS.LongTimeFormat : "c";
      return FormatDateTime(Format, Value.AsDateTime(), FS);
    }
    case dtChar:
    case dtString:
    case dtMemo:
    case dtGUID:
      return DisplayFormat.empty() ? Value.AsString() : FormatMaskText(DisplayFormat, Value.AsString(), FS);
    default: break;
  }
  // Types that are neither handled above nor numeric, such as graphics, print as empty text.
  if (!IsNumber(DataType)) return {};
  // An integer printed as it is: a 64-bit key keeps every digit (a double would round it).
  if (DisplayFormat.empty() && DataType != dtCurrency &&
      (Value.VarType() == varInt64 || Value.VarType() == varInteger || Value.VarType() == varSmallint ||
       Value.VarType() == varShortInt || Value.VarType() == varByte || Value.VarType() == varWord ||
       Value.VarType() == varLongWord))
    return std::to_string(Value.AsInteger());
  const double V = Value.AsFloat();
  // Any '$' in the format routes to currency text, and GetDecimals sets the number of decimals;
  // "$#,0.00;($#,0.00)" therefore gives 2 decimals.
  if (DisplayFormat.find('$') != std::string::npos) return FloatToCurrencyStr(V, GetDecimals(DisplayFormat), FS);
  // Currency values are rounded to four decimals before FormatFloat applies the format.
  if (!DisplayFormat.empty()) return FormatFloat(DisplayFormat, DataType == dtCurrency ? AsCurrency(V) : V, FS);
  // Currency with no format uses the settings' CurrencyDecimals.
  if (DataType == dtCurrency) return FloatToCurrencyStr(V, FS.CurrencyDecimals, FS);
  return FloatToStr(V, FS);
}

// The list is cleared first, so types without samples (dtChar, dtMemo, dtGUID) leave it empty.
// Date-times list their own samples followed by the plain date samples.
void TppDisplayFormat::GetDisplayFormats(TppDataType DataType, TStrings& List) const {
  List.Clear();
  switch (DataType) {
    case dtBoolean: AddSamples(List, BooleanSamples); break;
    case dtDate: AddSamples(List, DateSamples); break;
    case dtTime: AddSamples(List, TimeSamples); break;
    case dtDateTime:
      AddSamples(List, DateTimeSamples);
      AddSamples(List, DateSamples);
      break;
    case dtString: AddSamples(List, StringSamples); break;
    default:
      if (IsNumber(DataType)) AddSamples(List, NumberSamples);
      break;
  }
}

// Returns null before InitializeDisplayFormatUnit runs and after FinalizeDisplayFormatUnit runs.
const TppDisplayFormat* DisplayFormatClass() { return Current.load(); }

void SetDisplayFormatClass(const TppDisplayFormat* Value) { Current = Value; }

std::string FormatDisplayValue(const std::string& DisplayFormat, TppDataType DataType, const Variant& Value) {
  const TppDisplayFormat* F = Current.load();
  // The pointer is loaded once, so one call uses one formatter even if another thread swaps it
  // meanwhile.
  return (F ? F : &BaseFormat)->FormatValue(DisplayFormat, DataType, Value);
}

void InitializeDisplayFormatUnit() { SetDisplayFormatClass(&BaseFormat); }

// After this call, FormatDisplayValue still works, because it falls back to BaseFormat.
void FinalizeDisplayFormatUnit() { SetDisplayFormatClass(nullptr); }
