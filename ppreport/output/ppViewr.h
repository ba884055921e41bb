#pragma once
// The screen device: one page at a time rendered into an off-screen bitmap at a zoom, through the
// same drawing steps as the printer device (ppDeviceDraw.h), so the screen shows what prints. The
// page viewer (output/forms) shows the bitmap; without a viewer the text search keeps a device of
// its own. It also finds the clickable command under a point and redraws a command whose value
// arrived late (page counts) while the report is still being calculated.
#include <functional>
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "ppreport/core/ppDevice.h"

class TppDrawText;
class TppDrawShape;
class TppDrawLine;
class TppDrawImage;
class TppProducer;

// What the screen device asks of the viewer that owns it.
class IppScreenView {
public:
  virtual TppZoomSettingType ZoomSetting() const = 0;
  virtual int ZoomPercentage() const = 0;
  // The visible area the page is laid out in (the scroll box), pixels.
  virtual TSize ViewSize() const = 0;
  virtual TColor PageColor() const = 0;
  virtual bool ViewEnabled() const = 0;
  virtual TppProducer* ViewReport() const = 0;
  virtual void ClearViewReport() = 0;
  // The device's status text changed.
  virtual void DeviceStatusChanged() = 0;
  // A new page was rendered: scroll bars, repaint, page-change notice.
  virtual void DevicePageShown() = 0;
  // The bitmap was rebuilt (zoom, size, cleared page): repaint.
  virtual void DeviceRepaint() = 0;
  // The part R of the bitmap changed (a redrawn command): copy it to the screen.
  virtual void DeviceRectChanged(const TRect& R) = 0;
  // The publisher went away: the viewer forgets the report and resets.
  virtual void DeviceReportGone() = 0;

protected:
  ~IppScreenView() = default;
};

class TppScreenDevice : public TppRasterDevice {
  DECLARE_CLASSINFO(TppScreenDevice)
public:
  // An owner that is a screen view becomes the device's Viewer.
  explicit TppScreenDevice(TComponent* AOwner);
  ~TppScreenDevice() override;

  static std::string DeviceName() { return ppScreenDeviceName; }

  IppScreenView* Viewer() const { return FViewer; }
  void SetViewer(IppScreenView* V) { FViewer = V; }
  TppPage* Page() const { return FPage; }
  // The page as drawn. A view's device holds the page alone, its top-left pixel at (PageLeft,
  // PageTop) of the view, and draws on it in the view's coordinates (CanvasOrigin); the view
  // paints the surround. Without a view it holds the page with its surround.
  TBitmap& Bitmap() { return *FBitmap; }
  // The page with its surround as laid out for the view.
  TSize LaidOutSize() const { return FLaidOutSize; }
  // False while a view's page is empty and not drawn: the view paints the surround and the page.
  bool PageDrawn() const { return FDrawn; }
  // A device that only passes requested pages on (the text search's): its listeners read each page
  // in its page event, where the publisher made it; the device neither copies nor draws it, and
  // Page() stays empty.
  bool PassesPagesOnly() const { return FPassesPagesOnly; }
  void SetPassesPagesOnly(bool V) { FPassesPagesOnly = V; }
  int CalculatedZoom() const { return FCalculatedZoom; }
  // The view size the page on display was laid out for.
  TSize LaidOutView() const { return FLaidOutView; }
  int PageLeft() const { return FPageLeft; }
  int PageTop() const { return FPageTop; }
  int PageWidth() const { return FPageWidth; }
  int PageHeight() const { return FPageHeight; }
  double ScaleX() const override { return FScaleX; }
  double ScaleY() const { return FScaleY; }

  // ---- the device
  void SetStatus(const std::string& Text) override;
  void CancelJob() override;
  // As CancelJob, with the status naming the failure (its message on one line), never a page
  // number the failed run did not make.
  void JobFailed(const std::string& Why) override;
  bool RenderDrawCommand(TppDrawCommand* Command) override;
  bool RedrawDrawCommand(TppDrawCommand* Command) override;
  void EndJob() override;
  bool FinalPagesOnly() const override { return false; }
  void ReceivePage(TppPage* Page) override;
  void Reset() override;
  void StartJob() override;
  void EventNotify(TppCommunicator* Sender, int EventID, TraParamList* Params) override;
  void Notify(TppCommunicator* Partner, TppNotifyOperation Operation) override;

  // ---- navigation (nothing while busy)
  void FirstPage();
  void LastPage();
  void GotoPage(int PageNo);
  int GetAbsolutePageNo() const;
  void CancelReport();
  void ClearPage();

  // ---- layout and drawing
  void RenderPage();
  void CalcPageLayout();
  TppRasterKind RasterKind() const override { return rkScreen; }
  // The page bitmap's canvas while a page is drawn.
  TCanvas* DeviceCanvas() override { return FCanvas; }
  void ComputeDrawRect(TppDrawCommand& Command) override;
  void DrawBorder(TppDrawCommand& Command, const TRect& Rect) override;
  // The first clickable command whose rectangle holds (X, Y), edges included; null when none.
  TppDrawCommand* FindClickable(int X, int Y) const;

  TNotifyEvent OnPageDrawn;

protected:
  void DrawShape(TppDrawShape& Shape);
  void DrawLine(TppDrawLine& Line);
  void DrawImage(TppDrawImage& Image);
  void DrawText(TppDrawText& Text);
  void Destroying() override;

private:
  void DrawRotatedText(TppDrawText& Text);
  void DrawWrappedText(TppDrawText& Text);
  void DirectDrawImage(TppDrawImage& Image);
  void SelectScreenFont(TppDrawText& Text);
  void ShowPageStatus();
  // The job ends without its page: the page shown before it comes back.
  void ShowPageBefore();
  int SpPixels(int32_t Microns, int Axis) const;

  IppScreenView* FViewer = nullptr;
  TppPage* FPage = nullptr;  // owned
  // A viewer's page on screen when a job began, shown again if the job is cancelled before its
  // page came (null when none was shown).
  TppPage* FShownBefore = nullptr;  // owned
  // FPage is a page received for the view (not cleared since).
  bool FPageShown = false;
  std::unique_ptr<TBitmap> FBitmap;
  TCanvas* FCanvas = nullptr;
  int FCalculatedZoom = 100;
  TSize FLaidOutView;
  TSize FLaidOutSize;
  bool FDrawn = false;
  bool FPassesPagesOnly = false;
  int FPageLeft = 0, FPageTop = 0, FPageWidth = 0, FPageHeight = 0;
  double FScaleX = 1, FScaleY = 1;
};
