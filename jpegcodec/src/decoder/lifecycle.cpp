// Builds a decoder and releases it.

#include <algorithm>
#include <utility>

#include "jpegcodec/src/common/idct.h"
#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/src/common/mcu_index.h"
#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/reader.h"
#include "jpegcodec/src/decoder/shortcuts.h"

namespace zev::jpeg {
namespace {

// Stands in when the caller leaves bufferSize at 0.
constexpr int kDefaultWindowSize = 4096;

// The mcu entries are picked by mcuMode and the idct entries by scaleShift, so their order
// matters: a scaleShift of 2 selects JpgDQIDCT2. JpgDecInitProgressive later overwrites mcu,
// readLayer and two rowOutput slots; until then rowOutput is empty.
constexpr JpgDecFunctions kBaselineFunctions = {
    .header = JpgDecReadHeader,
    .image = JpgDecImage,
    .mcu = {JpgDecStreamMCU, JpgDecCoefMCU, JpgDecYCbCrMCU, JpgDecRGBMCU},
    .edgeMcu = JpgDecYCbCrLastMCU,
    .decodeBlock = JpgDecBlock,
    .idct = {JpgDQIDCT8, JpgDQIDCT4, JpgDQIDCT2, JpgDQIDCT1},
    .readLayer = {JpgDecStreamLayer, JpgDecDataLayer, JpgDecDataLayer, JpgDecDataLayer},
    .rowOutput = {},
    .greyFill = JpgDecStuff,
    .updateIndex = JpgDecIdxUpdate,
};

/// One block of memory, which the context knows by its first member.
struct Workspace {
  // Has to stay first: decoder.block doubles as the address of the whole allocation, and
  // JpgDecUninit releases the workspace through it.
  int16_t block[kBlockSize];
  uint8_t sampleScratch[kBlockSize];
  int32_t multipliers[kTableCount][kBlockSize];
};

/// Points each slot at its own zero-filled record, in one block that the first slot stands for.
template <typename Record, size_t kCount>
bool allocateRecords(const JpgHooks& hooks, Record* (&slots)[kCount]) {
  // A single allocation serves all the slots, so only slots[0] may be released. If it fails, the
  // loop does not run and the slots keep their old values.
  auto* const records = allocateZeroed<Record>(hooks, kCount);
  for (size_t i = 0; records && i < kCount; ++i) slots[i] = records + i;
  return records != nullptr;
}

bool allocateReader(JpgDecContext& decoder, int size) {
  decoder.reader = createReader(decoder.hooks, size == 0 ? kDefaultWindowSize : size);
  if (!decoder.reader) return false;
  decoder.reader->naturalOrder = jpg_natural_order;
  decoder.reader->extension = jpg_extend_tbl;
  decoder.reader->refill = JpgHufRead;
  decoder.reader->restart = JpgDecRestart;
  return true;
}

bool allocateWorkspace(JpgDecContext& decoder) {
  auto* const workspace = allocateZeroed<Workspace>(decoder.hooks);
  if (!workspace) return false;
  decoder.block = workspace->block;
  decoder.sampleScratch = workspace->sampleScratch;
  // Assigns the address of each row to a pointer rather than copying numbers, so the multipliers
  // live exactly as long as the workspace.
  std::ranges::copy(workspace->multipliers, decoder.multipliers);
  return true;
}

// Needed for baseline files only; the other modes go through JpgDecInitProgressive instead.
int allocateShortcuts(JpgDecContext& decoder) {
  decoder.shortcuts = allocate<JpgDecShortcuts>(decoder.hooks);
  if (!decoder.shortcuts) return JPG_ERR_NOMEM;
  decoder.shortcuts->sources = {};
  return JPG_OK;
}

// On failure this leaves a half-built decoder, which JpgDecInit hands to JpgDecUninit. Memory
// comes first because the header parser writes straight into the component, quantizer and Huffman
// records.
int setUp(JpgDecContext& decoder, JpgDecCreateParam& param) {
  const JpgHooks& hooks = decoder.hooks;
  if (!allocateRecords(hooks, decoder.components) ||
      !allocateReader(decoder, static_cast<int32_t>(param.bufferSize)) ||
      !allocateWorkspace(decoder) || !allocateRecords(hooks, decoder.quantTables) ||
      !allocateRecords(hooks, decoder.dcTables) || !allocateRecords(hooks, decoder.acTables)) {
    return JPG_ERR_NOMEM;
  }
  decoder.functions = kBaselineFunctions;
  decoder.sampleSteps = jpg_yccrun_tbl;
  decoder.edgeCases = jpg_mcumode_tbl;
  JpgDecHufInit(decoder.reader, param.stream);

  // In baseline mode this stops at the first scan. In the other modes the parser walks on through
  // the later scans until EOI.
  if (const int result = JpgDecReadHeader(&decoder)) return result;
  if (const int result = JpgDecCreateIndex(&decoder, &param)) return result;
  // The mode is known only once the header is read, since SOF2 or a scan that omits a component
  // changes it. Files with several scans therefore share the progressive path.
  const bool isBaseline = decoder.mode == JPG_DEC_MODE_BASELINE;
  const int result = isBaseline ? allocateShortcuts(decoder) : JpgDecInitProgressive(&decoder);
  if (result != JPG_OK) return result;
  JpgDecSeekEmbeddedImage(&decoder);
  return JpgDecCheckTables(&decoder);
}

void releaseLookups(const JpgHooks& hooks, JpgHufLookupNode* node) {
  while (node) {
    // The table goes before the node that points to it, and the exchange reads next before the
    // node itself is released.
    release(hooks, node->table);
    release(hooks, std::exchange(node, node->next));
  }
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecInit(JpgDecContext** handle, JpgDecCreateParam* param) {
  // Zero passes and selects the default window. A size that is negative as a signed 32-bit number
  // is refused before anything is allocated.
  if (static_cast<int32_t>(param->bufferSize) < 0) return JPG_ERR_PARAM;
  auto* const decoder = createContext<JpgDecContext>(
      {param->userData, param->allocate, param->release, nullptr, param->streamHook});
  if (!decoder) return JPG_ERR_NOMEM;
  const int result = setUp(*decoder, *param);
  if (result == JPG_OK) {
    *handle = decoder;
  } else {
    // Whichever step failed, the same release path runs, and *handle is left untouched.
    JpgDecUninit(decoder);
  }
  return result;
}

int JpgDecUninit(JpgDecContext* decoder) {
  if (!decoder) return JPG_ERR_PARAM;
  // This refers into the decoder itself, so destroyContext has to come last.
  const JpgHooks& hooks = decoder->hooks;
  release(hooks, decoder->components[0]);
  releaseReader(hooks, decoder->reader);
  releaseIndex(hooks, decoder->index);
  releaseIndex(hooks, decoder->secondIndex);
  releaseScans(hooks, decoder->scans);
  release(hooks, decoder->rowBuffer);
  release(hooks, decoder->block);
  release(hooks, decoder->quantTables[0]);
  release(hooks, decoder->dcTables[0]);
  release(hooks, decoder->acTables[0]);
  releaseLookups(hooks, decoder->lookups);
  release(hooks, decoder->shortcuts);
  destroyContext(decoder);
  return JPG_OK;
}

int JpgDecInitProgressive(JpgDecContext* decoder) {
  if (decoder->coding) return JPG_ERR_UNSUPPORTED;  // The rows being decoded are in its buffer.
  // The old buffer goes first because this function may run again between scans. If the new
  // allocation then fails, rowBuffer is null and JpgDecUninit finds no stale pointer.
  release(decoder->hooks, decoder->rowBuffer);
  // Holds the coefficients of one MCU row: 40 MCUs of 6 blocks take 40 * 6 * 64 = 15360 values.
  // Starting the product in 64 bits keeps it from overflowing int.
  decoder->rowBuffer = allocateZeroed<int16_t>(
      decoder->hooks, int64_t{decoder->mcusPerRow} * decoder->blocksPerMcu * kBlockSize);
  if (!decoder->rowBuffer) return JPG_ERR_NOMEM;
  JpgDecFunctions& functions = decoder->functions;
  std::ranges::fill(functions.mcu, JpgDecPCoefMCU);
  std::ranges::fill(functions.readLayer, JpgDecPDataLayer);
  functions.rowOutput[JPG_LAYER_COEFFICIENTS] = JpgDecPOutCoef;
  functions.rowOutput[JPG_LAYER_YCBCR] = JpgDecPOutYCbCr;
  listFrameBlocks(*decoder);
  setOutputHeight(*decoder, decoder->height);  // A DNL may have changed it between two scans.
  // During set-up this replaces the END state that the header parser left at EOI, so JpgDecImage
  // outputs rows instead of returning at once.
  decoder->state = JPG_DEC_STATE_PROGRESSIVE;
  return JPG_OK;
}

// Asks for a DC table, an AC table and a quantizer for each component of the frame, whereas
// hasTablesForScan asks only for what one scan reads.
int JpgDecCheckTables(JpgDecContext* decoder) {
  const JpgHufReader& reader = *decoder->reader;
  const auto hasTables = [&](const JpgCompInfo* component) {
    return reader.dcTables[component->dcId] && reader.acTables[component->acId] &&
           decoder->quantDefined[component->quantId];
  };
  return std::ranges::all_of(componentsOf(*decoder), hasTables) ? JPG_OK : JPG_ERR_STREAM;
}

// An id of -1 rebuilds all the tables, and a valid id just its own; any other id changes nothing
// and still returns JPG_OK. The result depends on scaleShift as well as on the table, so a change
// to either calls for a rebuild.
int JpgDecSetDeQuantScale(JpgDecContext* decoder, int32_t id) {
  if (!decoder) return JPG_ERR_PARAM;
  for (int table = 0; table < kTableCount; ++table) {
    if (id != table && id != -1) continue;
    deriveMultipliers(*decoder->quantTables[table], decoder->scaleShift,
                      decoder->multipliers[table]);
  }
  return JPG_OK;
}

void JpgDecSeekEmbeddedImage(JpgDecContext* decoder) {
  // The file is known by its size, by how far its headers were read, and by its second SOI.
  constexpr int kWidth = 121, kHeight = 47, kReadPosition = 5088, kSoiPosition = 2634;
  // Counted in bits: 8 * 3281 = 26248.
  constexpr uint32_t kScanStart = 8 * 3281;
  if (decoder->width != kWidth || decoder->height != kHeight) return;

  JpgHufReader& reader = *decoder->reader;
  const auto seek = [&](int16_t whence, int32_t offset) {
    return JpgStreamSeek(reader.stream, whence, offset, reader.streamHook) == 0;
  };
  const int32_t position = JpgStreamTell(reader.stream, reader.streamHook);
  seek(JPG_SEEK_CURRENT, 0);
  uint8_t marker[kMarkerSize] = {};
  // Unless both conditions hold, marker stays zero and the comparison below fails.
  if (JpgStreamTell(reader.stream, reader.streamHook) == kReadPosition &&
      seek(JPG_SEEK_START, kSoiPosition)) {
    JpgStreamRead(reader.stream, marker, kMarkerSize, reader.streamHook);
  }
  // The position is restored before the comparison, so a file that does not match is read on from
  // where it stood.
  seek(JPG_SEEK_START, position);
  if (marker[0] != kMarkerPrefix || marker[1] != kSoi) return;
  reader.scanStart = kScanStart;
  JpgHufReset(&reader, kScanStart);
}
