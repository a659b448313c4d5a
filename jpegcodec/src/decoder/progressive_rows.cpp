#include "jpegcodec/src/decoder/progressive_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

#include "jpegcodec/src/common/idct.h"
#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/output.h"
#include "jpegcodec/src/decoder/reader.h"

namespace zev::jpeg {
namespace {

constexpr int kBlockBytes = kBlockSize * sizeof(int16_t);

int16_t* blockAt(const JpgDecContext& decoder, int mcu, int block) {
  return decoder.rowBuffer + (ptrdiff_t{mcu} * decoder.blocksPerMcu + block) * kBlockSize;
}

/// Block `i` of a scan's MCU. The MCU of a scan with one component is one block.
int16_t* blockOfScan(const JpgDecContext& decoder, const JpgScanInfo& scan, int column, int row,
                     int i) {
  const JpgCompInfo& component = *scan.blockComponents[i];
  if (scan.componentCount > 1) {
    return blockAt(decoder, column, frameBlockOf(component, scan.blockOffsets[i]));
  }
  return blockAt(decoder, column / component.h,
                 component.firstBlock + row * component.h + column % component.h);
}

bool isSkipped(const JpgDecContext& decoder, const JpgScanInfo& scan) {
  return decoder.scaleShift == kEighthScale && decoder.progressiveFrame &&
         scan.reader->spectralStart != 0;
}

/// The rows of a scan's MCUs in one MCU row of the frame.
int scanRowsPerRow(const JpgScanInfo& scan) {
  return scan.componentCount == 1 ? scan.components[0]->v : 1;
}

int rewind(JpgDecContext& decoder) {
  decoder.positionLost = true;
  for (JpgScanInfo* scan = decoder.scans; scan; scan = scan->next) {
    if (const int result = JpgScanHufReset(scan->reader, scan->reader->scanStart)) return result;
    scan->mcuColumn = scan->mcuRow = 0;
    // A scan that failed must fail again, at the same block, to give the same output.
    scan->mcuCount = scan->mcuRows * scan->mcusPerRow;
    for (JpgCompInfo* component : componentsOf(*scan)) component->predictor = 0;
  }
  decoder.mcuColumn = decoder.mcuRow = 0;
  decoder.positionLost = decoder.acScansSkipped = false;
  return JPG_OK;
}

int scanMcuOf(const JpgScanInfo& scan) { return scan.mcuRow * scan.mcusPerRow + scan.mcuColumn; }

/// Whether the scan can add nothing to any row from here on: it failed, its data is over, or the
/// scale leaves it out.
bool isSpent(const JpgDecContext& decoder, const JpgScanInfo& scan) {
  return scanMcuOf(scan) >= scan.mcuCount || isScanDataOver(*scan.reader) ||
         isSkipped(decoder, scan);
}

/// What a scan's share of a row may change, besides the row buffer.
struct ScanState {
  explicit ScanState(const JpgScanInfo& scan)
      : position(bitPosition(*scan.reader)),
        marker(scan.reader->pendingMarker),
        eobRun(scan.reader->eobRun),
        nextRestart(scan.reader->nextRestart),
        mcusToRestart(scan.reader->mcusToRestart),
        mcuCount(scan.mcuCount) {
    std::ranges::transform(componentsOf(scan), predictors.begin(),
                           [](const JpgCompInfo* component) { return component->predictor; });
  }
  bool operator==(const ScanState&) const = default;

  uint32_t position;
  int marker, eobRun, nextRestart, mcusToRestart, mcuCount;
  std::array<int, std::extent_v<decltype(JpgScanInfo::components)>> predictors{};
};

/// Moves a scan on by `rows` MCU rows that add nothing, or that repeat the last one.
void leapRowsOfScan(JpgDecContext& decoder, JpgScanInfo& scan, int rows) {
  const int mcus = rows * scanRowsPerRow(scan) * scan.mcusPerRow;
  if (isSkipped(decoder, scan)) {
    decoder.acScansSkipped = true;
  } else if (isScanDataOver(*scan.reader) && scanMcuOf(scan) < scan.mcuCount) {
    passMcus(*scan.reader, componentsOf(scan), std::min(mcus, scan.mcuCount - scanMcuOf(scan)));
  }
  // A scan that failed passes no restarts, and one whose rows repeat ends each as it began.
  scan.mcuRow += rows * scanRowsPerRow(scan);
}

/// Which MCUs of a row a scan may pass without decoding them.
enum class Passing {
  kNothing,  ///< The row is output.
  kRuns,     ///< A refinement scan reads the row's blocks: those inside an end-of-band run.
  kIdle,     ///< No scan reads them: also those after a marker met early, which are grey, and
             ///< those that repeat an MCU that ended as it began.
};

/// Whether each block from the scan's position on only shortens its end-of-band run.
bool isInRun(const JpgScanInfo& scan) {
  return scan.decodeBlock == JpgDecBlockACFirst && scan.reader->pendingMarker == 0 &&
         scan.reader->eobRun >= scan.blocksPerMcu;
}

/// The MCUs from the scan's position on that decoding would only count, up to the next restart,
/// whose marker is then read. `repeats` tells that the last MCU ended as it began.
int idleMcus(const JpgDecContext& decoder, const JpgScanInfo& scan, Passing passing, bool repeats) {
  const JpgHufReader& reader = *scan.reader;
  if (passing == Passing::kNothing || isSkipped(decoder, scan)) return 0;
  int mcus = scan.mcuCount - scanMcuOf(scan);
  if (isInRun(scan)) {
    mcus = std::min(mcus, reader.eobRun / scan.blocksPerMcu);
  } else if (passing != Passing::kIdle || (reader.pendingMarker == 0 && !repeats)) {
    // Those MCUs still write their blocks: a first DC scan clears them, for one.
    return 0;
  }
  if (reader.restartInterval != 0) mcus = std::min(mcus, reader.mcusToRestart);
  return std::max(mcus, 0);
}

void passIdleMcus(JpgScanInfo& scan, int mcus) {
  JpgHufReader& reader = *scan.reader;
  if (isInRun(scan)) reader.eobRun -= mcus * scan.blocksPerMcu;
  if (reader.restartInterval != 0) reader.mcusToRestart -= mcus;
  scan.mcuColumn += mcus;
}

/// Whether an MCU that began in `before` ended as it began but for its count toward the next
/// restart, so that each MCU after it does the same until then.
bool endsAsItBegan(const ScanState& before, const JpgScanInfo& scan) {
  ScanState after(scan);
  after.mcusToRestart = before.mcusToRestart;
  return after == before;
}

int decodeRowOfScan(JpgDecContext& decoder, JpgScanInfo& scan, Passing passing) {
  decoder.currentScan = &scan;
  const int rows = scanRowsPerRow(scan);
  JpgDecMcuFunc* const decode = decoder.functions.mcu[JPG_LAYER_COEFFICIENTS];
  const bool watches = passing == Passing::kIdle;
  bool tookNoBits = false, repeats = false;
  for (int row = 0; row < rows; ++row, ++scan.mcuRow) {
    while (scan.mcuColumn < scan.mcusPerRow) {
      if (const int idle = std::min(idleMcus(decoder, scan, passing, repeats),
                                    scan.mcusPerRow - scan.mcuColumn)) {
        passIdleMcus(scan, idle);
        continue;
      }
      // Only an MCU after one that took no bits may end as it began.
      std::optional<ScanState> before;
      if (watches && tookNoBits) before.emplace(scan);
      const uint32_t position = watches ? bitPosition(*scan.reader) : 0;
      if (const int result = decode(&decoder, scan.mcuColumn, row)) return result;
      ++scan.mcuColumn;
      if (watches) {
        tookNoBits = bitPosition(*scan.reader) == position;
        repeats = before && endsAsItBegan(*before, scan);
      }
    }
    scan.mcuColumn = 0;
  }
  return JPG_OK;
}

/// Whether a row that is not output must still have its coefficients: a refinement scan reads as
/// many bits as the scans before it left non-zero coefficients in its band.
bool needsCoefficients(const JpgDecContext& decoder) {
  for (const JpgScanInfo* scan = decoder.scans; scan; scan = scan->next) {
    if (scan->decodeBlock == JpgDecBlockACRefine && !isSpent(decoder, *scan)) return true;
  }
  return false;
}

/// What becomes of a row that decodeRow() reads.
enum class Row { kOutput, kPassed };

/// Lets every scan add its share to an empty row buffer, or, for a row that is passed, only move
/// on as it would. `repeats` tells whether each later row would be decoded as this one was: every
/// scan has either spent itself or come back to the state in which it began, so its share starts
/// alike, and the shares of the scans before it do too.
int decodeRow(JpgDecContext& decoder, Row row, bool& repeats) {
  const bool output = row == Row::kOutput;
  const bool keepsBlocks = output || needsCoefficients(decoder);
  const Passing passing = output        ? Passing::kNothing
                          : keepsBlocks ? Passing::kRuns
                                        : Passing::kIdle;
  if (keepsBlocks) {
    JpgMemSet(decoder.rowBuffer, 0, decoder.mcusPerRow * decoder.blocksPerMcu * kBlockBytes);
  }
  repeats = true;
  for (JpgScanInfo* scan = decoder.scans; scan; scan = scan->next) {
    const ScanState before(*scan);
    if (!keepsBlocks && isSpent(decoder, *scan)) {
      leapRowsOfScan(decoder, *scan, 1);
    } else if (const int result = decodeRowOfScan(decoder, *scan, passing)) {
      decoder.positionLost = true;
      return result;
    }
    repeats = repeats && (isSpent(decoder, *scan) || ScanState(*scan) == before);
  }
  return JPG_OK;
}

bool areAllSpent(const JpgDecContext& decoder) {
  for (const JpgScanInfo* scan = decoder.scans; scan; scan = scan->next) {
    if (!isSpent(decoder, *scan)) return false;
  }
  return true;
}

/// Moves every scan on by `rows` MCU rows that add nothing, or that repeat the last one. So a small
/// file may declare any height, and a seek costs what the file's data does.
void leapRows(JpgDecContext& decoder, int rows) {
  for (JpgScanInfo* scan = decoder.scans; scan; scan = scan->next) {
    leapRowsOfScan(decoder, *scan, rows);
  }
  decoder.mcuRow += rows;
}

/// Brings every scan that the current scale needs to the start of an MCU row.
int seekRow(JpgDecContext& decoder, int row) {
  const bool scansLag = decoder.acScansSkipped && decoder.scaleShift != kEighthScale;
  if (row < decoder.mcuRow || scansLag || decoder.positionLost) {
    if (const int result = rewind(decoder)) return result;
  }
  bool repeats = areAllSpent(decoder);
  while (decoder.mcuRow < row && !repeats) {
    if (const int result = decodeRow(decoder, Row::kPassed, repeats)) return result;
    ++decoder.mcuRow;
  }
  if (decoder.mcuRow < row) leapRows(decoder, row - decoder.mcuRow);
  return JPG_OK;
}

}  // namespace

int outputNextRow(JpgDecContext& decoder, int layer, int column, int count, int outputRow) {
  if (const int result = seekRow(decoder, decoder.mcuRow)) return result;
  bool repeatsUnused = false;
  if (const int result = decodeRow(decoder, Row::kOutput, repeatsUnused)) return result;
  decoder.mcuColumn = column;
  for (int i = 0; i < count; ++i, ++decoder.mcuColumn) {
    decoder.functions.rowOutput[layer](&decoder, i, outputRow);
  }
  ++decoder.mcuRow;
  return JPG_OK;
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecPCoefMCU(JpgDecContext* decoder, int32_t column, int32_t row) {
  JpgScanInfo& scan = *decoder->currentScan;
  const int mcu = scan.mcuRow * scan.mcusPerRow + scan.mcuColumn;
  if (isSkipped(*decoder, scan)) {
    decoder->acScansSkipped = true;
    return JPG_OK;
  }
  if (mcu >= scan.mcuCount) return JPG_OK;
  if (const int result = beginMcu(*decoder, *scan.reader)) return result;
  for (int i = 0; i < scan.blocksPerMcu; ++i) {
    int16_t* const block = blockOfScan(*decoder, scan, column, row, i);
    if (!decoder->progressiveFrame) std::memset(block, 0, kBlockBytes);
    if (scan.decodeBlock(scan.reader, block, scan.blockComponents[i]) != JPG_OK) {
      scan.mcuCount = mcu;  // The other scans complete the image as well as they can.
      break;
    }
  }
  return JPG_OK;
}

int JpgDecPOutCoef(JpgDecContext* decoder, int32_t column, int32_t row) {
  outputCoefficients(*decoder, {column, row}, 0, decoder->blocksPerMcu,
                     blockAt(*decoder, decoder->mcuColumn, 0));
  return JPG_OK;
}

int JpgDecPOutYCbCr(JpgDecContext* decoder, int32_t column, int32_t row) {
  for (int i = 0; i < decoder->blocksPerMcu; ++i) {
    outputVisibleSamples(*decoder, {column, row}, i, blockAt(*decoder, decoder->mcuColumn, i),
                         kLastCoefficient);
  }
  return JPG_OK;
}

int JpgDecPDataLayer(JpgDecContext* decoder, JpgReadProp* request) {
  if (decoder->coding) return JPG_ERR_UNSUPPORTED;
  if (request->mode != JPG_LAYER_COEFFICIENTS && request->mode != JPG_LAYER_YCBCR) {
    return JPG_ERR_UNSUPPORTED;
  }
  if (!hasMcu(*decoder, request->column, request->row)) return JPG_ERR_PARAM;
  if (const int result = seekRow(*decoder, static_cast<int>(request->row))) return result;
  auto column = static_cast<int>(request->column);
  for (int row = 0; request->count > 0 && decoder->mcuRow < decoder->mcuRows; ++row, column = 0) {
    const int count = std::min<int64_t>(request->count, decoder->mcusPerRow - column);
    if (const int result = outputNextRow(*decoder, request->mode, column, count, row)) {
      return result;
    }
    request->count -= count;
  }
  request->count = 0;
  return JPG_OK;
}
