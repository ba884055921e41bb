#pragma once
// Pictures the picture benchmarks make for themselves, as the bytes of an image file.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <string>

// The image in a file format Qt writes ("PNG", "JPEG", ...).
inline std::string Encoded(const QImage& Image, const char* Format) {
  QByteArray Bytes;
  QBuffer Device(&Bytes);
  Device.open(QIODevice::WriteOnly);
  Image.save(&Device, Format);
  return Bytes.toStdString();
}

// A Side x Side PNG of its own for each No: a tint, stripes and a frame Inset pixels in.
inline std::string StripedPng(int Side, int No, int Inset) {
  QImage I(Side, Side, QImage::Format_RGB32);
  I.fill(QColor::fromHsv((No * 37) % 360, 60, 240));
  QPainter P(&I);
  P.setPen(QPen(QColor::fromHsv((No * 53) % 360, 200, 120), 3));
  for (int X = -Side; X < Side; X += 48 + No % 16) P.drawLine(X, 0, X + Side, Side);
  P.drawRect(Inset, Inset, Side - 2 * Inset, Side - 2 * Inset);
  P.end();
  return Encoded(I, "PNG");
}
