// The records and classes of the utilities as hosts lay them out (LP64): hosts allocate them,
// embed them and read their fields, so a size or an offset that moves breaks the build here.
// Thread handles, semaphores and mutexes take the platform's own sizes.

#include <pthread.h>
#include <semaphore.h>

#include <cstddef>

#include "zev/color.h"
#include "zev/fork_join.h"
#include "zev/image.h"
#include "zev/parallel.h"
#include "zev/resize.h"
#include "zev/worker_thread.h"

namespace {

constexpr std::size_t kThread = sizeof(pthread_t);
constexpr std::size_t kSemaphore = sizeof(sem_t);
constexpr std::size_t kMutex = sizeof(pthread_mutex_t);
// Because these sizes are multiples of 8, pointers that follow them need no padding, and the sums
// below can leave it out.
static_assert(kThread == 8 && kSemaphore % 8 == 0 && kMutex % 8 == 0);

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static_assert(sizeof(CZEVParallelParam) == 8);
static_assert(offsetof(CZEVParallelParam, index) == 0);
static_assert(offsetof(CZEVParallelParam, count) == 4);

// The index takes 4 bytes and 4 more pad it, so that pool starts on a multiple of 8. The size of
// this record returns as the 32 in the sums for CZEVPThreadPool.
static_assert(sizeof(SThreadParam) == 32);
static_assert(offsetof(SThreadParam, index) == 0);
static_assert(offsetof(SThreadParam, pool) == 8);
static_assert(offsetof(SThreadParam, job) == 16);
static_assert(offsetof(SThreadParam, argument) == 24);

// Four arrays of twenty lie one after the other: threads, start semaphores, done semaphores and
// slots. Four 4-byte fields fill the last 16 bytes. With 32-byte semaphores that makes 20 * (8 +
// 64 + 32) + 16 = 2096.
static_assert(sizeof(CZEVPThreadPool) == 20 * (kThread + 2 * kSemaphore + 32) + 16);
static_assert(offsetof(CZEVPThreadPool, threads) == 0);
static_assert(offsetof(CZEVPThreadPool, startSemaphores) == 20 * kThread);
static_assert(offsetof(CZEVPThreadPool, doneSemaphores) == 20 * (kThread + kSemaphore));
// The slots begin behind both semaphore arrays: at 1440 when a semaphore has 32 bytes, and at 800
// when it has 16.
static_assert(offsetof(CZEVPThreadPool, slots) == 20 * (kThread + 2 * kSemaphore));
static_assert(offsetof(CZEVPThreadPool, created) == 20 * (kThread + 2 * kSemaphore + 32));
static_assert(offsetof(CZEVPThreadPool, threadNum) == 20 * (kThread + 2 * kSemaphore + 32) + 4);
static_assert(offsetof(CZEVPThreadPool, semNum) == 20 * (kThread + 2 * kSemaphore + 32) + 8);
static_assert(offsetof(CZEVPThreadPool, stopFlag) == 20 * (kThread + 2 * kSemaphore + 32) + 12);

// ColorConvert embeds this class, so a change of these 16 bytes moves fields there too.
static_assert(sizeof(CZEVParallel) == 16);
static_assert(offsetof(CZEVParallel, pool) == 0);
static_assert(offsetof(CZEVParallel, count) == 8);

// One virtual function and no virtual destructor: the table pointer comes first.
static_assert(sizeof(CThreadManger) == 8 + kThread + 2 * kSemaphore + kMutex + 32);
static_assert(offsetof(CThreadManger, thread) == 8);
static_assert(offsetof(CThreadManger, workSemaphore) == 8 + kThread);
static_assert(offsetof(CThreadManger, doneSemaphore) == 8 + kThread + kSemaphore);
static_assert(offsetof(CThreadManger, statusLock) == 8 + kThread + 2 * kSemaphore);
// The record has 16 bytes, three fields 4 bytes apart follow, and the rest pads the tail to the 32
// counted in the size. With 32-byte semaphores and a 40-byte mutex, threadRecord lies at 8 + 8 +
// 64 + 40 = 120 and the object has 152 bytes.
static_assert(offsetof(CThreadManger, threadRecord) == 8 + kThread + 2 * kSemaphore + kMutex);
static_assert(offsetof(CThreadManger, started) == 8 + kThread + 2 * kSemaphore + kMutex + 16);
static_assert(offsetof(CThreadManger, workingStatus) == 8 + kThread + 2 * kSemaphore + kMutex + 20);
static_assert(offsetof(CThreadManger, finishFlag) == 8 + kThread + 2 * kSemaphore + kMutex + 24);
static_assert(sizeof(CThreadManger::Record) == 16);
static_assert(offsetof(CThreadManger::Record, owner) == 0);
static_assert(offsetof(CThreadManger::Record, argument) == 8);

static_assert(sizeof(SParallelWorker) == 24);
static_assert(offsetof(SParallelWorker, index) == 0);
static_assert(offsetof(SParallelWorker, argument) == 8);
static_assert(offsetof(SParallelWorker, block) == 16);

// After 32 bytes of results come five arrays of seven 8-byte entries, which makes 32 + 7 * 40 =
// 312.
static_assert(sizeof(SParallelBlock) == 32 + 7 * (kThread + 32));
static_assert(offsetof(SParallelBlock, results) == 0);
static_assert(offsetof(SParallelBlock, threads) == 32);
// Entries of the two semaphore arrays take 8 bytes rather than kSemaphore, so this layout does not
// depend on the platform's semaphore size.
static_assert(offsetof(SParallelBlock, startSemaphores) == 32 + 7 * kThread);
static_assert(offsetof(SParallelBlock, doneSemaphores) == 32 + 7 * (kThread + 8));
static_assert(offsetof(SParallelBlock, workers) == 32 + 7 * (kThread + 16));
static_assert(offsetof(SParallelBlock, jobs) == 32 + 7 * (kThread + 24));

// Bytes 12 to 15 are padding that brings plane to a multiple of 8. From there plane has 32 bytes
// and pitch 16, which puts aux0 at 64.
static_assert(sizeof(_tag_utils_IMAGEINFO) == 88);
static_assert(offsetof(_tag_utils_IMAGEINFO, format) == 0);
static_assert(offsetof(_tag_utils_IMAGEINFO, width) == 4);
static_assert(offsetof(_tag_utils_IMAGEINFO, height) == 8);
static_assert(offsetof(_tag_utils_IMAGEINFO, plane) == 16);
static_assert(offsetof(_tag_utils_IMAGEINFO, pitch) == 48);
static_assert(offsetof(_tag_utils_IMAGEINFO, aux0) == 64);
static_assert(offsetof(_tag_utils_IMAGEINFO, aux1) == 72);
static_assert(offsetof(_tag_utils_IMAGEINFO, aux2) == 76);
static_assert(offsetof(_tag_utils_IMAGEINFO, aux3) == 80);

static_assert(sizeof(SCoordinate) == 8);
static_assert(offsetof(SCoordinate, x) == 0);
static_assert(offsetof(SCoordinate, y) == 4);

static_assert(sizeof(SUtilsRect) == 16);
static_assert(offsetof(SUtilsRect, x) == 0);
static_assert(offsetof(SUtilsRect, y) == 4);
static_assert(offsetof(SUtilsRect, width) == 8);
static_assert(offsetof(SUtilsRect, height) == 12);

// The embedded CZEVParallel starts at 32 and takes 16 bytes, so threadNum lands on 48. The tail is
// padded to a multiple of 8 for the pointers.
static_assert(sizeof(zev_utils::ColorConvert) == 56);
static_assert(offsetof(zev_utils::ColorConvert, yuvToRgbDictionary) == 0);
static_assert(offsetof(zev_utils::ColorConvert, rgbToYuvDictionary) == 8);
static_assert(offsetof(zev_utils::ColorConvert, source) == 16);
static_assert(offsetof(zev_utils::ColorConvert, target) == 24);
static_assert(offsetof(zev_utils::ColorConvert, parallel) == 32);
static_assert(offsetof(zev_utils::ColorConvert, threadNum) == 48);

static_assert(sizeof(_inputParam) == 24);
static_assert(offsetof(_inputParam, task) == 0);
static_assert(offsetof(_inputParam, converter) == 8);
static_assert(offsetof(_inputParam, table) == 16);

// Six 16-bit values without padding. A map is one dense array of these records, so a 640x360
// output with its closing record takes 1001 * 12 = 12012 bytes.
static_assert(sizeof(Points) == 12);
static_assert(offsetof(Points, x) == 0);
static_assert(offsetof(Points, y) == 2);
static_assert(offsetof(Points, weightX) == 4);
static_assert(offsetof(Points, weightNextX) == 6);
static_assert(offsetof(Points, weightY) == 8);
static_assert(offsetof(Points, weightNextY) == 10);

// The first field lies at offset 0, so there is no table pointer, and adding a virtual function
// would shift the fields by 8. Eight 4-byte fields fill the 32 bytes before the three pointers.
static_assert(sizeof(ZEVResize) == 56);
static_assert(offsetof(ZEVResize, m_iSrcWidth) == 0);
static_assert(offsetof(ZEVResize, m_iSrcHeight) == 4);
static_assert(offsetof(ZEVResize, m_iDstWidth) == 8);
static_assert(offsetof(ZEVResize, m_iDstHeight) == 12);
static_assert(offsetof(ZEVResize, m_iPaddingLeft) == 16);
static_assert(offsetof(ZEVResize, m_iPaddingRight) == 20);
static_assert(offsetof(ZEVResize, m_iPaddingTop) == 24);
static_assert(offsetof(ZEVResize, m_iPaddingBottom) == 28);
static_assert(offsetof(ZEVResize, m_pMapping) == 32);
static_assert(offsetof(ZEVResize, m_pRowMap) == 40);
static_assert(offsetof(ZEVResize, m_pColMap) == 48);

// Five pointers take 40 bytes and five 4-byte fields take 20, and the sum of 60 is rounded up to
// 64. The resizer fills this record by position, so the order matters beyond the layout: two
// swapped fields of one type would still compile there.
static_assert(sizeof(SResizeParam) == 64);
static_assert(offsetof(SResizeParam, resizer) == 0);
static_assert(offsetof(SResizeParam, srcY) == 8);
static_assert(offsetof(SResizeParam, srcUV) == 16);
static_assert(offsetof(SResizeParam, dstY) == 24);
static_assert(offsetof(SResizeParam, dstUV) == 32);
static_assert(offsetof(SResizeParam, type) == 40);
static_assert(offsetof(SResizeParam, x) == 44);
static_assert(offsetof(SResizeParam, y) == 48);
static_assert(offsetof(SResizeParam, width) == 52);
static_assert(offsetof(SResizeParam, height) == 56);

#pragma GCC diagnostic pop
