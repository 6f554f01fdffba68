// Pictures the windows draw: PNG resources with their alpha and JPEG bytes,
// decoded by the Windows Imaging Component into premultiplied 32-bit bitmaps;
// 24-bit bitmap resources; and a control that shows a PNG resource on its
// parent's background.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"

namespace tovak::ui {

struct GdiBitmapTraits {
  static HBITMAP Invalid() { return nullptr; }
  static void Close(HBITMAP bitmap) { ::DeleteObject(bitmap); }
};
using UniqueBitmap = platform::win32::UniqueHandle<GdiBitmapTraits>;

// A top-down 32-bit DIB section whose colours are premultiplied by their
// alpha, as GdiAlphaBlend takes them; empty when nothing could be decoded.
class AlphaPicture {
 public:
  AlphaPicture() = default;
  AlphaPicture(UniqueBitmap bitmap, const uint32_t* pixels, int width, int height)
      : bitmap_(std::move(bitmap)), pixels_(pixels), width_(width), height_(height) {}

  explicit operator bool() const { return static_cast<bool>(bitmap_); }
  HBITMAP Get() const { return bitmap_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixel at (x, y) as 0xAARRGGBB, premultiplied.
  uint32_t Pixel(int x, int y) const { return pixels_[y * width_ + x]; }

 private:
  UniqueBitmap bitmap_;
  const uint32_t* pixels_ = nullptr;  // owned by the DIB section
  int width_ = 0, height_ = 0;
};

// The PNG resource `id` (type "PNG") of `module` (null: the program). Empty
// when the resource is missing or the imaging component cannot decode it (it
// is not there before Windows XP SP3).
AlphaPicture LoadPngResource(int id, HMODULE module = nullptr);

// A picture of a format the imaging component reads (JPEG among them) from the
// RCDATA resource `name`; empty as above.
AlphaPicture LoadRcDataPicture(const wchar_t* name, HMODULE module = nullptr);

// A picture file of a format the imaging component reads (BMP, JPEG, PNG,
// GIF ...); empty as above, or when the file cannot be read.
AlphaPicture LoadPictureFile(const std::wstring& path);

// The bitmap resource `name` as it is stored (24-bit colour stays 24-bit).
UniqueBitmap LoadBitmapResource(const wchar_t* name, HMODULE module = nullptr);

// Draws the picture stretched into `box`, blended over what `dc` shows there.
void DrawAlphaPicture(HDC dc, const AlphaPicture& picture, const RECT& box);

// A borderless child control, placed in pixels, that shows the PNG resource
// `resourceId` stretched over its whole area, on the brush its parent gives
// static controls (WM_CTLCOLORSTATIC), so that the picture's soft edges
// meet the colour around it.
HWND CreatePngPicture(HWND parent, int controlId, int resourceId, int left, int top, int width, int height);

}  // namespace tovak::ui
