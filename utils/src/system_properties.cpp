#include "zev/system_properties.h"

#include "platform/platform.h"

using zev::platform::readProperty;

int getBuildSDKVersion(char* value) { return readProperty("ro.build.version.sdk", value); }
int getProductModel(char* value) { return readProperty("ro.product.model", value); }
int getProductBoard(char* value) { return readProperty("ro.product.board", value); }
int getProductName(char* value) { return readProperty("ro.product.name", value); }
int getProductBrand(char* value) { return readProperty("ro.product.brand", value); }
int getProductManufacturer(char* value) { return readProperty("ro.product.manufacturer", value); }
