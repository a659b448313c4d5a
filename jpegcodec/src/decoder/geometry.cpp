/*
 * Turns the sampling factors and the image size into the layout that decoding follows: the MCU
 * grid, the size of each component and the list of blocks in an MCU. JpgDecSetFrameInfo() must
 * succeed first, since JpgDecSetScanInfo() divides by the largest factors that it finds. The scan
 * setup then rewrites the decoder's block list and counters for each scan. Outside baseline mode
 * it also appends a scan record with its own reader and component copies, which lasts until
 * releaseScans().
 */
#include "jpegcodec/src/decoder/geometry.h"

#include <algorithm>
#include <utility>

#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/src/decoder/reader.h"

namespace zev::jpeg {
namespace {

constexpr int kScanWindowSize = 512;

// The first component must have the largest factors, and both chroma components must share factors
// that divide them: luma 3x1 with chroma 2x1 is refused. The tests for positive factors come
// before the remainders, which would otherwise divide by zero.
bool isSamplingSupported(const JpgDecContext& decoder) {
  const JpgCompInfo& luma = *decoder.components[0];
  if (decoder.blocksPerMcu > JPG_DEC_MAX_BLOCKS_PER_MCU) return false;
  if (luma.h < 1 || luma.v < 1 || luma.h != decoder.maxH || luma.v != decoder.maxV) return false;
  if (decoder.componentCount < 3) return true;
  const JpgCompInfo &cb = *decoder.components[1], &cr = *decoder.components[2];
  return cb.h == cr.h && cb.v == cr.v && cb.h > 0 && cb.v > 0 && luma.h % cb.h == 0 &&
         luma.v % cb.v == 0;
}

int subsamplingOf(const JpgDecContext& decoder) {
  if (decoder.componentCount == 1) return JPG_SAMPLING_GRAY;
  // Also keeps the index below within the table, whose last entry is 3 * 2 + 2 = 8.
  if (decoder.maxH > 2 || decoder.maxV > 2) return JPG_SAMPLING_OTHER;
  const int code = jpg_yuvsample_tbl[3 * decoder.maxV + decoder.maxH];
  // With 2x2 luma the chroma factors decide. Chroma of 2x1 has the full width and half the height,
  // which is 4:4:0.
  if (code != JPG_SAMPLING_420 || decoder.componentCount != 3) return code;
  const JpgCompInfo& chroma = *decoder.components[1];
  if (chroma.h == 2) return chroma.v == 2 ? JPG_SAMPLING_444 : JPG_SAMPLING_440;
  return chroma.v == 2 ? JPG_SAMPLING_422 : JPG_SAMPLING_420;
}

void sizeComponent(const JpgDecContext& decoder, JpgCompInfo& component, int imageHeight) {
  // Rounds up, so a width of 101 at half resolution gives 51 samples.
  component.width = divideRoundingUp(decoder.width * component.h, decoder.maxH);
  component.height = divideRoundingUp(imageHeight * component.v, decoder.maxV);
}

/// Writes the block list of an MCU into a scan or a decoder, and gives its length.
template <typename List>
int listBlocks(Components components, List& list) {
  // A scan of one component has one block per MCU, whatever its factors. Luma of a 4:2:0 image
  // gives 1 block alone, but 4 of the 6 when interleaved. The result is also kept in the
  // components, so each call replaces what an earlier one set there.
  const bool interleaved = components.size() > 1;
  int count = 0;
  for (JpgCompInfo* component : components) {
    component->blocksAcross = interleaved ? component->h : 1;
    component->blocksDown = interleaved ? component->v : 1;
    for (int row = 0; row < component->blocksDown; ++row) {
      for (int column = 0; column < component->blocksAcross; ++column, ++count) {
        list.blockComponents[count] = component;
        list.blockOffsets[count] = {kBlockSide * column, kBlockSide * row};
      }
    }
  }
  return count;
}

JpgDecBlockFunc* blockDecoderOf(const JpgDecContext& decoder) {
  // A progressive scan is chosen by its header: a start of 0 means DC, and a nonzero approxHigh
  // means that an earlier scan is refined. The main reader must therefore still hold the header of
  // this scan.
  if (!decoder.progressiveFrame) return decoder.functions.decodeBlock;
  const bool refines = decoder.reader->approxHigh != 0;
  if (decoder.reader->spectralStart == 0) return refines ? JpgDecBlockDCRefine : JpgDecBlockDCFirst;
  return refines ? JpgDecBlockACRefine : JpgDecBlockACFirst;
}

/// Gives the scan a reader that stands where the main one does, with the tables as they are now.
int openScanReader(JpgDecContext& decoder, JpgScanInfo& scan) {
  scan.reader = createReader(decoder.hooks, kScanWindowSize);
  if (!scan.reader) return JPG_ERR_NOMEM;
  scan.reader->scanStart = bitPosition(*decoder.reader);
  std::copy_n(decoder.reader->dcTables, kTableCount, scan.reader->dcTables);
  std::copy_n(decoder.reader->acTables, kTableCount, scan.reader->acTables);
  return JpgScanHufInit(scan.reader, &decoder);
}

int appendScan(JpgDecContext& decoder) {
  auto* const scan = allocateZeroed<JpgScanInfo>(decoder.hooks);
  if (!scan) return JPG_ERR_NOMEM;
  (decoder.scans ? decoder.currentScan->next : decoder.scans) = scan;
  // The scan is linked before the steps that can fail, so that releaseScans() also finds one that
  // is half built. Its memory is zeroed, and releasing null does nothing.
  decoder.currentScan = scan;
  if (const int result = openScanReader(decoder, *scan)) return result;

  // One block holds the copies of all components, so releaseScans() releases only components[0].
  auto* copy = allocate<JpgCompInfo>(decoder.hooks, decoder.scanComponentCount);
  if (!copy) return JPG_ERR_NOMEM;
  for (const JpgCompInfo* component : scanComponentsOf(decoder)) {
    *copy = *component;
    scan->components[scan->componentCount++] = copy++;
  }
  // Lists the copies and not the decoder's components, which the next scan setup changes.
  scan->blocksPerMcu = listBlocks(componentsOf(*scan), *scan);
  scan->decodeBlock = blockDecoderOf(decoder);
  scan->mcusPerRow = decoder.scanMcusPerRow;
  scan->mcuRows = decoder.scanMcuRows;
  scan->fullColumns = decoder.scanFullColumns;
  scan->fullRows = decoder.scanFullRows;
  // Where the scan's blocks begin in an MCU of the frame: 5 for a scan of Cr alone in a 4:2:0
  // image.
  scan->firstBlock = scan->components[0]->firstBlock;
  scan->mcuCount = scan->mcuRows * scan->mcusPerRow;
  return JPG_OK;
}

}  // namespace

void releaseScans(const JpgHooks& hooks, JpgScanInfo* scan) {
  while (scan) {
    release(hooks, scan->components[0]);
    releaseReader(hooks, scan->reader);
    // Reads `next` before the scan that holds it is released.
    release(hooks, std::exchange(scan, scan->next));
  }
}

// Replaces the list of the last scan by that of the whole frame, but leaves blocksPerScanMcu as it
// was.
void listFrameBlocks(JpgDecContext& decoder) { listBlocks(componentsOf(decoder), decoder); }

void setOutputHeight(JpgDecContext& decoder, int height) {
  for (JpgCompInfo* component : componentsOf(decoder)) sizeComponent(decoder, *component, height);
  // Rows from here on take the edge path. A height of 100 with maxV 2 gives 6 full rows of 16.
  decoder.scanFullRows = height / (kBlockSide * decoder.maxV);
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

// Indexed by 3 * maxV + maxH. The entries of 6 belong to a factor of 0, which
// isSamplingSupported() has refused before the lookup.
const int32_t jpg_yuvsample_tbl[9] = {
    6, 6, 6, 6, JPG_SAMPLING_444, JPG_SAMPLING_422, 6, JPG_SAMPLING_440, JPG_SAMPLING_420};

int JpgDecSetFrameInfo(JpgDecContext* decoder) {
  // A lone component has nothing to be subsampled against. Factors of 2x2 would otherwise make its
  // MCU four blocks.
  if (decoder->componentCount == 1) decoder->components[0]->h = decoder->components[0]->v = 1;
  decoder->maxH = decoder->maxV = decoder->blocksPerMcu = 0;
  for (JpgCompInfo* component : componentsOf(*decoder)) {
    decoder->maxH = std::max(decoder->maxH, component->h);
    decoder->maxV = std::max(decoder->maxV, component->v);
    component->multipliers = decoder->multipliers[component->quantId];
    // The sum so far is where this component begins: 0, 4 and 5 for 4:2:0, with 6 blocks in total.
    component->firstBlock = decoder->blocksPerMcu;
    decoder->blocksPerMcu += component->h * component->v;
  }
  decoder->mcuMode = JPG_LAYER_YCBCR;
  if (!isSamplingSupported(*decoder)) return JPG_ERR_UNSUPPORTED;

  decoder->subsampling = subsamplingOf(*decoder);
  decoder->mcusPerRow = divideRoundingUp(decoder->width, kBlockSide * decoder->maxH);
  decoder->mcuRows = divideRoundingUp(decoder->height, kBlockSide * decoder->maxV);
  return JPG_OK;
}

int JpgDecSetScanInfo(JpgDecContext* decoder) {
  // Must come first, as the loop below reads the blocksAcross and blocksDown that it sets.
  decoder->blocksPerScanMcu = listBlocks(scanComponentsOf(*decoder), *decoder);
  decoder->scanMaxV = 1;
  int width = 0, height = 0, across = 1, down = 1;
  for (JpgCompInfo* component : scanComponentsOf(*decoder)) {
    sizeComponent(*decoder, *component, decoder->height);
    decoder->scanMaxV = std::max(decoder->scanMaxV, component->v);
    width = std::max(width, component->width);
    height = std::max(height, component->height);
    across = std::max(across, component->blocksAcross);
    down = std::max(down, component->blocksDown);
  }
  decoder->scanMcuHeight = kBlockSide * down;
  decoder->mcuColumn = decoder->mcuRow = 0;
  // Rounds down to count the MCUs that lie wholly inside, while scanMcusPerRow rounds up to count
  // all. Luma 100 wide gives 12 and 13 when alone, but 6 and 7 when interleaved at 2x2.
  decoder->scanFullColumns = width / (kBlockSide * across);
  decoder->scanFullRows = height / decoder->scanMcuHeight;
  decoder->scanMcusPerRow = divideRoundingUp(width, kBlockSide * across);
  decoder->scanMcuRows = divideRoundingUp(height, decoder->scanMcuHeight);
  return decoder->mode == JPG_DEC_MODE_BASELINE ? JPG_OK : appendScan(*decoder);
}
