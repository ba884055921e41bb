// The order a select reads its rows in, and starting it again at a row of that order: the select's
// final ORDER BY read from its text, its columns asked of SQLite, and SQLite's plans that say
// whether an index walks it.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>

#include "platform/classes/ScopeGuard.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr size_t None = std::string_view::npos;

bool IsWordChar(char C) {
  const auto U = static_cast<unsigned char>(C);
  return (U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z') || (U >= '0' && U <= '9') || U == '_' || U == '$' ||
         U >= 0x80;
}

// Where the final ORDER BY at the top level of SQL begins; None when it has none, when a LIMIT or
// OFFSET follows it or when the text cannot be read to its end.
size_t FinalOrderBy(std::string_view SQL) {
  size_t Depth = 0, OrderAt = None;
  for (size_t I = 0; I < SQL.size();) {
    const char C = SQL[I];
    const char Next = I + 1 < SQL.size() ? SQL[I + 1] : '\0';
    if (C == '\'' || C == '"' || C == '`' || C == '[') {
      // A doubled quote inside is two quoted pieces in a row, which changes nothing here.
      I = SQL.find(C == '[' ? ']' : C, I + 1);
      if (I == None) return None;
      ++I;
    } else if (C == '-' && Next == '-') {
      I = SQL.find('\n', I);
      if (I == None) break;
    } else if (C == '/' && Next == '*') {
      I = SQL.find("*/", I + 2);
      if (I == None) return None;
      I += 2;
    } else if (C == '(') {
      ++Depth;
      ++I;
    } else if (C == ')') {
      if (Depth == 0) return None;
      --Depth;
      ++I;
    } else if (IsWordChar(C)) {
      size_t End = I;
      while (End < SQL.size() && IsWordChar(SQL[End])) ++End;
      if (Depth == 0) {
        const std::string_view Word = SQL.substr(I, End - I);
        if (SameTextAscii(Word, "ORDER")) OrderAt = I;
        else if (OrderAt != None && (SameTextAscii(Word, "LIMIT") || SameTextAscii(Word, "OFFSET"))) return None;
      }
      I = End;
    } else {
      ++I;
    }
  }
  return Depth == 0 ? OrderAt : None;
}

// The words, quoted names and marks of SQL text, blanks and comments passed over.
class TSQLTokens {
public:
  enum TKind { End, Word, Quoted, Mark, Bad };
  TSQLTokens(std::string_view SQL, size_t From) : FSQL(SQL), FAt(From) {}
  // The next token: its kind, and its text (a quoted name without its quotes).
  TKind Next(std::string& Text) {
    Text.clear();
    for (;;) {
      while (FAt < FSQL.size() && static_cast<unsigned char>(FSQL[FAt]) <= ' ') ++FAt;
      if (FSQL.substr(FAt, 2) == "--") {
        FAt = std::min(FSQL.find('\n', FAt), FSQL.size());
      } else if (FSQL.substr(FAt, 2) == "/*") {
        const size_t E = FSQL.find("*/", FAt + 2);
        FAt = E == None ? FSQL.size() : E + 2;
      } else {
        break;
      }
    }
    if (FAt >= FSQL.size()) return End;
    const char C = FSQL[FAt];
    if (C == '"' || C == '`' || C == '[') {
      const char Close = C == '[' ? ']' : C;
      for (size_t I = FAt + 1; I < FSQL.size(); ++I) {
        if (FSQL[I] != Close) {
          Text += FSQL[I];
        } else if (Close != ']' && I + 1 < FSQL.size() && FSQL[I + 1] == Close) {
          Text += Close;
          ++I;
        } else {
          FAt = I + 1;
          return Quoted;
        }
      }
      return Bad;
    }
    if (IsWordChar(C)) {
      const size_t Start = FAt;
      while (FAt < FSQL.size() && IsWordChar(FSQL[FAt])) ++FAt;
      Text = FSQL.substr(Start, FAt - Start);
      return Word;
    }
    ++FAt;
    Text = C;
    return C == ',' || C == '.' || C == ';' ? Mark : Bad;
  }

private:
  std::string_view FSQL;
  size_t FAt;
};

bool AllDigits(const std::string& S) {
  return !S.empty() && S.find_first_not_of("0123456789") == std::string::npos;
}

TDbValue ValueOf(const TDbCell& C) {
  switch (C.Kind) {
    case TDbValueKind::Integer: return TDbValue(C.I);
    case TDbValueKind::Float: return TDbValue(C.F);
    case TDbValueKind::Text: return TDbValue(std::string(C.Bytes));
    case TDbValueKind::Blob: return TDbValue::Blob(std::string(C.Bytes));
    case TDbValueKind::Null: break;
  }
  return TDbValue();
}

}  // namespace

std::string_view WithoutFinalOrderBy(std::string_view SQL) {
  const size_t At = FinalOrderBy(SQL);
  return At == None ? SQL : SQL.substr(0, At);
}

std::optional<std::vector<TSQLOrderTerm>> ParseSQLOrderBy(std::string_view SQL) {
  const size_t At = FinalOrderBy(SQL);
  if (At == None) return std::nullopt;
  TSQLTokens Tokens(SQL, At);
  std::string T;
  auto Is = [&](TSQLTokens::TKind K, const char* Word) { return K == TSQLTokens::Word && SameTextAscii(T, Word); };
  if (!Is(Tokens.Next(T), "ORDER") || !Is(Tokens.Next(T), "BY")) return std::nullopt;
  std::vector<TSQLOrderTerm> Terms;
  for (;;) {
    TSQLOrderTerm Term;
    TSQLTokens::TKind K = Tokens.Next(T);
    if (K == TSQLTokens::Word && AllDigits(T)) {
      if (T.size() > 4) return std::nullopt;
      std::from_chars(T.data(), T.data() + T.size(), Term.Position);
      if (Term.Position < 1) return std::nullopt;
      K = Tokens.Next(T);
    } else if (K == TSQLTokens::Word || K == TSQLTokens::Quoted) {
      Term.Name = T;
      K = Tokens.Next(T);
      if (K == TSQLTokens::Mark && T == ".") {
        Term.Table = std::move(Term.Name);
        K = Tokens.Next(Term.Name);
        if (K != TSQLTokens::Word && K != TSQLTokens::Quoted) return std::nullopt;
        K = Tokens.Next(T);
      }
    } else {
      return std::nullopt;
    }
    if (Is(K, "COLLATE")) {
      K = Tokens.Next(Term.Collate);
      if ((K != TSQLTokens::Word && K != TSQLTokens::Quoted) || Term.Collate.empty() ||
          !std::ranges::all_of(Term.Collate, IsWordChar))
        return std::nullopt;
      K = Tokens.Next(T);
    }
    if (Is(K, "ASC") || Is(K, "DESC")) {
      Term.Descending = Is(K, "DESC");
      K = Tokens.Next(T);
    }
    if (Is(K, "NULLS")) {
      K = Tokens.Next(T);
      if (!Is(K, "FIRST") && !Is(K, "LAST")) return std::nullopt;
      Term.Nulls = Is(K, "FIRST") ? 1 : 2;
      K = Tokens.Next(T);
    }
    Terms.push_back(std::move(Term));
    if (K == TSQLTokens::Mark && T == ",") continue;
    while (K == TSQLTokens::Mark && T == ";") K = Tokens.Next(T);
    if (K != TSQLTokens::End) return std::nullopt;
    return Terms;
  }
}

// ---- TDBDataSet

std::vector<int> TDBDataSet::OrderKey() const {
  std::vector<int> Columns;
  for (const TOrderTerm& T : FOrder) Columns.push_back(T.Column);
  return Columns;
}

std::vector<TDBDataSet::TOrderTerm> TDBDataSet::OrderTerms() const {
  const auto Parsed = ParseSQLOrderBy(SelectSQL());
  if (!Parsed) return {};
  const int Columns = sqlite3_column_count(FStmt) - HiddenColumns();
  auto Name = [&](int I) {
    const char* N = sqlite3_column_name(FStmt, I);
    return std::string_view(N ? N : "");
  };
  auto Origin = [&](int I) {
    const char* O = sqlite3_column_origin_name(FStmt, I);
    return std::string_view(O ? O : "");
  };
  // The one column that Is; -1 when none or more than one is.
  auto Only = [&](auto Is) {
    int Found = -1;
    for (int I = 0; I < Columns; ++I)
      if (Is(I)) {
        if (Found >= 0) return -2;
        Found = I;
      }
    return Found;
  };
  std::vector<TOrderTerm> Terms;
  for (const TSQLOrderTerm& P : *Parsed) {
    // As SQLite reads a name: a column of the select by that name, else the table's column.
    int C = P.Position > 0 ? (P.Position <= Columns ? P.Position - 1 : -1) : -1;
    if (P.Position == 0 && P.Table.empty()) C = Only([&](int I) { return SameTextAscii(Name(I), P.Name); });
    if (P.Position == 0 && C == -1) C = Only([&](int I) { return SameTextAscii(Origin(I), P.Name); });
    // The statements over the select name the column: its name must be its own.
    if (C < 0 || Only([&](int I) { return SameTextAscii(Name(I), Name(C)); }) != C) return {};
    TOrderTerm T;
    T.Column = C;
    T.Sort = QuoteSQLName(Name(C)) + (P.Collate.empty() ? "" : " COLLATE " + P.Collate);
    T.Descending = P.Descending;
    T.NullsFirst = P.Nulls ? P.Nulls == 1 : !P.Descending;
    int NotNull = 0;
    const char* Db = sqlite3_column_database_name(FStmt, C);
    const char* Table = sqlite3_column_table_name(FStmt, C);
    if (Db && Table && !Origin(C).empty())
      sqlite3_table_column_metadata(FDb, Db, Table, std::string(Origin(C)).c_str(), nullptr, nullptr, &NotNull, nullptr,
                                    nullptr);
    T.Nullable = C != FTarget.RowIdColumn && !NotNull;
    Terms.push_back(std::move(T));
    // The rowid tells every row apart: terms after it change nothing.
    if (C == FTarget.RowIdColumn) break;
  }
  return Terms;
}

void TDBDataSet::LearnOrder() {
  FOrder.clear();
  FReadSQL = SelectSQL();
  std::vector<TOrderTerm> Terms = OrderTerms();
  if (Terms.empty()) return;
  const int RowId = FTarget.RowIdColumn;
  const bool Whole = Terms.back().Column == RowId;
  if (!Whole) {
    // Ties go by the rowid, a column of the select, in a name of its own.
    if (RowId < 0 || RowId >= sqlite3_column_count(FStmt) - HiddenColumns()) return;
    const char* Name = sqlite3_column_name(FStmt, RowId);
    for (int I = 0; I < sqlite3_column_count(FStmt); ++I)
      if (I != RowId && SameTextAscii(sqlite3_column_name(FStmt, I), Name ? Name : "")) return;
    TOrderTerm Ties;
    Ties.Column = RowId;
    Ties.Sort = QuoteSQLName(Name ? Name : "");
    // An index holds its ties in the rowid's rising order, walked backwards falling: the last
    // term tells which way, unless the index sorts that term the other way.
    Ties.Descending = Terms.back().Descending;
    Ties.Nullable = false;
    Terms.push_back(std::move(Ties));
  }
  for (int Try = 0; Try < (Whole ? 1 : 2); ++Try) {
    if (Try) Terms.back().Descending = !Terms.back().Descending;
    FOrder = Terms;
    bool Walked = Walks(OrderedSelect(""), {}, false);
    // Any key of the order (its values are not asked: only whether they are NULL).
    TDbCell Any;
    Any.Kind = TDbValueKind::Integer;
    const std::vector<TDbCell> Key(FOrder.size(), Any);
    for (const TKeyStep& S : KeySteps(Key)) Walked = Walked && Walks(OrderedSelect(S.Where), S.Values, true);
    if (Walked) {
      FReadSQL = OrderedSelect("");
      return;
    }
    if (Whole) break;
  }
  FOrder.clear();
}

std::string TDBDataSet::OrderedSelect(const std::string& Where) const {
  std::string SQL = WrappedSelect();
  if (!Where.empty()) SQL += " WHERE " + Where;
  for (size_t I = 0; I < FOrder.size(); ++I)
    SQL += (I ? ", " : " ORDER BY ") + FOrder[I].Sort + (FOrder[I].Descending ? " DESC" : "");
  return SQL;
}

std::vector<TDBDataSet::TKeyStep> TDBDataSet::KeySteps(const std::vector<TDbCell>& Key) const {
  const size_t N = FOrder.size();
  if (Key.size() != N || N == 0 || Key.back().Kind == TDbValueKind::Null) return {};
  auto Add = [](TKeyStep& S, const std::string& Condition, const TDbCell* Value) {
    S.Where += (S.Where.empty() ? "" : " AND ") + Condition;
    if (Value) S.Values.push_back(ValueOf(*Value));
  };
  // The rows that hold the key's values in the first K terms.
  auto Tied = [&](size_t K) {
    TKeyStep S;
    for (size_t I = 0; I < K; ++I) {
      const bool Null = Key[I].Kind == TDbValueKind::Null;
      Add(S, FOrder[I].Sort + (Null ? " IS NULL" : " = ?"), Null ? nullptr : &Key[I]);
    }
    return S;
  };
  // Term by term from the last, each the rows of the key's ties so far that come after the key in
  // that term (in the last, the key's row too), then those NULL there where NULLs come last.
  std::vector<TKeyStep> Steps;
  for (size_t K = N; K-- > 0;) {
    const TOrderTerm& T = FOrder[K];
    TKeyStep S = Tied(K);
    if (Key[K].Kind != TDbValueKind::Null) {
      const char* Op = T.Descending ? (K + 1 == N ? " <= ?" : " < ?") : (K + 1 == N ? " >= ?" : " > ?");
      Add(S, T.Sort + Op, &Key[K]);
      Steps.push_back(std::move(S));
      if (!T.NullsFirst && T.Nullable) {
        S = Tied(K);
        Add(S, T.Sort + " IS NULL", nullptr);
        Steps.push_back(std::move(S));
      }
    } else if (T.NullsFirst) {
      Add(S, T.Sort + " IS NOT NULL", nullptr);
      Steps.push_back(std::move(S));
    }
  }
  return Steps;
}

bool TDBDataSet::Walks(const std::string& SQL, const std::vector<TDbValue>& Values, bool Search, bool Plain) const {
  const std::string Plan = "EXPLAIN QUERY PLAN " + SQL;
  sqlite3_stmt* Explain = nullptr;
  TFinally Free([&] { sqlite3_finalize(Explain); });
  if (sqlite3_prepare_v2(FDb, Plan.c_str(), static_cast<int>(Plan.size()), &Explain, nullptr) != SQLITE_OK || !Explain)
    return false;
  BindParams(Explain, sqlite3_bind_parameter_count(Explain) - static_cast<int>(Values.size()));
  // Rows: id, parent, unused, detail; the top level's parent is 0.
  int Loops = 0, Rc;
  bool Sorts = false, Searches = false;
  while ((Rc = sqlite3_step(Explain)) == SQLITE_ROW) {
    const auto* Text = reinterpret_cast<const char*>(sqlite3_column_text(Explain, sqlite3_column_count(Explain) - 1));
    const std::string_view Detail = Text ? Text : "";
    if (Detail.find("TEMP B-TREE") != None) Sorts = true;
    if (sqlite3_column_int(Explain, 1) != 0) continue;
    if (Detail.starts_with("SCAN ") || Detail.starts_with("SEARCH ")) {
      ++Loops;
      Searches = Detail.starts_with("SEARCH ");
    }
  }
  if (Rc != SQLITE_DONE || Sorts) return false;
  return Plain || (Loops == 1 && (Searches || !Search));
}
