// Images in each of the encoder's input formats, for the tests and the fuzzer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zev/jpeg_encoder.h"

namespace zev::test {

inline constexpr int ceilDiv(int count, int divisor) { return (count + divisor - 1) / divisor; }

/// The planes of an image, each exactly as large as it must be.
class EncoderInput {
 public:
  /// @param subsampling As in the create parameters.
  EncoderInput(int inFormat, int inWidth, int inHeight, int subsampling = 0)
      : format(inFormat), width(inWidth), height(inHeight), parameter(subsampling) {
    constexpr std::string_view kSamplings = "40123pp....22223pp5pp00p";
    const char kind = kSamplings[format];
    sampling = kind == 'p' ? subsampling : kind == '.' ? subsampling != 0 : kind - '0';
    h = sampling == JPG_SAMPLING_420 || sampling == JPG_SAMPLING_422 ? 2 : 1;
    v = sampling == JPG_SAMPLING_420 || sampling == JPG_SAMPLING_440 ? 2 : 1;
    layOut();
  }
  EncoderInput(const EncoderInput&) = delete;

  JpgEncCreateParam createParam(void* stream, JpgStreamFunc hook) const {
    JpgEncCreateParam param = {};
    param.stream = stream;
    param.streamHook = hook;
    param.width = width;
    param.height = height;
    param.format = format;
    param.subsampling = parameter;
    return param;
  }

  int feed(JpgEncContext* encoder, int32_t startRow, uint32_t rows) const {
    return JpgEncoderScanlines(encoder, planes.data(), pitches.data(), &startRow, &rows);
  }

  bool isRgb() const {
    return format == JPG_FMT_RGBP || format == JPG_FMT_RGB24 || format == JPG_FMT_RGB565;
  }
  int components() const { return sampling == JPG_SAMPLING_GRAY ? 1 : 3; }
  int blocksPerMcu() const { return h * v + components() - 1; }
  int widthOf(int component) const { return ceilDiv(width, component ? h : 1); }
  int heightOf(int component) const { return ceilDiv(height, component ? v : 1); }

  /// A sample of Y, Cb or Cr, or of R, G or B, or the first byte of an RGB565 pixel.
  uint8_t& at(int component, int x, int y) const {
    const Channel& channel = channels_[component];
    return channel.first[y * channel.pitch + x * channel.step];
  }

  const int format, width, height, parameter;
  int sampling;
  int h, v;  ///< The sampling factors of luma.
  std::array<std::vector<uint8_t>, 3> memory;
  std::array<uint8_t*, 3> planes = {};
  std::array<int32_t, 3> pitches = {};

 private:
  struct Channel {
    uint8_t* first;
    int step, pitch;
  };

  /// Rows lie a few bytes apart, and nothing follows the last.
  void addPlane(int index, int rowBytes, int rows) {
    pitches[index] = rowBytes + 6;
    memory[index].resize(pitches[index] * (rows - 1) + rowBytes);
    planes[index] = memory[index].data();
    channels_[index] = {planes[index], 1, pitches[index]};
  }

  /// One plane of groups of bytes, such as "YUYV". With a '/' two rows make a group.
  void addPacked(std::string_view group, std::array<int, 3> steps, int rowBytes) {
    const bool twoRows = group.find('/') != group.npos;
    addPlane(0, rowBytes, twoRows ? 2 * ceilDiv(height, 2) : height);
    for (int i = 0; i < 3; ++i) {
      const int place = static_cast<int>(group.find("YUV"[i]));
      const int offset = twoRows && place > 2 ? pitches[0] + place - 3 : place;
      channels_[i] = {planes[0] + offset, steps[i], pitches[0] * (i && !isRgb() ? v : 1)};
    }
  }

  void layOut() {
    constexpr std::string_view kGroups[] = {"YUYV",  "UYVY",  "YVYU",  "VYUY",
                                            "YU/YV", "YV/YU", "UY/VY", "VY/UY"};
    if (format <= JPG_FMT_YUV444P) {
      for (int i = 0; i < components(); ++i) addPlane(i, widthOf(i), heightOf(i));
    } else if (format == JPG_FMT_RGBP) {
      for (int i = 0; i < 3; ++i) addPlane(i, width, height);
    } else if (format == JPG_FMT_COEFFICIENTS) {
      addPlane(0, ceilDiv(width, 8 * h) * blocksPerMcu() * 128, ceilDiv(height, 8 * v));
    } else if (format <= JPG_FMT_VYUY) {
      addPacked(kGroups[format - JPG_FMT_YUYV], {2, 4, 4}, 4 * ceilDiv(width, 2));
    } else if (format <= JPG_FMT_VY_UY) {
      addPacked(kGroups[format - JPG_FMT_YUYV], {2, 2, 2}, 2 * width);
    } else if (format == JPG_FMT_NV12 || format == JPG_FMT_NV21) {
      addPlane(0, width, height);
      addPlane(1, 2 * widthOf(1), heightOf(1));
      planes[2] = planes[1];
      pitches[2] = pitches[1];
      ++planes[format == JPG_FMT_NV12 ? 2 : 1];
      for (const int i : {1, 2}) channels_[i] = {planes[i], 2, pitches[i]};
    } else if (format == JPG_FMT_RGB565) {
      addPlane(0, 2 * width, height);
      channels_[0].step = 2;
    } else {
      addPacked("YUV", {3, 3, 3}, 3 * width);
    }
  }

  std::array<Channel, 3> channels_ = {};
};

}  // namespace zev::test
