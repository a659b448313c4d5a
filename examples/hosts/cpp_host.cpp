// The smallest C++ host: fuses two flat frames, and uses libyuv without linking it itself.

#include <libyuv.h>
#include <zev/multi_fusion.h>

#include <cstdio>
#include <vector>

int main() {
  const int width = 64, height = 48;
  std::vector<unsigned char> dark(width * height * 3 / 2, 100), light(dark.size(), 104);
  _tag_utils_IMAGEINFO key{}, other{};
  zev_utils::setImginfo(key, width, width, height, IMG_FMT_NV21, dark.data());
  zev_utils::setImginfo(other, width, width, height, IMG_FMT_NV21, light.data());

  _tag_utils_IMAGEINFO* burst[] = {&key, &other};
  if (doMultiFusionProcess(2, width, height, burst, &key, 0) != 0) return 1;

  libyuv::CopyPlane(dark.data(), width, light.data(), width, width, height);
  std::printf("C++ host: 100 and 104 fuse to %d\n", light[0]);
  return light[0] == 102 ? 0 : 1;
}
