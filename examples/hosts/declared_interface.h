// The library's interface as a host declares it for itself, without our headers: every function,
// class and table, with plain pointers and references where our headers say const, and MD5's
// strings by value; where a declaration can be read two ways, both readings; and the records that
// the host fills or derives from, with their fields. A host built from this must load with every
// name bound at once.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Threads

struct CZEVParallelParam {
  // The index comes first in this record, but worker methods such as ColorConvert::NV21ToRGBFast
  // and ZEVResize::YUVResizeNV21Thread take the count first. A job that unpacks the record into
  // such a call has to swap the two, and as both are int the compiler will not catch a slip.
  int index;
  int count;
};

// SThreadParam points at the pool and the pool holds SThreadParam by value in slots, so the pool's
// name has to be known before either type is complete.
class CZEVPThreadPool;

struct SThreadParam {
  int index;
  CZEVPThreadPool* pool;
  // This is the same function type that CZEVParallel::Run accepts, so a job can be stored here
  // without a cast.
  void* (*job)(CZEVParallelParam*, void*);
  void* argument;
};

// The class has no virtual method, so there is no hidden pointer and threads sits at offset 0. A
// pool must stay where it was built: it holds sem_t objects by value, and POSIX leaves the use of
// a copied semaphore undefined.
class CZEVPThreadPool {
 public:
  CZEVPThreadPool();
  ~CZEVPThreadPool();
  // The arrays in the pool have 20 entries, so 20 is the ceiling for the threads and semaphores
  // that can each have an entry of their own.
  int Init(int threadNum, int semNum);
  int Run();
  void clear();
  void runOneThread(SThreadParam* slot);
  // The routine has the shape that pthread_create expects, which is also the shape of
  // threadStartFunc. The new thread's id comes back through the last pointer.
  int CreateMultiThread(void* (*routine)(void*), void* argument, pthread_t* thread);
  int CloseThread(pthread_t* thread);
  // The semaphore is the caller's own and is passed by address, as a sem_t may not be copied.
  // ParallelSemaphoreInit differs: it returns a pointer to one.
  int SemaphoreInit(sem_t* semaphore, int value);
  int SemaphoreWait(sem_t* semaphore);
  int SemaphorePost(sem_t* semaphore);
  void SemaphoreClose(sem_t* semaphore);

  // Valid entries run from 0 to 19 in each of the four arrays. Their length fixes the offset of
  // everything after them: with an 8-byte pthread_t, threads fills 160 bytes before
  // startSemaphores begins, so another length would make host and library disagree about created
  // and the fields behind it.
  pthread_t threads[20];
  sem_t startSemaphores[20];
  sem_t doneSemaphores[20];
  SThreadParam slots[20];
  int created;
  int threadNum;
  int semNum;
  int stop;
};

// No constructor is declared, so the host's compiler makes a trivial one and refers to no
// constructor symbol. Plain default initialisation leaves pool and count unset, while CZEVParallel
// p{} starts them as null and 0.
class CZEVParallel {
 public:
  ~CZEVParallel();
  int Init(int n);
  // The pool to run on is an argument of its own, separate from the pool member. The one argument
  // pointer goes with the job, and what tells workers apart is the CZEVParallelParam that each
  // call of the job receives.
  int Run(void* (*job)(CZEVParallelParam*, void*), void* argument, int n, CZEVPThreadPool* pool);
  CZEVPThreadPool* getThreadPool(int n);

  CZEVPThreadPool* pool;
  int count;
};

void* threadStartFunc(void* slot);
// The results come back in start and end, which sit between the inputs and the trailing alignment.
// As non-const references they need named int variables.
void getThreadStartAndEndLine(int count, int index, int total, int& start, int& end, int alignment);

// The virtual method puts a hidden table pointer ahead of thread, so on a 64-bit target the fields
// start at byte 8. The destructor is not virtual, so a derived object has to be destroyed as its
// own type, not through a pointer to this base.
class CThreadManger {
 public:
  CThreadManger();
  ~CThreadManger();
  int threadInit(void* argument);
  int threadRun();
  int getWorkingStatus();
  int setWorkingStatus(int status);
  int setAddWork();
  int finish();
  // This is the method a host overrides. It is also the first virtual method without an inline
  // body, so under the Itanium C++ ABI the class's virtual table is emitted where this method is
  // defined, and the host only refers to it.
  virtual void* threadProcess(void* argument);
  // A static method has no object of its own, which lets it serve as a pthread start routine;
  // whatever object it needs has to be reached through record.
  static void* ThreadCallback(void* record);

  pthread_t thread;
  sem_t workSemaphore;
  sem_t doneSemaphore;
  pthread_mutex_t statusLock;
  // A thread start routine receives a single pointer, so owner and argument are kept together
  // where one address covers both.
  struct {
    CThreadManger* owner;
    void* argument;
  } threadRecord;
  int started;
  int workingStatus;
  int finishFlag;
};

// Images

struct _tag_utils_IMAGEINFO {
  // With 8-byte pointers, format, width and height take 12 bytes and 4 bytes of padding follow, so
  // plane starts at 16, pitch at 48, aux0 at 64 and aux3 at 80, for 88 bytes in all. Other records
  // hold images by value, so a change here moves their fields too.
  unsigned int format;
  int width;
  int height;
  // Entry i of plane goes with entry i of pitch. Copying the record copies these pointers and not
  // the pixels, so both copies then refer to the same memory.
  unsigned char* plane[4];
  int pitch[4];
  long long aux0;
  int aux1;
  int aux2;
  long long aux3;
};

// drawLine and others take this record by value, so its 8 bytes and its plain, trivially copyable
// form are part of the calling convention. A user-written copy constructor or destructor would
// change how it is passed.
struct SCoordinate {
  int x;
  int y;
};

struct SUtilsRect {
  int x;
  int y;
  int width;
  int height;
};

// On a 64-bit target 4 bytes of padding follow type, which places converter at 8 and table at 16.
struct _inputParam {
  int type;
  void* converter;
  unsigned char* table;
};

// The mangled name of an ordinary function leaves out the return type. A wrong type here would
// still bind, and the caller would then read the result wrongly.
long long GetMS();
void getVersion();

namespace zev_utils {

// The pitch stands between width and height. All three are int, so arguments given in the usual
// width, height order compile without complaint.
int setImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height, int format,
               unsigned char* buffer);
// This takes the list of setImginfo without the buffer, as the memory does not come from the
// caller.
int mallocImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height, int format);
// The source comes first. The global imgCopy differs from this only in the case of its first
// letter, in the namespace and in taking pointers, so it is a separate symbol.
int ImgCopy(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
bool isImg(_tag_utils_IMAGEINFO* image);

// I420 keeps all U samples and then all V samples, while NV21 stores V and U in alternating bytes,
// V first. A 4x2 picture has 8 Y bytes, 2 U and 2 V, and the last four become two VU pairs.
int I420ToNV21(int width, int height, unsigned char* sourceY, unsigned char* sourceU,
               unsigned char* sourceV, unsigned char* targetY, unsigned char* targetVU);
// The argument count picks the overload: four arguments select this one, with one buffer per
// picture, and eight select the one with separate planes.
int I420ToNV21(int width, int height, unsigned char* source, unsigned char* target);
int ImgCopyArea(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target, int x, int y);
// The area and position go by value, so braces such as {0, 0, 64, 32} and {8, 8} can be written in
// the call. ImgCopyArea takes its x and y as loose integers instead.
int ImgCoverArea(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target, SUtilsRect area,
                 SCoordinate position);
int ImgCoverAreaWithMask(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target,
                         SUtilsRect area, SCoordinate position, unsigned char* mask);
// NV21 has one chroma pair for each 2x2 group of pixels and 4:4:4 has one for each pixel, so the
// data doubles: a 4x2 picture goes from 12 bytes to 24.
int ImgConvertNV21ToYUV444(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
int ImgConvertYUV444ToNV21(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
// There is one buffer and no return value, so any result has to land in the input's own memory.
void I444ToChannel3(unsigned char* buffer, int width, int height);
// One pitch serves both planes because an NV21 chroma row is as long as a luma row: a width of 640
// gives 320 pairs of 2 bytes, again 640.
void nv21ToI444(unsigned char* sourceY, unsigned char* sourceVU, int pitch, int width, int height,
                unsigned char* target);
void ShiftImg(unsigned char* source, unsigned char* target, int width, int height, int dx, int dy);
void ShiftImgNV21(unsigned char* sourceY, unsigned char* sourceVU, unsigned char* targetY,
                  unsigned char* targetVU, int width, int height, int dx, int dy);
// This overload has no target planes, so the shift is done within the planes passed in.
void ShiftImgNV21(unsigned char* y, unsigned char* vu, int width, int height, int dx, int dy);

// With 8-byte pointers the four pointers fill bytes 0 to 31, parallel takes 32 to 47 including its
// own tail padding, and threadNum lies at 48.
class ColorConvert {
 public:
  ColorConvert();
  ~ColorConvert();
  int getYUVToRGBDictionary();
  // The capitals differ between this name and getRGBToYUVDictionaryFast. Both spellings are part
  // of their symbols, so making them uniform would leave a name that cannot be bound.
  int getRGBToYuvDictionary();
  int NV21ToRGB(_tag_utils_IMAGEINFO& yuv, _tag_utils_IMAGEINFO& rgb);
  int RGBToNV21(_tag_utils_IMAGEINFO& rgb, _tag_utils_IMAGEINFO& yuv);
  int YUVoYUVByDictionary(_tag_utils_IMAGEINFO& frame, unsigned char* table);
  // Only a share of the work is passed in, as count and index. The images and tables have to be
  // reached through the object or other state outside the call, so that state must not change
  // while workers run.
  int NV21ToRGBFast(int count, int index);
  int RGBToNV21Fast(int count, int index);
  int getYUVToRGBDictionaryFast(int count, int index);
  int getRGBToYUVDictionaryFast(int count, int index);
  // Unlike the other Fast methods this one also takes a job record, which carries its table.
  int YUVoYUVByDictionaryFast(int count, int index, _inputParam* job);

  unsigned char* yuvToRgbDictionary;
  unsigned char* rgbToYuvDictionary;
  _tag_utils_IMAGEINFO* source;
  _tag_utils_IMAGEINFO* target;
  CZEVParallel parallel;
  int threadNum;
};

// The signature is the job type of CZEVParallel::Run. The same holds for multithreadEngine,
// multithreadEngineMulti, multithreadEngineEdgeEnhance and multithreadEngineBaseProcess, so each
// can be handed to Run directly.
void* multithreadEngineColorUtils(CZEVParallelParam* worker, void* job);
int YUV2RGB_slow(unsigned char* y, unsigned char* chroma, int width, int height, unsigned char* rgb,
                 int format);
int YUV2RGBWithDictionary(unsigned char* y, unsigned char* chroma, int width, int height,
                          unsigned char* rgb, int format, unsigned char* dictionary);
int RGB2NV21_slow(unsigned char* rgb, int width, int height, unsigned char* y,
                  unsigned char* chroma, int format);
int RGB2NV21WithDictionary(unsigned char* rgb, int width, int height, unsigned char* y,
                           unsigned char* chroma, int format, unsigned char* dictionary);
int YUVToRGB(unsigned char* y, unsigned char* chroma, int width, int height, unsigned char* rgb,
             int format);
int YUVToRGB(_tag_utils_IMAGEINFO& yuv, _tag_utils_IMAGEINFO& rgb);
int RGBToNV21(unsigned char* rgb, int width, int height, unsigned char* y, unsigned char* chroma,
              int format);
int RGBToNV21(_tag_utils_IMAGEINFO& rgb, _tag_utils_IMAGEINFO& yuv);

// An unsigned char pointer matches the next overload exactly, and other object pointers, such as a
// short*, convert to void* and come here. The path is a plain char*, so C++11 does not accept a
// string literal for it; pass a writable array.
int dumpfile(char* path, void* data, int length);
int dumpfile(char* path, unsigned char* data, int length);
int dumpfile(char* path, _tag_utils_IMAGEINFO* image);
int readfile(char* path, void* buffer, int length);
int readfile(char* path, unsigned char* buffer, int length);
// The double pointer lets the callee hand back a buffer, where readfile fills one that the caller
// supplies along with its length.
int readfileContent(char* path, unsigned char** content);
// Standard library types cross the boundary here, and their inline namespaces enter the symbol.
// Host and library therefore have to use the same C++ standard library and string layout.
int readFileList(char* path, std::vector<std::string>& lines);
long long getFileSize(FILE* file);
int convertBintoInclude(char* inputPath, char* outputPath, char* name);

// The tables in this group are passed without a length, so the caller has to provide the full size
// that the callee works with.
int CalAdjustTableByBrightness(unsigned char* table, int offset);
int CalAdjustTableByContrast(unsigned char* table, int base, int contrast);
int CalAdjustTableByGamma(unsigned char* table, float gamma, int maximum);
void CalAdjustImageByManuallyMatrix(unsigned char* table, int reference, int base, int contrast,
                                    float gamma);
void CalContrast(unsigned char* table, float factor);
void CalSaturation(unsigned char* first, unsigned char* second, float factor);
void CalBrighness(unsigned char* table, float brightness);
// The last argument has to be passed even though it is called unused, because its type is part of
// the mangled name.
void CalImageTables(unsigned char* luma, unsigned char* first, unsigned char* second,
                    int brightness, float contrast, float saturation, int unused);
void ImgAdjuestByTables(unsigned char* luma, unsigned char* first, unsigned char* second,
                        unsigned char* y, unsigned char* chroma, int width, int height);
int getAverageLightFast(void* plane, int width, int height, int columnStep, int rowStep);

}  // namespace zev_utils

// Here r comes before value, while drawLine takes value before r. Both are int, so a call copied
// from one to the other compiles with the two exchanged.
void AddPoint(unsigned char* plane, int width, int height, int x, int y, int r, int value);
void drawLine(unsigned char* plane, int width, int height, SCoordinate p1, SCoordinate p2,
              int value, int r);
// The corners are non-const references, so they have to be named variables; a temporary such as
// SCoordinate{0, 0} does not bind. calTwoPointDistance takes its points by value and accepts one.
double calTriangleArea(SCoordinate& p1, SCoordinate& p2, SCoordinate& p3);
double calPolygonArea(SCoordinate* points, int count);
int calPointByTwoPoints(SCoordinate p1, SCoordinate p2, int flag, int value, SCoordinate& out);
double calTwoPointDistance(SCoordinate p1, SCoordinate p2);
double calTriangleAngle(double a, double b, double c);
double calTriangleAngleByVertex(SCoordinate p1, SCoordinate p2, SCoordinate p3);

// Resizing

struct Points {
  // Six shorts make 12 bytes with no padding, so a map of 640 entries takes 7680 bytes. A short
  // ends at 32767, which also bounds the coordinates that x and y can hold.
  short x;
  short y;
  short weightX;
  short weightNextX;
  short weightY;
  short weightNextY;
};

// Eight ints fill the first 32 bytes, so on a 64-bit target the three pointers follow with no gap
// and the object takes 56 bytes.
class ZEVResize {
 public:
  ZEVResize();
  ZEVResize(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  ~ZEVResize();
  void init();
  void initMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  // The padding goes left, right, top, bottom. setMappingBuff, getMapping and the padding members
  // keep the same order.
  void initMappingWithPadding(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int left,
                              int right, int top, int bottom);
  void setMappingBuff(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int left, int right,
                      int top, int bottom);
  int YUVResizeNV21(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                    unsigned char* dstUV);
  int YUVResize(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                unsigned char* dstUV, int type);
  int YUVResizeNV21AndCut(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                          unsigned char* dstUV, int x, int y, int width, int height);
  // The count and index come first, and then the planes in the order of YUVResizeNV21, so a worker
  // can pass its four plane pointers on unchanged.
  int YUVResizeNV21Thread(int count, int index, unsigned char* srcY, unsigned char* srcUV,
                          unsigned char* dstY, unsigned char* dstUV);
  int YUVResizeNV21AndCutThread(int count, int index, unsigned char* srcY, unsigned char* srcUV,
                                unsigned char* dstY, unsigned char* dstUV, int x, int y, int width,
                                int height);
  int RGBToRGBResize(unsigned char* source, unsigned char* target);
  int BGRToRGBResize(unsigned char* source, unsigned char* target);
  // This one returns float, unlike the two resizers above it. On common 64-bit targets a float
  // comes back in a different register from an int, so declaring it as int would bind but yield an
  // unrelated value.
  float BGRToRGBResizeWithPadding(unsigned char* source, unsigned char* target, int fill);

  int m_iSrcWidth;
  int m_iSrcHeight;
  int m_iDstWidth;
  int m_iDstHeight;
  int m_iPaddingLeft;
  int m_iPaddingRight;
  int m_iPaddingTop;
  int m_iPaddingBottom;
  Points* m_pMapping;
  Points* m_pRowMap;
  Points* m_pColMap;
};

// The row map comes before the column map, as m_pRowMap does before m_pColMap. Both are Points*,
// so the order is all that separates them.
int getMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Points* rows,
               Points* columns, int left, int right, int top, int bottom);
void* multithreadEngine(CZEVParallelParam* worker, void* job);

// Burst fusion

struct SBlockAlignParam {
  int dx;
  int dy;
  // This is a double despite the f at the start of its name. It sits at byte 8, and after sValid
  // the record is padded to 24 bytes, which is the step between entries of a block array.
  double fWeight;
  short sValid;
};

// The per-frame arrays all have 7 entries, so a burst can have at most 7 frames, with slots 0 to
// 6.
class CMultiFusion {
 public:
  CMultiFusion();
  ~CMultiFusion();
  // The size comes first and the frame count third. doMultiFusionProcess takes the frame count
  // before width and height, so the arguments cannot be passed along in the same order.
  int Init(int width, int height, int frameCount, int keyIndex);
  // A burst is handed over one frame per call, whereas doMultiFusionProcess takes an array of
  // image pointers at once.
  int setInputImage(_tag_utils_IMAGEINFO* frame);
  int process(_tag_utils_IMAGEINFO* output);

  int imageAlignGlobalAverageLight();
  // The unnamed first int still has to be passed, as the symbol encodes both parameters. The same
  // goes for the other unnamed parameters in this class.
  int AlignGlobalThread(int, int slot);
  int isAlign(int match, int dx, int dy);
  int doGetGhost();
  int doGetGhostThread(int count, int index);
  int doGhostPostprocess(int);
  int doGhostPostprocessThread(int count, int index, int);
  int doGetGhostWeight(int);
  int doGetGhostWeightThreadNeon(int count, int index, int);
  int doGetGhostWeightThread(int count, int index, int);
  int fusionByWeight(_tag_utils_IMAGEINFO* output, int);
  // The argument list equals that of fusionByWeightThread, so a caller can switch between the two
  // without other changes.
  int fusionByWeightThreadNeon(int count, int index, _tag_utils_IMAGEINFO* output, int);
  int fusionByWeightThread(int count, int index, _tag_utils_IMAGEINFO* output, int);
  int fusionByWeightCL(int, int, _tag_utils_IMAGEINFO* output, int);
  int imageAlignBlock();
  int getGrayRegionSumThread(int, int frame);
  int AlignBlockThread(int, int frame);
  int FusionSimple(_tag_utils_IMAGEINFO* output);
  int FusionSimpleThread(int count, int index, _tag_utils_IMAGEINFO* output);
  int FusionSimpleThreadNeon(int count, int index, _tag_utils_IMAGEINFO* output);

  int iFrameNum;
  int iInputNum;
  int iWidth;
  int iHeight;
  int iImgSize;
  int iBlockW;
  int iBlockH;
  int iBlockNumX;
  int iBlockNumY;
  int iBlockStartX;
  int iBlockStartY;
  int iSearchRadius;
  // The twelve ints before this make 48 bytes, so on a 64-bit target the pointers begin at 48
  // without padding.
  int* pIntegral[7];
  SBlockAlignParam* pBlockParam[7];
  _tag_utils_IMAGEINFO inputImg[7];
  // Four ints make 16 bytes per frame. Dropping reserved would shrink the array by 28 bytes and
  // shift the members behind it.
  struct {
    int dx;
    int dy;
    int match;
    int reserved;
  } globalMV[7];
  int iAlignNum;
  // On a 64-bit target globalMV ends at byte 888, iAlignNum takes 4 bytes and 4 more are padding,
  // so this array begins at 896. With 7 images of 88 bytes it ends at 1512, where iKeyFrame lies.
  _tag_utils_IMAGEINFO alignImg[7];
  int iKeyFrame;
  int frameIndex[7];
  int unalignNum[7];
  CZEVParallel parallel;
  int iJobNum;
  unsigned char* pGhost[7];
  // The weights have 2 bytes per entry where the ghost masks have 1, so equal entry counts need
  // twice the memory here.
  unsigned short* pWeight[7];
  int iGhostScale;
  int iSmallW;
  int iSmallH;
};

int doMultiFusionProcess(int frameCount, int width, int height, _tag_utils_IMAGEINFO** inputs,
                         _tag_utils_IMAGEINFO* output, int keyIndex);
void* multithreadEngineMulti(CZEVParallelParam* worker, void* job);
// The order array carries no length, so it needs room for as many entries as count calls for. The
// key index must be a variable, as the callee can change it.
void setKeyFrameAndFrameIndex(int count, int& keyIndex, int* order);
void imgCopy(_tag_utils_IMAGEINFO* source, _tag_utils_IMAGEINFO* target);
void typeConvert(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
void typeConvertV2(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);

// The results come as cx, cy, level. GetGlobalMVInfo returns its three through pointers with the
// level first, so the two calls are not interchangeable argument by argument.
void AnalyzeHWV2(int width, int height, int& cx, int& cy, int& level);
// The last parameter is an int reference, so even though it is called unused the call needs a real
// variable there and not a literal.
int alignTwoImgV2(unsigned char* key, unsigned char* frame, int width, int height, int& dx, int& dy,
                  int& unused);
void alignTwoImg(int* key, int* frame, int width, int height, int radius, int& dx, int& dy,
                 int& difference);
int getScaleAndAlignSize(int width, int height, int scale, int& smallWidth, int& smallHeight);
// The threshold is a single byte, so a larger int is reduced modulo 256 on the way in: 300 would
// arrive as 44.
int detectGhost(unsigned char* key, unsigned char* frame, unsigned char* mask, int width,
                int height, int scale, unsigned char threshold);
int RemoveSmallRegion(int width, int height, unsigned char* plane, unsigned char* target, int limit,
                      int mode);
void ghostPostProcess(int smallWidth, int smallHeight, unsigned char* small, int width, int height,
                      unsigned char* mask);
// The frame comes before the key here, while alignTwoImg, alignTwoImgV2 and detectGhost take the
// key first. Both are int*, so only the order tells them apart.
int imageBlockAlign(int* frame, int* key, int pitch, int, int blockWidth, int blockHeight,
                    int blocksPerRow, int blockRows, int x, int y, SBlockAlignParam* results,
                    int radius);
// The outputs are called first and second because the chroma order depends on the format: NV21
// pairs begin with V, NV12 pairs with U.
void splitUV(unsigned char* pairs, unsigned char* first, unsigned char* second, int width,
             int height);

// One stride serves both pictures, so they must share a row length. The unnamed int after it still
// has to be supplied.
unsigned int get_diff_sum_v1(unsigned char* a, unsigned char* b, int stride, int, int ax, int ay,
                             int bx, int by, int width, int height);
unsigned int get_diff_sum_theta_v1(unsigned char* a, unsigned char* b, int stride, int, int ax,
                                   int ay, int bx, int by, int width, int height, int threshold);
int get_patch_gradient_v1(unsigned char* plane, int stride, int, int x, int y, int width,
                          int height);
// The entry type limits how large a running sum can grow. For bytes of 255, a signed int holds
// 8,421,504 pixels, since 255 times that is 2,147,483,520; the unsigned variant below reaches
// about twice as far.
int countGrayRegonSum(int width, int height, unsigned char* plane, int* integral);
int countGrayRegonSumUint32(int width, int height, unsigned char* plane, unsigned int* integral);
// An unsigned long has 8 bytes on 64-bit Linux and Android but 4 on their 32-bit targets, so size
// the array with sizeof. The type also enters the symbol, so it cannot be swapped for unsigned
// long long.
int countGrayRegonSumShort(int width, int height, unsigned short* plane, unsigned long* integral);
// With one plane and no return value, the smoothing result replaces the input. Keep a copy if the
// original is still needed.
void smoothimgAverage(unsigned char* plane, int width, int height, int k);
void smoothimgAverage_neon(unsigned char* plane, int width, int height, int k);
void smoothimgAverageWithStep(unsigned char* plane, int width, int height, int k, int step);
void smoothimgAverageShort(unsigned short* plane, int width, int height, int k);
void smoothimgUV(unsigned char* plane, int rowLength, int height, int k);

// Edge enhancement

struct SEdgeEnhanceParam {
  int iEELevel;
  int iGainClass20;
  // The gain fields run 20, 23, 22, 21. A brace list written in numeric order would put the value
  // for 21 into iGainClass23 and the value for 23 into iGainClass21.
  int iGainClass23;
  int iGainClass22;
  int iGainClass21;
  int iDenoiseLevel;
  int iKeepHigh;
  int iKeepMid;
  int iKeepLow;
};

class CEdgeEnhance {
 public:
  CEdgeEnhance();
  ~CEdgeEnhance();
  int Init(int width, int height);
  int process(_tag_utils_IMAGEINFO* img, SEdgeEnhanceParam* param);
  // The third image has to be passed to match the symbol although its parameter is called unused.
  int getEdge(_tag_utils_IMAGEINFO* img, _tag_utils_IMAGEINFO* edge, _tag_utils_IMAGEINFO* unused,
              int kernel);
  int EdgeClassify();
  // The last parameter is char* and the two before it are unsigned char*. These are distinct types
  // in a mangled name, so they may not be made alike.
  int EnhanceByFrequency(_tag_utils_IMAGEINFO*, unsigned char*, unsigned char*, char*);
  int denoise(_tag_utils_IMAGEINFO* img);
  // The worker gets only its share, so images and settings come from outside the argument list;
  // denoiseByNoiseMaskThread differs in that it also takes the image.
  int getEdgeThread(int count, int index);
  int EdgeClassifyThread(int count, int index);
  int EnhanceByFrequencyThread(int count, int index);
  int denoiseByNoiseMaskThread(int count, int index, _tag_utils_IMAGEINFO* img);
  int EdgePostProcess();
  int fastGetEdgeAndNoiseMask(_tag_utils_IMAGEINFO* img, int smallWidth, int smallHeight,
                              unsigned char* maskOut, unsigned char* smoothOut, int limit);

  int iWidth;
  int iHeight;
  int iJobNum;
  SEdgeEnhanceParam stParam;
  unsigned char aClassThresh[4];
  // This refers to a record held elsewhere, which has to outlive its use, while the five images
  // below are records embedded in the object. On a 64-bit target the pointer lies at 56, after 4
  // bytes of padding behind aClassThresh.
  _tag_utils_IMAGEINFO* pSrcImg;
  _tag_utils_IMAGEINFO edgeImg;
  _tag_utils_IMAGEINFO diffImg;
  _tag_utils_IMAGEINFO smoothImg;
  _tag_utils_IMAGEINFO classImg;
  _tag_utils_IMAGEINFO noiseMaskImg;
  CZEVParallel parallel;
};

void* multithreadEngineEdgeEnhance(CZEVParallelParam* worker, void* job);
int getSmoothFast(unsigned char* source, unsigned char* target, int width, int height, int kernel,
                  double sigma);
int GetNoiseByEdge(int width, int height, unsigned char* edge, unsigned char* mask, int limit,
                   int mode);
int ClassifyFrequency(int width, int height, unsigned char* classIn, unsigned char* classOut,
                      int limit, int mode);
int GetNoiseByFrequency(int width, int height, unsigned char* classIn, unsigned char* out,
                        int limit, int mode);
void dumpFrequency(unsigned char* map, int width, int height);

// Crypto

class MD5 {
 public:
  MD5();
  MD5(void* input, unsigned long length);
  MD5(unsigned char* input, unsigned long length);
  // The string carries its own length, so zero bytes inside it are kept. The constructor is not
  // explicit, so a std::string converts to an MD5 wherever one is expected.
  MD5(std::string text);
  // A stream cannot be copied, so it comes by reference, and reading from it moves the caller's
  // own position.
  MD5(std::ifstream& stream);
  void reset();
  void update(unsigned char* input, unsigned long length);
  void update(void* input, unsigned long length);
  void update(std::string text);
  void update(std::ifstream& stream);
  // An MD5 digest is 16 raw bytes with no terminator, so it must not be treated as a C string.
  // Written as hex, two digits per byte, it takes 32 characters.
  unsigned char* digest();
  std::string toString();
  std::string bytesToHexString(unsigned char* input, unsigned long length);
  // MD5 works on blocks of 64 bytes, so the pointer needs 64 readable bytes behind it; buffer has
  // exactly that size.
  void transform(unsigned char* block);
  // The destination comes second here and in decode, with the word and byte arguments trading
  // places. MD5 puts the low byte first, so the word 0x01020304 corresponds to the bytes 04 03 02
  // 01.
  void encode(unsigned int* words, unsigned char* bytes, unsigned long length);
  void decode(unsigned char* bytes, unsigned int* words, unsigned long length);
  // The word final is special in C++ only in certain positions, so it is a valid method name.
  void final();

  // These two are declarations without values, so the host binds to the library's storage. A data
  // symbol does not encode its type, so a wrong type or length here would go unnoticed at load.
  static unsigned char PADDING[64];
  // Sixteen entries leave room for the digits alone and not for a terminating zero.
  static char HEX[16];

  unsigned int state[4];
  // MD5 works with a 64-bit message length in bits, which one 32-bit word cannot hold: 512 MiB is
  // already 2^32 bits.
  unsigned int count[2];
  unsigned char buffer[64];
  unsigned char digestBytes[16];
  bool finished;
};

// These are the struct tags behind OpenSSL's RSA and BIO types. Declaring them spares the host the
// OpenSSL headers, and they must stay at global scope under these names, because the tags appear
// in the mangled symbols.
struct rsa_st;
struct bio_st;

class CZEVRSA {
 public:
  CZEVRSA();
  ~CZEVRSA();
  void gen_rsa_key(char* privatePath, char* publicPath, int bits);
  // The key is a reference to a pointer, so the method can set the caller's own variable.
  bool loadEncrypt(char* path, rsa_st*& key, int& keySize);
  int getCryptLen(int keySize);
  // The caller supplies this output buffer, while pub_encryptLongText takes a pointer by reference
  // that it can replace. One RSA operation is limited by the key size: a 1024-bit key with PKCS #1
  // v1.5 padding takes at most 128 - 11 = 117 bytes, so longer input has to be split.
  bool encryptOnce(rsa_st* key, unsigned char* input, int length, unsigned char* output,
                   int& outputLength);
  bool pub_encryptLongText(char* path, unsigned char* input, int length, unsigned char*& output,
                           int& outputLength);
  bool loadDecrypt(char* path, rsa_st*& key, int& keySize);
  // The key text is in memory and not in a file, and OpenSSL reads such text through a BIO; this
  // is why a reader is handed back beside the key.
  bool loadDecryptByKeyContent(char* text, int textLength, rsa_st*& key, bio_st*& reader,
                               int& keySize);
  bool decryptOnce(rsa_st* key, unsigned char* input, int length, unsigned char* output,
                   int& outputLength);
  bool pri_decryptLongText(char* path, unsigned char* input, int length, unsigned char*& output,
                           int& outputLength);
  bool pri_decryptLongTextByKeyContent(char* text, int textLength, unsigned char* input, int length,
                                       unsigned char*& output, int& outputLength);

  // The "out" parameters read as pointers.
  bool loadEncrypt(char* path, rsa_st** key, int* keySize);
  // Both forms pass an address at machine level but have different symbols. In a call, writing n
  // selects the reference form and &n selects this one.
  bool encryptOnce(rsa_st* key, unsigned char* input, int length, unsigned char* output,
                   int* outputLength);
  bool pub_encryptLongText(char* path, unsigned char* input, int length, unsigned char** output,
                           int* outputLength);
  bool loadDecrypt(char* path, rsa_st** key, int* keySize);
  bool loadDecryptByKeyContent(char* text, int textLength, rsa_st** key, bio_st** reader,
                               int* keySize);
  bool decryptOnce(rsa_st* key, unsigned char* input, int length, unsigned char* output,
                   int* outputLength);
  bool pri_decryptLongText(char* path, unsigned char* input, int length, unsigned char** output,
                           int* outputLength);
  bool pri_decryptLongTextByKeyContent(char* text, int textLength, unsigned char* input, int length,
                                       unsigned char** output, int* outputLength);

  // The two ints fill 8 bytes, so on a 64-bit target the pointers follow without padding and the
  // object takes 32 bytes.
  int keySize;
  int chunkSize;
  rsa_st* publicKey;
  rsa_st* privateKey;
  bio_st* keyReader;
};

void gen_rsa_key(char* privatePath, char* publicPath, int bits);
bool pub_encryptLongText(char* path, unsigned char* input, int length, unsigned char*& output,
                         int& outputLength);
bool pri_decryptLongText(char* path, unsigned char* input, int length, unsigned char*& output,
                         int& outputLength);
bool pri_decryptLongTextByKeyContent(char* text, int textLength, unsigned char* input, int length,
                                     unsigned char*& output, int& outputLength);
// These pointer overloads rely on C++ linkage. In an extern "C" block the bare name would be the
// whole symbol, and two functions could not share it.
bool pub_encryptLongText(char* path, unsigned char* input, int length, unsigned char** output,
                         int* outputLength);
bool pri_decryptLongText(char* path, unsigned char* input, int length, unsigned char** output,
                         int* outputLength);
bool pri_decryptLongTextByKeyContent(char* text, int textLength, unsigned char* input, int length,
                                     unsigned char** output, int* outputLength);

extern "C" {

// Base64encode takes no capacity, so its buffer has to be sized beforehand with this call. Each
// started group of 3 bytes becomes 4 characters: 10 bytes make 4 groups and 16 characters. With C
// linkage the loader checks the bare name only, so a wrong parameter type would not be noticed.
int Base64encode_len(int length);
int Base64encode(char* encoded, const char* input, int length);
// No length is passed, so the text itself has to show where it ends.
int Base64decode_len(char* text);
int Base64decode(unsigned char* decoded, char* text);

// The JPEG encoder's bit writer, which a host may run on a record of its own.

typedef int (*JpgStreamFunc)(int operation, void* stream, void* argument);

struct JpgStreamBuffer {
  void* buffer;
  int count;
};

// The length comes before the code. It is needed because leading zeros count: the codes 00 and 000
// have the same numeric value and differ only in length.
struct JpgHuffCode {
  unsigned short length;
  unsigned short code;
};

struct JpgEncContext;

struct JpgHufWriter {
  void* stream;
  unsigned char* buffer;
  int size;
  int written;
  unsigned char* cursor;
  int pendingBits;
  int bytesFree;
  // JPEG allows four Huffman tables of each class, with ids 0 to 3, which matches these arrays and
  // the dcId and acId of a component.
  JpgHuffCode* dcCodes[4];
  JpgHuffCode* acCodes[4];
  // This pointer and the next keep their const because jpg_natural_order and jpg_valbits_tbl are
  // const arrays, which a plain pointer cannot take.
  const unsigned char* naturalOrder;
  const unsigned char* valueBits;
  // JpgHufFlush has this type and can be stored here directly.
  int (*flush)(JpgHufWriter* writer);
  // The end comes before the start, so a positional brace list has to give them in that order. A
  // baseline JPEG scan covers coefficients 0 to 63.
  int spectralEnd;
  int spectralStart;
  int nextRestart;
  int restartInterval;
  int mcusToRestart;
  // This callback takes the encoder and not the writer, and JpgEncRestart has the matching type.
  int (*restart)(JpgEncContext* encoder);
  JpgStreamFunc streamHook;
  unsigned char* copy;
  int copyCount;
};

struct JpgEncCompInfo {
  unsigned char* plane;
  int pitch;
  int width;
  int height;
  int id;
  int index;
  int h;
  int v;
  int quantId;
  int dcId;
  int acId;
  void* reciprocals;
  // JPEG codes each DC coefficient as the difference from the previous one of the same component:
  // after 50, a value of 53 is coded as 3. The prediction starts again from 0 at a restart marker.
  int predictor;
  int lastIndex;
  int previewRow;
  int previewPitch;
  unsigned char* preview;
  int previewPitchShift;
  int* multipliers;
};

struct JpgAttachRecord {
  unsigned int length;
  unsigned int capacity;
  unsigned int blocksLeft;
  unsigned int reserved;
  short* blocks;
  short predictors[3];
  // The three shorts before this take 6 bytes, and this one fills the gap up to the next 4-byte
  // boundary, which the compiler would otherwise leave unnamed.
  short padding;
  unsigned int secondMcuPosition;
  unsigned int endPosition;
};

// The arrays have no stated bound, so sizeof cannot be applied to them.
extern const unsigned char jpg_natural_order[];
extern const unsigned char jpg_valbits_tbl[];

int JpgEncHufInit(JpgHufWriter* writer, void* stream);
int JpgHufFlush(JpgHufWriter* writer);
int JpgHufDump(JpgHufWriter* writer, void* bytes, int count);
int JpgEncBlock(JpgHufWriter* writer, short* block, JpgEncCompInfo* component);
// The spelling of this name is the symbol itself, so it has to stay as it is.
int JpgEncMarkFisrtMCU(JpgHufWriter* writer, short* block, JpgAttachRecord* record);
int JpgStreamWrite(JpgHufWriter* writer, void* stream, void* buffer, int count, JpgStreamFunc hook);

}  // extern "C"

// The plain names of the other modules, which the host only references.

extern "C" {

// System properties, and the fork-join functions.

int getBuildSDKVersion(char* value);
// The property getters take a buffer without its size, so it must have room for the longest value.
int getProductModel(char* value);
int getProductBoard(char* value);
int getProductName(char* value);
int getProductBrand(char* value);
int getProductManufacturer(char* value);

struct ParallelWorker;
// Each job is given one pointer from an array of n, whereas CZEVParallel::Run passes one shared
// argument along with an index and count. The job's type differs as well, so jobs for one cannot
// be used with the other.
int ParallelOperationProcess(int (*job)(void*), void** arguments, int n);
void* ParallelProcessBlock(ParallelWorker* worker);
int ParallelCreateThread(ParallelWorker* worker, pthread_t* thread);
int ParallelCloseThread(pthread_t* thread);
sem_t* ParallelSemaphoreInit(void* unused, void* unusedToo, int value);
int ParallelSemaphoreWait(sem_t* semaphore);
int ParallelSemaphorePost(sem_t* semaphore);
int ParallelSemaphoreClose(sem_t* semaphore);

// The fusion library's plane functions.

void GetGlobalMVInfo(int width, int height, int* level, int* cx, int* cy);
// The three values from GetGlobalMVInfo go in here as cx, cy, level, although that function lists
// the level first.
int GlobalMotionEstimation_d(int* result, int width, int height, int stride, int cx, int cy,
                             int level, unsigned int* match, unsigned char* key,
                             unsigned char* target);
unsigned int GetGlobalSADAlignF0_d(unsigned char* samples, unsigned char* window, int width,
                                   int height, int rowSkip);

// The two unnamed ints still hold places in the call. In ResizeImageBilinear_old the same
// positions are called sourcePitch and channels.
void ResizeImageBilinear(unsigned char* source, int srcW, int, int srcH, int, unsigned char* target,
                         int dstW, int rowLength, int dstH);
void ResizeImageBilinear2(unsigned char* source, int srcW, int, int srcH, int,
                          unsigned char* target, int dstW, int rowLength, int dstH);
void ResizeImageBilinear_20181220(unsigned char* source, int srcW, int, int srcH, int,
                                  unsigned char* target, int dstW, int rowLength, int dstH);
void CreateResizeImageBilinearXYTable_neon(int srcW, int srcH, int dstW, int dstH, int, int,
                                           int* columns, int* columnFractions, int* rows,
                                           int* rowFractions);
// The tables are taken as columns, rows and then the two fraction arrays, while
// CreateResizeImageBilinearXYTable_neon lists each position array followed by its fractions. All
// are int*, so match them by name and not by position.
void ResizeImageBilinear_neon(unsigned char* target, int dstW, int dstH, unsigned char* source,
                              int sourcePitch, int, unsigned char* rowA, unsigned char* rowB,
                              int* columns, int* rows, int* columnFractions, int* rowFractions);
int* CreateResizeImageBilinearXYTable(int srcW, int srcH, int dstW, int dstH, int channels,
                                      int* interior);
void ResizeImageBilinear_old(unsigned char* source, int srcW, int sourcePitch, int srcH,
                             int channels, unsigned char* target, int dstW, int targetPitch,
                             int dstH);

// The target comes first and the source last, the reverse of the zev_utils converters.
void i420toyuv444(unsigned char* target, int width, int height, unsigned char* source);
void yuv444toi420(unsigned char* target, int width, int height, unsigned char* source);
// The argument order is that of splitUV although the data runs the other way, so here the first
// pointer is the output.
void CombineUV(unsigned char* pairs, unsigned char* first, unsigned char* second, int width,
               int height);
// The destination planes come first. YUY2 stores its bytes as Y U Y V, so in a packed buffer at p
// the first Y, U and V lie at p, p + 1 and p + 3.
void ConvertYUY2toI420(unsigned char* y, unsigned char* u, unsigned char* v, unsigned char* packedY,
                       unsigned char* packedU, unsigned char* packedV, int width, int height);
void ConvertI420toYUY2(unsigned char* packedY, unsigned char* packedU, unsigned char* packedV,
                       unsigned char* y, unsigned char* u, unsigned char* v, int width, int height);

void BlockAverage(unsigned char* source, unsigned char* target, int* mean, int width, int stride,
                  int height, int kernel);
void BlockAverageX(unsigned char* source, unsigned char* target, int* mean, int width, int stride,
                   int height, int kernel, int kernelToo);
// The targets and kernels are parallel arrays of kernelCount entries, giving each kernel a plane
// of its own.
void BlockAverage2(unsigned char* source, unsigned char** targets, int* mean, int* firstBin,
                   int width, int stride, int height, int* kernels, int kernelCount);
void BlockAverage3(unsigned char* source, unsigned char** targets, int* mean, int* histogram,
                   int* firstBin, int width, int stride, int height, int* kernels, int kernelCount);
// The share comes last here, after the sizes, unlike in the worker methods of the classes. The
// integral has the entry type that countGrayRegonSumUint32 fills.
void BlockAverageByIntegralMultiThread(unsigned int* integral, unsigned char* target, int width,
                                       int stride, int height, int kernel, int count, int index);
void* multithreadEngineBaseProcess(CZEVParallelParam* worker, void* job);
int GetImageAverageB(unsigned char* plane, int width, int height, int stride);
int GetImageAverageX(unsigned char* plane, int width, int height, int stride);
// The stride stands between width and height here, while the neighbouring GetImageAverage
// functions take it last. For a 640x480 plane with stride 704 the arguments are 640, 704, 480 here
// and 640, 480, 704 there.
int ImageAverage(unsigned char* plane, int width, int stride, int height);
int GetImageAverage(unsigned char* plane, int width, int height, int stride);
int GetFaceAverage(unsigned char* plane, int, int, int stride, int* rectangle);
void ImageHistogram(unsigned char* plane, int width, int stride, int height, int* histogram);
int GetImageMinValue(unsigned char* plane, int width, int stride, int height, float* brightShare,
                     int* dark);
int MaxVector(int* values, int count);
int MinVector(int* values, int count);
int SaveRawFile(char* path, unsigned char* data, int count);

void CalculateBlockMeanVar(unsigned char* source, unsigned char* mean, short* variance, int width,
                           int stride, int height, int k, int top, int left, int f, int* table, int,
                           int* sums, int* tableSums);
void GetYEnhanceMatrix(int* histogram, int* mean, unsigned char* curve, int width, int height);

int GetAverageInWindow(int* integral, int width, int height, int x, int y, int size);
void GetFourBlockAverage(int* integral, int* a, int* b, int* c, int* d, int width, int height,
                         int x, int y, int size);
// This takes a plane of ints where GetFourBlockAverage takes an integral. Both are int*, so
// passing the wrong kind compiles.
void GetFourBlockAverage2(int* plane, int* a, int* b, int* c, int* d, int width, int height, int x,
                          int y, int size);
void GetFourBlockAverage3(unsigned char* plane, int* a, int* b, int* c, int* d, int width,
                          int stride, int height, int x, int y);
int GetProperSizeAverage(int* plane, int width, int height, int x, int y, int size);
// Here the variant with the 2 takes the integral and the plain name takes the plane, the reverse
// of the GetFourBlockAverage pair.
int GetProperSizeAverage2(int* integral, int width, int height, int x, int y, int size);
int GetProperSizeAverage3(unsigned char* plane, int width, int stride, int height, int x, int y);

// The JPEG codec: its calls, its steps and its tables.

typedef void* (*JpgAllocFunc)(int size, void* user);
typedef void (*JpgFreeFunc)(void* block, void* user);

struct JpgDecContext;
struct JpgDecCreateParam;
struct JpgEncCreateParam;
struct JpgReadProp;
struct JpgWriteProp;
struct JpgCompInfo;
struct JpgHufReader;
struct JpgHuffTable;
struct JpgRecipTable;

// Create needs the address of the handle so that it can store it, while the later calls take the
// handle itself. A void** converts silently to void*, so a stray & in those calls would compile.
int JpegDecoderCreate(void** handle, JpgDecCreateParam* param);
int JpegDecoderDestroy(void* handle);
int JpegDecoderGetProp(void* handle, long long id, void* value, long long size);
int JpegDecoderSetProp(void* handle, long long id, void* value, long long size);
// The pitches and line numbers are arrays of long long. JpgEncoderScanlines reads its pitches as
// int, so one array cannot serve both calls.
int JpegDecoderScanlines(void* handle, unsigned char** planes, long long* pitches, void*,
                         long long* lines);
int JpegDecoderReadMCUs(void* handle, JpgReadProp* request);
int JpegDecoderDefaultScanlines(void* handle, unsigned char** planes, long long* pitches, void*,
                                long long* lines, void* stream);

int JpgDecHufInit(JpgHufReader* reader, void* stream);
int JpgHufRead(JpgHufReader* reader);
int JpgHufReset(JpgHufReader* reader, unsigned int position);
int JpgScanHufInit(JpgHufReader* reader, JpgDecContext* decoder);
int JpgScanHufRead(JpgHufReader* reader);
int JpgScanHufReset(JpgHufReader* reader, unsigned int position);
// The five block decoders share one signature, so a single function pointer can select among them.
// Progressive JPEG needs separate steps because it sends DC and AC coefficients in different
// scans, first coarsely and then refined.
int JpgDecBlock(JpgHufReader* reader, short* block, JpgCompInfo* component);
int JpgDecBlockDCFirst(JpgHufReader* reader, short* block, JpgCompInfo* component);
int JpgDecBlockACFirst(JpgHufReader* reader, short* block, JpgCompInfo* component);
int JpgDecBlockDCRefine(JpgHufReader* reader, short* block, JpgCompInfo* component);
int JpgDecBlockACRefine(JpgHufReader* reader, short* block, JpgCompInfo* component);
int JpgDecRestart(JpgDecContext* decoder);
int JpgDecIdxUpdate(JpgDecContext* decoder);
int JpgDecImage(JpgDecContext* decoder, int lines);
int JpgDecStreamLayer(JpgDecContext* decoder, JpgReadProp* request);
int JpgDecDataLayer(JpgDecContext* decoder, JpgReadProp* request);
int JpgDecReadHeader(JpgDecContext* decoder);
int JpgDecReadSOF(JpgDecContext* decoder, int progressive);
int JpgDecUninit(JpgDecContext* decoder);
int JpgDecCreateIndex(JpgDecContext* decoder, JpgDecCreateParam* param);
int JpgDecSetIndexByMemorySize(JpgDecContext* decoder, int budget);
int JpgDecSetIndexInfo(JpgDecContext* decoder, void* index);
int JpgDecSetFrameInfo(JpgDecContext* decoder);
int JpgDecSetScanInfo(JpgDecContext* decoder);
int JpgDecSetDeQuantScale(JpgDecContext* decoder, int id);
int JpgDecSetHuffTable(JpgDecContext* decoder, int id, int tableClass);
int JpgDecInit(JpgDecContext** handle, JpgDecCreateParam* param);
int JpgDecInitProgressive(JpgDecContext* decoder);
int JpgDecCheckTables(JpgDecContext* decoder);
void JpgDecSeekEmbeddedImage(JpgDecContext* decoder);
int JpgDecSetReadProp(JpgDecContext* decoder, JpgReadProp* request);
// The MCU functions take the column before the row, on both the decoding and the encoding side.
int JpgDecStreamMCU(JpgDecContext* decoder, int column, int row);
int JpgDecCoefMCU(JpgDecContext* decoder, int column, int row);
int JpgDecYCbCrMCU(JpgDecContext* decoder, int column, int row);
int JpgDecRGBMCU(JpgDecContext* decoder, int column, int row);
int JpgDecYCbCrLastMCU(JpgDecContext* decoder, int column, int row);
void JpgDecStuff(unsigned char* target, int step, int pitch, unsigned int shift);
int JpgDecPCoefMCU(JpgDecContext* decoder, int column, int row);
int JpgDecPOutCoef(JpgDecContext* decoder, int column, int row);
int JpgDecPOutYCbCr(JpgDecContext* decoder, int column, int row);
int JpgDecPDataLayer(JpgDecContext* decoder, JpgReadProp* request);

// The allocator, slots and user pointer recur in JpgMemFree. A block has to go back through the
// release function that belongs to the allocator it came from.
void* JpgMemAlloc(int size, JpgAllocFunc allocate, void* slots, void* user);
void JpgMemFree(void* block, JpgFreeFunc release, void* slots, void* user);
void* JpgMemSet(void* block, int value, int count);
void* JpgMemCopy(void* target, void* source, int count);
int JpgStreamRead(void* stream, void* buffer, int count, JpgStreamFunc hook);
void JpgStreamFlush(void* stream, JpgStreamFunc hook);
// The whence comes before the offset, the opposite of fseek, and both are integers, so a call in
// fseek order would compile.
int JpgStreamSeek(void* stream, short whence, int offset, JpgStreamFunc hook);
int JpgStreamTell(void* stream, JpgStreamFunc hook);

// The four transforms have the same parameters, so one function pointer can hold whichever is
// chosen.
void JpgDQIDCT1(unsigned char* target, short* block, int step, int pitch, int* multipliers,
                int duplicate, int last, int* work);
void JpgDQIDCT2(unsigned char* target, short* block, int step, int pitch, int* multipliers,
                int duplicate, int last, int* work);
void JpgDQIDCT4(unsigned char* target, short* block, int step, int pitch, int* multipliers,
                int duplicate, int last, int* work);
void JpgDQIDCT8(unsigned char* target, short* block, int step, int pitch, int* multipliers,
                int duplicate, int last, int* work);

int JpgEncStreamMCU(JpgEncContext* encoder, int column, int row);
int JpgEncCoefMCU(JpgEncContext* encoder, int column, int row);
int JpgEncYCbCrMCU(JpgEncContext* encoder, int column, int row);
int JpgEncRGBMCU(JpgEncContext* encoder, int column, int row);
int JpgEncYCbCrLastMCU(JpgEncContext* encoder, int column, int row);
void JpgEncRGB2YCbCr(JpgEncContext* encoder, int column, int row);
void JpgEncCSC_RGB565_YUV420(unsigned short* source, unsigned char* y, unsigned char* cb,
                             unsigned char* cr, int pitch);
// The last MCU in a row or column may be only partly covered, so the width and height are passed
// along. With 16-pixel MCUs a width of 100 leaves 4 columns after six full ones.
void JpgEncCSC_RGB565_YUV420_LastMCU(unsigned short* source, unsigned char* y, unsigned char* cb,
                                     unsigned char* cr, int pitch, int width, int height);

int JpgEncoderCreate(void** handle, JpgEncCreateParam* param);
// The id and size are int here but long long in JpgEncoderGetProp, so a shared function pointer
// type would not fit both.
int JpgEncoderSetProp(void* handle, int id, void* value, int size);
int JpgEncoderGetProp(void* handle, long long id, void* value, long long size);
int JpgEncoderScanlines(void* handle, unsigned char** planes, int* pitches, int* start,
                        unsigned int* rows);
int JpgEncoderFlushBuf(void* handle);
unsigned char* JpgEncoderGetOut(void* handle, int* length);
int JpgEncoderDestroy(void* handle);

int JpgEncInit(JpgEncContext** handle, JpgEncCreateParam* param, JpgDecContext* source, int mode);
int JpgEncInitFromEnc(JpgEncContext** handle, JpgEncCreateParam* param, JpgEncContext* source,
                      int mode);
int JpgEncInitContext(JpgEncContext* encoder, JpgEncCreateParam* param);
int JpgEncUninit(JpgEncContext* encoder);
int JpgSetQuality(JpgEncContext* encoder, int quality);
int JpgEncCreateQuantScale(JpgEncContext* encoder);
int JpgEncCreateHuffTable(JpgEncContext* encoder);
void JpgEncSetStdHuffTable(JpgEncContext* encoder);
void JpgEncSetClipHuffTable(JpgEncContext* encoder);
void JpgEncDeriveHuffTable(JpgEncContext* encoder, JpgHuffTable* table, JpgHuffCode* codes);
int JpgEncSetQualityMode(JpgEncContext* encoder, int mode);
int JpgEncSetCompInfo(JpgEncContext* encoder, int width, int height);
int JpgEncSetCompInfoWithoutQH(JpgEncContext* encoder, int width, int height);
int JpgEncSetImageProp(JpgEncContext* encoder, int width, int height);
int JpgEncCreateDeQuantScale(JpgEncContext* encoder);
int JpgEncRotateDQT(JpgEncContext* encoder, int angle);

// The output block comes first and the samples second. JpgFDCTQ_HQ takes the same list and can
// stand in for it.
void JpgFDCTQ(short* block, unsigned char* samples, int step, int pitch, JpgRecipTable* table);
void JpgFDCTQ_HQ(short* block, unsigned char* samples, int step, int pitch, JpgRecipTable* table);
int JpgEncImage(JpgEncContext* encoder, int width, int rows);
int JpgEncStreamLayer(JpgEncContext* encoder, JpgReadProp* request);
int JpgEncDataLayer(JpgEncContext* encoder, JpgWriteProp* request);
int JpgEncIdxUpdate(JpgEncContext* encoder);
int JpgEncRestart(JpgEncContext* encoder);

int JpgEncWriteHeader(JpgEncContext* encoder);
void JpgEncWriteSOF(JpgEncContext* encoder);
void JpgEncWriteSOS(JpgEncContext* encoder);
void JpgEncWriteDHT(JpgEncContext* encoder, int id, int tableClass);
int JpgEncWriteFileTrailer(JpgEncContext* encoder);
int JpgEncReWriteImageSize(JpgEncContext* encoder, int width, int height);

int JpgSetThumbnailBuffer(JpgEncContext* encoder, void* binding);
int JpgEncSetWriteProp(JpgEncContext* encoder, JpgWriteProp* request);
int JpgEncResizeHuffBuffer(JpgEncContext* encoder, int size);
int JpgEncSetIndexInterval(JpgEncContext* encoder, int interval);
int JpgEncSetIndexByMemorySize(JpgEncContext* encoder, int budget);
int JpgEncSetAttacher(JpgEncContext* encoder, int flag);

// With C linkage an array's symbol says nothing of its element type. Declaring an unsigned short
// table as int would still load but read two entries as one.
extern const unsigned char jpg_zigzag_tbl[];
extern const int jpg_extend_tbl[];
extern const int jpg_scalese_tbl[];
extern const short jpg_idct_scale_tbl[];
extern const int jpg_mcumode_tbl[];
extern const int jpg_layer_tbl[];
extern const int jpg_yuv_tbl[];
extern const unsigned char jpg_yccrun_tbl[];
extern const int jpg_yuvsample_tbl[];
extern const int jpg_yccsubsample_tbl[];
extern const int jpg_rgb2ycc_tbl[];
extern const unsigned short jpg_aanscale_tbl[];
extern const unsigned short jpg_invquant_tbl[];
extern const unsigned char jpg_std_luminance_quant_tbl[];
extern const unsigned char jpg_std_chrominance_quant_tbl[];
// A JPEG Huffman table is a pair: the bits array counts the codes of each length and the val array
// lists the values in code order. Two codes of length 2 and three of length 3 give the first two
// values 2-bit codes and the next three 3-bit ones. Keep each bits array with its own val array.
extern const unsigned char jpg_bits_dc_luminance[];
extern const unsigned char jpg_val_dc_luminance[];
extern const unsigned char jpg_bits_dc_chrominance[];
extern const unsigned char jpg_val_dc_chrominance[];
extern const unsigned char jpg_bits_ac_luminance[];
extern const unsigned char jpg_val_ac_luminance[];
extern const unsigned char jpg_bits_ac_chrominance[];
extern const unsigned char jpg_val_ac_chrominance[];
extern const unsigned char jpg_bits_ac_luminance_clip[];
extern const unsigned char jpg_val_ac_luminance_clip[];
extern const unsigned char jpg_bits_ac_chrominance_clip[];
extern const unsigned char jpg_val_ac_chrominance_clip[];

// AES.

struct AES_AlgInfo;

// AES keys have 16, 24 or 32 bytes. Each direction has its own schedule function, so build the
// schedule with the one that matches the later encryption or decryption.
int AES_EncKeySchedule(unsigned char* key, unsigned int length, AES_AlgInfo* record);
int AES_DecKeySchedule(unsigned char* key, unsigned int length, AES_AlgInfo* record);
// There is one block pointer, so the 16 bytes are replaced in place.
void AES_Encrypt(unsigned int* schedule, unsigned char* block);
void AES_Decrypt(unsigned int* schedule, unsigned char* block);
void AES_SetAlgInfo(unsigned int mode, unsigned int padding, unsigned char* iv,
                    AES_AlgInfo* record);
int AES_EncInit(AES_AlgInfo* record);
int AES_DecInit(AES_AlgInfo* record);
// Modes such as ECB and CBC can only put out whole 16-byte blocks. Of 20 input bytes, 4 therefore
// have to wait for more input or for the final call, which is why the output length is reported
// separately from the input length.
int AES_EncUpdate(AES_AlgInfo* record, unsigned char* input, unsigned int length,
                  unsigned char* output, unsigned int* outputLength);
int AES_EncFinal(AES_AlgInfo* record, unsigned char* output, unsigned int* outputLength);
int AES_DecUpdate(AES_AlgInfo* record, unsigned char* input, unsigned int length,
                  unsigned char* output, unsigned int* outputLength);
int AES_DecFinal(AES_AlgInfo* record, unsigned char* output, unsigned int* outputLength);
// These four have the signature of AES_DecFinal, one for each mode, so a caller can use them
// through the same pointer type.
int ECB_DecFinal(AES_AlgInfo* record, unsigned char* output, unsigned int* outputLength);
int CBC_DecFinal(AES_AlgInfo* record, unsigned char* output, unsigned int* outputLength);
int OFB_DecFinal(AES_AlgInfo* record, unsigned char* output, unsigned int* outputLength);
int CFB_DecFinal(AES_AlgInfo* record, unsigned char* output, unsigned int* outputLength);
int AESEncode(unsigned char* input, int length, unsigned char** output, int* outputLength,
              unsigned char* key);
// The key is char* here and unsigned char* in AESEncode, so the same key variable needs a cast for
// one of the two calls. Both hand their result back through a double pointer, with its length
// beside it.
int AESDecode(unsigned char* input, int length, unsigned char** output, int* outputLength,
              char* keyText);

}  // extern "C"
