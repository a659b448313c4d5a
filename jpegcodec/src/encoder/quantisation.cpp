// From a quality to quantisation tables, and from those to what the transforms multiply by.

#include <algorithm>
#include <utility>

#include "jpegcodec/src/common/idct.h"
#include "jpegcodec/src/encoder/geometry.h"

namespace zev::jpeg {
namespace {

constexpr int kMaxQuantiser = 255;
constexpr int kMaxChromaPercent = 240;
constexpr int kHalfStep = 0x4000;

// Counts the class starts that are no greater than the quality: 39 gives 0, 40 gives 1, 93 gives 2
// and 96 gives 4. Class 5 is kept for exactly 100.
int classOf(int quality) {
  if (quality == 100) return 5;
  constexpr int kClassStarts[] = {40, 90, 94, 96};
  return static_cast<int>(
      std::upper_bound(std::begin(kClassStarts), std::end(kClassStarts), quality) - kClassStarts);
}

int percentOf(int quality) {
  // Without the clamp, quality 0 would divide by zero. Quality 25 gives 200 percent, 50 gives 100
  // and 75 gives 50.
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

void scaleTable(const uint8_t* standard, int percent, JpgQuantTable& table) {
  for (int i = 0; i < kBlockSize; ++i) {
    // Adding 50 rounds to the nearest: 16 at 50 percent is 850 / 100 = 8. At quality 100 the
    // percentage is 0, and the lower bound turns the whole table into ones.
    table.values[i] = std::clamp((percent * standard[i] + 50) / 100, 1, kMaxQuantiser);
  }
}

void deriveReciprocals(const JpgQuantTable& table, JpgRecipTable& target) {
  for (int i = 0; i < kBlockSize; ++i) {
    const int quantiser = table.values[i];
    target.reciprocal[i] = uint32_t{jpg_aanscale_tbl[i]} * jpg_invquant_tbl[quantiser] >> 15;
    // A quantiser of 1 rounds by half its own scale factor, larger ones by a fixed half. For 0 the
    // former rounding stays.
    if (quantiser > 0) target.rounding[i] = quantiser == 1 ? jpg_aanscale_tbl[i] / 2 : kHalfStep;
  }
}

void transpose(JpgQuantTable& table) {
  for (int row = 0; row < kBlockSide; ++row) {
    // Stopping short of the diagonal swaps each pair once; a full row would swap it back.
    for (int column = 0; column < row; ++column) {
      std::swap(table.values[kBlockSide * row + column], table.values[kBlockSide * column + row]);
    }
  }
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgSetQuality(JpgEncContext* encoder, int32_t quality) {
  if (!encoder) return JPG_ERR_PARAM;
  const bool fixed = encoder->headerWritten || encoder->coding;
  // Once the header is out or coding has begun, the tables can't change, so only the present
  // quality is accepted.
  if (fixed) return quality == encoder->quality ? JPG_OK : JPG_ERR_UNSUPPORTED;
  encoder->quality = quality;
  encoder->qualityClass = classOf(quality);
  const int percent = percentOf(quality);
  scaleTable(jpg_std_luminance_quant_tbl, percent, *encoder->quantTables[0]);
  // The cap takes effect from quality 20 down, where 5000 / 20 is already 250, so those qualities
  // share one chroma table.
  scaleTable(jpg_std_chrominance_quant_tbl, std::min(percent, kMaxChromaPercent),
             *encoder->quantTables[1]);
  return JpgEncCreateQuantScale(encoder);
}

int JpgEncCreateQuantScale(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  for (JpgEncCompInfo* component : componentsOf(*encoder)) {
    const int id = component->quantId;
    JpgQuantTable& table = *encoder->quantTables[id];
    // Checked before the quantisers serve as indices into the reciprocal table, and because
    // writeQuantTable stores each in one byte.
    if (*std::max_element(table.values, table.values + kBlockSize) > kMaxQuantiser) {
      return JPG_ERR_UNSUPPORTED;
    }
    deriveReciprocals(table, *encoder->reciprocals[id]);
    // Makes writeQuantTable send the table with the next file head.
    table.pending = 1;
    component->reciprocals = encoder->reciprocals[id];
    component->multipliers = encoder->multipliers[id];
  }
  return JPG_OK;
}

int JpgEncCreateDeQuantScale(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  if (encoder->previewShift < 0) return JPG_OK;
  for (const JpgEncCompInfo* component : componentsOf(*encoder)) {
    const int id = component->quantId;
    deriveMultipliers(*encoder->quantTables[id], encoder->previewShift, encoder->multipliers[id]);
  }
  return JPG_OK;
}

int JpgEncRotateDQT(JpgEncContext* encoder, int32_t angle) {
  if (!encoder) return JPG_ERR_PARAM;
  // A half turn only changes signs of coefficients, so each frequency keeps its quantiser. A
  // quarter turn swaps horizontal and vertical frequencies, hence the transposition.
  if (angle == 0 || angle == 180) return JPG_OK;
  if (angle != 90 && angle != 270) return JPG_ERR_PARAM;
  if (encoder->headerWritten) return JPG_ERR_UNSUPPORTED;
  for (JpgQuantTable* table : encoder->quantTables) transpose(*table);
  JpgEncCreateDeQuantScale(encoder);
  return JpgEncCreateQuantScale(encoder);
}

int JpgEncSetQualityMode(JpgEncContext* encoder, int32_t mode) {
  const bool rounds = mode == JPG_ENC_QUALITY_MODE_ROUNDING;
  if (!encoder || (!rounds && mode != JPG_ENC_QUALITY_MODE_FAST)) return JPG_ERR_PARAM;
  encoder->qualityMode = mode;
  encoder->functions.fdct = rounds ? JpgFDCTQ_HQ : JpgFDCTQ;
  return JPG_OK;
}
