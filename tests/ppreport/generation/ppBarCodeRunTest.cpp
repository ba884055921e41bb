// Barcodes in report runs, against zbarimg and a judge written here from the symbologies' rules:
// every symbol a run draws scans as its record's data (with the check digit the symbology adds), and
// data a symbology cannot encode stops the run with one print error naming the component, its field,
// the record and the character, or prints a marked box where the program asked for that. Fixed
// tables of data and a generated set (its seeds below) per symbology zbar reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/app/Dialogs.h"
#include "platform/data/DBTables.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppPage.h"
#include "ppreport/generation/ppBarCod.h"
#include "ppreport/generation/ppPageBands.h"
#include "ppreport/generation/ppReport.h"
#include "tests/TestTemp.h"
#include "tests/ppreport/generation/BarCodeDevices.h"
#include "tests/ppreport/generation/BarCodeReaders.h"
#include "tests/ppreport/generation/ppReportTestSupport.h"

namespace {

using reporttest::mm;

// ---- The judge: what a symbol of Data must scan as, or the character (or none, for a length or a
// check digit missing) that makes the data unprintable. Only the symbologies' published rules.

struct TVerdict {
  bool Valid = false;
  std::string Scan;       // what zbar gives, one entry a symbol (add-ons apart)
  std::string Refused;    // the character the error names ("" when no one character is the fault)
};

char UpcCheck(const std::string& Digits) {  // 3 × the odd positions from the left + the even ones
  int S = 0;
  for (size_t I = 0; I < Digits.size(); ++I) S += (Digits[I] - '0') * (I % 2 == 0 ? 3 : 1);
  return static_cast<char>('0' + (10 - S % 10) % 10);
}
char Ean13Check(const std::string& Digits) { return UpcCheck("0" + Digits); }

// UPC-E's six digits as the UPC-A number (number system 0) they stand for.
std::string ExpandUpcE(const std::string& D) {
  switch (D[5]) {
    case '0':
    case '1':
    case '2': return "0" + D.substr(0, 2) + D[5] + "0000" + D.substr(2, 3);
    case '3': return "0" + D.substr(0, 3) + "00000" + D.substr(3, 2);
    case '4': return "0" + D.substr(0, 4) + "00000" + D[4];
    default: return "0" + D.substr(0, 5) + "0000" + D[5];
  }
}

// The first character of S, whole.
std::string FirstChar(const std::string& S, size_t I) {
  const unsigned char Lead = static_cast<unsigned char>(S[I]);
  return S.substr(I, Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4);
}

TVerdict Refuse(const std::string& S, size_t I) { return {false, {}, FirstChar(S, I)}; }

std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(C >= 'a' && C <= 'z' ? C - 32 : C);
  return S;
}

TVerdict Judge(TppBarCodeType Type, const std::string& D) {
  const auto FirstNot = [&](const std::string& Allowed) {
    for (size_t I = 0; I < D.size(); ++I)
      if (Allowed.find(D[I]) == std::string::npos) return I;
    return std::string::npos;
  };
  const std::string Digits = "0123456789";
  // Digits of a length with the check digit (Full) or without it (added).
  const auto Fixed = [&](size_t Full, auto Check, auto ScanOf) -> TVerdict {
    if (const size_t I = FirstNot(Digits); I != std::string::npos) return Refuse(D, I);
    if (D.size() == Full - 1) return {true, ScanOf(D + Check(D)), {}};
    if (D.size() != Full) return {};
    if (Check(D.substr(0, Full - 1)) != D.back()) return {false, {}, D.substr(Full - 1)};
    return {true, ScanOf(D), {}};
  };
  const auto Same = [](const std::string& S) { return S; };
  switch (Type) {
    case bcEAN_13: return Fixed(13, Ean13Check, Same);
    case bcEAN_8: return Fixed(8, UpcCheck, Same);
    case bcUPC_A: return Fixed(12, UpcCheck, [](const std::string& S) { return "0" + S; });  // zbar's EAN-13 form
    case bcUPC_E:
      return Fixed(7, [](const std::string& S) { return UpcCheck(ExpandUpcE(S)); },
                   [](const std::string& S) { return "0" + ExpandUpcE(S.substr(0, 6)) + S[6]; });
    case bcInt2of5:
      if (const size_t I = FirstNot(Digits); I != std::string::npos) return Refuse(D, I);
      return {true, D.size() % 2 ? D + UpcCheck(D) : D, {}};
    case bcCode128:
      for (size_t I = 0; I < D.size(); ++I)
        if (static_cast<unsigned char>(D[I]) >= 0x80) return Refuse(D, I);
      return {true, D, {}};
    case bcCode39: {
      const std::string Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-. $/+%";
      for (size_t I = 0; I < D.size(); ++I)
        if (Set.find(D[I]) == std::string::npos && !(D[I] == '*' && (I == 0 || I + 1 == D.size())))
          return Refuse(D, I);
      std::string Scan = Upper(D);
      if (Scan.front() == '*') Scan.erase(0, 1);
      if (!Scan.empty() && Scan.back() == '*') Scan.pop_back();
      return {true, Scan, {}};
    }
    case bcCodabar: {
      const std::string Letters = "ABCDabcd";
      if (const size_t I = FirstNot(Digits + "-$:/.+" + Letters); I != std::string::npos) return Refuse(D, I);
      if (D.size() < 2 || Letters.find(D.front()) == std::string::npos || Letters.find(D.back()) == std::string::npos)
        return {};
      for (size_t I = 1; I + 1 < D.size(); ++I)
        if (Letters.find(D[I]) != std::string::npos) return Refuse(D, I);
      return {true, Upper(D), {}};
    }
    default: return {};
  }
}

// ---- Generated data: the symbology's own alphabet, lengths about its own, and now and then a
// character from elsewhere (accented letters, Greek, Hebrew, a control, a sign) or a check digit off.

const std::vector<std::string> Strangers = {"\xc3\xa7", "\xc3\xa3", "\xc3\x93", "\xc3\x89", "\xce\xb1", "\xd7\x90",
                                            "\t",       "#",        "*",        "a",        "\xe2\x82\xac"};

std::string Generate(TppBarCodeType Type, std::mt19937& R) {
  const auto Pick = [&](const std::string& From, size_t N) {
    std::string S;
    for (size_t I = 0; I < N; ++I) S += From[R() % From.size()];
    return S;
  };
  const auto Len = [&](int Lo, int Hi) { return static_cast<size_t>(Lo + static_cast<int>(R() % (Hi - Lo + 1))); };
  const std::string Digits = "0123456789";
  std::string D;
  switch (Type) {
    case bcEAN_13: D = Pick(Digits, 12); break;
    case bcEAN_8: D = Pick(Digits, 7); break;
    case bcUPC_A: D = Pick(Digits, 11); break;
    case bcUPC_E: D = Pick(Digits, 6); break;
    case bcInt2of5: D = Pick(Digits, Len(6, 14)); break;  // zbar takes six digits and more
    case bcCode128: D = Pick("ABCXYZabcxyz0123456789 -./:+%", Len(1, 18)); break;
    case bcCode39: D = Pick("0123456789ABCDEFXYZabcxyz-. $/+%", Len(1, 12)); break;
    case bcCodabar: D = Pick("ABCD", 1) + Pick("0123456789-$:/.+", Len(4, 10)) + Pick("ABCD", 1); break;  // zbar's least
    default: break;
  }
  // The fixed lengths get their check digit half the time, right or wrong.
  if ((Type == bcEAN_13 || Type == bcEAN_8 || Type == bcUPC_A || Type == bcUPC_E) && R() % 2)
    D += static_cast<char>('0' + R() % 10);
  // A stranger in one case of four.
  if (R() % 4 == 0) D.insert(R() % (D.size() + 1), Strangers[R() % Strangers.size()]);
  return D;
}

// Kept in the repository so that a failure replays; CI runs them all.
constexpr uint32_t Seeds[] = {20240611, 7, 1234567, 99991, 31337};

const TppBarCodeType Read[] = {bcEAN_13, bcEAN_8, bcUPC_A, bcUPC_E, bcInt2of5, bcCode128, bcCode39, bcCodabar};

class BarCodeRun : public reporttest::ReportTest {
protected:
  TppDBBarCode* Bar = nullptr;
  TQuery* Labels = nullptr;

  // The Labels table (Id, Code) with Codes, one record each from Id 1, and a report printing one
  // barcode a record (four a page).
  void Build(TppBarCodeType Type, const std::vector<std::string>& Codes) {
    if (!Labels) {
      Path = Temp.Path("labels.db");
      TQuery Q(nullptr);
      Q.SetDatabaseName(Path);
      Q.SetSQLText("CREATE TABLE Labels (Id INTEGER PRIMARY KEY, Code TEXT)");
      Q.ExecSQL();
      Labels = new TQuery(&Form);
      Labels->SetDatabaseName(Path);
      Labels->SetSQLText("SELECT Id, Code FROM Labels ORDER BY Id");
      Pipe = new TppDataSetPipeline(&Form);
      Pipe->SetUserName("Etiquetas");
      Pipe->SetDataSet(Labels);
      Report->SetDataPipeline(Pipe);
      auto* Detail = Band<TppDetailBand>(20 * mm);
      Bar = new TppDBBarCode(&Form);
      Bar->SetName("Etiqueta");
      Bar->SetBand(Detail);
      Bar->SetDataPipeline(Pipe);
      Bar->SetDataField("Code");
    }
    Fill(Codes);
    Bar->SetBarCodeType(Type);
    Bar->SetAutoSize(false);
    Bar->SetBounds(0, 0, 80 * mm, 15 * mm);
    Bar->SetBarWidth(330);  // 0.013 inch: four dots a module at 300 dpi
    Bar->SetBarColor(clBlack);
    Bar->Font()->SetName("DejaVu Sans");
  }
  void Fill(const std::vector<std::string>& Codes) {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path);
    Q.SetSQLText("DELETE FROM Labels");
    Q.ExecSQL();
    Q.SetSQLText("INSERT INTO Labels (Id, Code) VALUES (:Id, :Code)");
    for (size_t I = 0; I < Codes.size(); ++I) {
      Q.ParamByName("Id")->SetAsInteger(static_cast<int>(I + 1));
      Q.ParamByName("Code")->SetAsString(Codes[I]);
      Q.ExecSQL();
    }
  }

  // Every barcode of the last run's pages drawn on a 300 dpi printer as its page places it, and read
  // by zbar: each symbol scans as its command's data by the judge, and a command the judge refuses
  // drew its mark (which scans as nothing). Returns the count of commands seen.
  size_t ScanPages(TppBarCodeType Type, int Width = 1181) {  // the test page's 100 mm
    std::vector<std::string> Pngs, Data;
    for (auto& [No, Page] : Device->Pages)
      for (int I = 0; I < Page->GetDrawCommandCount(); ++I) {
        auto* C = dynamic_cast<TppDrawBarCode*>(Page->GetDrawCommand(I));
        if (!C) continue;
        // The command as its page has it, moved up to the top of a strip of the page's width.
        std::unique_ptr<TppDrawBarCode, TComponentDeleter> Drawn(new TppDrawBarCode(nullptr));
        Drawn->Assign(C);
        Drawn->SetTop(3 * mm);
        bctest::TBitmapDevice Printer(rkPrinter, Width, 260, 300);
        Drawn->Draw(&Printer);
        const TVerdict V = Judge(Type, C->Data());
        EXPECT_EQ(C->Refused(), !V.Valid) << C->Data();
        EXPECT_EQ(Drawn->Refused(), !V.Valid) << C->Data();
        // What a person reads under the bars is what a reader reads (UPC and EAN lay their digits
        // out in fields; Code 39 keeps its asterisks; controls print as nothing).
        std::string Printable;
        for (char Ch : V.Scan)
          if (Ch >= ' ') Printable += Ch;
        if (V.Valid && (Type == bcCode128 || Type == bcCodabar || Type == bcInt2of5))
          EXPECT_EQ(Drawn->HumanReadableText(), Printable);
        if (V.Valid && Type == bcCode39) EXPECT_EQ(Drawn->HumanReadableText(), Upper(C->Data()));
        Pngs.push_back(Temp.Path("symbol" + std::to_string(Pngs.size()) + ".png"));
        Data.push_back(C->Data());
        Printer.WritePng(Pngs.back());
      }
    const std::vector<std::multiset<std::string>> Read = bctest::ZbarReadEach(Pngs);
    for (size_t I = 0; I < Pngs.size(); ++I) {
      const TVerdict V = Judge(Type, Data[I]);
      EXPECT_EQ(Read[I], V.Valid ? std::multiset<std::string>{V.Scan} : std::multiset<std::string>{}) << Data[I];
    }
    return Pngs.size();
  }

  // The run's print error, empty when the run did not fail.
  std::string RunError() {
    try {
      Run();
    } catch (const EPrintError& E) {
      return E.Message();
    }
    return {};
  }
};

}  // namespace

TEST_F(BarCodeRun, EverySymbolScansAsItsRecordsData) {
  ASSERT_TRUE(bctest::HaveProgram("zbarimg")) << "zbarimg (zbar-tools) is installed by scripts/deps.sh";
  struct TCase {
    TppBarCodeType Type;
    std::vector<std::string> Codes;
  };
  const TCase Cases[] = {
      {bcEAN_13, {"789100031550", "7891000315507", "400638133393"}},
      {bcEAN_8, {"9638507", "96385074"}},
      {bcUPC_A, {"03600029145", "036000291452"}},
      {bcUPC_E, {"123456", "0123457", "654321"}},
      {bcInt2of5, {"12345", "0123456789", "987654"}},
      {bcCode128, {"PED000010", "ped-10/a", "1234567890", "A1 b2 C3"}},
      {bcCode39, {"PED000010", "ped-10", "*ABC*"}},
      {bcCodabar, {"A40156B", "c1234d"}},
  };
  for (const TCase& C : Cases) {
    Build(C.Type, C.Codes);
    ASSERT_EQ(RunError(), "") << C.Codes[0];
    EXPECT_EQ(ScanPages(C.Type), C.Codes.size()) << C.Codes[0];
  }
}

// A record the symbology cannot encode stops the run: one error naming the barcode, its field, the
// record's key and the character, or the length or check digit at fault.
TEST_F(BarCodeRun, DataTheSymbologyCannotEncodeStopsTheRunNamingTheRecord) {
  struct TCase {
    TppBarCodeType Type;
    std::string Good, Bad, Named;
  };
  const TCase Cases[] = {
      // The Windows-1252 bytes of these letters are Code 128's function bytes: never a control.
      {bcCode128, "PED000009", "PED000010\xc3\xa7", "\"\xc3\xa7\" (U+00E7)"},
      {bcCode128, "JOAO", "JO\xc3\x83O", "\"\xc3\x83\" (U+00C3)"},
      {bcCode128, "ORION", "\xc3\x93RION", "\"\xc3\x93\" (U+00D3)"},
      {bcCode128, "JOSE", "JOS\xc3\x89", "\"\xc3\x89\" (U+00C9)"},
      {bcCode128, "ab", "\xce\xb1\xce\xb2", "\"\xce\xb1\" (U+03B1)"},
      {bcEAN_13, "400638133393", "PED000010", "\"P\" (U+0050)"},
      {bcEAN_13, "400638133393", "4006381333932", "\"2\" (U+0032)"},  // a check digit not the data's
      {bcEAN_13, "400638133393", "40063813", "12 ou 13"},               // a length
      {bcUPC_A, "03600029145", "0360002914a", "\"a\" (U+0061)"},
      {bcInt2of5, "123456", "12 34", "\" \" (U+0020)"},
      {bcCode39, "PED10", "PED#10", "\"#\" (U+0023)"},
      {bcCodabar, "A1B", "A12C3B", "\"C\" (U+0043)"},
      {bcEAN_8, "9638507", "9638507\xc2\xb9", "\"\xc2\xb9\" (U+00B9)"},
      // Those zbar does not read: their good data prints (below), their bad stops the run alike.
      {bcPostnet, "12345-6789", "12a45", "\"a\" (U+0061)"},
      {bcFIM, "A", "D", "\"D\" (U+0044)"},
      {bcMSI, "0139725", "12x4", "\"x\" (U+0078)"},
  };
  for (const TCase& C : Cases) {
    // The bad record is the second: the first prints, the run stops at it.
    Build(C.Type, {C.Good, C.Bad, C.Bad});
    const std::string Error = RunError();
    EXPECT_NE(Error.find("Etiqueta (Code, registro Id = 2 de Etiquetas)"), std::string::npos) << Error;
    EXPECT_NE(Error.find(C.Named), std::string::npos) << Error;
    // The good record alone prints its symbol.
    Fill({C.Good});
    EXPECT_EQ(RunError(), "") << C.Good;
    ASSERT_EQ(PageCount(), 1);
    auto* Drawn = dynamic_cast<TppDrawBarCode*>(Device->Pages.begin()->second->GetDrawCommand(0));
    ASSERT_NE(Drawn, nullptr);
    EXPECT_FALSE(Drawn->Refused()) << C.Good;
  }
}

// The generated set: every seed's data of every symbology zbar reads, in one run with marked boxes
// (each symbol scans as its record's data, each record the judge refuses drew its mark) and in one
// run without them (it stops at the first record the judge refuses, naming it and its character).
TEST_F(BarCodeRun, GeneratedDataScansAsItselfOrStopsTheRunAtTheFirstItCannotEncode) {
  ASSERT_TRUE(bctest::HaveProgram("zbarimg")) << "zbarimg (zbar-tools) is installed by scripts/deps.sh";
  for (uint32_t Seed : Seeds) {
    std::mt19937 R(Seed);
    for (TppBarCodeType Type : Read) {
      std::vector<std::string> Codes;
      for (int I = 0; I < 12; ++I) Codes.push_back(Generate(Type, R));
      Build(Type, Codes);
      const std::string Where = "seed " + std::to_string(Seed) + " symbology " + std::to_string(Type);
      Bar->SetMarkInvalidData(true);
      ASSERT_EQ(RunError(), "") << Where;
      EXPECT_EQ(ScanPages(Type), Codes.size()) << Where;

      Bar->SetMarkInvalidData(false);
      const auto Bad = std::find_if(Codes.begin(), Codes.end(), [&](const std::string& D) { return !Judge(Type, D).Valid; });
      const std::string Error = RunError();
      if (Bad == Codes.end()) {
        EXPECT_EQ(Error, "") << Where;
        continue;
      }
      const std::string Id = "Id = " + std::to_string(Bad - Codes.begin() + 1) + " ";
      EXPECT_NE(Error.find(Id), std::string::npos) << Where << ": " << *Bad << ": " << Error;
      const std::string Refused = Judge(Type, *Bad).Refused;
      if (!Refused.empty() && static_cast<unsigned char>(Refused[0]) >= ' ')
        EXPECT_NE(Error.find("\"" + Refused + "\""), std::string::npos) << Where << ": " << Error;
    }
  }
}

// Greek in a Code 128 over a hundred records: one error, at the first record, and nobody is asked
// anything (no box a record, nothing written for each).
TEST_F(BarCodeRun, OneErrorForARunOfDataNoRecordOfWhichEncodes) {
  auto Scripted = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService& Dialogs = *Scripted;
  TDialogServiceScope Scope(std::move(Scripted));
  Build(bcCode128, std::vector<std::string>(102, "\xce\xa0\xce\xb1\xce\xba\xce\xad\xcf\x84\xce\xbf"));
  const std::string Error = RunError();
  EXPECT_NE(Error.find("Id = 1 "), std::string::npos) << Error;
  EXPECT_NE(Error.find("U+03A0"), std::string::npos) << Error;
  EXPECT_TRUE(Dialogs.Calls.empty());
  EXPECT_EQ(PageCount(), 0);

  // Asked for marks instead, the run prints every record's box and says nothing.
  Bar->SetMarkInvalidData(true);
  EXPECT_EQ(RunError(), "");
  EXPECT_EQ(PageCount(), 26);
  EXPECT_TRUE(Dialogs.Calls.empty());
}

// A typed barcode whose data a handler sets from the record names the report's record.
TEST_F(BarCodeRun, ATypedBarcodeNamesTheReportsRecord) {
  Build(bcEAN_13, {"400638133393", "40063813339X"});
  auto* Typed = new TppBarCode(&Form);
  Typed->SetName("Avulso");
  Typed->SetBand(Bar->Band());
  Typed->SetBarCodeType(bcEAN_13);
  Bar->SetVisible(false);
  Report->GetDetailBand()->BeforePrint = [&](TObject*) { Typed->SetData(Labels->FieldByName("Code")->AsString()); };
  const std::string Error = RunError();
  EXPECT_NE(Error.find("Avulso (registro Id = 2 de Etiquetas)"), std::string::npos) << Error;
  EXPECT_NE(Error.find("\"X\" (U+0058)"), std::string::npos) << Error;
}

// The ppreport README's example as written, over orders one of which Code 128 cannot encode.
TEST_F(BarCodeRun, TheReadmeExample) {
  Path = Temp.Path("orders.db");
  TQuery Q(nullptr);
  Q.SetDatabaseName(Path);
  Q.SetSQLText("CREATE TABLE ORDERS (ID INTEGER PRIMARY KEY, ORDERNO TEXT)");
  Q.ExecSQL();
  Q.SetSQLText("INSERT INTO ORDERS VALUES (16, 'PED000009'), (17, 'PED000010\xc3\xa7')");
  Q.ExecSQL();
  auto* Orders = new TQuery(&Form);
  Orders->SetDatabaseName(Path);
  Orders->SetSQLText("SELECT ID, ORDERNO FROM ORDERS ORDER BY ID");
  Pipe = new TppDataSetPipeline(&Form);
  Pipe->SetUserName("Pedidos");
  Pipe->SetDataSet(Orders);
  Report->SetDataPipeline(Pipe);
  Report->PrinterSetup()->SetPaperWidth(210 * mm);
  Report->CreateMissingBands();
  const auto Field = [](TComponent& Owner, TppBand* Band, int32_t Left, int32_t Width, TppDataPipeline* P,
                        const char* Name) {
    auto* C = new TppDBBarCode(&Owner);
    C->SetBand(Band);
    C->SetAutoSize(false);
    C->SetBounds(Left * mm, 0, Width * mm, 5 * mm);
    C->SetDataPipeline(P);
    C->SetDataField(Name);
    return C;
  };
  TComponent& Form = this->Form;

  auto* Order = Field(Form, Report->GetDetailBand(), 100, 70, Pipe, "ORDERNO");
  Order->SetBarCodeType(bcCode128);       // its code sets chosen from the data (AutoEncode)
  Order->SetmmBarWidth(330);              // the narrowest bar, 0.33 mm
  Order->SetBounds(100 * mm, 0, 70 * mm, 15 * mm);  // the bars and the text under them
  Report->GetDetailBand()->ChangeHeight(17 * mm);

  const std::string Error = RunError();
  EXPECT_NE(Error.find("O c\xc3\xb3" "digo de barras DBBarCode1 (ORDERNO, registro ID = 17 de Pedidos) n\xc3\xa3o pode imprimir \"PED000010\xc3\xa7\": Code 128: "
                       "o caractere \"\xc3\xa7\" (U+00E7) n\xc3\xa3o existe no Code 128"),
            std::string::npos)
      << Error;
  Order->SetMarkInvalidData(true);
  EXPECT_EQ(RunError(), "");
  EXPECT_EQ(ScanPages(bcCode128, 2480), 2u);
}
