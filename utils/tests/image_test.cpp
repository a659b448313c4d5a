#include "zev/image.h"

#include <gtest/gtest.h>

#include "testing/bytes.h"
#include "testing/faults.h"
#include "utils/src/buffer.h"

namespace zev::test {
namespace {

using namespace zev_utils;

constexpr int kUnset = -1;

struct Layout {
  int format, bytes, plane1, plane2, pitch1, pitch2;
};

// For a pitch of 641 and 3 rows, where the truncations show.
constexpr Layout kLayouts[] = {
    {IMG_FMT_I420, 2884, 1923, 2403, 320, 320},
    {IMG_FMT_NV21, 2884, 1923, 2403, 641, kUnset},
    {IMG_FMT_NV12, 2884, 1923, 2403, 641, kUnset},
    {IMG_FMT_YUV444P, 5769, 1923, 3846, 641, 641},
    {IMG_FMT_RGB24, 5769, kUnset, kUnset, kUnset, kUnset},
    {IMG_FMT_PACKED32, 7692, kUnset, kUnset, kUnset, kUnset},
    {IMG_FMT_GRAY8, 1923, kUnset, kUnset, kUnset, kUnset},
    {-7, 1923, kUnset, kUnset, kUnset, kUnset},
};

TEST(Image, LaysOutAndCopiesEveryFormat) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.format);
    Bytes pixels = randomBytes(layout.bytes, 1);
    _tag_utils_IMAGEINFO image{0, 0, 0, {}, {kUnset, kUnset, kUnset, kUnset}, 1, 2, 3, 4};
    ASSERT_EQ(setImginfo(image, 640, 641, 3, layout.format, pixels.data()), 0);
    const auto offset = [&](int i) {
      return image.plane[i] ? image.plane[i] - &pixels[0] : kUnset;
    };
    EXPECT_EQ(offset(1), layout.plane1);
    EXPECT_EQ(offset(2), layout.plane2);
    EXPECT_EQ(image.pitch[1], layout.pitch1);
    EXPECT_EQ(image.pitch[2], layout.pitch2);
    EXPECT_EQ(std::tuple(image.aux0, image.aux1, image.aux2, image.aux3), std::tuple(0, 0, 3, 4));

    _tag_utils_IMAGEINFO copy{};
    ASSERT_EQ(ImgCopy(image, copy), 0);
    const Buffer<uint8_t> owner(copy.plane[0]);
    EXPECT_TRUE(sameBytes({owner.get(), pixels.size()}, pixels));
    EXPECT_EQ(std::tuple(copy.width, copy.pitch[0], copy.aux2, copy.aux3),
              std::tuple(640, 641, 3, 0));
  }
}

TEST(Image, CopiesI420BetweenSeparatePlanes) {
  Bytes y = randomBytes(8, 1), u{1, 2}, v{3, 4}, yCopy(8), uCopy(2), vCopy(2);
  const _tag_utils_IMAGEINFO source{
      IMG_FMT_I420, 4, 2, {&y[0], &u[0], &v[0]}, {4, 2, 2}, 1, 2, 3, 4};
  _tag_utils_IMAGEINFO target{9, 0, 0, {&yCopy[0], &uCopy[0], &vCopy[0]}, {}, 5, 6, 7, 8};
  ASSERT_EQ(ImgCopy(source, target), 0);
  EXPECT_EQ(std::tie(yCopy, uCopy, vCopy), std::tie(y, u, v));
  EXPECT_EQ(std::tuple(target.format, target.pitch[2], target.aux0, target.aux2),
            std::tuple(0u, 2, 5, 3));
}

TEST(Image, RefusesSizesThatDescribeNoBuffer) {
  const std::tuple<int, int, int> cases[] = {{65536, 65536, IMG_FMT_GRAY8},
                                             {40000, 40000, IMG_FMT_NV21},
                                             {32768, 32768, IMG_FMT_PACKED32},
                                             {-8, -8, IMG_FMT_NV21},
                                             {8, -1, IMG_FMT_GRAY8}};
  for (const auto& [pitch, height, format] : cases) {
    _tag_utils_IMAGEINFO image{}, copy{};
    EXPECT_EQ(mallocImginfo(image, pitch, pitch, height, format), 4);
    EXPECT_EQ(image.height, height);
    EXPECT_FALSE(isImg(&image));
    EXPECT_EQ(ImgCopy(image, copy), 4);
  }
}

TEST(Image, ReportsAMissingBuffer) {
  _tag_utils_IMAGEINFO image{};
  EXPECT_EQ(setImginfo(image, 8, 8, 8, IMG_FMT_NV21, nullptr), 4);
  const Fault fault(Resource::kMemory);
  EXPECT_EQ(mallocImginfo(image, 8, 8, 8, IMG_FMT_NV21), 4);
}

TEST(Image, IsAnImageWithABufferAndNonZeroSizes) {
  uint8_t pixel = 0;
  _tag_utils_IMAGEINFO image{};
  for (const int width : {-1, 0, 1}) {
    setImginfo(image, width, 1, 1, IMG_FMT_GRAY8, &pixel);
    EXPECT_EQ(isImg(&image), width != 0);
  }
  EXPECT_FALSE(isImg(nullptr));
}

}  // namespace
}  // namespace zev::test
