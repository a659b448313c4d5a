// Building an encoder, and finishing and releasing it.

#include <algorithm>

#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/common/mcu_index.h"
#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/src/encoder/bindings.h"
#include "jpegcodec/src/encoder/bit_writer.h"
#include "jpegcodec/src/encoder/code_tables.h"
#include "jpegcodec/src/encoder/geometry.h"
#include "jpegcodec/src/encoder/segments.h"

namespace zev::jpeg {
namespace {

// Builds an encoder in stages and takes it down again. JpgEncInit and JpgEncInitFromEnc both go
// through create, which makes the context, lets setUp fill in the format's choices and allocate
// the components, writer, work areas and tables, and then calls back for the tables and the
// restart interval. If a stage fails, releaseEncoder takes back what exists so far, so it has to
// cope with a half-built encoder. JpgEncUninit finishes the output if there is a writer, then
// releases everything whatever finishing returned.
constexpr int kDefaultQuality = 85;
constexpr int kDefaultBufferSize = 4096;

/// A memory copy starts at the size of a 4:2:0 frame, up to this, and grows from there.
constexpr int64_t kMaxFirstCopySize = 64 << 20;

/// Owned through JpgEncContext::block.
struct WorkArea {
  // Has to stay the first member: releaseEncoder frees the whole area through the address of this
  // array.
  int16_t block[kBlockSize];
  uint8_t edgeSamples[kBlockSize];
  JpgRecipTable reciprocals[kTableCount];
  int32_t multipliers[kTableCount][kBlockSize];
};

// setUp copies this into each encoder, so a later change, such as setting convertRgb, touches that
// encoder alone. The entries of mcu are picked by layer value and those of idct by preview shift
// (0 for 8 by 8 down to 3 for a single sample), so their order matters.
constexpr JpgEncFunctions kFunctions = {
    .header = JpgEncWriteHeader,
    .image = JpgEncImage,
    .mcu = {JpgEncStreamMCU, JpgEncCoefMCU, JpgEncYCbCrMCU, JpgEncRGBMCU},
    .edgeMcu = JpgEncYCbCrLastMCU,
    .fdct = JpgFDCTQ,
    .encodeBlock = JpgEncBlock,
    .convertRgb = nullptr,
    .idct = {JpgDQIDCT8, JpgDQIDCT4, JpgDQIDCT2, JpgDQIDCT1},
    .inputLayer = {JpgEncStreamLayer, JpgEncDataLayer, JpgEncDataLayer, JpgEncDataLayer},
    .updateIndex = JpgEncIdxUpdate};

/// Shares one zero-filled block out among the slots, `each` objects apiece. The first owns it.
template <typename T, size_t kSlots>
bool allocateSlots(const JpgHooks& hooks, T* (&slots)[kSlots], int each = 1) {
  // One allocation serves all the slots, so slots[0] alone may be released. With `each` at
  // kMaxSymbols, slot 2 starts 2 * kMaxSymbols objects in.
  T* block = allocateZeroed<T>(hooks, kSlots * each);
  if (!block) return false;
  for (size_t i = 0; i < kSlots; ++i) slots[i] = block + i * each;
  return true;
}

bool allocateWriter(JpgEncContext& encoder, const JpgEncCreateParam& param) {
  // The writer is stored in the encoder at once, so that releaseEncoder finds it, and what it
  // holds, if a later step fails.
  encoder.writer = allocateZeroed<JpgHufWriter>(encoder.hooks);
  if (!encoder.writer) return false;
  JpgHufWriter& writer = *encoder.writer;
  writer.stream = param.stream;
  writer.streamHook = param.streamHook;
  writer.naturalOrder = jpg_natural_order;
  writer.valueBits = jpg_valbits_tbl;
  writer.flush = JpgHufFlush;
  writer.restart = JpgEncRestart;
  writer.spectralEnd = kLastCoefficient;
  // One and a half bytes a pixel: 1920 by 1080 gives 3,110,400. The product is widened first
  // because large dimensions would overflow 32 bits.
  const int64_t frameSize = int64_t{encoder.width} * encoder.height * 3 / 2;
  // Output that goes through a stream hook starts with a copy of size 0. The clamp also keeps the
  // size within int32_t.
  writer.copy = allocateCopy(param.streamHook ? 0
                                              : static_cast<int32_t>(std::clamp<int64_t>(
                                                    frameSize, 0, kMaxFirstCopySize)));
  // A source's DC table may name any symbol, so the DC codes get as much room as the AC codes.
  return writer.copy &&
         replaceBuffer(encoder, param.bufferSize ? param.bufferSize : kDefaultBufferSize) ==
             JPG_OK &&
         allocateSlots(encoder.hooks, writer.dcCodes, kMaxSymbols) &&
         allocateSlots(encoder.hooks, writer.acCodes, kMaxSymbols);
}

bool allocateWorkAreas(JpgEncContext& encoder) {
  auto* area = allocateZeroed<WorkArea>(encoder.hooks);
  if (!area) return false;
  encoder.block = area->block;
  encoder.edgeSamples = area->edgeSamples;
  for (int id = 0; id < kTableCount; ++id) {
    encoder.reciprocals[id] = &area->reciprocals[id];
    encoder.multipliers[id] = area->multipliers[id];
  }
  // Components with the same quantId share one set of reciprocals and multipliers.
  for (JpgEncCompInfo* component : encoder.components) {
    component->reciprocals = encoder.reciprocals[component->quantId];
    component->multipliers = encoder.multipliers[component->quantId];
  }
  if (encoder.layer != JPG_LAYER_RGB) return true;
  // RGB is converted and coded one MCU at a time, so room for the largest MCU is enough.
  encoder.convertedMcu = allocateZeroed<uint8_t>(encoder.hooks, kMaxMcuBlocks * kBlockSize);
  if (encoder.convertedMcu) bindConvertedMcu(encoder);
  return encoder.convertedMcu;
}

// Groups made by allocateSlots are released through their first slot, and the WorkArea through
// block. The order counts: the writer's own blocks go before the writer, and the context goes last
// because the hooks are read from it.
void releaseEncoder(JpgEncContext* encoder) {
  const auto releaseAll = [&](std::initializer_list<void*> blocks) {
    for (void* block : blocks) release(encoder->hooks, block);
  };
  releaseAll({encoder->convertedMcu, encoder->components[0]});
  // Creation can fail before there is a writer.
  if (JpgHufWriter* writer = encoder->writer) {
    releaseCopy(writer->copy);
    releaseAll({writer->buffer, writer->dcCodes[0], writer->acCodes[0], writer});
  }
  releaseIndex(encoder->hooks, encoder->index);
  releaseAll({encoder->block, encoder->quantTables[0], encoder->dcTables[0], encoder->acTables[0],
              encoder->attacher});
  destroyContext(encoder);
}

// A planar YCbCr format fixes its subsampling through the table. Packed 4:2:2 input is coded as
// 4:2:0 if the parameter is 0 and as 4:2:2 otherwise, and for the other formats the parameter is
// taken as it is.
uint32_t subsamplingOf(const JpgEncCreateParam& param) {
  if (isPacked422(param.format)) return param.subsampling ? JPG_SAMPLING_422 : JPG_SAMPLING_420;
  return jpg_layer_tbl[param.format] == JPG_LAYER_YCBCR ? jpg_yuv_tbl[param.format]
                                                        : param.subsampling;
}

int setUp(JpgEncContext& encoder, const JpgEncCreateParam& param) {
  // Checked first, since the format indexes the tables below.
  if (param.format >= JPG_FMT_COUNT) return JPG_ERR_PARAM;
  encoder.continuation = param.continuation;
  encoder.format = param.format;
  encoder.layer = jpg_layer_tbl[param.format];
  encoder.subsampling = subsamplingOf(param);
  // A negative shift means that there is no preview, and a bound layer of -1 matches no input
  // until the host binds one.
  encoder.previewShift = -1;
  encoder.boundLayer = -1;
  encoder.functions = kFunctions;
  encoder.sampleSteps = jpg_yccrun_tbl;
  encoder.edgeCases = jpg_mcumode_tbl;
  if (encoder.layer == JPG_LAYER_RGB) {
    encoder.functions.convertRgb = JpgEncRGB2YCbCr;
    encoder.chromaModes = jpg_yccsubsample_tbl;
    encoder.rgbWeights = jpg_rgb2ycc_tbl;
  }
  // Comes last because the allocation reads the layer, to decide whether a converted MCU is
  // needed.
  return JpgEncInitContext(&encoder, &param);
}

/// `Source` is a decoder or an encoder. A grey one serves all three components.
template <typename Source>
const auto& counterpartIn(const Source& source, int component) {
  return *source.components[component < source.componentCount ? component : 0];
}

template <typename Source>
void takeHuffmanTables(JpgEncContext& encoder, const Source& source, int32_t mode) {
  if (mode == JPG_HUFFMAN_STANDARD) return JpgEncSetStdHuffTable(&encoder);
  if (mode == JPG_HUFFMAN_CLIP) return JpgEncSetClipHuffTable(&encoder);
  // The ids choose among the source's tables, so ids and tables have to be taken together.
  for (int i = 0; i < kMaxComponents; ++i) {
    encoder.components[i]->dcId = counterpartIn(source, i).dcId;
    encoder.components[i]->acId = counterpartIn(source, i).acId;
  }
  adoptHuffmanTables(encoder, source.dcTables, source.acTables);
}

int takeFromDecoder(JpgEncContext& encoder, const JpgDecContext& source, int32_t huffmanMode) {
  // Refused before anything is copied from the source.
  if (encoder.layer == JPG_LAYER_STREAM && !canTranscode(encoder, &source)) {
    return JPG_ERR_UNSUPPORTED;
  }
  for (int i = 0; i < kMaxComponents; ++i) {
    encoder.components[i]->quantId = counterpartIn(source, i).quantId;
  }
  // Copies the contents, not the pointers: the slots must go on pointing into the encoder's own
  // allocation, which releaseEncoder frees.
  for (int id = 0; id < kTableCount; ++id) *encoder.quantTables[id] = *source.quantTables[id];
  takeHuffmanTables(encoder, source, huffmanMode);
  encoder.writer->restartInterval = source.reader->restartInterval;
  // The scale is built last, once the table ids and the tables are in place.
  return JpgEncCreateQuantScale(&encoder);
}

/// Builds an encoder whose tables and restart interval `takeSettings` fills in.
template <typename TakeSettings>
int create(JpgEncContext** handle, const JpgEncCreateParam* param, JpgDecContext* source,
           const TakeSettings& takeSettings) {
  if (!handle) return JPG_ERR_PARAM;
  *handle = nullptr;
  if (!param) return JPG_ERR_PARAM;
  auto* encoder = createContext<JpgEncContext>(
      {param->userData, param->allocate, param->release, nullptr, param->streamHook});
  if (!encoder) return JPG_ERR_NOMEM;
  // Set before takeSettings, whose check for the stream layer compares the encoder with this
  // decoder.
  encoder->source = source;
  int result = setUp(*encoder, *param);
  if (result == JPG_OK) result = takeSettings(*encoder);
  // In continuation mode the header goes out right away, so a stream that can't be written to
  // makes creation fail.
  if (result == JPG_OK && encoder->continuation) {
    JpgEncWriteHeader(encoder);
    result = flush(*encoder);
  }
  if (result != JPG_OK) {
    releaseEncoder(encoder);
    return result;
  }
  resetPrediction(*encoder);
  *handle = encoder;
  return JPG_OK;
}

int finish(JpgEncContext& encoder) {
  JpgHufWriter& writer = *encoder.writer;
  // Without a header nothing has been coded, so there is no file to end. After a failure, that
  // failure is the result.
  if (encoder.failure || !encoder.headerWritten) return encoder.failure;
  // Continuation output gets no file ending here: its last bits are padded to a byte and whatever
  // is still buffered is drained.
  if (encoder.continuation) {
    padToByte(writer);
    return bufferedBytes(writer) > 0 ? drain(encoder) : JPG_OK;
  }
  if (const int result = endFile(encoder)) return result;
  // Runs of MCUs count no rows: their host patches the size itself.
  if (!encoder.heightUnknown || encoder.height == 0) return JPG_OK;
  // JpgEncImage added up the height as rows came in, so the size in the header is patched once the
  // total is known.
  return JpgEncReWriteImageSize(&encoder, encoder.width, encoder.height);
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

// On failure, whatever was allocated stays in the encoder for the caller to release, as create
// does.
int JpgEncInitContext(JpgEncContext* encoder, const JpgEncCreateParam* param) {
  if (!encoder || !param || param->bufferSize < 0) return JPG_ERR_PARAM;
  const JpgHooks& hooks = encoder->hooks;
  if (!allocateSlots(hooks, encoder->components)) return JPG_ERR_NOMEM;
  if (const int result = JpgEncSetCompInfo(encoder, param->width, param->height)) return result;
  // The chain stops at the first allocation that fails.
  const bool allocated = allocateWriter(*encoder, *param) && allocateWorkAreas(*encoder) &&
                         allocateSlots(hooks, encoder->quantTables) &&
                         allocateSlots(hooks, encoder->dcTables) &&
                         allocateSlots(hooks, encoder->acTables);
  return allocated ? JPG_OK : JPG_ERR_NOMEM;
}

int JpgEncInit(JpgEncContext** handle, const JpgEncCreateParam* param, JpgDecContext* source,
               int32_t huffmanMode) {
  return create(handle, param, source, [&](JpgEncContext& encoder) {
    if (source) return takeFromDecoder(encoder, *source, huffmanMode);
    // With no source to copy from, huffmanMode has no effect: the tables are the standard ones, at
    // the default quality.
    JpgEncSetStdHuffTable(&encoder);
    return JpgSetQuality(&encoder, kDefaultQuality);
  });
}

int JpgEncInitFromEnc(JpgEncContext** handle, const JpgEncCreateParam* param,
                      const JpgEncContext* source, int32_t huffmanMode) {
  // create is not reached here, so the handle is cleared by hand to keep the rule that a failed
  // call leaves it null.
  if (!source) {
    if (handle) *handle = nullptr;
    return JPG_ERR_PARAM;
  }
  // The new encoder shares the decoder that the source encoder reads from. Quantisation is set up
  // again from the source's quality and mode, while Huffman tables can be copied.
  return create(handle, param, source->source, [&](JpgEncContext& encoder) {
    JpgEncSetQualityMode(&encoder, source->qualityMode);
    takeHuffmanTables(encoder, *source, huffmanMode);
    encoder.writer->restartInterval = source->writer->restartInterval;
    return JpgSetQuality(&encoder, source->quality);
  });
}

// The encoder is gone after this call even if finishing fails, so the result is the last chance to
// learn of a write error.
int JpgEncUninit(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  const int result = encoder->writer ? finish(*encoder) : JPG_OK;
  releaseEncoder(encoder);
  return result;
}
