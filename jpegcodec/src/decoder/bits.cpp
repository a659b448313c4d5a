#include "jpegcodec/src/decoder/bits.h"

#include "jpegcodec/src/common/markers.h"

namespace zev::jpeg {

static_assert(std::endian::native == std::endian::little, "Bits::refill() swaps what it loads");

void Bits::appendByte() {
  count_ += 8;
  if (next_ >= end_) {
    ++padding_;
    return;
  }
  const uint8_t byte = *next_++;
  word_ |= uint64_t{byte} << (64 - count_);
  if (byte != kMarkerPrefix) return;
  if (*next_ == kStuffing) {
    unstuffedFrom_ = ++next_;
  } else {
    atMarker_ = true;
    end_ = next_;
  }
}

Bits Bits::refilledByteByByte(Bits bits) {
  JpgHufReader& reader = *bits.reader_;
  while (!bits.has(kFull) && !bits.atMarker_) {
    if (bits.end_ - bits.next_ < kMarkerSize && !reader.ended) {
      // The look-ahead is used up in the middle of a block, so the window moves on now.
      bits.giveBack();
      reader.refill(&reader);
      bits = Bits(reader);
    } else {
      bits.appendByte();
    }
  }
  return bits;
}

void Bits::giveBackByteByByte(Bits bits) {
  JpgHufReader& reader = *bits.reader_;
  int bytesHeld = ((bits.count_ + 7) >> 3) - bits.padding_;
  // Every bit up to the marker is spent, so the next one needed would meet it.
  if (bits.atMarker_ && bytesHeld == 0) {
    meetMarker(reader, bits.next_);
    return;
  }
  reader.bitsLeft = ((bits.count_ + 7) & 7) + 1;
  const uint8_t* cursor = bytesHeld < 0 ? bits.end_ + 1 : bits.next_;
  for (; bytesHeld > 0; --bytesHeld) {
    const bool stuffed =
        cursor - reader.cursor >= 2 && cursor[-1] == kStuffing && cursor[-2] == kMarkerPrefix;
    cursor -= stuffed ? 2 : 1;
  }
  moveCursor(reader, cursor - reader.cursor);
}

}  // namespace zev::jpeg
