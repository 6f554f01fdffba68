// The pictures the windows show, read the way the programs read them from
// their resources (test_pictures.rc gives this test Setup's set): the PNGs keep
// their alpha through the imaging component, premultiplied for GdiAlphaBlend,
// the wizard's bitmaps and JPEG load at their sizes, and drawing blends a
// picture's soft edge into the colour behind it.
#include <gtest/gtest.h>

#include <cstdint>

#include "resource_ids.h"
#include "ui/picture.h"

namespace tovak::ui {
namespace {

int Alpha(uint32_t pixel) { return pixel >> 24; }
int Red(uint32_t pixel) { return (pixel >> 16) & 0xFF; }
int Green(uint32_t pixel) { return (pixel >> 8) & 0xFF; }
int Blue(uint32_t pixel) { return pixel & 0xFF; }

TEST(Pictures, EachDialogPictureDecodesWithItsAlpha) {
  for (int id : {TOVAK_RES_SETUP_WIN7QUESTION, TOVAK_RES_SETUP_WIN7INFO, TOVAK_RES_SETUP_XPQUESTION,
                 TOVAK_RES_SETUP_XPINFO}) {
    SCOPED_TRACE(id);
    AlphaPicture picture = LoadPngResource(id);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture.Width(), 48);
    ASSERT_EQ(picture.Height(), 48);
    for (auto [x, y] : {std::pair{0, 0}, {47, 0}, {0, 47}, {47, 47}}) EXPECT_EQ(picture.Pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(Alpha(picture.Pixel(24, 24)), 255);
    // Premultiplied: along the soft rim no colour outshines its alpha, or the
    // edge would glow on the window's colour.
    int soft = 0;
    for (int x = 0; x < 24; ++x) {
      const uint32_t p = picture.Pixel(x, 24);
      if (Alpha(p) == 0 || Alpha(p) == 255) continue;
      ++soft;
      EXPECT_LE(Red(p), Alpha(p));
      EXPECT_LE(Green(p), Alpha(p));
      EXPECT_LE(Blue(p), Alpha(p));
    }
    EXPECT_GT(soft, 0) << "the rim has no soft edge";
  }
}

TEST(Pictures, AMissingResourceGivesNoPicture) {
  EXPECT_FALSE(LoadPngResource(999));
  EXPECT_FALSE(LoadRcDataPicture(L"NOSUCHPICTURE"));
  EXPECT_FALSE(LoadBitmapResource(L"NOSUCHPICTURE"));
  // Bytes that are no picture at all.
  EXPECT_FALSE(LoadRcDataPicture(MAKEINTRESOURCEW(TOVAK_RES_DEFINITION)));
}

TEST(Pictures, TheWizardPicturesLoadAtTheirSizes) {
  struct Case {
    const wchar_t* name;
    int width, height;
  };
  for (const Case& c : {Case{kWizardLeftBitmapName, 160, 313}, Case{kWizardSmallBitmapName, 55, 55},
                        Case{kWizard2SmallBitmapName, 55, 55}}) {
    SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.name));
    UniqueBitmap bitmap = LoadBitmapResource(c.name);
    ASSERT_TRUE(bitmap);
    BITMAP facts{};
    ASSERT_NE(GetObjectW(bitmap.Get(), sizeof facts, &facts), 0);
    EXPECT_EQ(facts.bmWidth, c.width);
    EXPECT_EQ(facts.bmHeight, c.height);
    EXPECT_EQ(facts.bmBitsPixel, 24);
  }
  AlphaPicture left = LoadRcDataPicture(kWizard2LeftJpegName);
  ASSERT_TRUE(left);
  EXPECT_EQ(left.Width(), 200);
  EXPECT_EQ(left.Height(), 373);
  EXPECT_EQ(Alpha(left.Pixel(0, 0)), 255);
  EXPECT_EQ(Alpha(left.Pixel(199, 372)), 255);
}

// A 32-bit surface of one colour to draw on.
class Surface {
 public:
  Surface(int width, int height, uint32_t colour) : width_(width), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    bitmap_ = UniqueBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    pixels_ = static_cast<uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) pixels_[i] = colour;
    old_ = SelectObject(dc_, bitmap_.Get());
  }
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  uint32_t Pixel(int x, int y) const {
    GdiFlush();
    return pixels_[y * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  HDC dc_;
  UniqueBitmap bitmap_;
  uint32_t* pixels_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST(Pictures, DrawingBlendsTheEdgeIntoTheBackground) {
  constexpr uint32_t kFace = 0xF0F0F0;
  AlphaPicture picture = LoadPngResource(TOVAK_RES_SETUP_WIN7INFO);
  ASSERT_TRUE(picture);
  for (int size : {48, 96}) {
    SCOPED_TRACE(size);
    Surface surface(size, size, kFace);
    DrawAlphaPicture(surface.Dc(), picture, RECT{0, 0, size, size});
    EXPECT_EQ(surface.Pixel(0, 0), kFace);
    EXPECT_EQ(surface.Pixel(size - 1, size - 1), kFace);
    // The disc's colour, left of its glyph, fully replaces the background.
    EXPECT_EQ(surface.Pixel(size / 8 + 2, size / 2), picture.Pixel(6, 24) & 0xFFFFFF);
  }
  Surface surface(48, 48, kFace);
  DrawAlphaPicture(surface.Dc(), picture, RECT{0, 0, 48, 48});
  int between = 0;
  for (int x = 0; x < 24; ++x) {
    const uint32_t p = picture.Pixel(x, 24);
    if (Alpha(p) == 0 || Alpha(p) == 255) continue;
    const uint32_t drawn = surface.Pixel(x, 24);
    EXPECT_NE(drawn, kFace) << x;
    EXPECT_NE(drawn, p & 0xFFFFFF) << x;
    ++between;
  }
  EXPECT_GT(between, 0);
}

}  // namespace
}  // namespace tovak::ui
