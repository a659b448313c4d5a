/*
 * Times our JPEG encoder against libjpeg-turbo for planar, NV21 and RGB input, each in a fast and
 * a rounding mode. One set of inputs, derived from the photograph, serves all the races.
 * raceEncoder() runs both sides once untimed to get their files, describes size and quality in the
 * row's note, and then hands the same two functions to run().
 */
#include <turbojpeg.h>

#include <cstdio>
#include <memory>
#include <opencv2/imgproc.hpp>

#include "bench/race.h"
#include "jpegcodec/tests/libjpeg_peer.h"
#include "jpegcodec/tests/memory_stream.h"
#include "zev/jpeg_encoder.h"

namespace zev::bench {
namespace {

// Properties are passed by address and size, so the type of this constant is part of the call.
constexpr int64_t kQuality = 90;

/// The photograph in each of the layouts that are timed.
struct Inputs {
  // `nv21` is declared before `planar`, which is initialised from it. The copy brings the luma
  // over as it is, and the loop then rewrites only the chroma.
  Inputs() : nv21(photograph()), planar(nv21.bytes) {
    const size_t chromaSize = nv21.area() / 4;
    for (size_t i = 0; i < chromaSize; ++i) {
      planar[nv21.area() + i] = nv21.chroma()[2 * i + 1];
      planar[nv21.area() + chromaSize + i] = nv21.chroma()[2 * i];
    }
    // OpenCV takes I420 as one channel with half as many rows again: 4500 rows of 4000 bytes
    // become a 4000x3000 RGB image.
    cv::cvtColor(cv::Mat(nv21.height * 3 / 2, nv21.width, CV_8U, planar.data()), rgb,
                 cv::COLOR_YUV2RGB_I420);
  }

  const scene::Frame& nv21;
  std::vector<uint8_t> planar;
  cv::Mat rgb;
};

void encode(const Inputs& inputs, int format, int64_t mode, test::MemoryStream& stream) {
  const scene::Frame& frame = inputs.nv21;
  // These defaults describe NV21: Cb and Cr share one interleaved plane, with Cr first, so Cb
  // starts one byte later and both have the pitch of the full width.
  std::array planes = {frame.luma(), frame.chroma() + 1, frame.chroma()};
  std::array pitches = {frame.width, frame.width, frame.width};
  if (format == JPG_FMT_YUV420P) {
    const uint8_t* cb = inputs.planar.data() + frame.area();
    planes = {inputs.planar.data(), cb, cb + frame.area() / 4};
    pitches[1] = pitches[2] = frame.width / 2;
  } else if (format == JPG_FMT_RGB24) {
    planes[0] = inputs.rgb.data;
    // OpenCV allocated this image itself, so its rows follow each other without gaps: 3 * 4000 =
    // 12000 bytes.
    pitches[0] = 3 * frame.width;
  }
  JpgEncCreateParam param = {};
  param.stream = &stream;
  param.streamHook = test::MemoryStream::hook;
  param.width = frame.width;
  param.height = frame.height;
  param.format = format;
  // The stream is used again every round, and each file has to start at its beginning.
  stream.position = 0;

  JpgEncContext* encoder = nullptr;
  const int32_t startRow = 0;
  const uint32_t rows = frame.height;
  // The encoder's whole life is inside the timed work. The properties are set between creation and
  // the first scanlines, and the image then goes in as one piece from row 0.
  JpgEncoderCreate(&encoder, &param);
  JpgEncoderSetProp(encoder, JPG_ENC_PROP_QUALITY, &kQuality, sizeof kQuality);
  JpgEncoderSetProp(encoder, JPG_ENC_PROP_QUALITY_MODE, &mode, sizeof mode);
  JpgEncoderScanlines(encoder, planes.data(), pitches.data(), &startRow, &rows);
  JpgEncoderDestroy(encoder);
}

/// The file's size, and the PSNR of its luma against the input's.
std::string describe(const Inputs& inputs, bool fromRgb, std::span<const uint8_t> file) {
  cv::Mat gray;
  cv::cvtColor(inputs.rgb, gray, cv::COLOR_RGB2GRAY);
  // RGB input carries no luma plane of its own, so the reference is computed from the RGB image.
  // `gray` has to outlive this span, which only points into it.
  const std::span truth(fromRgb ? gray.data : inputs.nv21.luma(), inputs.nv21.area());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f MB, %.1f dB", file.size() / 1e6,
                scene::psnr(test::peerDecode(file).components.at(0).samples, truth));
  return text;
}

void raceEncoder(benchmark::State& state, const char* job, int format, int mode, double goal) {
  // Built on the first race and then shared, so the colour conversion isn't repeated for each of
  // them.
  static const Inputs inputs;
  const int width = inputs.nv21.width, height = inputs.nv21.height;
  const bool fromRgb = format == JPG_FMT_RGB24;
  const std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
  // tjBufSize() gives the largest size the file can reach. With TJFLAG_NOREALLOC the library must
  // stay in this buffer, and `target` still points at it afterwards.
  std::vector<uint8_t> peerFile(tjBufSize(width, height, TJSAMP_420));
  unsigned long peerSize = 0;
  test::MemoryStream stream;

  const auto ours = [&] { encode(inputs, format, mode, stream); };
  const auto peer = [&] {
    constexpr int kFlags = TJFLAG_FASTDCT | TJFLAG_NOREALLOC;
    uint8_t* target = peerFile.data();
    if (fromRgb) {
      // A pitch of 0 stands for rows without gaps.
      tjCompress2(compressor.get(), inputs.rgb.data, width, 0, height, TJPF_RGB, &target, &peerSize,
                  TJSAMP_420, kQuality, kFlags);
    } else {
      tjCompressFromYUV(compressor.get(), inputs.planar.data(), width, 1, height, TJSAMP_420,
                        &target, &peerSize, kQuality, kFlags);
    }
  };
  // The note is built before run() starts and needs both files, so each side encodes once here.
  // The peer's file ends at `peerSize`, not at the end of its larger buffer.
  ours();
  peer();
  run(state, {.job = job,
              .peerName = fromRgb ? "tjCompress2, fast DCT" : "tjCompressFromYUV, fast DCT",
              .goal = goal,
              .ours = ours,
              .peer = peer,
              .note = describe(inputs, fromRgb, stream.bytes) + "; peer " +
                      describe(inputs, fromRgb, {peerFile.data(), peerSize})});
}

void jpegEncodePlanar(benchmark::State& state) {
  raceEncoder(state, "JPEG encode, planar", JPG_FMT_YUV420P, JPG_ENC_QUALITY_MODE_FAST, 0.9);
}
ZEV_RACE(jpegEncodePlanar);

// The peer still gets the planar copy, so only our side pays for interleaved chroma.
void jpegEncodeNv21(benchmark::State& state) {
  raceEncoder(state, "JPEG encode, NV21", JPG_FMT_NV21, JPG_ENC_QUALITY_MODE_FAST, 0.9);
}
ZEV_RACE(jpegEncodeNv21);

void jpegEncodeRgb(benchmark::State& state) {
  raceEncoder(state, "JPEG encode, RGB", JPG_FMT_RGB24, JPG_ENC_QUALITY_MODE_FAST, 1.2);
}
ZEV_RACE(jpegEncodeRgb);

// The peer keeps its fast DCT in the rounding races too, and the goal is looser than in fast mode:
// 1.1 in place of 0.9.
void jpegEncodePlanarRounding(benchmark::State& state) {
  raceEncoder(state, "JPEG encode, planar, rounding", JPG_FMT_YUV420P,
              JPG_ENC_QUALITY_MODE_ROUNDING, 1.1);
}
ZEV_RACE(jpegEncodePlanarRounding);

void jpegEncodeNv21Rounding(benchmark::State& state) {
  raceEncoder(state, "JPEG encode, NV21, rounding", JPG_FMT_NV21, JPG_ENC_QUALITY_MODE_ROUNDING,
              1.1);
}
ZEV_RACE(jpegEncodeNv21Rounding);

void jpegEncodeRgbRounding(benchmark::State& state) {
  raceEncoder(state, "JPEG encode, RGB, rounding", JPG_FMT_RGB24, JPG_ENC_QUALITY_MODE_ROUNDING,
              1.2);
}
ZEV_RACE(jpegEncodeRgbRounding);

}  // namespace
}  // namespace zev::bench
