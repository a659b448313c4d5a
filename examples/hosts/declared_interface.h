// The library's interface as a host declares it for itself, without our headers: every function
// and class with C++ linkage, with plain pointers and references where our headers say const, and
// MD5's strings by value; the records with their fields; and the few C functions that the host
// calls. A host built from this must load with every name bound at once.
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
  int index;
  int count;
};

class CZEVPThreadPool;

struct SThreadParam {
  int index;
  CZEVPThreadPool* pool;
  void* (*job)(CZEVParallelParam*, void*);
  void* argument;
};

class CZEVPThreadPool {
 public:
  CZEVPThreadPool();
  ~CZEVPThreadPool();
  int Init(int threadNum, int semNum);
  int Run();
  void clear();
  void runOneThread(SThreadParam* slot);
  int CreateMultiThread(void* (*routine)(void*), void* argument, pthread_t* thread);
  int CloseThread(pthread_t* thread);
  int SemaphoreInit(sem_t* semaphore, int value);
  int SemaphoreWait(sem_t* semaphore);
  int SemaphorePost(sem_t* semaphore);
  void SemaphoreClose(sem_t* semaphore);

  pthread_t threads[20];
  sem_t startSemaphores[20];
  sem_t doneSemaphores[20];
  SThreadParam slots[20];
  int created;
  int threadNum;
  int semNum;
  int stop;
};

class CZEVParallel {
 public:
  ~CZEVParallel();
  int Init(int n);
  int Run(void* (*job)(CZEVParallelParam*, void*), void* argument, int n, CZEVPThreadPool* pool);
  CZEVPThreadPool* getThreadPool(int n);

  CZEVPThreadPool* pool;
  int count;
};

void* threadStartFunc(void* slot);
void getThreadStartAndEndLine(int count, int index, int total, int& start, int& end, int alignment);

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
  virtual void* threadProcess(void* argument);
  static void* ThreadCallback(void* record);

  pthread_t thread;
  sem_t workSemaphore;
  sem_t doneSemaphore;
  pthread_mutex_t statusLock;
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
  unsigned int format;
  int width;
  int height;
  unsigned char* plane[4];
  int pitch[4];
  long long aux0;
  int aux1;
  int aux2;
  long long aux3;
};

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

struct _inputParam {
  int type;
  void* converter;
  unsigned char* table;
};

long long GetMS();
void getVersion();

namespace zev_utils {

int setImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height, int format,
               unsigned char* buffer);
int mallocImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height, int format);
int ImgCopy(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
bool isImg(_tag_utils_IMAGEINFO* image);

int I420ToNV21(int width, int height, unsigned char* sourceY, unsigned char* sourceU,
               unsigned char* sourceV, unsigned char* targetY, unsigned char* targetVU);
int I420ToNV21(int width, int height, unsigned char* source, unsigned char* target);
int ImgCopyArea(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target, int x, int y);
int ImgCoverArea(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target, SUtilsRect area,
                 SCoordinate position);
int ImgCoverAreaWithMask(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target,
                         SUtilsRect area, SCoordinate position, unsigned char* mask);
int ImgConvertNV21ToYUV444(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
int ImgConvertYUV444ToNV21(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
void I444ToChannel3(unsigned char* buffer, int width, int height);
void nv21ToI444(unsigned char* sourceY, unsigned char* sourceVU, int pitch, int width, int height,
                unsigned char* target);
void ShiftImg(unsigned char* source, unsigned char* target, int width, int height, int dx, int dy);
void ShiftImgNV21(unsigned char* sourceY, unsigned char* sourceVU, unsigned char* targetY,
                  unsigned char* targetVU, int width, int height, int dx, int dy);
void ShiftImgNV21(unsigned char* y, unsigned char* vu, int width, int height, int dx, int dy);

class ColorConvert {
 public:
  ColorConvert();
  ~ColorConvert();
  int getYUVToRGBDictionary();
  int getRGBToYuvDictionary();
  int NV21ToRGB(_tag_utils_IMAGEINFO& yuv, _tag_utils_IMAGEINFO& rgb);
  int RGBToNV21(_tag_utils_IMAGEINFO& rgb, _tag_utils_IMAGEINFO& yuv);
  int YUVoYUVByDictionary(_tag_utils_IMAGEINFO& frame, unsigned char* table);
  int NV21ToRGBFast(int count, int index);
  int RGBToNV21Fast(int count, int index);
  int getYUVToRGBDictionaryFast(int count, int index);
  int getRGBToYUVDictionaryFast(int count, int index);
  int YUVoYUVByDictionaryFast(int count, int index, _inputParam* job);

  unsigned char* yuvToRgbDictionary;
  unsigned char* rgbToYuvDictionary;
  _tag_utils_IMAGEINFO* source;
  _tag_utils_IMAGEINFO* target;
  CZEVParallel parallel;
  int threadNum;
};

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

int dumpfile(char* path, void* data, int length);
int dumpfile(char* path, _tag_utils_IMAGEINFO* image);
int readfile(char* path, void* buffer, int length);
int readfileContent(char* path, unsigned char** content);
int readFileList(char* path, std::vector<std::string>& lines);
long long getFileSize(FILE* file);
int convertBintoInclude(char* inputPath, char* outputPath, char* name);

int CalAdjustTableByBrightness(unsigned char* table, int offset);
int CalAdjustTableByContrast(unsigned char* table, int base, int contrast);
int CalAdjustTableByGamma(unsigned char* table, float gamma, int maximum);
void CalAdjustImageByManuallyMatrix(unsigned char* table, int reference, int base, int contrast,
                                    float gamma);
void CalContrast(unsigned char* table, float factor);
void CalSaturation(unsigned char* first, unsigned char* second, float factor);
void CalBrighness(unsigned char* table, float brightness);
void CalImageTables(unsigned char* luma, unsigned char* first, unsigned char* second,
                    int brightness, float contrast, float saturation, int unused);
void ImgAdjuestByTables(unsigned char* luma, unsigned char* first, unsigned char* second,
                        unsigned char* y, unsigned char* chroma, int width, int height);
int getAverageLightFast(void* plane, int width, int height, int columnStep, int rowStep);

}  // namespace zev_utils

void AddPoint(unsigned char* plane, int width, int height, int x, int y, int r, int value);
void drawLine(unsigned char* plane, int width, int height, SCoordinate p1, SCoordinate p2,
              int value, int r);
double calTriangleArea(SCoordinate& p1, SCoordinate& p2, SCoordinate& p3);
double calPolygonArea(SCoordinate* points, int count);
int calPointByTwoPoints(SCoordinate p1, SCoordinate p2, int flag, int value, SCoordinate& out);
double calTwoPointDistance(SCoordinate p1, SCoordinate p2);
double calTriangleAngle(double a, double b, double c);
double calTriangleAngleByVertex(SCoordinate p1, SCoordinate p2, SCoordinate p3);

// Resizing

struct Points {
  short x;
  short y;
  short weightX;
  short weightNextX;
  short weightY;
  short weightNextY;
};

class ZEVResize {
 public:
  ZEVResize();
  ZEVResize(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  ~ZEVResize();
  void init();
  void initMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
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
  int YUVResizeNV21Thread(int count, int index, unsigned char* srcY, unsigned char* srcUV,
                          unsigned char* dstY, unsigned char* dstUV);
  int YUVResizeNV21AndCutThread(int count, int index, unsigned char* srcY, unsigned char* srcUV,
                                unsigned char* dstY, unsigned char* dstUV, int x, int y, int width,
                                int height);
  int RGBToRGBResize(unsigned char* source, unsigned char* target);
  int BGRToRGBResize(unsigned char* source, unsigned char* target);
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

int getMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Points* rows,
               Points* columns, int left, int right, int top, int bottom);
void* multithreadEngine(CZEVParallelParam* worker, void* job);

// Burst fusion

struct SBlockAlignParam {
  int dx;
  int dy;
  double fWeight;
  short sValid;
};

class CMultiFusion {
 public:
  CMultiFusion();
  ~CMultiFusion();
  int Init(int width, int height, int frameCount, int keyIndex);
  int setInputImage(_tag_utils_IMAGEINFO* frame);
  int process(_tag_utils_IMAGEINFO* output);

  int imageAlignGlobalAverageLight();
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
  int* pIntegral[7];
  SBlockAlignParam* pBlockParam[7];
  _tag_utils_IMAGEINFO inputImg[7];
  struct {
    int dx;
    int dy;
    int match;
    int reserved;
  } globalMV[7];
  int iAlignNum;
  _tag_utils_IMAGEINFO alignImg[7];
  int iKeyFrame;
  int frameIndex[7];
  int unalignNum[7];
  CZEVParallel parallel;
  int iJobNum;
  unsigned char* pGhost[7];
  unsigned short* pWeight[7];
  int iGhostScale;
  int iSmallW;
  int iSmallH;
};

int doMultiFusionProcess(int frameCount, int width, int height, _tag_utils_IMAGEINFO** inputs,
                         _tag_utils_IMAGEINFO* output, int keyIndex);
void* multithreadEngineMulti(CZEVParallelParam* worker, void* job);
void setKeyFrameAndFrameIndex(int count, int& keyIndex, int* order);
void imgCopy(_tag_utils_IMAGEINFO* source, _tag_utils_IMAGEINFO* target);
void typeConvert(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
void typeConvertV2(_tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);

void AnalyzeHWV2(int width, int height, int& cx, int& cy, int& level);
int alignTwoImgV2(unsigned char* key, unsigned char* frame, int width, int height, int& dx, int& dy,
                  int& unused);
void alignTwoImg(int* key, int* frame, int width, int height, int radius, int& dx, int& dy,
                 int& difference);
int getScaleAndAlignSize(int width, int height, int scale, int& smallWidth, int& smallHeight);
int detectGhost(unsigned char* key, unsigned char* frame, unsigned char* mask, int width,
                int height, int scale, unsigned char threshold);
int RemoveSmallRegion(int width, int height, unsigned char* plane, unsigned char* target, int limit,
                      int mode);
void ghostPostProcess(int smallWidth, int smallHeight, unsigned char* small, int width, int height,
                      unsigned char* mask);
int imageBlockAlign(int* frame, int* key, int pitch, int, int blockWidth, int blockHeight,
                    int blocksPerRow, int blockRows, int x, int y, SBlockAlignParam* results,
                    int radius);
void splitUV(unsigned char* pairs, unsigned char* first, unsigned char* second, int width,
             int height);

unsigned int get_diff_sum_v1(unsigned char* a, unsigned char* b, int stride, int, int ax, int ay,
                             int bx, int by, int width, int height);
unsigned int get_diff_sum_theta_v1(unsigned char* a, unsigned char* b, int stride, int, int ax,
                                   int ay, int bx, int by, int width, int height, int threshold);
int get_patch_gradient_v1(unsigned char* plane, int stride, int, int x, int y, int width,
                          int height);
int countGrayRegonSum(int width, int height, unsigned char* plane, int* integral);
int countGrayRegonSumUint32(int width, int height, unsigned char* plane, unsigned int* integral);
int countGrayRegonSumShort(int width, int height, unsigned short* plane, unsigned long* integral);
void smoothimgAverage(unsigned char* plane, int width, int height, int k);
void smoothimgAverage_neon(unsigned char* plane, int width, int height, int k);
void smoothimgAverageWithStep(unsigned char* plane, int width, int height, int k, int step);
void smoothimgAverageShort(unsigned short* plane, int width, int height, int k);
void smoothimgUV(unsigned char* plane, int rowLength, int height, int k);

// Edge enhancement

struct SEdgeEnhanceParam {
  int iEELevel;
  int iGainClass20;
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
  int getEdge(_tag_utils_IMAGEINFO* img, _tag_utils_IMAGEINFO* edge, _tag_utils_IMAGEINFO* unused,
              int kernel);
  int EdgeClassify();
  int EnhanceByFrequency(_tag_utils_IMAGEINFO*, unsigned char*, unsigned char*, char*);
  int denoise(_tag_utils_IMAGEINFO* img);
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
  MD5(std::string text);
  MD5(std::ifstream& stream);
  void reset();
  void update(unsigned char* input, unsigned long length);
  void update(void* input, unsigned long length);
  void update(std::string text);
  void update(std::ifstream& stream);
  unsigned char* digest();
  std::string toString();
  std::string bytesToHexString(unsigned char* input, unsigned long length);
  void transform(unsigned char* block);
  void encode(unsigned int* words, unsigned char* bytes, unsigned long length);
  void decode(unsigned char* bytes, unsigned int* words, unsigned long length);
  void final();

  static unsigned char PADDING[64];
  static char HEX[16];

  unsigned int state[4];
  unsigned int count[2];
  unsigned char buffer[64];
  unsigned char digestBytes[16];
  bool finished;
};

struct rsa_st;
struct bio_st;

class CZEVRSA {
 public:
  CZEVRSA();
  ~CZEVRSA();
  void gen_rsa_key(char* privatePath, char* publicPath, int bits);
  bool loadEncrypt(char* path, rsa_st*& key, int& keySize);
  int getCryptLen(int keySize);
  bool encryptOnce(rsa_st* key, unsigned char* input, int length, unsigned char* output,
                   int& outputLength);
  bool pub_encryptLongText(char* path, unsigned char* input, int length, unsigned char*& output,
                           int& outputLength);
  bool loadDecrypt(char* path, rsa_st*& key, int& keySize);
  bool loadDecryptByKeyContent(char* text, int textLength, rsa_st*& key, bio_st*& reader,
                               int& keySize);
  bool decryptOnce(rsa_st* key, unsigned char* input, int length, unsigned char* output,
                   int& outputLength);
  bool pri_decryptLongText(char* path, unsigned char* input, int length, unsigned char*& output,
                           int& outputLength);
  bool pri_decryptLongTextByKeyContent(char* text, int textLength, unsigned char* input, int length,
                                       unsigned char*& output, int& outputLength);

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

extern "C" {

int Base64encode_len(int length);
int Base64encode(char* encoded, const char* input, int length);

// The JPEG encoder's bit writer, which a host may run on a record of its own.

typedef int (*JpgStreamFunc)(int operation, void* stream, void* argument);

struct JpgStreamBuffer {
  void* buffer;
  int count;
};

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
  JpgHuffCode* dcCodes[4];
  JpgHuffCode* acCodes[4];
  const unsigned char* naturalOrder;
  const unsigned char* valueBits;
  int (*flush)(JpgHufWriter* writer);
  int spectralEnd;
  int spectralStart;
  int nextRestart;
  int restartInterval;
  int mcusToRestart;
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
  short padding;
  unsigned int secondMcuPosition;
  unsigned int endPosition;
};

extern const unsigned char jpg_natural_order[];
extern const unsigned char jpg_valbits_tbl[];

int JpgEncHufInit(JpgHufWriter* writer, void* stream);
int JpgHufFlush(JpgHufWriter* writer);
int JpgHufDump(JpgHufWriter* writer, void* bytes, int count);
int JpgEncBlock(JpgHufWriter* writer, short* block, JpgEncCompInfo* component);
int JpgEncMarkFisrtMCU(JpgHufWriter* writer, short* block, JpgAttachRecord* record);
int JpgStreamWrite(JpgHufWriter* writer, void* stream, void* buffer, int count, JpgStreamFunc hook);

}  // extern "C"
