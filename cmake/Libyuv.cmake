# Defines ZEV::yuv, the shared libyuv that hosts get along with this library.

if(NOT TARGET ZEV::yuv)
  find_path(ZEV_YUV_INCLUDE_DIR libyuv.h REQUIRED)
  find_library(ZEV_YUV_LIBRARY libyuv.so REQUIRED)
  add_library(ZEV::yuv INTERFACE IMPORTED GLOBAL)
  target_include_directories(ZEV::yuv INTERFACE ${ZEV_YUV_INCLUDE_DIR})
  target_link_libraries(ZEV::yuv INTERFACE ${ZEV_YUV_LIBRARY})
endif()
