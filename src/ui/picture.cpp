/*
 * Turns PNG and other WIC-decodable bytes, from resources or a file, into a premultiplied 32-bit
 * top-down DIB held by an AlphaPicture, and draws it stretched with GdiAlphaBlend. Decode runs the
 * chain stream, decoder, first frame and format converter inside a COM scope, and copies the
 * pixels out before any of it is released. The picture control class ties this to forms. Its
 * creation parameter is a resource id, it owns the decoded picture from WM_NCCREATE to
 * WM_NCDESTROY, and each paint fills with the parent's static-control brush before blending.
 */
#include "ui/picture.h"

#include <memory>
#include <utility>
#include <vector>

#include <wincodec.h>

#include "platform/win32/com_object.h"
#include "resource_ids.h"

namespace tovak::ui {
namespace {

using platform::win32::ComPtr;
using platform::win32::ComScope;

// The imaging factory of Windows Vista, which XP SP3 has too (the later
// factory's class id is unknown before Windows 8), and the pixel format
// GdiAlphaBlend takes.
constexpr CLSID kImagingFactory{0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
constexpr GUID kPremultipliedBgra{0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x10}};

constexpr wchar_t kPictureClass[] = L"TovakPngPicture";

struct ResourceBytes {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// A resource's bytes stay mapped with the module: nothing to free.
ResourceBytes FindResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!module) module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name, type);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  // A missing or unloadable resource yields empty bytes, which Decode turns into an empty picture.
  if (!loaded) return {};
  return {static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module, found)};
}

UniqueBitmap TopDownDib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes row 0 the top row, the order in which CopyPixels writes. At 32 bits a
  // row has no padding, so a 48-pixel-wide row is 192 bytes.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return UniqueBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

// The first frame of the picture in `bytes`, turned into premultiplied BGRA.
bool OpenConverter(IWICImagingFactory* factory, const ResourceBytes& bytes, ComPtr<IWICFormatConverter>& converter) {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  // Each step runs only if the one before succeeded. The stream reads straight from the given
  // bytes, and the decoder is chosen from their content.
  return SUCCEEDED(factory->CreateStream(stream.Out())) &&
         SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data), bytes.size)) &&
         SUCCEEDED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                    decoder.Out())) &&
         SUCCEEDED(decoder->GetFrame(0, frame.Out())) &&
         SUCCEEDED(factory->CreateFormatConverter(converter.Out())) &&
         SUCCEEDED(converter->Initialize(frame.Get(), kPremultipliedBgra, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom));
}

AlphaPicture Decode(const ResourceBytes& bytes) {
  if (!bytes.data || bytes.size == 0) return {};
  ComScope com;  // declared first: every interface below is released before it ends
  if (!com.Usable()) return {};
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(CoCreateInstance(kImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              factory.OutVoid())) ||
      !OpenConverter(factory.Get(), bytes, converter))
    return {};
  UINT width = 0, height = 0;
  // An empty image is rejected before a zero-sized DIB is requested.
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0)
    return {};
  void* bits = nullptr;
  UniqueBitmap bitmap = TopDownDib(static_cast<int>(width), static_cast<int>(height), &bits);
  // The stride is width*4, so a 48x48 image copies 192-byte rows into 9216 bytes. Once copied, the
  // pixels live in the DIB, so the source bytes and the COM objects may go.
  if (!bitmap || FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits))))
    return {};
  // bits points into the DIB section and stays valid as long as the bitmap it is moved along with.
  return AlphaPicture(std::move(bitmap), static_cast<const uint32_t*>(bits), static_cast<int>(width),
                      static_cast<int>(height));
}

// A memory DC holding a bitmap for as long as it draws from it.
class SelectedBitmap {
 public:
  SelectedBitmap(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)) {
    if (dc_) old_ = SelectObject(dc_, bitmap);
  }
  ~SelectedBitmap() {
    if (!dc_) return;
    // Putting the old object back before DeleteDC leaves the bitmap free to be selected into
    // another DC on the next paint.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  SelectedBitmap(const SelectedBitmap&) = delete;
  SelectedBitmap& operator=(const SelectedBitmap&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

AlphaPicture* PictureOf(HWND control) {
  return reinterpret_cast<AlphaPicture*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

void PaintPicture(HWND control) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(control, &paint);
  RECT client;
  GetClientRect(control, &client);
  // The parent picks the background: a form answers with white on its band and the button face
  // elsewhere, so soft edges blend into what lies behind the control.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(control), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  if (const AlphaPicture* picture = PictureOf(control)) DrawAlphaPicture(dc, *picture, client);
  EndPaint(control, &paint);
}

// The control owns its decoded picture from creation to its last message.
LRESULT CALLBACK PictureProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      // lpCreateParams carries the PNG resource id passed by CreatePngPicture.
      const auto id = reinterpret_cast<INT_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      // A failed decode still stores an empty picture, which painting skips after filling the
      // background.
      auto picture = std::make_unique<AlphaPicture>(LoadPngResource(static_cast<int>(id)));
      SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture.release()));
      break;
    }
    case WM_NCDESTROY:
      delete PictureOf(control);
      SetWindowLongPtrW(control, GWLP_USERDATA, 0);
      break;
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area itself, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT:
      PaintPicture(control);
      return 0;
  }
  return DefWindowProcW(control, message, wParam, lParam);
}

void RegisterPictureClass() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kPictureClass, &existing)) return;
  WNDCLASSEXW picture{};
  picture.cbSize = sizeof picture;
  picture.lpfnWndProc = PictureProcedure;
  picture.hInstance = GetModuleHandleW(nullptr);
  picture.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  picture.lpszClassName = kPictureClass;
  RegisterClassExW(&picture);
}

}  // namespace

AlphaPicture LoadPngResource(int id, HMODULE module) {
  return Decode(FindResourceBytes(module, MAKEINTRESOURCEW(id), kPngResourceType));
}

AlphaPicture LoadRcDataPicture(const wchar_t* name, HMODULE module) {
  return Decode(FindResourceBytes(module, name, RT_RCDATA));
}

AlphaPicture LoadPictureFile(const std::wstring& path) {
  platform::win32::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // Empty files and files over 64 MiB (64 << 20 bytes) are refused, which also keeps the DWORD
  // cast below in range.
  if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > (64 << 20)) return {};
  std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
    return {};
  // Decode copies the pixels into the DIB, so the vector can be freed on return.
  return Decode({bytes.data(), read});
}

UniqueBitmap LoadBitmapResource(const wchar_t* name, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  // LR_CREATEDIBSECTION keeps the bitmap as a DIB section instead of converting it to the screen's
  // format.
  return UniqueBitmap(static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

void DrawAlphaPicture(HDC dc, const AlphaPicture& picture, const RECT& box) {
  if (!picture) return;
  SelectedBitmap source(dc, picture.Get());
  if (!source.Get()) return;
  // A constant alpha of 255 with AC_SRC_ALPHA uses each pixel's own premultiplied alpha; the whole
  // picture is stretched into box.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, source.Get(), 0, 0,
                picture.Width(), picture.Height(), blend);
}

HWND CreatePngPicture(HWND parent, int controlId, int resourceId, int left, int top, int width, int height) {
  RegisterPictureClass();
  return CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_VISIBLE, left, top, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), GetModuleHandleW(nullptr),
                         reinterpret_cast<LPVOID>(static_cast<INT_PTR>(resourceId)));
}

}  // namespace tovak::ui
