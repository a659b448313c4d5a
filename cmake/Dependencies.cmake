# Finds what the library links. Each result is a cache variable that a cross build may preset.

find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(hwy CONFIG REQUIRED)

# Debian's per-module OpenCV packages come without a CMake file.
find_path(ZEV_OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_path(ZEV_OPENCV_CONFIG_DIR opencv2/cvconfig.h PATH_SUFFIXES opencv4 REQUIRED)
find_library(ZEV_OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(ZEV_OPENCV_IMGPROC_LIBRARY opencv_imgproc REQUIRED)
add_library(ZEV::opencv INTERFACE IMPORTED)
target_include_directories(ZEV::opencv INTERFACE ${ZEV_OPENCV_INCLUDE_DIR} ${ZEV_OPENCV_CONFIG_DIR})
target_link_libraries(ZEV::opencv INTERFACE ${ZEV_OPENCV_IMGPROC_LIBRARY} ${ZEV_OPENCV_CORE_LIBRARY})

include(${CMAKE_CURRENT_LIST_DIR}/Libyuv.cmake)

# The peer of the codec's tests and benchmarks. The library itself never links it.
if(ZEV_BUILD_TESTS OR ZEV_BUILD_BENCHMARKS)
  find_package(JPEG REQUIRED)
endif()
