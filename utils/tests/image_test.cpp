/*
 * Checks how image descriptors are laid out, allocated and copied. A descriptor is plain data that
 * points to its planes: setImginfo works out planes and pitches over a given buffer, while ImgCopy
 * fills the target's buffer or, when it has none, allocates one that the caller must free. The
 * size limits need frames of several gigabytes, for which TiledSpan supplies address space without
 * the memory.
 */
#include "zev/image.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>

#include "testing/build_kind.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "utils/src/buffer.h"

namespace zev::test {
namespace {

using namespace zev_utils;

// Written into the pitches beforehand, so that an entry the call leaves alone can be told from one
// set to 0; it also stands for a null plane.
constexpr int kUnset = -1;

/// Address space whose pages repeat one tile, so that a frame larger than the machine could hold
/// costs one tile of memory. Each byte of a tile is seen at every multiple of kTile after it.
class TiledSpan {
 public:
  // Has to be a multiple of the page size, because tiles are mapped at multiples of it.
  static constexpr size_t kTile = size_t{1} << 24;

  explicit TiledSpan(size_t bytes) : bytes_((bytes + kTile - 1) / kTile * kTile) {
    // Reserves one unbroken range first. MAP_FIXED replaces whatever lies at its address, and
    // inside this range that can only be the reservation itself.
    void* reserved =
        mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    const int file = memfd_create("tile", 0);
    if (reserved == MAP_FAILED || file < 0 || ftruncate(file, kTile) != 0) std::abort();
    data_ = static_cast<uint8_t*>(reserved);
    for (size_t offset = 0; offset < bytes_; offset += kTile) {
      // MAP_SHARED at the same file offset makes all tiles the same memory; private mappings would
      // get pages of their own on the first write.
      if (mmap(data_ + offset, kTile, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, file, 0) ==
          MAP_FAILED)
        std::abort();
    }
    // The mappings keep the file alive.
    close(file);
  }
  ~TiledSpan() { munmap(data_, bytes_); }
  TiledSpan(const TiledSpan&) = delete;

  uint8_t* data() const { return data_; }
  std::span<uint8_t> tile() const { return {data_, kTile}; }

 private:
  size_t bytes_;
  uint8_t* data_;
};

// Plane offsets count bytes from the start of the buffer. For I420, luma takes 641 * 3 = 1923
// bytes and a chroma plane 1923 / 4 = 480, which puts the second at 2403, while the total is 1923
// * 3 / 2 = 2884.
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
    // The planes of the copy lie in one block, so freeing the first plane frees them all.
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

// Nothing beyond 2^31 - 1 bytes is allocated, but a target that has a buffer takes any frame whose
// bytes an object can hold.
TEST(Image, RefusesSizesThatDescribeNoBuffer) {
  struct Case {
    int pitch, height, format;
    bool exists;
  };
  // In 32 bits 65536 * 65536 would wrap to 0, 40000 * 40000 fits until the chroma is added, and -8
  // * -8 gives a plausible 64.
  const Case cases[] = {
      {65536, 65536, IMG_FMT_GRAY8, true},    {40000, 40000, IMG_FMT_NV21, true},
      {32768, 32768, IMG_FMT_PACKED32, true}, {INT_MAX, INT_MAX, IMG_FMT_PACKED32, false},
      {-8, -8, IMG_FMT_NV21, false},          {8, -1, IMG_FMT_GRAY8, false}};
  for (const auto& [pitch, height, format, exists] : cases) {
    SCOPED_TRACE(testing::Message() << pitch << " x " << height << ", format " << format);
    _tag_utils_IMAGEINFO image{}, copy{};
    EXPECT_EQ(mallocImginfo(image, pitch, pitch, height, format), 4);
    EXPECT_EQ(image.height, height);
    EXPECT_FALSE(isImg(&image));
    EXPECT_EQ(ImgCopy(image, copy), 4);
    if (exists) continue;
    // One byte is enough, because a refused copy must not touch either buffer.
    uint8_t pixel = 0;
    setImginfo(image, pitch, pitch, height, format, &pixel);
    setImginfo(copy, 1, 1, 1, IMG_FMT_GRAY8, &pixel);
    EXPECT_EQ(ImgCopy(image, copy), 4);
    EXPECT_EQ(copy.height, 1);
  }
}

TEST(Image, CopiesIntoABufferAFrameLargerThanItAllocates) {
  if (kSlowBuild) GTEST_SKIP() << "Gigabytes take too long under a sanitizer or an emulator.";
  const int side = 40000;
  const TiledSpan source(size_t{side} * side * 3 / 2), target(size_t{side} * side * 3 / 2);
  const Bytes pattern = randomBytes(TiledSpan::kTile, 2);
  // Filling the first tile fills them all. Source and target repeat at the same distance, so a
  // correct copy writes the same value to a tile byte each time, and one that lands at a wrong
  // offset spoils the pattern.
  std::copy(pattern.begin(), pattern.end(), source.data());
  _tag_utils_IMAGEINFO image{}, copy{};
  setImginfo(image, side, side, side, IMG_FMT_NV21, source.data());
  setImginfo(copy, 1, side, side, IMG_FMT_NV21, target.data());
  ASSERT_EQ(ImgCopy(image, copy), 0);
  EXPECT_EQ(copy.width, side);
  EXPECT_TRUE(sameBytes(target.tile(), pattern));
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
    // Only zero is ruled out: a width of -1 still counts as an image.
    EXPECT_EQ(isImg(&image), width != 0);
  }
  EXPECT_FALSE(isImg(nullptr));
}

}  // namespace
}  // namespace zev::test
