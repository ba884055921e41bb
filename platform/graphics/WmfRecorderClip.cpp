// The WMF recorder's clip. The recorder keeps the clip as the file's player holds it, in WMF units
// cut to the picture (nothing outside it shows), so that a region, whatever its mode, is written as
// the whole clip it makes: a region record selected as the clip, then the same clip as rectangle
// records (its bounds, less what the region leaves out of them). A reader that takes region records
// gets the region from the first. The region is always object 0, which a reader that does not read
// regions takes as "no clip" when it is selected: it starts each clip afresh and builds it from the
// rectangle records, so it follows every change, a clip that widens or goes included. A restore
// that brings back a clip made before another region replaced it writes that clip again.
#include <QRegion>

#include <memory>
#include <vector>

#include "platform/graphics/WmfRecorder.h"
#include "platform/graphics/WmfRecords.h"

using namespace wmf;

namespace {
QRect ToQRect(const TRect& R) { return {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top}; }

// A clip the recorder made: its rectangles are banded already.
QRegion Stored(const TRegion& R) {
  std::vector<QRect> Rects;
  Rects.reserve(R.Rects.size());
  for (const TRect& Rc : R.Rects) Rects.push_back(ToQRect(Rc));
  QRegion Q;
  Q.setRects(Rects.data(), static_cast<int>(Rects.size()));
  return Q;
}

std::shared_ptr<const TRegion> ToStored(const QRegion& Q) {
  auto R = std::make_shared<TRegion>();
  for (const QRect& Rc : Q) R->Rects.push_back({Rc.x(), Rc.y(), Rc.x() + Rc.width(), Rc.y() + Rc.height()});
  return R;
}

// Any rectangles: joined in halves, so a region of many rectangles costs n log n, not n squared.
QRegion Joined(const std::vector<QRect>& Rects, size_t From, size_t To) {
  if (To - From == 1) return QRegion(Rects[From]);
  if (To == From) return {};
  const size_t Mid = From + (To - From) / 2;
  return Joined(Rects, From, Mid).united(Joined(Rects, Mid, To));
}
}  // namespace

// Every change goes as the whole clip it makes: a reader that builds clips from rectangle records
// may not follow one narrowing step after another.
void TWmfRecorderDC::IntersectClipRect(const TRect& R) {
  const QRegion Rect(ToQRect(MappedRect(R)));
  FClip.Clip = ToStored(FClip.Clip ? Stored(*FClip.Clip).intersected(Rect) : Rect);
  WriteClip();
}

void TWmfRecorderDC::ExcludeClipRect(const TRect& R) {
  const QRegion Base = FClip.Clip ? Stored(*FClip.Clip) : QRegion(0, 0, FSize.cx, FSize.cy);
  FClip.Clip = ToStored(Base.subtracted(ToQRect(MappedRect(R))));
  WriteClip();
}

void TWmfRecorderDC::SelectClipRegion(const TRegion* Region, int Mode) {
  if (!Region) {
    if (Mode != RGN_COPY) return;
    FClip.Clip = nullptr;
    return WriteClip();
  }
  // Regions come in device units, which are the file's units here.
  std::vector<QRect> Rects;
  for (const TRect& R : Region->Rects) {
    const TRect C{Clamp16(R.Left), Clamp16(R.Top), Clamp16(R.Right), Clamp16(R.Bottom)};
    if (C.Right > C.Left && C.Bottom > C.Top) Rects.push_back(ToQRect(C));
  }
  FClipRectsIn += Rects.size();
  const QRegion New = Joined(Rects, 0, Rects.size());
  const QRegion Old = FClip.Clip ? Stored(*FClip.Clip) : QRegion(0, 0, FSize.cx, FSize.cy);
  QRegion Clip;
  switch (Mode) {
    case RGN_AND: Clip = Old.intersected(New); break;
    case RGN_OR: Clip = Old.united(New); break;
    case RGN_XOR: Clip = Old.xored(New); break;
    case RGN_DIFF: Clip = Old.subtracted(New); break;
    default: Clip = New;
  }
  // Widening no clip leaves none.
  if (FClip.Clip || Mode != RGN_OR) FClip.Clip = ToStored(Clip);
  WriteClip();
}

// The file has no meta region: the clip the player holds stays as it is.
void TWmfRecorderDC::SetMetaRgn() {
  if (!FClip.Clip) return;
  FClip.Meta = FClip.Meta ? ToStored(Stored(*FClip.Meta).intersected(Stored(*FClip.Clip))) : FClip.Clip;
  FClip.Clip = nullptr;
}

void TWmfRecorderDC::WriteClip() {
  ++FClipRectsIn;
  QRegion Clip(0, 0, FSize.cx, FSize.cy);
  if (FClip.Clip) Clip &= Stored(*FClip.Clip);
  if (FClip.Meta) Clip &= Stored(*FClip.Meta);
  const QRect Bounds = Clip.boundingRect();
  // Scans: one per band of rectangles sharing top and bottom, each its left and right edges.
  std::vector<int> Scans;
  int ScanCount = 0, MaxScan = 0;
  auto AddScans = [&](const QRegion& R) {
    Scans.clear(), ScanCount = 0, MaxScan = 0;
    size_t Count = 0;
    for (auto It = R.begin(); It != R.end();) {
      const int Top = It->y(), Bottom = It->y() + It->height();
      Count = Scans.size();
      Scans.insert(Scans.end(), {0, Top, Bottom});
      for (; It != R.end() && It->y() == Top && It->height() == Bottom - Top; ++It)
        Scans.insert(Scans.end(), {It->x(), It->x() + It->width()});
      const int Xs = static_cast<int>(Scans.size() - Count - 3);
      Scans[Count] = Xs;
      Scans.push_back(Xs);
      ++ScanCount, MaxScan = std::max(MaxScan, Xs);
    }
  };
  // Each change writes the whole clip, so a file that unites rectangles one by one would write its
  // clip again at every step: what is written stays within four times what came in (and a start),
  // beyond which a clip goes as its bounds alone.
  const QRegion Outside = QRegion(Bounds).subtracted(Clip);
  const size_t Rects = static_cast<size_t>(Clip.rectCount() + Outside.rectCount());
  const bool Whole = FClipRectsOut + Rects <= 4 * FClipRectsIn + 65536;
  FClipRectsOut += Whole ? Rects : 1;
  AddScans(Whole ? Clip : QRegion(Bounds));
  // The object's size is a 16-bit count of bytes: a region beyond it goes as its bounds, which the
  // rectangle records then cut to the region.
  constexpr int HeaderBytes = 22;
  if (HeaderBytes + 2 * Scans.size() > 32767) AddScans(QRegion(Bounds));
  // The region takes slot 0 from the object before it and stays there until the next clip: a
  // reader may keep the selected region as a reference to its slot.
  Begin(META_DELETEOBJECT), W16(0), End();
  FUsed[0] = false;
  const int Slot = NewObject();
  ++FRegionWrites;
  Begin(META_CREATEREGION);
  Words({0, 6, 0, 0, HeaderBytes + 2 * static_cast<int>(Scans.size()), ScanCount, MaxScan});
  Words({Bounds.x(), Bounds.y(), Bounds.x() + Bounds.width(), Bounds.y() + Bounds.height()});
  for (int V : Scans) W16(V);
  End();
  Begin(META_SELECTCLIPREGION), W16(Slot), End();
  // The same clip in rectangles: bottom, right, top, left.
  auto ClipRect = [this](uint16_t Function, const QRect& R) {
    Begin(Function), Words({R.y() + R.height(), R.x() + R.width(), R.y(), R.x()}), End();
  };
  ClipRect(META_INTERSECTCLIPRECT, Bounds);
  if (Whole)
    for (const QRect& R : Outside) ClipRect(META_EXCLUDECLIPRECT, R);
}
