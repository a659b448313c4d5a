/*
 * Loads Huffman tables into the encoder and derives from them the codes that blocks are written
 * with. Loading clears a table's pending flag and its codes; deriving fills the codes again and
 * sets the flag if the table is valid. The common words of an AC table are computed from its
 * codes, so they are refreshed whenever derivation changes them.
 */
#include "jpegcodec/src/encoder/code_tables.h"

#include <algorithm>
#include <span>

#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/encoder/entropy_kernels.h"
#include "jpegcodec/src/encoder/geometry.h"

namespace zev::jpeg {
namespace {

JpgHuffTable tableOf(const uint8_t (&counts)[kMaxCodeLength + 1], std::span<const uint8_t> values) {
  JpgHuffTable table = {};
  std::copy(std::begin(counts), std::end(counts), table.counts);
  std::copy(values.begin(), values.end(), table.values);
  return table;
}

// Both must be reset together: a set flag would make derivation skip the table, and a leftover
// code would look like a repeated symbol.
void forgetCodes(JpgHuffTable& table, JpgHuffCode* codes) {
  table.pending = 0;
  std::fill_n(codes, kMaxSymbols, JpgHuffCode{});
}

// The codes stay empty until JpgEncCreateHuffTable() runs, so both callers end with it.
void load(JpgEncContext& encoder, int id, const JpgHuffTable& dc, const JpgHuffTable& ac) {
  forgetCodes(*encoder.dcTables[id] = dc, encoder.writer->dcCodes[id]);
  forgetCodes(*encoder.acTables[id] = ac, encoder.writer->acCodes[id]);
}

void loadWithStandardDc(JpgEncContext& encoder, const JpgHuffTable& lumaAc,
                        const JpgHuffTable& chromaAc) {
  if (encoder.headerWritten) return;
  load(encoder, 0, tableOf(jpg_bits_dc_luminance, jpg_val_dc_luminance), lumaAc);
  load(encoder, 1, tableOf(jpg_bits_dc_chrominance, jpg_val_dc_chrominance), chromaAc);
  JpgEncCreateHuffTable(&encoder);
}

/// False if the table is invalid, or has a symbol twice.
bool fillCodes(JpgEncContext& encoder, const JpgHuffTable& table, JpgHuffCode* codes) {
  // The encoder's two arrays are scratch space: entry i belongs to the i-th symbol in the table's
  // values. An invalid table gives no count, so the loop is skipped and the result is false.
  const std::optional<int> count = assignCodes(table, encoder.codeLengths, encoder.codes);
  for (int i = 0; i < count.value_or(0); ++i) {
    JpgHuffCode& entry = codes[table.values[i]];
    // A length of 0 means an unused symbol, so the codes must be clear on entry. If the values
    // hold 5 twice, the second finds the first's length.
    if (entry.length != 0) return false;
    entry = {encoder.codeLengths[i], encoder.codes[i]};
  }
  return count.has_value();
}

/// Follows every change to codes that may be the writer's.
void refreshCommonWords(JpgEncContext& encoder, const JpgHuffCode* codes) {
  for (int id = 0; id < kTableCount; ++id) {
    // Matching by address leaves out DC codes and arrays that are not the writer's.
    if (codes == encoder.writer->acCodes[id]) deriveCommonWords(encoder.commonWords[id], codes);
  }
}

void deriveForCoding(JpgEncContext& encoder, JpgHuffTable& table, JpgHuffCode* codes) {
  JpgEncDeriveHuffTable(&encoder, &table, codes);
  // Once the header is written, the codes stay as they are, whatever the derivation gave.
  if (table.pending || encoder.headerWritten) return;
  // A faulty table never reaches the file, so no block may be coded with a part of it.
  forgetCodes(table, codes);
  // The derivation has already computed common words from the partial codes, so they are computed
  // again from the cleared ones.
  refreshCommonWords(encoder, codes);
}

}  // namespace

void adoptHuffmanTables(JpgEncContext& encoder, JpgHuffTable* const* dcTables,
                        JpgHuffTable* const* acTables) {
  for (int id = 0; id < kTableCount; ++id) load(encoder, id, *dcTables[id], *acTables[id]);
  JpgEncCreateHuffTable(&encoder);
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

// Does nothing after the header has been written, without telling the caller.
void JpgEncSetStdHuffTable(JpgEncContext* encoder) {
  loadWithStandardDc(*encoder, tableOf(jpg_bits_ac_luminance, jpg_val_ac_luminance),
                     tableOf(jpg_bits_ac_chrominance, jpg_val_ac_chrominance));
}

void JpgEncSetClipHuffTable(JpgEncContext* encoder) {
  loadWithStandardDc(*encoder, tableOf(jpg_bits_ac_luminance_clip, jpg_val_ac_luminance_clip),
                     tableOf(jpg_bits_ac_chrominance_clip, jpg_val_ac_chrominance_clip));
}

int JpgEncCreateHuffTable(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  // Components may share a table. The second visit then finds a valid one pending and returns at
  // once. A faulty table does not change the result: it shows in its pending flag, which stays 0.
  for (const JpgEncCompInfo* component : componentsOf(*encoder)) {
    const int dcId = component->dcId, acId = component->acId;
    deriveForCoding(*encoder, *encoder->dcTables[dcId], encoder->writer->dcCodes[dcId]);
    deriveForCoding(*encoder, *encoder->acTables[acId], encoder->writer->acCodes[acId]);
  }
  return JPG_OK;
}

void JpgEncDeriveHuffTable(JpgEncContext* encoder, JpgHuffTable* table, JpgHuffCode* codes) {
  if (!encoder || !table || !codes || table->pending) return;
  table->pending = fillCodes(*encoder, *table, codes);
  refreshCommonWords(*encoder, codes);
}
