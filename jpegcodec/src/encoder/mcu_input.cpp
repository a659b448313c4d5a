// Codes one MCU from each kind of input.

#include <algorithm>

#include "jpegcodec/src/decoder/reader.h"
#include "jpegcodec/src/decoder/sequential_blocks.h"
#include "jpegcodec/src/encoder/bit_writer.h"
#include "jpegcodec/src/encoder/entropy_kernels.h"
#include "jpegcodec/src/encoder/fdct_kernels.h"
#include "jpegcodec/src/encoder/geometry.h"
#include "jpegcodec/src/encoder/side_records.h"

namespace zev::jpeg {
namespace {

// Codes one MCU at a time from planar or packed samples, RGB, ready-made coefficients or the MCUs
// of a decoder. An MCU is first counted towards the restart interval, then its quantised blocks
// are obtained and entropy coded. Samples that lie inside the planes and feed no preview are
// transformed and coded as a batch; the others go block by block through padding, transform,
// coding and preview. Coefficients and decoded MCUs skip the transform.
constexpr uint8_t kGrey = 128;

// Runs once per MCU, before its first bit. With an interval of 4 the restart comes just before the
// fifth MCU, so none follows the last MCU of an image. The restart function has to refill the
// counter, which is decremented right after it.
void countRestart(JpgEncContext& encoder) {
  JpgHufWriter& writer = *encoder.writer;
  if (writer.restartInterval == 0) return;
  if (writer.mcusToRestart == 0) writer.restart(&encoder);
  --writer.mcusToRestart;
}

/// Gives the DC coefficient the parity of the quality class.
void markQuality(const JpgEncContext& encoder, int16_t* block) {
  // Clears the lowest bit, then adds the class. With class 1, 6 becomes 7 and -3 stays -3, as -3 &
  // ~1 is -4; with class 0, 7 becomes 6.
  block[0] = static_cast<int16_t>((block[0] & ~1) + encoder.qualityClass);
}

int codeBlock(JpgEncContext& encoder, const int16_t* block, JpgEncCompInfo& component) {
  const int result = encoder.functions.encodeBlock(encoder.writer, block, &component);
  if (result != JPG_OK) return noteWrite(encoder, result);
  return encoder.attacherOn ? JpgEncMarkFisrtMCU(encoder.writer, block, encoder.attacher) : JPG_OK;
}

/// Codes the first `count` blocks of an MCU.
int codeBlocks(JpgEncContext& encoder, const int16_t* blocks, int count) {
  // The batch coder calls neither functions.encodeBlock nor the attacher, so while capturing the
  // blocks go through codeBlock one by one.
  if (!isCapturing(encoder)) {
    return noteWrite(encoder, encodeBlocks(*encoder.writer, &encoder.commonWords, blocks,
                                           encoder.blockComponents, count));
  }
  for (int i = 0; i < count; ++i) {
    const int result = codeBlock(encoder, blocks + kBlockSize * i, *encoder.blockComponents[i]);
    if (result != JPG_OK) return result;
  }
  return JPG_OK;
}

/// A block of an MCU, and where it lies in its component's plane.
struct PlacedBlock {
  // Positions count samples of the component's own plane. In a component with h = 2, a block at
  // offset 8 in MCU column 3 has x = 8 + 8 * 2 * 3 = 56.
  PlacedBlock(const JpgEncContext& encoder, int block, int column, int row)
      : component(*encoder.blockComponents[block]),
        x(encoder.blockOffsets[block].x + kBlockSide * component.h * column),
        y(encoder.blockOffsets[block].y + kBlockSide * component.v * row),
        step(encoder.sampleSteps[encoder.format][component.index]) {}

  BlockSource source() const {
    // Only x is multiplied by the step, the distance in bytes between neighbouring samples of a
    // component. Widening y first keeps the offset of a late row from overflowing.
    return {component.plane + ptrdiff_t{y} * component.pitch + x * step, step, component.pitch,
            component.reciprocals};
  }

  JpgEncCompInfo& component;
  int x;
  int y;
  int step;
};

/// The block's samples, gathered into `scratch` unless they are all in the plane.
BlockSource paddedSource(const PlacedBlock& block, uint8_t* scratch) {
  const JpgEncCompInfo& component = block.component;
  const BlockEdge edge = classifyBlock(block.x, block.y, component.width, component.height);
  // The common case reads straight from the plane, without a copy.
  if (edge == BlockEdge::kInside) return block.source();
  if (edge == BlockEdge::kOutside) {
    // Mid-grey adds no detail to a block that has no samples of its own.
    std::fill_n(scratch, kBlockSize, kGrey);
  } else {
    const BlockSource source = block.source();
    for (int y = 0; y < kBlockSide; ++y) {
      // Repeats the last row and column. In a plane 100 rows high, a block at y = 96 has rows 0 to
      // 3, and rows 4 to 7 repeat row 3.
      const uint8_t* row =
          source.samples + std::min(y, component.height - 1 - block.y) * source.pitch;
      for (int x = 0; x < kBlockSide; ++x) {
        scratch[kBlockSide * y + x] = row[std::min(x, component.width - 1 - block.x) * source.step];
      }
    }
  }
  // Points into `scratch`, so it holds only until the next block is gathered there.
  return {scratch, 1, kBlockSide, component.reciprocals};
}

void writePreview(JpgEncContext& encoder, const PlacedBlock& block) {
  const JpgEncCompInfo& component = block.component;
  // In continuation mode, rows can go on below the height for which the planes were sized.
  if (!component.preview || encoder.previewShift < 0 || encoder.mcuRow >= encoder.mcuRows) return;
  // With shift 2 a block gives 2 by 2 samples, and one at x = 40 starts at preview column 10.
  const int shift = encoder.previewShift, side = kBlockSide >> shift;
  const int row = block.y >> shift, column = block.x >> shift;
  // A progress hook that changes the scale or the image can leave the rest of a call outside.
  const int rowsNeeded = component.previewRow + ((row + side) << component.previewPitchShift);
  // A block that does not fit is left out of the preview, which does not fail the coding.
  if (rowsNeeded > encoder.previewRoomRows[component.index] ||
      column + side > encoder.previewRoomColumns[component.index]) {
    return;
  }
  const int32_t pitch = component.previewPitch << component.previewPitchShift;
  // The preview keeps the sample step of the input format, so interleaved components land between
  // one another.
  uint8_t* target = component.preview + ptrdiff_t{row} * pitch + column * block.step;
  encoder.functions.idct[shift](target, encoder.block, block.step, pitch, component.multipliers,
                                component.previewPitchShift, component.lastIndex, nullptr);
}

/// Serves any MCU of samples.
int codeBlockByBlock(JpgEncContext& encoder, int column, int row) {
  for (int i = 0; i < encoder.blocksPerMcu; ++i) {
    const PlacedBlock block(encoder, i, column, row);
    const BlockSource source = paddedSource(block, encoder.edgeSamples);
    // The source goes straight from the planes or from edgeSamples into encoder.block, which each
    // block of the MCU reuses. Coding and the preview must therefore both be done before the next
    // turn.
    encoder.functions.fdct(encoder.block, source.samples, source.step, source.pitch,
                           source.quantiser);
    // Marked before coding, so that the stream and the preview are made from the same
    // coefficients.
    markQuality(encoder, encoder.block);
    if (const int result = codeBlock(encoder, encoder.block, block.component)) return result;
    writePreview(encoder, block);
  }
  return JPG_OK;
}

/// An MCU is read from more rows than the hardware prefetches. Two of each block's are asked for in
/// turn, which covers every cache line ahead.
void prefetchAhead(const BlockSource& source, int column) {
  constexpr int kDistance = 128;
  // Columns 0 to 3 ask for rows 0 and 1, 2 and 3, 4 and 5, 6 and 7, and column 4 starts over. The
  // address may lie past the plane, which a prefetch tolerates because it is only a hint.
  const uint8_t* line = source.samples + (2 * column & 7) * source.pitch + kDistance;
  __builtin_prefetch(line);
  __builtin_prefetch(line + source.pitch);
}

/// The fast way, for an MCU inside the planes that goes into no preview.
int codeAtOnce(JpgEncContext& encoder, int column, int row) {
  BlockSource sources[kMaxMcuBlocks];
  int count = 0;
  do {
    sources[count] = PlacedBlock(encoder, count, column, row).source();
    prefetchAhead(sources[count], column);
  } while (++count < encoder.blocksPerMcu);
  // The batch does not go through functions.fdct, so the rounding has to be chosen from the
  // quality mode here.
  const bool rounds = encoder.qualityMode == JPG_ENC_QUALITY_MODE_ROUNDING;
  alignas(32) int16_t blocks[kMaxMcuBlocks * kBlockSize];
  transformBlocks(sources, count, rounds ? Rounding::kNearest : Rounding::kTowardZero, blocks);
  for (int i = 0; i < count; ++i) markQuality(encoder, blocks + kBlockSize * i);
  return codeBlocks(encoder, blocks, count);
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

// Drops the fraction: a quotient of 2.7 becomes 2 here and 3 in JpgFDCTQ_HQ.
void JpgFDCTQ(int16_t* block, const uint8_t* samples, int32_t step, int32_t pitch,
              const JpgRecipTable* reciprocals) {
  const BlockSource source = {samples, step, pitch, reciprocals};
  transformBlocks(&source, 1, Rounding::kTowardZero, block);
}

void JpgFDCTQ_HQ(int16_t* block, const uint8_t* samples, int32_t step, int32_t pitch,
                 const JpgRecipTable* reciprocals) {
  const BlockSource source = {samples, step, pitch, reciprocals};
  transformBlocks(&source, 1, Rounding::kNearest, block);
}

// A batch of one block, coded without the table of common words that codeBlocks passes.
int JpgEncBlock(JpgHufWriter* writer, const int16_t* block, JpgEncCompInfo* component) {
  return encodeBlocks(*writer, nullptr, block, &component, 1);
}

int JpgEncYCbCrMCU(JpgEncContext* encoder, int32_t column, int32_t row) {
  // The restart is counted here for edge and RGB MCUs too, so edgeMcu must not count it again.
  countRestart(*encoder);
  const JpgEncCompInfo& luma = *encoder->components[0];
  // The whole MCU has to fit. With MCUs 16 wide and a width of 100, column 5 ends at 96 and
  // passes, while column 6 would end at 112 and goes to the edge function.
  if ((column + 1) * mcuWidth(*encoder) > luma.width ||
      (row + 1) * mcuHeight(*encoder) > luma.height) {
    return encoder->functions.edgeMcu(encoder, column, row);
  }
  // A preview needs each block in encoder.block, which codeAtOnce does not fill.
  return luma.preview ? codeBlockByBlock(*encoder, column, row) : codeAtOnce(*encoder, column, row);
}

int JpgEncYCbCrLastMCU(JpgEncContext* encoder, int32_t column, int32_t row) {
  return codeBlockByBlock(*encoder, column, row);
}

int JpgEncRGBMCU(JpgEncContext* encoder, int32_t column, int32_t row) {
  // The converted samples replace the planes and hold just this MCU, hence column and row 0 in the
  // next call.
  encoder->functions.convertRgb(encoder, column, row);
  return JpgEncYCbCrMCU(encoder, 0, 0);
}

int JpgEncCoefMCU(JpgEncContext* encoder, int32_t column, int32_t row) {
  countRestart(*encoder);
  const JpgEncCompInfo& first = *encoder->components[0];
  // The first plane holds the blocks of all components in coding order. Its pitch counts
  // coefficients, not bytes, because of the cast: with 6 blocks an MCU, column 2 starts 2 * 6 * 64
  // = 768 coefficients into the row.
  const int16_t* blocks = reinterpret_cast<const int16_t*>(first.plane) +
                          ptrdiff_t{row} * first.pitch +
                          column * encoder->blocksPerMcu * kBlockSize;
  return codeBlocks(*encoder, blocks, encoder->blocksPerMcu);
}

// The place is ignored, since the source hands out its MCUs in its own order.
int JpgEncStreamMCU(JpgEncContext* encoder, int32_t /*column*/, int32_t /*row*/) {
  countRestart(*encoder);
  JpgDecContext& source = *encoder->source;
  if (const int result = beginMcu(source, *source.reader)) return result;
  DecodedMcu mcu;
  const int decoded = decodeMcu(source, source.reader->storeLimit, mcu);
  // If decoding breaks off inside the MCU, the blocks completed before that are still coded.
  const int coded = codeBlocks(*encoder, reinterpret_cast<const int16_t*>(mcu.blocks),
                               decoded == JPG_OK ? encoder->blocksPerMcu : mcu.complete);
  // A write failure takes precedence over a decoding failure.
  return coded != JPG_OK ? coded : decoded;
}
