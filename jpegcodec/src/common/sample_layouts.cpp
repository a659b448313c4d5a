/*
 * Expands one list of rows four times, into parallel tables that a format's number indexes: its
 * layer, its subsampling, the steps of its components and their origins. Each expansion hands the
 * list a small macro that keeps one column and drops the others. As all four tables come from the
 * same rows, they cannot fall out of step, but a row's place in the list is its index, so the
 * order of the rows must follow the format numbers.
 */
#include "jpegcodec/src/common/sample_layouts.h"

// One row per format: its layer, its subsampling, the steps of its components and their origins.
// The exported tables are plain arrays, which only a macro can fill from the columns of another.
// clang-format off
#define ZEV_SAMPLE_LAYOUTS(ROW)                                                                  \
  ROW(kYuv,    kGray,  1, 1, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})  /* JPG_FMT_GRAY */             \
  ROW(kYuv,    k420,   1, 1, 1, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_YUV420P */          \
  ROW(kYuv,    k422,   1, 1, 1, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_YUV422P */          \
  ROW(kYuv,    k440,   1, 1, 1, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_YUV440P */          \
  ROW(kYuv,    k444,   1, 1, 1, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_YUV444P */          \
  ROW(kRgb,    kAny,   1, 1, 1, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_RGBP */             \
  ROW(kBlocks, kAny,   8, 8, 8, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})  /* JPG_FMT_COEFFICIENTS */     \
  ROW(kYuv,    kAny,   2, 4, 4, {0, 0, 0}, {0, 1, 0}, {0, 3, 0})  /* JPG_FMT_YUYV */             \
  ROW(kYuv,    kAny,   2, 4, 4, {0, 1, 0}, {0, 0, 0}, {0, 2, 0})  /* JPG_FMT_UYVY */             \
  ROW(kYuv,    kAny,   2, 4, 4, {0, 0, 0}, {0, 3, 0}, {0, 1, 0})  /* JPG_FMT_YVYU */             \
  ROW(kYuv,    kAny,   2, 4, 4, {0, 1, 0}, {0, 2, 0}, {0, 0, 0})  /* JPG_FMT_VYUY */             \
  ROW(kYuv,    k440,   2, 2, 2, {0, 0, 0}, {0, 1, 0}, {0, 1, 1})  /* JPG_FMT_YU_YV */            \
  ROW(kYuv,    k440,   2, 2, 2, {0, 0, 0}, {0, 1, 1}, {0, 1, 0})  /* JPG_FMT_YV_YU */            \
  ROW(kYuv,    k440,   2, 2, 2, {0, 1, 0}, {0, 0, 0}, {0, 0, 1})  /* JPG_FMT_UY_VY */            \
  ROW(kYuv,    k440,   2, 2, 2, {0, 1, 0}, {0, 0, 1}, {0, 0, 0})  /* JPG_FMT_VY_UY */            \
  ROW(kYuv,    k444,   3, 3, 3, {0, 0, 0}, {0, 1, 0}, {0, 2, 0})  /* JPG_FMT_YUV24 */            \
  ROW(kRgb,    kAny,   1, 1, 1, {0, 0, 0}, {0, 1, 0}, {0, 2, 0})  /* JPG_FMT_RGB24 */            \
  ROW(kStream, kAny,   8, 8, 8, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})  /* JPG_FMT_DECODER_STREAM */   \
  ROW(kYuv,    kOther, 1, 1, 1, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_YUV_OTHER */        \
  ROW(4,       kAny,   1, 1, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})  /* JPG_FMT_RESERVED_19 */      \
  ROW(5,       kAny,   1, 1, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})  /* JPG_FMT_RESERVED_20 */      \
  ROW(kYuv,    k420,   1, 2, 2, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_NV12 */             \
  ROW(kYuv,    k420,   1, 2, 2, {0, 0, 0}, {1, 0, 0}, {2, 0, 0})  /* JPG_FMT_NV21 */             \
  ROW(kRgb,    kAny,   1, 1, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})  /* JPG_FMT_RGB565 */
// clang-format on

#define ZEV_LAYER(layer, ...) layer,
// Like its neighbours, leaves a comma after the last row too, which an initializer list allows.
#define ZEV_SAMPLING(layer, sampling, ...) sampling,
// For JPG_FMT_YUYV this gives {2, 4, 4}: a Y sample at each second byte, and Cb and Cr at each
// fourth.
#define ZEV_STEPS(layer, sampling, y, cb, cr, ...) {y, cb, cr},
// Braces do not hold a macro argument together, so {0, 1, 0} arrives as three arguments.
// __VA_ARGS__ joins them again with their commas.
#define ZEV_ORIGINS(layer, sampling, y, cb, cr, ...) {__VA_ARGS__},

namespace {

// The rows can use these names although they are declared after the list, since a macro's body is
// looked up only where it expands, in the tables below.
constexpr int kStream = JPG_LAYER_STREAM, kBlocks = JPG_LAYER_COEFFICIENTS, kYuv = JPG_LAYER_YCBCR,
              kRgb = JPG_LAYER_RGB;
constexpr int k420 = JPG_SAMPLING_420, k422 = JPG_SAMPLING_422, k440 = JPG_SAMPLING_440,
              k444 = JPG_SAMPLING_444, kGray = JPG_SAMPLING_GRAY, kOther = JPG_SAMPLING_OTHER,
              kAny = zev::jpeg::kSamplingFromParameters;

}  // namespace

// A row too many fails to compile, but a missing one would leave zeros at the end.
const int32_t jpg_layer_tbl[JPG_FMT_COUNT] = {ZEV_SAMPLE_LAYOUTS(ZEV_LAYER)};
const int32_t jpg_yuv_tbl[JPG_FMT_COUNT] = {ZEV_SAMPLE_LAYOUTS(ZEV_SAMPLING)};
// The steps are bytes: a constant above 255 in a row would be a narrowing error.
const uint8_t jpg_yccrun_tbl[JPG_FMT_COUNT][3] = {ZEV_SAMPLE_LAYOUTS(ZEV_STEPS)};
const zev::jpeg::SampleOrigin zev::jpeg::kSampleOrigins[JPG_FMT_COUNT][3] = {
    ZEV_SAMPLE_LAYOUTS(ZEV_ORIGINS)};
