// JPEG files for the decoder's tests, and what they must decode to.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "jpegcodec/tests/decoder_host.h"
#include "jpegcodec/tests/libjpeg_peer.h"
#include "testing/bytes.h"

namespace zev::test {

/// A picture of flat, smooth and noisy patches, so that blocks end at every zigzag index.
Bytes makeFile(const PeerOptions& options, unsigned seed = 1);

struct RunFileOptions {
  int width = 0, height = 0;
  int components = 1;    ///< 1, or 3 sampled 4:2:0.
  int acScans = 1;       ///< The first AC scans of each component, whose bands follow each other.
  bool refines = false;  ///< The DC and every band get a refinement scan.
  int restartInterval = 0;
  int emptyIntervals = 0;        ///< With restarts, every so many intervals of a scan have no data.
  int longestRun = 32767;        ///< In blocks.
  bool dcTakesNoBits = false;    ///< Each DC scan repeats a block that takes no bits.
  int64_t dcMcus = INT64_MAX;    ///< Those that each DC scan codes before its data ends.
  int64_t acBlocks = INT64_MAX;  ///< Those that each AC scan codes before its data ends.
};

/// A progressive file whose AC scans are made mostly of end-of-band runs, each of a random length
/// up to the longest, with a few coefficients of size 1 between them.
Bytes makeRunFile(const RunFileOptions& options, unsigned seed = 1);

/// The samples that the formulas give for libjpeg's coefficients.
Decoded modelSamples(const Bytes& file, int scaleShift = 0);

/// libjpeg's coefficients, as the decoder lays them out.
Bytes modelCoefficients(const Bytes& file);

testing::AssertionResult sameOutput(const Decoded& actual, const Decoded& expected);

/// The offset of the FF of the first marker with this code, after `skipped` others like it.
size_t markerAt(const Bytes& file, int code, int skipped = 0);

/// The offset just after the segment whose marker is at `marker`.
size_t segmentEnd(const Bytes& file, size_t marker);

Bytes joined(std::initializer_list<Bytes> parts);
Bytes slice(const Bytes& file, size_t begin, size_t end = SIZE_MAX);
Bytes inserted(Bytes file, size_t at, const Bytes& bytes);
Bytes patched(Bytes file, size_t at, const Bytes& bytes);

}  // namespace zev::test
