// The marker codes of ITU-T T.81: the byte that follows FF.
#pragma once

namespace zev::jpeg {

enum Marker {
  kStuffing = 0x00,  ///< No marker: the FF before it is data.
  kTem = 0x01,
  kSof0 = 0xC0,
  kSof1 = 0xC1,
  kSof2 = 0xC2,
  kDht = 0xC4,
  kDac = 0xCC,
  kSof15 = 0xCF,
  kRst0 = 0xD0,
  kRst7 = 0xD7,
  kSoi = 0xD8,
  kEoi = 0xD9,
  kSos = 0xDA,
  kDqt = 0xDB,
  kDnl = 0xDC,
  kDri = 0xDD,
  kApp0 = 0xE0,
  kApp1 = 0xE1,
  kApp15 = 0xEF,
  kCom = 0xFE,
  kMarkerPrefix = 0xFF,
};

inline constexpr int kRestartMarkerCount = kRst7 - kRst0 + 1;

}  // namespace zev::jpeg
