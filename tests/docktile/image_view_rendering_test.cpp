// How an image view becomes the tile's pixels: fitted with its aspect ratio kept,
// centred, transparent around.

#include "docktile/platform/image_view_rendering.h"

#include <gtest/gtest.h>

namespace tovrin::docktile {
namespace {

// `rgba` is packed as 0xRRGGBBAA and pushed highest byte first, so 0xFF0000FF is stored as 255, 0,
// 0, 255: opaque red.
ImageRef solid(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  auto image = std::make_shared<Image>();
  image->width = width;
  image->height = height;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    for (int shift : {24, 16, 8, 0})
      image->rgba.push_back(static_cast<std::uint8_t>(rgba >> shift));
  }
  return image;
}

// Reads a pixel back in the packing `solid` takes, so both sides of a comparison can use the same
// literal. It checks no bounds: x and y must lie inside the image.
std::uint32_t pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

ImageView fitted(ImageRef image, double width, double height) {
  return {{width, height}, std::move(image), ImageScaling::proportionallyUpOrDown};
}

TEST(ImageViewRendering, AWidePictureIsLetterboxedInASquareTile) {
  // The 64x32 picture is halved to 32x16, which leaves (32 - 16) / 2 = 8 clear rows above and
  // below: rows 8 to 23 are red.
  Image out = renderImageView(fitted(solid(64, 32, 0xFF0000FF), 32, 32));
  ASSERT_EQ(out.width, 32u);
  ASSERT_EQ(out.height, 32u);
  for (std::uint32_t y = 0; y < 32; ++y) {
    const std::uint32_t expected = y >= 8 && y < 24 ? 0xFF0000FF : 0;
    EXPECT_EQ(pixel(out, 0, y), expected) << "row " << y;
    EXPECT_EQ(pixel(out, 31, y), expected) << "row " << y;
  }
}

TEST(ImageViewRendering, SmallPicturesAreEnlargedAndLargeOnesReduced) {
  // A square in a square tile leaves no margin, so even the corners must have the full colour,
  // whether enlarged (3, 16) or reduced (500).
  for (std::uint32_t side : {3u, 16u, 500u}) {
    Image out = renderImageView(fitted(solid(side, side, 0x0A84FFFF), 128, 128));
    ASSERT_EQ(out.rgba.size(), 128u * 128 * 4);
    for (auto [x, y] : {std::pair{0u, 0u}, {127u, 127u}, {64u, 3u}}) {
      EXPECT_EQ(pixel(out, x, y), 0x0A84FFFFu) << side << " at " << x << "," << y;
    }
  }
}

TEST(ImageViewRendering, ReducingAveragesInsteadOfPickingPixels) {
  // A 1-pixel checkerboard reduced by 4 is an even grey, not black or white stripes.
  auto checker = std::make_shared<Image>();
  checker->width = checker->height = 64;
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      std::uint8_t v = (x + y) % 2 ? 255 : 0;
      checker->rgba.insert(checker->rgba.end(), {v, v, v, 255});
    }
  }
  // Each result pixel covers 4x4 source pixels, 8 white and 8 black, whose mean is 127.5. Picking
  // single pixels would give 0 or 255, far outside the tolerance of 8.
  Image out = renderImageView(fitted(checker, 16, 16));
  const std::uint8_t grey = out.rgba[(5 * 16 + 7) * 4];
  EXPECT_NEAR(grey, 128, 8);
}

TEST(ImageViewRendering, TransparentEdgesLendNoColour) {
  auto image = std::make_shared<Image>();
  image->width = 2;
  image->height = 1;
  image->rgba = {255, 255, 255, 0, 0, 0, 255, 255};  // invisible white beside blue
  // The 2x1 picture is scaled by 4 and fills the tile, so x = 4 is the first column on the blue
  // side of the seam, where blending would let the white in. Alpha is masked out below, as only
  // the colour matters.
  Image out = renderImageView(fitted(image, 8, 4));
  const std::uint32_t middle = pixel(out, 4, 2);
  EXPECT_EQ(middle & 0xFFFFFF00u, 0x0000FF00u) << std::hex << middle;
}

TEST(ImageViewRendering, NoImageOrAnEmptyFrameGivesTransparentPixels) {
  Image out = renderImageView(fitted(nullptr, 4, 4));
  EXPECT_EQ(out.rgba, std::vector<std::uint8_t>(64, 0));
  EXPECT_TRUE(renderImageView(fitted(solid(2, 2, 0xFFFFFFFF), 0, 10)).rgba.empty());
  // 10x10 pixels need 400 bytes and there are 3, so the picture must count as missing instead of
  // being read past its end.
  auto broken = std::make_shared<Image>(Image{10, 10, {1, 2, 3}});  // fewer bytes than it says
  EXPECT_EQ(renderImageView(fitted(broken, 2, 2)).rgba, std::vector<std::uint8_t>(16, 0));
}

}  // namespace
}  // namespace tovrin::docktile
