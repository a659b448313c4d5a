# find_package(ZEVCommonUtils) defines the target ZEV::CommonUtils.

include(${CMAKE_CURRENT_LIST_DIR}/Libyuv.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ZEVCommonUtilsTargets.cmake)
