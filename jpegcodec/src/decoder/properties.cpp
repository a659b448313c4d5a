// The decoder's numbered properties.

#include <algorithm>
#include <bit>

#include "jpegcodec/src/common/properties.h"
#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/index.h"

namespace zev::jpeg {
namespace {

using Decoder = JpgDecContext;
using Property = PropertyOf<Decoder>;

// The context keeps the field as int32_t, and Value sets the width the host receives, so the same
// getter can serve 4-byte and 8-byte properties. No setter is given.
template <typename Value, int32_t Decoder::*kField>
constexpr Property field(int64_t id) {
  return {id, sizeof(Value),
          [](Decoder& decoder, void* value) { return store<Value>(value, decoder.*kField); }};
}

template <int32_t Decoder::*kWidth, int32_t Decoder::*kHeight, int kUnit = 1>
int getPair(Decoder& decoder, void* value) {
  return store(value, JpgSizeValue{kUnit * decoder.*kWidth, kUnit * decoder.*kHeight});
}

// The host sees the divisor and not the shift: a shift of 3 is reported as 8.
int getScale(Decoder& decoder, void* value) {
  return store(value, int64_t{1} << decoder.scaleShift);
}

int setScale(Decoder& decoder, const void* value) {
  const auto divisor = load<uint64_t>(value);
  // Zero has no single bit set, so it is refused here, and a negative number loads as a huge
  // unsigned one that exceeds the limit. For the divisors that remain, the count of trailing zeros
  // is the exact shift: 4 gives 2.
  if (divisor > kBlockSide || !std::has_single_bit(divisor)) return JPG_ERR_PARAM;
  const int shift = std::countr_zero(divisor);
  // The planes of the rows being decoded are sized for the scale in force.
  if (decoder.coding) return shift == decoder.scaleShift ? JPG_OK : JPG_ERR_UNSUPPORTED;
  decoder.scaleShift = shift;
  // Shift 2 gives a limit of 4, the last zigzag index of the 2x2 corner. JpgScanHufInit() copies
  // the limit from this reader into the reader of a scan.
  decoder.reader->storeLimit = jpg_scalese_tbl[decoder.scaleShift];
  return JpgDecSetDeQuantScale(&decoder, -1);
}

// Reading this property also updates the context, because getPair() takes its numbers from fields.
// The shift rounds down, so 1001 becomes 125 at shift 3, and a side of 5 would become 0 without
// the lower bound of 1.
int getScaledSize(Decoder& decoder, void* value) {
  decoder.scaledWidth = std::max(1, decoder.width >> decoder.scaleShift);
  decoder.scaledHeight = std::max(1, decoder.height >> decoder.scaleShift);
  return getPair<&Decoder::scaledWidth, &Decoder::scaledHeight>(decoder, value);
}

// How many times coarser the second component is sampled than the largest factors: 2 over 1 gives
// 2. An image with one component, or a factor of 0, reports 0 and avoids the division.
int getChromaFactors(Decoder& decoder, void* value) {
  const auto ratio = [&](int largest, int factor) {
    return decoder.componentCount > 1 && factor > 0 ? largest / factor : 0;
  };
  const JpgCompInfo& chroma = *decoder.components[1];
  return store(value, JpgSizeValue{ratio(decoder.maxH, chroma.h), ratio(decoder.maxV, chroma.v)});
}

int setProgress(Decoder& decoder, const void* value) {
  decoder.progress = load<JpgProgressValue>(value);
  return JPG_OK;
}

int completeIndex(Decoder& decoder, void* /*value*/) { return buildIndex(decoder); }

int getIndex(Decoder& decoder, void* value) { return lendIndex(decoder, value); }

int setIndex(Decoder& decoder, const void* value) {
  const auto index = load<JpgIndexValue>(value);
  return JpgDecSetIndexInfo(&decoder, &index);
}

int setIndexBudget(Decoder& decoder, const void* value) {
  return JpgDecSetIndexByMemorySize(&decoder, load<int32_t>(value));
}

// Each scan's reader holds its own stream pointer, so all of them change together. Buffered bytes
// and recorded positions stay as they are, so the new stream must hold the same data at the same
// offsets.
int setStream(Decoder& decoder, const void* value) {
  void* const stream = load<void*>(value);
  decoder.reader->stream = stream;
  for (JpgScanInfo* scan = decoder.scans; scan; scan = scan->next) scan->reader->stream = stream;
  return JPG_OK;
}

constexpr int64_t kPair = sizeof(JpgSizeValue);

constexpr Property kProperties[] = {
    {JPG_DEC_PROP_SIZE, kPair, getPair<&Decoder::width, &Decoder::height>},
    field<int64_t, &Decoder::precision>(JPG_DEC_PROP_PRECISION),
    {JPG_DEC_PROP_SCALE, sizeof(int64_t), getScale, setScale},
    field<int64_t, &Decoder::componentCount>(JPG_DEC_PROP_COMPONENTS),
    {JPG_DEC_PROP_PROGRESS, sizeof(JpgProgressValue), nullptr, setProgress},
    {JPG_DEC_PROP_SCALED_SIZE, kPair, getScaledSize},
    {JPG_DEC_PROP_MCU_COUNT, kPair, getPair<&Decoder::mcusPerRow, &Decoder::mcuRows>},
    {JPG_DEC_PROP_MCU_SIZE, kPair, getPair<&Decoder::maxH, &Decoder::maxV, kBlockSide>},
    field<int64_t, &Decoder::blocksPerMcu>(JPG_DEC_PROP_BLOCKS_PER_MCU),
    field<int32_t, &Decoder::subsampling>(JPG_DEC_PROP_SUBSAMPLING),
    {JPG_DEC_PROP_CHROMA_FACTORS, kPair, getChromaFactors},
    {JPG_DEC_PROP_BUILD_INDEX, kAnySize, completeIndex},
    field<int32_t, &Decoder::mode>(JPG_DEC_PROP_MODE),
    field<int32_t, &Decoder::isRgb>(JPG_DEC_PROP_IS_RGB),
    {JPG_DEC_PROP_INDEX, sizeof(JpgIndexValue), getIndex, setIndex},
    {JPG_DEC_PROP_STREAM, sizeof(void*), nullptr, setStream},
    {JPG_DEC_PROP_INDEX_BUDGET, sizeof(int64_t), nullptr, setIndexBudget},
};

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

// The last zigzag indices of a block's 8x8, 4x4, 2x2 and 1x1 corners.
const int32_t jpg_scalese_tbl[4] = {63, 24, 4, 0};

int JpegDecoderGetProp(JpgDecContext* decoder, int64_t id, void* value, int64_t size) {
  return accessProperty<&Property::get>(kProperties, decoder, id, value, size);
}

int JpegDecoderSetProp(JpgDecContext* decoder, int64_t id, const void* value, int64_t size) {
  return accessProperty<&Property::set>(kProperties, decoder, id, value, size);
}
