/*
 * Captures only the parts of the screen where this process's own windows can be seen, and writes
 * them as a paletted PNG. TopLevels lists the root window's viewable children, lowest first, and
 * marks one as own when it or a window framed inside it carries this process id. OwnVisibleArea
 * turns that list into a pixel mask and its bounding box. CaptureScreen then grabs that box,
 * converts it to 0x00RRGGBB, blends in the cursor, paints every masked-out pixel HiddenColour and
 * quantizes the result. Every X call goes through the TXLib table of the TXConnection.
 */
#include "exceptions/report/TarvikScreenshot.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "exceptions/base/TarvikTrace.h"
#include "exceptions/base/TarvikX11.h"

namespace {
// Counts the zero bits below the mask's lowest set bit, for example 0xF800 gives 11; a zero mask
// gives 0.
int MaskShift(unsigned long Mask) {
  int S = 0;
  while (Mask && !(Mask & 1)) {
    Mask >>= 1;
    ++S;
  }
  return S;
}

// Counts the set bits, for example 0xF800 gives 5, which makes a 5-bit channel.
int MaskBits(unsigned long Mask) {
  int N = 0;
  for (; Mask; Mask >>= 1) N += Mask & 1;
  return N;
}

// A channel of Pixel scaled to 0..255.
inline uint32_t Channel(unsigned long Pixel, unsigned long Mask, int Shift, int Bits) {
  // Scales a value up to 0..255 with rounding, for example a 5-bit value of 16 gives
  // (16*255+15)/31 = 132, and 31 gives 255.
  if (!Bits) return 0;
  unsigned long V = (Pixel & Mask) >> Shift;
  unsigned long Max = (1ul << Bits) - 1;
  return static_cast<uint32_t>((V * 255 + Max / 2) / Max);
}

// The image as 0x00RRGGBB, any true-colour depth the server hands out.
bool ToRgb(XImage* I, std::vector<uint32_t>& Out) {
  // With a zero mask there is no channel to extract, so the conversion fails and the caller
  // reports that the screen is not true colour.
  if (!I->red_mask || !I->green_mask || !I->blue_mask) return false;  // a palette visual
  const int W = I->width, H = I->height;
  Out.resize(static_cast<size_t>(W) * H);
  // Takes the common 32-bit little-endian xRGB layout straight from the rows, stepping by
  // bytes_per_line because rows may be padded.
  if (I->bits_per_pixel == 32 && I->red_mask == 0xFF0000 && I->green_mask == 0xFF00 && I->blue_mask == 0xFF &&
      I->byte_order == LSBFirst) {
    for (int Y = 0; Y < H; ++Y) {
      const auto* Row = reinterpret_cast<const uint32_t*>(I->data + static_cast<size_t>(Y) * I->bytes_per_line);
      uint32_t* Dst = Out.data() + static_cast<size_t>(Y) * W;
      for (int X = 0; X < W; ++X) Dst[X] = Row[X] & 0xFFFFFF;
    }
    return true;
  }
  const int RS = MaskShift(I->red_mask), GS = MaskShift(I->green_mask), BS = MaskShift(I->blue_mask);
  const int RB = MaskBits(I->red_mask), GB = MaskBits(I->green_mask), BB = MaskBits(I->blue_mask);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      // Any other layout goes through get_pixel and is scaled channel by channel from the masks.
      unsigned long P = I->f.get_pixel(I, X, Y);
      Out[static_cast<size_t>(Y) * W + X] = Channel(P, I->red_mask, RS, RB) << 16 |
                                            Channel(P, I->green_mask, GS, GB) << 8 |
                                            Channel(P, I->blue_mask, BS, BB);
    }
  return true;
}

// Blends the cursor (premultiplied ARGB) onto the picture at its place on the screen.
void DrawCursor(const XFixesCursorImage& C, int W, int H, std::vector<uint32_t>& Rgb) {
  // The cursor image is placed by its hot spot; pixels that fall outside the picture or have zero
  // alpha are skipped.
  const int Left = C.x - C.xhot, Top = C.y - C.yhot;
  for (int CY = 0; CY < C.height; ++CY) {
    int Y = Top + CY;
    if (Y < 0 || Y >= H) continue;
    for (int CX = 0; CX < C.width; ++CX) {
      int X = Left + CX;
      if (X < 0 || X >= W) continue;
      auto P = static_cast<uint32_t>(C.pixels[static_cast<size_t>(CY) * C.width + CX]);
      uint32_t A = P >> 24;
      if (!A) continue;
      uint32_t& D = Rgb[static_cast<size_t>(Y) * W + X];
      uint32_t R = 0;
      for (int S = 0; S <= 16; S += 8) {
        uint32_t Src = P >> S & 0xFF, Dst = D >> S & 0xFF;
        // Premultiplied blend per channel: source plus destination times (255-A)/255, rounded and
        // capped at 255. The loop covers the shifts 0, 8 and 16, that is blue, green and red.
        uint32_t V = Src + (Dst * (255 - A) + 127) / 255;
        R |= (V > 255 ? 255 : V) << S;
      }
      D = R;
    }
  }
}
}  // namespace

namespace {
// A top-level window on the screen, in the stacking order (lowest first).
struct TTopLevel {
  int X, Y, W, H;
  bool Own;
};

// The process id a window says it belongs to (_NET_WM_PID), 0 when it says none.
long WindowPid(const TXLib* L, Display* D, Window Win, Atom PidAtom) {
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  long Pid = 0;
  // Reads a single 32-bit CARDINAL; Xlib hands format-32 data back as a long.
  if (L->GetProperty(D, Win, PidAtom, 0, 1, False, XA_CARDINAL, &Type, &Format, &Count, &After, &Data) == Success &&
      Data && Format == 32 && Count == 1)
    Pid = *reinterpret_cast<long*>(Data);
  if (Data) L->Free(Data);
  return Pid;
}

// Whether a top-level window, or the client window a window manager framed in it, is this
// process's.
bool IsOwnWindow(const TXLib* L, Display* D, Window Win, Atom PidAtom) {
  long Me = ::getpid();
  // A window manager's frame has no pid of its own, so the direct children, the framed client
  // windows, are checked as well.
  if (WindowPid(L, D, Win, PidAtom) == Me) return true;
  Window Root = 0, Parent = 0, *Children = nullptr;
  unsigned Count = 0;
  bool Own = false;
  if (L->QueryTree(D, Win, &Root, &Parent, &Children, &Count))
    for (unsigned I = 0; I < Count && !Own; ++I) Own = WindowPid(L, D, Children[I], PidAtom) == Me;
  if (Children) L->Free(Children);
  return Own;
}

std::vector<TTopLevel> TopLevels(const TXLib* L, Display* D, Window Root) {
  std::vector<TTopLevel> R;
  // The atom is only looked up, never created; when no client has set it, it is 0 and no window
  // counts as own.
  Atom PidAtom = L->InternAtom(D, "_NET_WM_PID", True);
  Window RootOut = 0, Parent = 0, *Children = nullptr;
  unsigned Count = 0;
  // XQueryTree lists children in stacking order from bottom to top, which OwnVisibleArea relies on
  // for its painting order.
  if (!L->QueryTree(D, Root, &RootOut, &Parent, &Children, &Count)) return R;
  for (unsigned I = 0; I < Count; ++I) {
    XWindowAttributes A{};
    // Only mapped, drawable windows count; input-only windows are left out. The size includes the
    // border on both sides.
    if (!L->GetWindowAttributes(D, Children[I], &A) || A.map_state != IsViewable || A.c_class == InputOnly) continue;
    R.push_back({A.x, A.y, A.width + 2 * A.border_width, A.height + 2 * A.border_width,
                 PidAtom != 0 && IsOwnWindow(L, D, Children[I], PidAtom)});
  }
  if (Children) L->Free(Children);
  return R;
}
}  // namespace

TOwnArea OwnVisibleArea(const std::vector<TScreenWindow>& Windows, int ScreenW, int ScreenH) {
  TOwnArea A;
  // Holds one byte per screen pixel. A later window overwrites an earlier one, so an own pixel
  // survives only if no higher foreign window covers it.
  std::vector<uint8_t> Mask(static_cast<size_t>(ScreenW) * ScreenH, 0);
  // Painted from the lowest window up: a window of another program hides what is below it.
  for (const TScreenWindow& W : Windows) {
    int X0 = std::max(W.X, 0), Y0 = std::max(W.Y, 0);
    // Windows are clipped to the screen; for example a window at X=-10 with Width 50 covers
    // columns 0 to 39.
    int X1 = std::min(W.X + W.Width, ScreenW), Y1 = std::min(W.Y + W.Height, ScreenH);
    for (int Y = Y0; Y < Y1; ++Y)
      std::fill(Mask.begin() + static_cast<ptrdiff_t>(Y) * ScreenW + X0,
                Mask.begin() + static_cast<ptrdiff_t>(Y) * ScreenW + X1, W.Own ? 1 : 0);
  }
  int MinX = ScreenW, MinY = ScreenH, MaxX = -1, MaxY = -1;
  for (int Y = 0; Y < ScreenH; ++Y)
    for (int X = 0; X < ScreenW; ++X)
      if (Mask[static_cast<size_t>(Y) * ScreenW + X]) {
        MinX = std::min(MinX, X), MaxX = std::max(MaxX, X);
        MinY = std::min(MinY, Y), MaxY = std::max(MaxY, Y);
      }
  // Without a single own pixel the default area is returned; CaptureScreen treats a width of 0 as
  // no window shown.
  if (MaxX < 0) return A;
  A.X = MinX, A.Y = MinY, A.Width = MaxX - MinX + 1, A.Height = MaxY - MinY + 1;
  A.Mask.resize(static_cast<size_t>(A.Width) * A.Height);
  // Copies the mask rows inside the bounding box, so the area's mask lines up pixel for pixel with
  // the grabbed image.
  for (int Y = 0; Y < A.Height; ++Y)
    std::copy_n(Mask.begin() + static_cast<ptrdiff_t>(Y + A.Y) * ScreenW + A.X, A.Width,
                A.Mask.begin() + static_cast<ptrdiff_t>(Y) * A.Width);
  return A;
}

std::optional<TPalettedImage> CaptureScreen() {
  TXConnection X;
  if (!X.D) {
    TraceEntry("Screenshot: " + X.Why);
    return std::nullopt;
  }
  const TXLib* L = X.L;
  Display* D = X.D;
  // Collects X errors raised during the capture; the Sync after GetImage makes sure any error has
  // arrived before it is checked.
  TXErrorScope Errors(L);

  Window Root = L->RootOf(D);
  XWindowAttributes A{};
  if (!L->GetWindowAttributes(D, Root, &A) || A.width <= 0 || A.height <= 0) {
    TraceEntry("Screenshot: the root window has no size");
    return std::nullopt;
  }
  // Only what the program itself shows: its own windows, less what other programs' windows hide.
  std::vector<TScreenWindow> Windows;
  for (const TTopLevel& T : TopLevels(L, D, Root)) Windows.push_back({T.X, T.Y, T.W, T.H, T.Own});
  TOwnArea Area = OwnVisibleArea(Windows, A.width, A.height);
  if (Area.Width == 0) {
    TraceEntry("Screenshot: the program shows no window");
    return std::nullopt;
  }
  XImage* Image = L->GetImage(D, Root, Area.X, Area.Y, static_cast<unsigned>(Area.Width),
                              static_cast<unsigned>(Area.Height), AllPlanes, ZPixmap);
  L->Sync(D, False);
  if (!Image || Errors.Errors()) {
    if (Image) Image->f.destroy_image(Image);
    TraceEntry("Screenshot: the screen cannot be read");
    return std::nullopt;
  }
  std::vector<uint32_t> Rgb;
  bool Converted = ToRgb(Image, Rgb);
  const int W = Image->width, H = Image->height;
  Image->f.destroy_image(Image);
  if (!Converted) {
    TraceEntry("Screenshot: the screen is not true colour");
    return std::nullopt;
  }
  int Event = 0, Error = 0;
  if (L->FixesQuery && L->FixesQuery(D, &Event, &Error)) {
    if (XFixesCursorImage* C = L->FixesCursor(D)) {
      // The cursor position is made relative to the grabbed area before blending.
      C->x = static_cast<short>(C->x - Area.X);
      C->y = static_cast<short>(C->y - Area.Y);
      DrawCursor(*C, W, H, Rgb);
      L->Free(C);
    }
  }
  // Pixels inside the box that belong to other programs or lie outside own windows are blanked, so
  // nothing else on screen is recorded.
  for (size_t I = 0; I < Rgb.size() && I < Area.Mask.size(); ++I)
    if (!Area.Mask[I]) Rgb[I] = HiddenColour;
  return QuantizeToScreenPalette(Rgb.data(), W, H, static_cast<size_t>(W));
}

void PrepareScreenshot() { XLib(); }

// An empty path or a failed capture writes nothing; the capture's reason is left in the trace.
void WriteScreenshot(const std::string& Path) {
  if (Path.empty()) return;
  std::optional<TPalettedImage> Image = CaptureScreen();
  if (!Image) return;
  WritePngFile(Path, *Image);
}
