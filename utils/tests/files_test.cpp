/*
 * Exercises reading, writing and exporting files in a temporary directory, largely through the
 * result codes, which differ from function to function. Bad arguments, unreachable paths, a full
 * device and injected faults all have to come back as codes. Written contents are read back
 * through the directory object and not through the functions under test.
 */
#include "zev/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/faults.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "utils/src/buffer.h"
#include "utils/src/file_handle.h"

namespace zev::test {
namespace {

using namespace std::string_literals;
using namespace zev_utils;

TEST(Files, DumpsAndReadsBytes) {
  const TempDir dir;
  const std::string path = dir.path("raw"), unreachable = dir.path("missing/raw");
  const Bytes data = randomBytes(100, 1);
  EXPECT_EQ(dumpfile(path.c_str(), data.data(), -1), -1);
  EXPECT_EQ(dumpfile(path.c_str(), nullptr, 1), -1);
  EXPECT_FALSE(dir.has("raw"));
  EXPECT_EQ(dumpfile(unreachable.c_str(), data.data(), 100), -2);
  EXPECT_EQ(dumpfile(path.c_str(), data.data(), 100), 100);
  EXPECT_EQ(dir.read("raw"), data);

  Bytes back(100);
  // The codes are the reverse of dumpfile's: here a null buffer is -2 and a file that can't be
  // opened is -1.
  EXPECT_EQ(readfile(path.c_str(), nullptr, 1), -2);
  EXPECT_EQ(readfile(unreachable.c_str(), back.data(), 1), -1);
  EXPECT_EQ(readfile(path.c_str(), back.data(), 40), 40);
  EXPECT_EQ(readfile(path.c_str(), back.data(), 100), 100);
  EXPECT_EQ(back, data);

  EXPECT_EQ(dumpfile(path.c_str(), data.data(), 0), 0);
  EXPECT_EQ(readfile(path.c_str(), back.data(), 100), 0);
}

TEST(Files, DumpsBothPlanesOfAFrameAtItsPitch) {
  const TempDir dir;
  const std::string path = dir.path("frame");
  unsigned char luma[] = "YYy.YYy.", chroma[] = "VU..";
  _tag_utils_IMAGEINFO image{};
  setImginfo(image, 2, 4, 2, IMG_FMT_NV21, luma);
  image.plane[1] = chroma;
  // Whole rows of 4 bytes are written, padding included: 2 luma rows and 1 chroma row make 12. The
  // second plane is a block of its own, so it can't be reached by running on past the luma.
  EXPECT_EQ(dumpfile(path.c_str(), &image), 12);
  EXPECT_EQ(dir.readText("frame"), "YYy.YYy.VU..");

  // 400'000'000 rows of 4 bytes still fit in an int, but with the chroma the total is
  // 2'400'000'000, which doesn't.
  for (const int height : {-2, 400'000'000}) {
    image.height = height;
    EXPECT_EQ(dumpfile(path.c_str(), &image), -1);
  }
}

TEST(Files, NoticesAFullDisk) {
  const TempDir dir;
  // /dev/full opens normally and refuses every write; with buffered output, a few bytes fail only
  // when they are flushed.
  EXPECT_EQ(dumpfile("/dev/full", "abc", 3), 0);
  EXPECT_EQ(convertBintoInclude(dir.write("in", "abc").c_str(), "/dev/full", "name"), 9);
}

TEST(Files, HandsOutAWholeFileOrNothing) {
  const TempDir dir;
  const std::string path = dir.write("text", "hello"), huge = dir.write("huge", "");
  // Cut to 32 bits, this length would be 5 and pass for a small file.
  std::filesystem::resize_file(huge, (int64_t{1} << 32) + 5);
  unsigned char* content = nullptr;
  for (const std::string& bad : {dir.path("missing"), dir.write("empty", ""), dir.path(""), huge}) {
    EXPECT_EQ(readfileContent(bad.c_str(), &content), 0) << bad;
    EXPECT_EQ(content, nullptr);
  }
  forEachFault([&](const Fault& fault) {
    const int size = readfileContent(path.c_str(), &content);
    // Takes ownership in each round and resets content to null, so that no round sees the buffer
    // of the one before.
    const Buffer<unsigned char> owner(std::exchange(content, nullptr));
    EXPECT_EQ(std::string(owner.get(), owner.get() + size), fault.struck() ? "" : "hello");
  });
}

TEST(Files, MeasuresAFileButNotAPipe) {
  const TempDir dir;
  const File file = openFile(dir.write("text", "hello").c_str(), "rb");
  std::fgetc(file.get());
  EXPECT_EQ(getFileSize(file.get()), 5);
  // The position ends at the start of the file and not where it was: the next character is h, not
  // e.
  EXPECT_EQ(std::fgetc(file.get()), 'h');

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[1]);
  EXPECT_EQ(getFileSize(File(fdopen(ends[0], "rb")).get()), -1);
}

TEST(Files, AppendsLines) {
  const struct {
    // A carriage return is dropped only before a line feed, a NUL ends its line early, and a long
    // line is split after 255 characters. The s suffix keeps the leading NUL in the literal.
    std::string text;
    Lines lines;
  } cases[] = {{"a\r\nb\n\nc", {"kept", "a", "b", "", "c"}},
               {"a\rb", {"kept", "a\rb"}},
               {"\0a\nb\n"s, {"kept", "", "b"}},
               {std::string(256, 'x') + "\n", {"kept", std::string(255, 'x'), "x"}}};
  const TempDir dir;
  for (const auto& c : cases) {
    Lines lines = {"kept"};
    EXPECT_EQ(readFileList(dir.path("missing").c_str(), lines), 0);
    EXPECT_EQ(readFileList(dir.write("list", c.text).c_str(), lines), 0);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(Files, ExportsAHeader) {
  const TempDir dir;
  const std::string input = dir.path("in"), output = dir.path("out");
  const auto convert = [&](const std::string& name) {
    return convertBintoInclude(input.c_str(), output.c_str(), name.c_str());
  };
  EXPECT_EQ(convert("tbl"), 3);
  EXPECT_EQ(dir.readText("out"), "");

  dir.write("in", "\x01\xAB\xFF");
  forEachFault([&](const Fault& fault) {
    const int result = convert("tbl");
    EXPECT_EQ(result, fault.struck() ? 4 : 0);
  });
  EXPECT_EQ(dir.readText("out"),
            "#ifndef __INCLUDE_tbl_H__\n#define __INCLUDE_tbl_H__\n"
            "static const unsigned int tbl_size=3;\nstatic const unsigned  char tbl[]={\n"
            "0x01,0xAB,0xFF,};\n#endif\n");

  // A long name must not be cut, and an empty input still gives a complete header.
  const std::string longName(3000, 'n');
  dir.write("in", "");
  EXPECT_EQ(convert(longName), 0);
  EXPECT_TRUE(dir.readText("out").ends_with(longName + "[]={\n};\n#endif\n"));
}

}  // namespace
}  // namespace zev::test
