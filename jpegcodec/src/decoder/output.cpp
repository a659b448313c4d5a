/*
 * Writes decoded blocks into the host's buffers, either as raw coefficients or as samples.
 * JpgDecSetReadProp checks a request and binds plane pointers and pitches to the components, and
 * this must happen before any block is output. The sample functions then work out a block's
 * address from its MCU place, its component and the scale, and run the inverse transform for that
 * scale directly on the plane. Blocks that cross the image edge are rendered into the decoder's
 * scratch block first, so only their visible part reaches the host.
 */
#include "jpegcodec/src/decoder/output.h"

#include <algorithm>

#include "jpegcodec/src/common/idct.h"
#include "jpegcodec/src/decoder/geometry.h"

namespace zev::jpeg {
namespace {

// The middle of the sample range, which is what a block with no coefficients would give.
constexpr uint8_t kGrey = 128;
constexpr int kPrefetchDistance = 128;

/// By subsampling code.
constexpr int kOutputLayouts[] = {JPG_FMT_YUV420P, JPG_FMT_YUV422P, JPG_FMT_YUV440P,
                                  JPG_FMT_YUV444P, JPG_FMT_GRAY,    JPG_FMT_YUV_OTHER};

/// Where a block's samples go.
struct Target {
  uint8_t* samples;
  // Distance between neighbouring samples of a row, above 1 where components are interleaved.
  int step;
  int pitch;
  // Each row is also written a second time, half a pitch below.
  bool doubled;
};

/// The top left sample of block `i` of the MCU at `place`, at full scale.
JpgBlockOffset originOf(const JpgDecContext& decoder, McuPlace place, int i) {
  // With h = 2, MCU column 3 and a block offset of 8, x is 8 + 8 * 2 * 3 = 56.
  const JpgCompInfo& component = *decoder.blockComponents[i];
  return {decoder.blockOffsets[i].x + kBlockSide * component.h * place.column,
          decoder.blockOffsets[i].y + kBlockSide * component.v * place.row};
}

Target targetOf(const JpgDecContext& decoder, McuPlace place, int i) {
  const JpgCompInfo& component = *decoder.blockComponents[i];
  const auto [x, y] = originOf(decoder, place, i);
  const int step = decoder.sampleSteps[decoder.outputLayout][component.index];
  // Coordinates are scaled down before step applies: x = 56 at scaleShift 1 with step 2 gives 28 *
  // 2 = 56 bytes.
  const ptrdiff_t offset =
      ptrdiff_t{y >> decoder.scaleShift} * component.pitch + step * (x >> decoder.scaleShift);
  return {component.output + offset, step, component.pitch, component.rowDoubling != 0};
}

void render(const JpgDecContext& decoder, const Target& target, int i, int16_t* block, int last) {
  if (!block) {
    decoder.functions.greyFill(target.samples, target.step, target.pitch, decoder.scaleShift);
    return;
  }
  decoder.functions.idct[decoder.scaleShift](target.samples, block, target.step, target.pitch,
                                             decoder.blockComponents[i]->multipliers,
                                             target.doubled, last, nullptr);
}

// All components share plane 0, since the coefficients of an MCU lie together; outputCoefficients
// reads the binding of component 0.
int bindCoefficients(JpgDecContext& decoder, const JpgPlaneBuffers& buffers) {
  for (JpgCompInfo* component : componentsOf(decoder)) {
    component->output = buffers.planes[0];
    component->pitch = buffers.pitches[0];
  }
  return buffers.planes[0] ? JPG_OK : JPG_ERR_PARAM;
}

}  // namespace

int bindPlanes(JpgDecContext& decoder, uint8_t* const* planes, const int32_t* pitches) {
  decoder.outputLayout = kOutputLayouts[decoder.subsampling];
  for (JpgCompInfo* component : componentsOf(decoder)) {
    component->output = planes[component->index];
    component->pitch = pitches[component->index];
    // A missing plane is accepted for a component whose sampling factors multiply to 0.
    if (!component->output && component->h * component->v > 0) return JPG_ERR_PARAM;
  }
  return JPG_OK;
}

void outputCoefficients(const JpgDecContext& decoder, McuPlace place, int first, int count,
                        const int16_t* blocks) {
  const JpgCompInfo& component = *decoder.components[0];
  // Counted in coefficients, pitch included, and turned into bytes below. Column 2 with 6 blocks
  // per MCU and first = 4 gives (12 + 4) * 64 = 1024.
  const ptrdiff_t offset = ptrdiff_t{place.row} * component.pitch +
                           (ptrdiff_t{place.column} * decoder.blocksPerMcu + first) * kBlockSize;
  constexpr int kValueSize = sizeof *blocks;
  JpgMemCopy(component.output + offset * kValueSize, blocks, count * kBlockSize * kValueSize);
}

void outputSamples(JpgDecContext& decoder, McuPlace place, int i, int16_t* block, int last) {
  const Target target = targetOf(decoder, place, i);
  // Eight blocks share a cache line in each of eight rows, so each asks for one line further right.
  const ptrdiff_t row = originOf(decoder, place, i).x / kBlockSide % kBlockSide;
  // At reduced scale a block is narrower and has fewer rows, so this pattern would not fit.
  if (decoder.scaleShift == 0) {
    __builtin_prefetch(target.samples + row * target.pitch + kPrefetchDistance, 1);
  }
  render(decoder, target, i, block, last);
}

void outputVisibleSamples(JpgDecContext& decoder, McuPlace place, int i, int16_t* block, int last) {
  const JpgCompInfo& component = *decoder.blockComponents[i];
  // The edge test needs the position in the image, whereas place is the position in the host's
  // buffers; the two differ when output starts partway.
  const auto [x, y] = originOf(decoder, {decoder.mcuColumn, decoder.mcuRow}, i);
  const BlockEdge edge = classifyBlock(x, y, component.width, component.height);
  if (edge == BlockEdge::kOutside) return;
  if (edge == BlockEdge::kInside) return outputSamples(decoder, place, i, block, last);

  const int divisor = 1 << decoder.scaleShift, side = kBlockSide / divisor;
  render(decoder, {decoder.sampleScratch, 1, side, false}, i, block, last);
  const Target target = targetOf(decoder, place, i);
  // At half scale, a width of 21 and x = 16 leave 5 pixels, so 3 of the 4 columns are copied.
  const int columns = std::min(side, divideRoundingUp(component.width - x, divisor));
  const int rows = std::min(side, divideRoundingUp(component.height - y, divisor));
  for (ptrdiff_t row = 0; row < rows; ++row) {
    for (ptrdiff_t column = 0; column < columns; ++column) {
      uint8_t* const sample = target.samples + row * target.pitch + column * target.step;
      *sample = decoder.sampleScratch[row * side + column];
      if (target.doubled) sample[target.pitch / 2] = *sample;
    }
  }
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

void JpgDecStuff(uint8_t* target, int32_t step, int32_t pitch, uint32_t scaleShift) {
  // A scaleShift beyond one eighth gives a side of 0, so nothing is written; one eighth itself
  // gives a single sample.
  const int side = scaleShift > kEighthScale ? 0 : kBlockSide >> scaleShift;
  for (ptrdiff_t row = 0; row < side; ++row) {
    for (ptrdiff_t column = 0; column < side; ++column) target[row * pitch + column * step] = kGrey;
  }
}

int JpgDecSetReadProp(JpgDecContext* decoder, const JpgReadProp* request) {
  if (decoder->coding) return JPG_ERR_UNSUPPORTED;
  // The count restarts even if the request is refused below.
  decoder->rowsDelivered = 0;
  if (request->mode == JPG_LAYER_STREAM) return JPG_OK;
  if (request->mode != JPG_LAYER_COEFFICIENTS && request->mode != JPG_LAYER_YCBCR) {
    return JPG_ERR_UNSUPPORTED;
  }
  // The pointer has this type only in the two modes that get this far, so the mode is checked
  // first.
  const auto* const buffers = static_cast<const JpgPlaneBuffers*>(request->buffers);
  if (!buffers || !buffers->planes || !buffers->pitches) return JPG_ERR_PARAM;
  if (request->mode == JPG_LAYER_COEFFICIENTS) return bindCoefficients(*decoder, *buffers);
  return bindPlanes(*decoder, buffers->planes, buffers->pitches);
}
