// The codec's records as hosts lay them out (LP64): hosts fill them, allocate some of them and run
// the exported functions on them, so a size or an offset that moves breaks the build here.

#include <cstddef>

#include "zev/jpeg_decoder.h"
#include "zev/jpeg_decoder_core.h"
#include "zev/jpeg_encoder.h"
#include "zev/jpeg_encoder_core.h"

// The total is pinned as well as the offsets, because growth after the last member shows only in
// sizeof. A pointer added behind count would pass both offset checks and still make the record 24
// bytes long.
static_assert(sizeof(JpgStreamBuffer) == 16);
static_assert(offsetof(JpgStreamBuffer, buffer) == 0);
static_assert(offsetof(JpgStreamBuffer, count) == 8);

// Two four-byte members with no gap. A 64-bit offset would have to start at byte 8 and would
// double the record, so a position passed this way has 32 bits.
static_assert(sizeof(JpgStreamPosition) == 8);
static_assert(offsetof(JpgStreamPosition, whence) == 0);
static_assert(offsetof(JpgStreamPosition, offset) == 4);

// The eight bytes given to planes hold one LP64 pointer, not one per plane, so a list of several
// plane pointers has to lie outside this record.
static_assert(sizeof(JpgPlaneBuffers) == 16);
static_assert(offsetof(JpgPlaneBuffers, planes) == 0);
static_assert(offsetof(JpgPlaneBuffers, pitches) == 8);

// Each member has eight bytes here, while the contexts keep width and height four bytes apart. A
// host that packed two ints would put its second value inside the eight bytes of width.
static_assert(sizeof(JpgSizeValue) == 16);
static_assert(offsetof(JpgSizeValue, width) == 0);
static_assert(offsetof(JpgSizeValue, height) == 8);

static_assert(sizeof(JpgProgressValue) == 16);
static_assert(offsetof(JpgProgressValue, hook) == 0);
static_assert(offsetof(JpgProgressValue, userData) == 8);

// The named reserved member takes bytes 4 to 7, which pointer alignment would otherwise leave as
// unnamed padding before record.
static_assert(sizeof(JpgIndexValue) == 16);
static_assert(offsetof(JpgIndexValue, size) == 0);
static_assert(offsetof(JpgIndexValue, reserved) == 4);
static_assert(offsetof(JpgIndexValue, record) == 8);

// The members start eight bytes apart, so a host must not pack them as ints: a second int would
// land at byte 4, inside the space of mode, and not at count.
static_assert(sizeof(JpgReadProp) == 40);
static_assert(offsetof(JpgReadProp, mode) == 0);
static_assert(offsetof(JpgReadProp, count) == 8);
static_assert(offsetof(JpgReadProp, column) == 16);
static_assert(offsetof(JpgReadProp, row) == 24);
static_assert(offsetof(JpgReadProp, buffers) == 32);

// The table's 144 bytes are room for 18 LP64 pointers. Since blocks starts at 0, the address of
// the table is also the address of its first slot.
static_assert(sizeof(JpgMemSlotTable) == 144);
static_assert(offsetof(JpgMemSlotTable, blocks) == 0);

// Five pointer-sized members without gaps. Both contexts leave exactly these 40 bytes for their
// hooks, from 1400 to codeLengths at 1440, so a sixth hook would also move what follows there.
static_assert(sizeof(JpgHooks) == 40);
static_assert(offsetof(JpgHooks, userData) == 0);
static_assert(offsetof(JpgHooks, allocate) == 8);
static_assert(offsetof(JpgHooks, release) == 16);
static_assert(offsetof(JpgHooks, slots) == 24);
static_assert(offsetof(JpgHooks, stream) == 32);

// A JPEG block has 64 quantisers, and 128 bytes give each of them 16 bits. The four-byte pending
// flag follows without padding, which makes 132.
static_assert(sizeof(JpgQuantTable) == 132);
static_assert(offsetof(JpgQuantTable, values) == 0);
static_assert(offsetof(JpgQuantTable, pending) == 128);

static_assert(sizeof(JpgHuffTable) == 280);
// The 17 bytes before values let the counts be indexed directly by code length, 1 to 16, with
// element 0 left over. Values therefore start at an odd address, which only a byte array can do
// without packing.
static_assert(offsetof(JpgHuffTable, counts) == 0);
static_assert(offsetof(JpgHuffTable, values) == 17);
// 256 one-byte values from 17 end at 273. Three bytes of padding then bring pending to 276, the
// next multiple of four.
static_assert(offsetof(JpgHuffTable, pending) == 276);

// With code at 2, length has two bytes to itself and the pair fills four bytes, so entry n of an
// array of these lies at 4 * n.
static_assert(sizeof(JpgHuffCode) == 4);
static_assert(offsetof(JpgHuffCode, length) == 0);
static_assert(offsetof(JpgHuffCode, code) == 2);

// Pointers and four-byte counters alternate here. The counters stand in pairs where they can, as
// size and written do at 16 and 20, so that the next pointer falls on a multiple of eight without
// a gap.
static_assert(sizeof(JpgHufWriter) == 184);
static_assert(offsetof(JpgHufWriter, stream) == 0);
static_assert(offsetof(JpgHufWriter, buffer) == 8);
static_assert(offsetof(JpgHufWriter, size) == 16);
static_assert(offsetof(JpgHufWriter, written) == 20);
static_assert(offsetof(JpgHufWriter, cursor) == 24);
static_assert(offsetof(JpgHufWriter, pendingBits) == 32);
static_assert(offsetof(JpgHufWriter, bytesFree) == 36);
// From 40 to 72 there is room for four pointers, and again from 72 to 104: one for each of the
// four table ids that JPEG allows per class.
static_assert(offsetof(JpgHufWriter, dcCodes) == 40);
static_assert(offsetof(JpgHufWriter, acCodes) == 72);
static_assert(offsetof(JpgHufWriter, naturalOrder) == 104);
static_assert(offsetof(JpgHufWriter, valueBits) == 112);
static_assert(offsetof(JpgHufWriter, flush) == 120);
static_assert(offsetof(JpgHufWriter, spectralEnd) == 128);
static_assert(offsetof(JpgHufWriter, spectralStart) == 132);
static_assert(offsetof(JpgHufWriter, nextRestart) == 136);
static_assert(offsetof(JpgHufWriter, restartInterval) == 140);
static_assert(offsetof(JpgHufWriter, mcusToRestart) == 144);
// mcusToRestart ends at 148, and this pointer needs a multiple of eight, so four bytes of padding
// come first. A new four-byte member could take them without moving restart.
static_assert(offsetof(JpgHufWriter, restart) == 152);
static_assert(offsetof(JpgHufWriter, streamHook) == 160);
static_assert(offsetof(JpgHufWriter, copy) == 168);
// copyCount leaves tail padding: four bytes from 176 end at 180, and the record is rounded up to
// 184 because it contains pointers.
static_assert(offsetof(JpgHufWriter, copyCount) == 176);

// Four four-byte members and no pointer, so the header has neither gaps nor addresses in it, and
// data placed directly behind it starts at byte 16, aligned for eight-byte values.
static_assert(sizeof(JpgMcuIndex) == 16);
static_assert(offsetof(JpgMcuIndex, magic) == 0);
static_assert(offsetof(JpgMcuIndex, interval) == 4);
static_assert(offsetof(JpgMcuIndex, entryCount) == 8);
static_assert(offsetof(JpgMcuIndex, predictorCount) == 12);

// Unlike JpgMcuIndex, this record has room for pointers: positions, predictors, record and second
// each start on a multiple of eight with eight bytes to themselves.
static_assert(sizeof(JpgMcuIndexInfo) == 56);
static_assert(offsetof(JpgMcuIndexInfo, interval) == 0);
static_assert(offsetof(JpgMcuIndexInfo, entriesPerRow) == 4);
static_assert(offsetof(JpgMcuIndexInfo, positions) == 8);
static_assert(offsetof(JpgMcuIndexInfo, predictors) == 16);
static_assert(offsetof(JpgMcuIndexInfo, toFill) == 24);
static_assert(offsetof(JpgMcuIndexInfo, bitOffset) == 28);
static_assert(offsetof(JpgMcuIndexInfo, record) == 32);
static_assert(offsetof(JpgMcuIndexInfo, recordSize) == 40);
// A four-byte recordSize ends at 44, so second has to wait for 48. The pointer then closes the
// record at 56 with no tail padding.
static_assert(offsetof(JpgMcuIndexInfo, second) == 48);

// The last four members, userData to streamHook, come in the same order as in JpgEncCreateParam
// but start at 40 and not at 32, so the two parameter records cannot stand in for each other.
static_assert(sizeof(JpgDecCreateParam) == 72);
static_assert(offsetof(JpgDecCreateParam, stream) == 0);
static_assert(offsetof(JpgDecCreateParam, indexInterval) == 8);
static_assert(offsetof(JpgDecCreateParam, bufferSize) == 16);
// The 16 reserved bytes, 24 to 39, keep userData at 40. Giving part of them a meaning leaves the
// later offsets alone as long as the total stays 16.
static_assert(offsetof(JpgDecCreateParam, reserved) == 24);
static_assert(offsetof(JpgDecCreateParam, userData) == 40);
static_assert(offsetof(JpgDecCreateParam, allocate) == 48);
static_assert(offsetof(JpgDecCreateParam, release) == 56);
static_assert(offsetof(JpgDecCreateParam, streamHook) == 64);

static_assert(sizeof(JpgHufLookup) == 1152);
static_assert(offsetof(JpgHufLookup, entries) == 0);

// At 1152 bytes a JpgHufLookup cannot lie inside this 16-byte node, so table can only refer to
// one. The remaining eight bytes hold the link to the next node.
static_assert(sizeof(JpgHufLookupNode) == 16);
static_assert(offsetof(JpgHufLookupNode, table) == 0);
static_assert(offsetof(JpgHufLookupNode, next) == 8);

// The first 24 bytes match the start of JpgHufWriter: stream, buffer and size at 0, 8 and 16, then
// a four-byte position at 20. From 24 on the two differ, so code for one must not be run on the
// other.
static_assert(sizeof(JpgHufReader) == 208);
static_assert(offsetof(JpgHufReader, stream) == 0);
static_assert(offsetof(JpgHufReader, buffer) == 8);
static_assert(offsetof(JpgHufReader, size) == 16);
static_assert(offsetof(JpgHufReader, bufferPosition) == 20);
static_assert(offsetof(JpgHufReader, lookAhead) == 24);
static_assert(offsetof(JpgHufReader, ended) == 28);
static_assert(offsetof(JpgHufReader, pendingMarker) == 32);
// pendingMarker ends at 36, and the pointer after it is aligned to 40, which leaves a gap of four
// bytes.
static_assert(offsetof(JpgHufReader, cursor) == 40);
static_assert(offsetof(JpgHufReader, bitsLeft) == 48);
static_assert(offsetof(JpgHufReader, remaining) == 52);
// Room for four table pointers each for DC and AC: 56 + 4 * 8 = 88 and 88 + 4 * 8 = 120.
static_assert(offsetof(JpgHufReader, dcTables) == 56);
static_assert(offsetof(JpgHufReader, acTables) == 88);
static_assert(offsetof(JpgHufReader, naturalOrder) == 120);
static_assert(offsetof(JpgHufReader, extension) == 128);
static_assert(offsetof(JpgHufReader, refill) == 136);
// From here to mcusToRestart eleven members follow four bytes apart, 144 to 184. Inserting one
// would shift the rest of the run, though restart would stay at 192, because the gap at 188 would
// absorb the growth.
static_assert(offsetof(JpgHufReader, storeLimit) == 144);
static_assert(offsetof(JpgHufReader, spectralStart) == 148);
static_assert(offsetof(JpgHufReader, approxHigh) == 152);
static_assert(offsetof(JpgHufReader, approxLow) == 156);
static_assert(offsetof(JpgHufReader, eobRun) == 160);
static_assert(offsetof(JpgHufReader, streamPosition) == 164);
static_assert(offsetof(JpgHufReader, scanStart) == 168);
static_assert(offsetof(JpgHufReader, filled) == 172);
static_assert(offsetof(JpgHufReader, nextRestart) == 176);
static_assert(offsetof(JpgHufReader, restartInterval) == 180);
static_assert(offsetof(JpgHufReader, mcusToRestart) == 184);
static_assert(offsetof(JpgHufReader, restart) == 192);
static_assert(offsetof(JpgHufReader, streamHook) == 200);

// From pitch at 8 to acId at 44 the offsets equal those of JpgEncCompInfo. The two part at 48,
// where this record has predictor and the encoder's has reciprocals.
static_assert(sizeof(JpgCompInfo) == 88);
static_assert(offsetof(JpgCompInfo, output) == 0);
static_assert(offsetof(JpgCompInfo, pitch) == 8);
static_assert(offsetof(JpgCompInfo, width) == 12);
static_assert(offsetof(JpgCompInfo, height) == 16);
static_assert(offsetof(JpgCompInfo, id) == 20);
static_assert(offsetof(JpgCompInfo, index) == 24);
static_assert(offsetof(JpgCompInfo, h) == 28);
static_assert(offsetof(JpgCompInfo, v) == 32);
static_assert(offsetof(JpgCompInfo, quantId) == 36);
static_assert(offsetof(JpgCompInfo, dcId) == 40);
static_assert(offsetof(JpgCompInfo, acId) == 44);
static_assert(offsetof(JpgCompInfo, predictor) == 48);
static_assert(offsetof(JpgCompInfo, lastIndex) == 52);
static_assert(offsetof(JpgCompInfo, blocksAcross) == 56);
static_assert(offsetof(JpgCompInfo, blocksDown) == 60);
static_assert(offsetof(JpgCompInfo, firstBlock) == 64);
static_assert(offsetof(JpgCompInfo, multipliers) == 72);
// A four-byte rowDoubling ends at 84, and the pointers in the record round its size up to 88, the
// stride of an array of components.
static_assert(offsetof(JpgCompInfo, rowDoubling) == 80);

// With eight bytes per entry, the 384 bytes that the scan and both contexts leave for blockOffsets
// hold 48 blocks.
static_assert(sizeof(JpgBlockOffset) == 8);
static_assert(offsetof(JpgBlockOffset, x) == 0);
static_assert(offsetof(JpgBlockOffset, y) == 4);

static_assert(sizeof(JpgScanInfo) == 864);
static_assert(offsetof(JpgScanInfo, mcuColumn) == 0);
static_assert(offsetof(JpgScanInfo, mcuRow) == 4);
static_assert(offsetof(JpgScanInfo, mcusPerRow) == 8);
static_assert(offsetof(JpgScanInfo, mcuRows) == 12);
static_assert(offsetof(JpgScanInfo, fullColumns) == 16);
static_assert(offsetof(JpgScanInfo, fullRows) == 20);
static_assert(offsetof(JpgScanInfo, componentCount) == 24);
static_assert(offsetof(JpgScanInfo, blocksPerMcu) == 28);
// Four component pointers end at 64. The next two arrays take 384 bytes each, which is 48 pointers
// and then 48 JpgBlockOffset entries, so both can be indexed by the same block number within an
// MCU.
static_assert(offsetof(JpgScanInfo, components) == 32);
static_assert(offsetof(JpgScanInfo, blockComponents) == 64);
static_assert(offsetof(JpgScanInfo, blockOffsets) == 448);
static_assert(offsetof(JpgScanInfo, decodeBlock) == 832);
static_assert(offsetof(JpgScanInfo, reader) == 840);
static_assert(offsetof(JpgScanInfo, next) == 848);
static_assert(offsetof(JpgScanInfo, firstBlock) == 856);
// The two closing four-byte members fill 856 to 863, so the size is already a multiple of eight
// and there is no tail padding.
static_assert(offsetof(JpgScanInfo, mcuCount) == 860);

// The 176 bytes are 22 function pointers, exactly what JpgDecContext leaves between functions at
// 992 and progressiveFrame at 1168. One more entry here would move the later half of the context.
static_assert(sizeof(JpgDecFunctions) == 176);
static_assert(offsetof(JpgDecFunctions, header) == 0);
static_assert(offsetof(JpgDecFunctions, image) == 8);
// mcu spans four pointers, 16 to 48, as do idct, readLayer and rowOutput. The other entries are
// single pointers.
static_assert(offsetof(JpgDecFunctions, mcu) == 16);
static_assert(offsetof(JpgDecFunctions, edgeMcu) == 48);
static_assert(offsetof(JpgDecFunctions, decodeBlock) == 56);
static_assert(offsetof(JpgDecFunctions, idct) == 64);
static_assert(offsetof(JpgDecFunctions, readLayer) == 96);
static_assert(offsetof(JpgDecFunctions, rowOutput) == 128);
static_assert(offsetof(JpgDecFunctions, greyFill) == 160);
static_assert(offsetof(JpgDecFunctions, updateIndex) == 168);

// The library allocates the contexts, and its own bookkeeping follows the fields below.
static_assert(offsetof(JpgDecContext, precision) == 0);
// No sizeof is checked for this context, since its tail belongs to the library. New bookkeeping
// therefore goes behind codes; a member put in between would move the fields that follow it.
static_assert(offsetof(JpgDecContext, width) == 4);
static_assert(offsetof(JpgDecContext, height) == 8);
static_assert(offsetof(JpgDecContext, rowsDelivered) == 12);
static_assert(offsetof(JpgDecContext, outputLayout) == 16);
static_assert(offsetof(JpgDecContext, subsampling) == 20);
static_assert(offsetof(JpgDecContext, mcuMode) == 24);
static_assert(offsetof(JpgDecContext, maxH) == 28);
static_assert(offsetof(JpgDecContext, maxV) == 32);
static_assert(offsetof(JpgDecContext, componentCount) == 36);
static_assert(offsetof(JpgDecContext, blocksPerMcu) == 40);
// blocksPerMcu ends at 44, so four bytes of padding precede this array of four pointers, which
// runs to 80.
static_assert(offsetof(JpgDecContext, components) == 48);
static_assert(offsetof(JpgDecContext, reader) == 80);
static_assert(offsetof(JpgDecContext, index) == 88);
static_assert(offsetof(JpgDecContext, secondIndex) == 96);
static_assert(offsetof(JpgDecContext, scanMaxV) == 104);
static_assert(offsetof(JpgDecContext, scanMcuHeight) == 108);
static_assert(offsetof(JpgDecContext, mcusPerRow) == 112);
static_assert(offsetof(JpgDecContext, mcuRows) == 116);
static_assert(offsetof(JpgDecContext, mcuColumn) == 120);
static_assert(offsetof(JpgDecContext, mcuRow) == 124);
static_assert(offsetof(JpgDecContext, scanMcusPerRow) == 128);
static_assert(offsetof(JpgDecContext, scanMcuRows) == 132);
static_assert(offsetof(JpgDecContext, scanFullColumns) == 136);
static_assert(offsetof(JpgDecContext, scanFullRows) == 140);
static_assert(offsetof(JpgDecContext, block) == 144);
static_assert(offsetof(JpgDecContext, sampleScratch) == 152);
static_assert(offsetof(JpgDecContext, state) == 160);
static_assert(offsetof(JpgDecContext, scanComponentCount) == 164);
static_assert(offsetof(JpgDecContext, blocksPerScanMcu) == 168);
// The block layout of JpgScanInfo recurs here 144 bytes further on: 32, 64, 448 and 832 there
// become 176, 208, 592 and 976.
static_assert(offsetof(JpgDecContext, scanComponents) == 176);
static_assert(offsetof(JpgDecContext, blockComponents) == 208);
static_assert(offsetof(JpgDecContext, blockOffsets) == 592);
static_assert(offsetof(JpgDecContext, sampleSteps) == 976);
static_assert(offsetof(JpgDecContext, edgeCases) == 984);
static_assert(offsetof(JpgDecContext, functions) == 992);
static_assert(offsetof(JpgDecContext, progressiveFrame) == 1168);
static_assert(offsetof(JpgDecContext, rowBuffer) == 1176);
static_assert(offsetof(JpgDecContext, seenSoi) == 1184);
static_assert(offsetof(JpgDecContext, seenSof) == 1188);
static_assert(offsetof(JpgDecContext, seenDqt) == 1192);
static_assert(offsetof(JpgDecContext, seenDht) == 1196);
static_assert(offsetof(JpgDecContext, seenSos) == 1200);
static_assert(offsetof(JpgDecContext, scaleShift) == 1204);
static_assert(offsetof(JpgDecContext, scaledWidth) == 1208);
static_assert(offsetof(JpgDecContext, scaledHeight) == 1212);
// Four arrays of four pointers follow one another, 32 bytes each, from 1216 to 1344. One table id
// from 0 to 3 can index each of them.
static_assert(offsetof(JpgDecContext, quantTables) == 1216);
static_assert(offsetof(JpgDecContext, dcTables) == 1248);
static_assert(offsetof(JpgDecContext, acTables) == 1280);
static_assert(offsetof(JpgDecContext, multipliers) == 1312);
static_assert(offsetof(JpgDecContext, tableIdLimit) == 1344);
static_assert(offsetof(JpgDecContext, lookups) == 1352);
static_assert(offsetof(JpgDecContext, scans) == 1360);
static_assert(offsetof(JpgDecContext, currentScan) == 1368);
static_assert(offsetof(JpgDecContext, mode) == 1376);
static_assert(offsetof(JpgDecContext, isRgb) == 1380);
static_assert(offsetof(JpgDecContext, progress) == 1384);
static_assert(offsetof(JpgDecContext, hooks) == 1400);
static_assert(offsetof(JpgDecContext, codeLengths) == 1440);
// 257 one-byte lengths from 1440 would end at 1697. Rounding that up to four gives 1700, while
// JpgEncContext has its codes at 1698, aligned to two.
static_assert(offsetof(JpgDecContext, codes) == 1700);

// Six four-byte members, from width at 8 to continuation at 28, sit between the pointers and fill
// 24 bytes exactly, so userData needs no padding in front of it.
static_assert(sizeof(JpgEncCreateParam) == 64);
static_assert(offsetof(JpgEncCreateParam, stream) == 0);
static_assert(offsetof(JpgEncCreateParam, width) == 8);
static_assert(offsetof(JpgEncCreateParam, height) == 12);
static_assert(offsetof(JpgEncCreateParam, bufferSize) == 16);
static_assert(offsetof(JpgEncCreateParam, format) == 20);
static_assert(offsetof(JpgEncCreateParam, subsampling) == 24);
static_assert(offsetof(JpgEncCreateParam, continuation) == 28);
static_assert(offsetof(JpgEncCreateParam, userData) == 32);
static_assert(offsetof(JpgEncCreateParam, allocate) == 40);
static_assert(offsetof(JpgEncCreateParam, release) == 48);
static_assert(offsetof(JpgEncCreateParam, streamHook) == 56);

// Two arrays of 128 bytes each, which is 64 entries of 16 bits. The reciprocal and the rounding
// for coefficient n thus lie 128 bytes apart.
static_assert(sizeof(JpgRecipTable) == 256);
static_assert(offsetof(JpgRecipTable, reciprocal) == 0);
static_assert(offsetof(JpgRecipTable, rounding) == 128);

// The encoder's component is eight bytes longer than the decoder's, 96 against 88, so stepping
// through an array of one with the stride of the other goes wrong from the second element.
static_assert(sizeof(JpgEncCompInfo) == 96);
static_assert(offsetof(JpgEncCompInfo, plane) == 0);
static_assert(offsetof(JpgEncCompInfo, pitch) == 8);
static_assert(offsetof(JpgEncCompInfo, width) == 12);
static_assert(offsetof(JpgEncCompInfo, height) == 16);
static_assert(offsetof(JpgEncCompInfo, id) == 20);
static_assert(offsetof(JpgEncCompInfo, index) == 24);
static_assert(offsetof(JpgEncCompInfo, h) == 28);
static_assert(offsetof(JpgEncCompInfo, v) == 32);
static_assert(offsetof(JpgEncCompInfo, quantId) == 36);
static_assert(offsetof(JpgEncCompInfo, dcId) == 40);
static_assert(offsetof(JpgEncCompInfo, acId) == 44);
static_assert(offsetof(JpgEncCompInfo, reciprocals) == 48);
static_assert(offsetof(JpgEncCompInfo, predictor) == 56);
static_assert(offsetof(JpgEncCompInfo, lastIndex) == 60);
static_assert(offsetof(JpgEncCompInfo, previewRow) == 64);
static_assert(offsetof(JpgEncCompInfo, previewPitch) == 68);
static_assert(offsetof(JpgEncCompInfo, preview) == 72);
static_assert(offsetof(JpgEncCompInfo, previewPitchShift) == 80);
// previewPitchShift ends at 84. Four bytes of padding align this last pointer, which then ends the
// record at 96.
static_assert(offsetof(JpgEncCompInfo, multipliers) == 88);

static_assert(sizeof(JpgAttachRecord) == 40);
static_assert(offsetof(JpgAttachRecord, length) == 0);
static_assert(offsetof(JpgAttachRecord, capacity) == 4);
// isCapturing reads this counter through the context's attacher pointer, and capturing ends once
// it is no longer positive.
static_assert(offsetof(JpgAttachRecord, blocksLeft) == 8);
static_assert(offsetof(JpgAttachRecord, reserved) == 12);
static_assert(offsetof(JpgAttachRecord, blocks) == 16);
static_assert(offsetof(JpgAttachRecord, predictors) == 24);
// The six bytes from 24 hold three 16-bit predictors. The named padding takes bytes 30 and 31, so
// that the four-byte position after it starts at 32.
static_assert(offsetof(JpgAttachRecord, padding) == 30);
static_assert(offsetof(JpgAttachRecord, secondMcuPosition) == 32);
static_assert(offsetof(JpgAttachRecord, endPosition) == 36);

// 21 function pointers make 168 bytes, which is the distance in JpgEncContext from functions at
// 920 to qualityClass at 1088.
static_assert(sizeof(JpgEncFunctions) == 168);
static_assert(offsetof(JpgEncFunctions, header) == 0);
static_assert(offsetof(JpgEncFunctions, image) == 8);
// mcu has six entries here, 16 to 64, against four in JpgDecFunctions. From edgeMcu on, the two
// tables therefore no longer line up.
static_assert(offsetof(JpgEncFunctions, mcu) == 16);
static_assert(offsetof(JpgEncFunctions, edgeMcu) == 64);
static_assert(offsetof(JpgEncFunctions, fdct) == 72);
static_assert(offsetof(JpgEncFunctions, encodeBlock) == 80);
static_assert(offsetof(JpgEncFunctions, convertRgb) == 88);
static_assert(offsetof(JpgEncFunctions, idct) == 96);
static_assert(offsetof(JpgEncFunctions, inputLayer) == 128);
static_assert(offsetof(JpgEncFunctions, updateIndex) == 160);

static_assert(offsetof(JpgEncContext, width) == 0);
static_assert(offsetof(JpgEncContext, height) == 4);
static_assert(offsetof(JpgEncContext, format) == 8);
static_assert(offsetof(JpgEncContext, subsampling) == 12);
static_assert(offsetof(JpgEncContext, layer) == 16);
static_assert(offsetof(JpgEncContext, maxH) == 20);
static_assert(offsetof(JpgEncContext, maxV) == 24);
static_assert(offsetof(JpgEncContext, componentCount) == 28);
static_assert(offsetof(JpgEncContext, blocksPerMcu) == 32);
// Only three component pointers fit, 40 to 64, where the decoder has room for four. Code shared by
// both sides must not assume a fourth one here.
static_assert(offsetof(JpgEncContext, components) == 40);
static_assert(offsetof(JpgEncContext, blockComponents) == 64);
static_assert(offsetof(JpgEncContext, writer) == 448);
static_assert(offsetof(JpgEncContext, index) == 456);
static_assert(offsetof(JpgEncContext, mcuColumn) == 464);
static_assert(offsetof(JpgEncContext, mcuRow) == 468);
static_assert(offsetof(JpgEncContext, fullColumns) == 472);
static_assert(offsetof(JpgEncContext, fullRows) == 476);
static_assert(offsetof(JpgEncContext, mcusPerRow) == 480);
static_assert(offsetof(JpgEncContext, mcuRows) == 484);
static_assert(offsetof(JpgEncContext, edgeSamples) == 488);
static_assert(offsetof(JpgEncContext, block) == 496);
static_assert(offsetof(JpgEncContext, blockOffsets) == 504);
static_assert(offsetof(JpgEncContext, sampleSteps) == 888);
static_assert(offsetof(JpgEncContext, edgeCases) == 896);
static_assert(offsetof(JpgEncContext, chromaModes) == 904);
static_assert(offsetof(JpgEncContext, rgbWeights) == 912);
static_assert(offsetof(JpgEncContext, functions) == 920);
static_assert(offsetof(JpgEncContext, qualityClass) == 1088);
static_assert(offsetof(JpgEncContext, previewShift) == 1092);
// Three plane pointers, 1096 to 1120, matching the three components. rgbPlanes has the same 24
// bytes at 1128.
static_assert(offsetof(JpgEncContext, previewPlanes) == 1096);
static_assert(offsetof(JpgEncContext, previewWidth) == 1120);
static_assert(offsetof(JpgEncContext, previewHeight) == 1124);
static_assert(offsetof(JpgEncContext, rgbPlanes) == 1128);
static_assert(offsetof(JpgEncContext, rgbPitch) == 1152);
static_assert(offsetof(JpgEncContext, quality) == 1156);
static_assert(offsetof(JpgEncContext, headerWritten) == 1160);
static_assert(offsetof(JpgEncContext, trailerWritten) == 1164);
static_assert(offsetof(JpgEncContext, heightUnknown) == 1168);
static_assert(offsetof(JpgEncContext, heightOffset) == 1172);
// Five arrays of four pointers run from here to source at 1336: 1176 + 5 * 32 = 1336.
static_assert(offsetof(JpgEncContext, reciprocals) == 1176);
static_assert(offsetof(JpgEncContext, quantTables) == 1208);
static_assert(offsetof(JpgEncContext, dcTables) == 1240);
static_assert(offsetof(JpgEncContext, acTables) == 1272);
static_assert(offsetof(JpgEncContext, multipliers) == 1304);
static_assert(offsetof(JpgEncContext, source) == 1336);
static_assert(offsetof(JpgEncContext, continuation) == 1344);
static_assert(offsetof(JpgEncContext, qualityMode) == 1348);
static_assert(offsetof(JpgEncContext, writeJfif) == 1352);
static_assert(offsetof(JpgEncContext, jfifMajor) == 1356);
static_assert(offsetof(JpgEncContext, jfifMinor) == 1357);
// The two version bytes and the units byte end at 1359. One byte of padding makes densityX even,
// and after densityY four more align the exif pointer to 1368.
static_assert(offsetof(JpgEncContext, densityUnits) == 1358);
static_assert(offsetof(JpgEncContext, densityX) == 1360);
static_assert(offsetof(JpgEncContext, densityY) == 1362);
static_assert(offsetof(JpgEncContext, exif) == 1368);
static_assert(offsetof(JpgEncContext, exifLength) == 1376);
static_assert(offsetof(JpgEncContext, progress) == 1384);
static_assert(offsetof(JpgEncContext, hooks) == 1400);
static_assert(offsetof(JpgEncContext, codeLengths) == 1440);
// 1698 is not a multiple of four, so the elements here need at most two-byte alignment. 257 codes
// of two bytes take 514 bytes and end at 2212, where attacherOn begins.
static_assert(offsetof(JpgEncContext, codes) == 1698);
static_assert(offsetof(JpgEncContext, attacherOn) == 2212);
static_assert(offsetof(JpgEncContext, attacher) == 2216);
