/// @file
/// The Android system properties that describe the device.
///
/// Each getter writes a terminated text into `value`, which holds ZEV_PROPERTY_VALUE_SIZE bytes,
/// and returns its length. An unset property, and any property off Android, is empty and gives 0.
#pragma once

#include "zev/export.h"

ZEV_BEGIN_C

enum { ZEV_PROPERTY_VALUE_SIZE = 92 };

ZEV_API int getBuildSDKVersion(char* value);      ///< "ro.build.version.sdk"
ZEV_API int getProductModel(char* value);         ///< "ro.product.model"
ZEV_API int getProductBoard(char* value);         ///< "ro.product.board"
ZEV_API int getProductName(char* value);          ///< "ro.product.name"
ZEV_API int getProductBrand(char* value);         ///< "ro.product.brand"
ZEV_API int getProductManufacturer(char* value);  ///< "ro.product.manufacturer"

ZEV_END_C
