#pragma once
// How spreadsheet programs take the texts of the files we export: which read as numbers, and which
// they would run as formulas.
#include <string>

#include "platform/rtl/FormatSettings.h"

// The number a cell text stands for under the format settings, read as a whole: an optional
// sign, digits with thousands separators only between groups of three, an optional decimal
// part and exponent. Leading zeros ("007") and any other text keep it a label.
bool CellTextIsNumber(const std::string& Text, const TFormatSettings& FS, double& Value);

// Whether a text needs a leading single quote in a file a spreadsheet program opens: one that
// starts with "=", "+", "-" or "@" once the blanks and control characters before it are trimmed (tab,
// CR, LF, space...), and is not a number (under the format settings or with a decimal point), opens
// as a formula, and the formula runs. The quote goes before the whole text, which stays as it is.
bool TextNeedsFormulaGuard(const std::string& Text);
