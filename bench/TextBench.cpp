// Text through the canvas as devices draw it (TCanvas::TextOut on an image at 96 pixels per inch):
// - a text-dense A4 page of 48 lines, each mixing Latin, Hebrew, Arabic, Chinese and Japanese in
//   Arial (most of it from fallback faces): the first drawing, then the median of many (target
//   under 5 ms);
// - a Latin line with an em dash against the same line with a hyphen (target: the same cost);
// - right-to-left and joining runs of 65,000 characters in one line: measured and drawn, with the
//   width checked against the sum of its pieces' and the ink counted (a run that collapses measures
//   nothing and draws blank).
//   bench_text [renders]   (default 200)
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsInit.h"
#include "platform/graphics/QtPainterDC.h"
#include "platform/rtl/Win1252.h"

namespace {
using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point T) { return std::chrono::duration<double, std::milli>(TClock::now() - T).count(); }

// A fixed sequence, so that every run draws the same page.
struct TRandom {
  uint32_t Seed = 20240611;
  uint32_t Next(uint32_t Below) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % Below;
  }
};

std::u16string Word(TRandom& R, char16_t From, char16_t To, int Min, int Max) {
  std::u16string W;
  for (int I = 0, N = Min + static_cast<int>(R.Next(Max - Min + 1)); I < N; ++I)
    W += static_cast<char16_t>(From + R.Next(To - From + 1));
  return W;
}

// One line of a multilingual list: an order number, a Hebrew and an Arabic name, Chinese and
// Japanese words, an amount.
std::string MixedLine(TRandom& R, int No) {
  std::u16string L = Utf8ToUtf16("Pedido " + std::to_string(1000 + No) + ": ");
  L += Word(R, 0x05D0, 0x05EA, 3, 6) + u' ' + Word(R, 0x05D0, 0x05EA, 3, 6) + u", ";
  L += Word(R, 0x0627, 0x064A, 3, 6) + u' ' + Word(R, 0x0627, 0x064A, 3, 6) + u"; ";
  L += Word(R, 0x4E00, 0x9FA5, 3, 5) + u"\u3001" + Word(R, 0x3041, 0x3093, 3, 5) + Word(R, 0x30A1, 0x30F6, 2, 4);
  L += Utf8ToUtf16(" total R$ " + std::to_string(No * 37 % 9000) + "," + std::to_string(10 + No % 90));
  return Utf16ToUtf8(L);
}

// A white image of Width x Height pixels with a canvas on it at 96 pixels per inch, Arial 10 pt.
struct TPageImage {
  QImage Img;
  TQtPainterDC Dc;
  TCanvas Canvas;
  TPageImage(int Width, int Height) : Img(White(Width, Height)), Dc(&Img, 96, 96), Canvas(&Dc) {
    Canvas.Font().SetName("Arial");
    Canvas.Font().SetSize(10);
    Canvas.Brush().SetStyle(bsClear);
  }
  static QImage White(int Width, int Height) {
    QImage I(Width, Height, QImage::Format_RGB32);
    I.fill(Qt::white);
    return I;
  }
  void Clear() {
    Canvas.Brush().SetColor(clWhite);
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.FillRect(Rect(0, 0, Img.width(), Img.height()));
    Canvas.Brush().SetStyle(bsClear);
  }
  int Ink() const {
    int N = 0;
    for (int Y = 0; Y < Img.height(); ++Y)
      for (int X = 0; X < Img.width(); ++X) N += Img.pixel(X, Y) != qRgb(255, 255, 255);
    return N;
  }
};

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

void MixedPage(int Renders) {
  TRandom R;
  std::vector<std::string> Lines;
  size_t Characters = 0;
  for (int I = 0; I < 48; ++I) {
    Lines.push_back(MixedLine(R, I));
    Characters += Utf8ToUtf16(Lines.back()).size();
  }
  TPageImage Page(794, 1123);  // A4 at 96 pixels per inch
  auto Draw = [&] {
    Page.Clear();
    for (size_t I = 0; I < Lines.size(); ++I) Page.Canvas.TextOut(38, 40 + static_cast<int>(I) * 22, Lines[I]);
  };
  auto T0 = TClock::now();
  Draw();
  const double First = MsSince(T0);
  std::vector<double> Ms;
  for (int I = 0; I < Renders; ++I) {
    T0 = TClock::now();
    Draw();
    Ms.push_back(MsSince(T0));
  }
  int Widest = 0;
  for (const std::string& L : Lines) Widest = std::max(Widest, Page.Canvas.TextWidth(L));
  std::printf("mixed scripts: A4 page of 48 lines (%zu characters, widest %d pixels) at 96 ppi: first %.2f ms, "
              "median %.2f ms, max %.2f ms\n",
              Characters, Widest, First, Median(Ms), *std::max_element(Ms.begin(), Ms.end()));
}

void EmDash(int Renders) {
  const std::string Plain = "Relatorio de vendas do mes - Cliente 1234 Ltda, total R$ 1.234,56";
  const std::string Dash = "Relatorio de vendas do mes \u2014 Cliente 1234 Ltda, total R$ 1.234,56";
  TPageImage Line(794, 30);
  auto Time = [&](const std::string& Text) {
    std::vector<double> Us;
    for (int R = 0; R < 15; ++R) {
      const auto T0 = TClock::now();
      for (int I = 0; I < Renders; ++I) Line.Canvas.TextOut(10, 5, Text);
      Us.push_back(MsSince(T0) * 1000 / Renders);
    }
    return Median(Us);
  };
  Time(Plain), Time(Dash);  // faces and tables made before the clock runs
  const double A = Time(Plain), B = Time(Dash);
  std::printf("Latin line of %zu characters: with a hyphen %.2f us, with an em dash %.2f us (%.2f times)\n",
              Plain.size(), A, B, B / A);
}

void LongRun(const char* Name, char16_t From, char16_t To) {
  TRandom R;
  std::u16string Run;
  while (Run.size() < 65000) Run += Word(R, From, To, 6, 14) + u' ';
  Run.resize(65000);
  const std::string Text = Utf16ToUtf8(Run);
  TPageImage Line(800, 40);
  auto T0 = TClock::now();
  const int Width = Line.Canvas.TextWidth(Text);
  const double Measured = MsSince(T0);
  // The same text measured in pieces of 1,000 characters ending at a space.
  long Pieces = 0;
  for (size_t At = 0; At < Run.size();) {
    size_t End = std::min(Run.size(), At + 1000);
    while (End < Run.size() && Run[End - 1] != u' ') ++End;
    Pieces += Line.Canvas.TextWidth(Utf16ToUtf8(Run.substr(At, End - At)));
    At = End;
  }
  T0 = TClock::now();
  Line.Canvas.TextOut(10, 10, Text);
  const double Drawn = MsSince(T0);
  std::printf("%s run of %zu characters: width %d pixels (its pieces %ld: %.4f times), measured in %.1f ms, drawn "
              "in %.1f ms, %d pixels inked\n",
              Name, Run.size(), Width, Pieces, Pieces ? static_cast<double>(Width) / Pieces : 0.0, Measured, Drawn,
              Line.Ink());
}
}  // namespace

int main(int argc, char** argv) {
  const int Renders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  QGuiApplication App(argc, argv);
  InitializeGraphics();
  MixedPage(Renders);
  EmDash(Renders);
  LongRun("Hebrew", 0x05D0, 0x05EA);
  LongRun("Arabic", 0x0627, 0x064A);
  FinalizeGraphics();
  return 0;
}
