/*
 * Exercises the clock, version banner, log output and property getters through what a caller can
 * observe. The log writer and property source are replaceable hooks, and the tests swap them to
 * capture or supply text. Each hook must be put back afterwards, since it outlives the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "platform/log.h"
#include "platform/stand_in.h"
#include "testing/log_capture.h"
#include "zev/clock.h"
#include "zev/system_properties.h"
#include "zev/version.h"

namespace zev::test {
namespace {

TEST(Clock, CountsWholeMillisecondsSinceTheEpoch) {
  using namespace std::chrono;
  // Rounding down matches a reading in whole milliseconds; otherwise 10.7 taken before could
  // exceed a reading of 10.
  const auto now = [] { return floor<milliseconds>(system_clock::now()).time_since_epoch(); };
  const milliseconds before = now();
  const milliseconds reading(GetMS());
  EXPECT_LE(before, reading);
  EXPECT_LE(reading, now());
}

TEST(Version, LogsTheBuildDate) {
  const LogCapture log;
  getVersion();
  ASSERT_EQ(log.lines().size(), 1u);
  const std::regex banner(R"(6 ZEVCommonUtils version 1\.0\.0 \w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(log.lines()[0], banner)) << log.lines()[0];
}

TEST(Log, GoesToStandardErrorALineAtATime) {
  // Held only for its destructor, which brings back the writer that the next line removes.
  const LogCapture restoresTheWriter;
  platform::setLogWriter(nullptr);
  testing::internal::CaptureStderr();
  // A message that already ends in a newline must not gain a second one.
  logDebug("%d\n", 1);
  logInfo("%d", 2);
  logError("%d", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "D/ZEVUtils: 1\nI/ZEVUtils: 2\nE/ZEVUtils: 3\n");
}

TEST(SystemProperties, EachGetterReadsItsOwnProperty) {
  const std::pair<int (*)(char*), std::string> getters[] = {
      {getBuildSDKVersion, "ro.build.version.sdk"},
      {getProductModel, "ro.product.model"},
      {getProductBoard, "ro.product.board"},
      {getProductName, "ro.product.name"},
      {getProductBrand, "ro.product.brand"},
      {getProductManufacturer, "ro.product.manufacturer"}};
  char value[ZEV_PROPERTY_VALUE_SIZE];
  for (const auto& [getter, name] : getters) {
    // Echoing the requested name as the value reveals which property each getter asks for.
    platform::setPropertySource([](const char* asked) { return asked; });
    EXPECT_EQ(getter(value), static_cast<int>(name.size()));
    EXPECT_EQ(value, name);

    platform::setPropertySource(nullptr);
    EXPECT_EQ(getter(value), 0);
    EXPECT_STREQ(value, "");
  }
}

}  // namespace
}  // namespace zev::test
