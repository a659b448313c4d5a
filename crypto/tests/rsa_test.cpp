#include "zev/rsa.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/rsa.h>
#include <openssl/ui.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "crypto/tests/handed_block.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/temp_dir.h"

namespace zev::test {
namespace {

namespace fs = std::filesystem;

/// What a child process lacks when it writes a new key pair over the old one.
struct Shortage {
  const char* what;
  rlim_t largestFile = RLIM_INFINITY;  ///< Its limit on the size of a file, in bytes.
  int freePages = -1;  ///< Left on a small disk that holds the old pair, or -1 for no such disk.
  bool bothFit = false;
  bool lockedFolder = false;  ///< Whether the child may create no file beside the pair.
  mode_t privateMode = 0;     ///< The old private file's mode, where it is not 0600.
};

constexpr int kCannotMount = 3;
constexpr int kCannotLock = 4;
constexpr int kModeLost = 5;
constexpr uid_t kNobody = 65534;

bool writeFile(const char* path, const std::string& text) {
  return bool(std::ofstream(path) << text << std::flush);
}

/// Gives this process a mount namespace of its own, with a user namespace if it needs one.
bool enterMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    const std::string user = std::to_string(getuid()), group = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + user + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + group + " 1")) {
      return false;
    }
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

/// Root may create files in any folder, so where the tests run as root, the writer of a locked
/// folder is another user, who is given its files. @return Whether they are the writer's.
bool handToWriter(const fs::path& folder) {
  if (geteuid() != 0) return true;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (chown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  return true;
}

/// Takes from this process the right to create files in `folder`, whose files it may write. As
/// root, it becomes their writer until unlockFolder(). @return Whether the folder is locked.
bool lockFolder(const fs::path& folder) {
  const bool root = geteuid() == 0;
  // The writer needs a way through the test's own folder.
  if (chmod(folder.parent_path().c_str(), 0711) != 0 || chmod(folder.c_str(), 0555) != 0 ||
      (root && (setegid(kNobody) != 0 || seteuid(kNobody) != 0))) {
    return false;
  }
  return faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) == 0 &&
         faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0;
}

/// In a child process, which it ends where it cannot be root again.
void unlockFolder(const fs::path& folder) {
  if (getuid() == 0 && (seteuid(0) != 0 || setegid(0) != 0)) _exit(1);
  chmod(folder.c_str(), 0755);
}

/// Writes a new pair over "private" and "public" in `folder`, in a child process that may write
/// them, when handToWriter() has given them, but create no file there. @return The child's exit
/// status.
int writeKeysInLockedFolder(const fs::path& folder) {
  const pid_t child = fork();
  if (child == 0) {
    if (!lockFolder(folder)) _exit(kCannotLock);
    gen_rsa_key((folder / "private").c_str(), (folder / "public").c_str(), 1024);
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  chmod(folder.c_str(), 0755);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// In a child process: puts copies of the pair in `folder` ("private" and "public") on the disk
/// that `shortage` describes, its folder "disk", writes a new pair over them there and copies what
/// is left to the folder "after". @return The child's exit status.
int writeKeysInChild(const Shortage& shortage, const fs::path& folder) {
  const fs::path disk = folder / "disk";
  fs::remove_all(disk);
  fs::remove_all(folder / "after");
  fs::create_directory(disk);
  const pid_t child = fork();
  if (child == 0) {
    if (shortage.freePages >= 0) {
      const std::string size = "size=" + std::to_string((2 + shortage.freePages) * getpagesize());
      if (!enterMountNamespace() || mount("tmpfs", disk.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        _exit(kCannotMount);
      }
    }
    std::error_code error;
    for (const char* name : {"private", "public"}) {
      if (!fs::copy_file(folder / name, disk / name, error)) _exit(1);
    }
    if (shortage.privateMode != 0) chmod((disk / "private").c_str(), shortage.privateMode);
    if (shortage.lockedFolder && !(handToWriter(disk) && lockFolder(disk))) _exit(kCannotLock);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited = {shortage.largestFile, RLIM_INFINITY};
    const rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limited);
    gen_rsa_key((disk / "private").c_str(), (disk / "public").c_str(), 1024);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    // A pair that stays keeps its modes; a new private key lets in its owner alone.
    struct stat status = {};
    const mode_t kept = shortage.bothFit || shortage.privateMode == 0 ? 0600 : shortage.privateMode;
    if (stat((disk / "private").c_str(), &status) != 0 || (status.st_mode & 07777) != kept) {
      _exit(kModeLost);
    }
    if (shortage.lockedFolder) unlockFolder(disk);
    fs::copy(disk, folder / "after", error);
    _exit(error ? 2 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Works in a directory with a fresh 1024-bit pair, "private" and "public".
class Rsa : public testing::Test {
 protected:
  Rsa() { generate("private", "public"); }

  void generate(const char* privateName, const char* publicName, int bits = 1024) const {
    gen_rsa_key(dir.path(privateName).c_str(), dir.path(publicName).c_str(), bits);
  }

  void openssl(const std::string& arguments) const {
    const std::string command = "cd '" + dir.path(".") + "' && openssl " + arguments + " 2>errors";
    ASSERT_EQ(std::system(command.c_str()), 0) << arguments << ": " << dir.readText("errors");
  }

  bool encrypt(const Bytes& input, HandedBlock& output, const char* key = "public") const {
    return pub_encryptLongText(dir.path(key).c_str(), input.data(), input.size(), output.data,
                               output.length);
  }

  bool decrypt(const Bytes& input, HandedBlock& output, const char* key = "private") const {
    return pri_decryptLongText(dir.path(key).c_str(), input.data(), input.size(), output.data,
                               output.length);
  }

  bool decryptWithText(const Bytes& input, HandedBlock& output, const char* key = "private") const {
    const Bytes text = dir.read(key);
    return pri_decryptLongTextByKeyContent(reinterpret_cast<const char*>(text.data()), text.size(),
                                           input.data(), input.size(), output.data, output.length);
  }

  Bytes encrypted(const Bytes& input) const {
    HandedBlock output;
    EXPECT_TRUE(encrypt(input, output));
    return output.bytes();
  }

  int modeOf(const char* name) const {
    return int(std::filesystem::status(dir.path(name)).permissions());
  }

  /// Writes a new pair over the fixture's while `shortage` holds, and checks that a whole pair is
  /// left, the new one or the old one, and that it works with us and with the openssl command.
  /// @return Whether the shortage could be made here.
  bool expectOnePairLeft(const Shortage& shortage) const {
    SCOPED_TRACE(shortage.what);
    const int status = writeKeysInChild(shortage, dir.path("."));
    if (status == kCannotMount || status == kCannotLock) return false;
    EXPECT_EQ(status, 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path("after"))) {
      names.insert(entry.path().filename());
    }
    EXPECT_EQ(names, (std::set<std::string>{"private", "public"}));
    for (const char* name : {"private", "public"}) {
      EXPECT_EQ(dir.readText("after/" + std::string(name)) == dir.readText(name), !shortage.bothFit)
          << name;
    }
    openssl("rsa -in after/private -check -noout >checked");
    openssl("rsa -RSAPublicKey_in -in after/public -noout");
    HandedBlock sealed, opened;
    EXPECT_TRUE(encrypt(message, sealed, "after/public"));
    EXPECT_TRUE(decrypt(sealed.bytes(), opened, "after/private"));
    EXPECT_EQ(opened.bytes(), message);
    return true;
  }

  const TempDir dir;
  const Bytes message = randomBytes(300, 1);
};

TEST_F(Rsa, CutsLongTextIntoChunksAndJoinsThemAgain) {
  const auto expectRoundTrip = [this](size_t length, size_t cipherLength) {
    SCOPED_TRACE(length);
    const Bytes plaintext = randomBytes(length, 2), ciphertext = encrypted(plaintext);
    EXPECT_EQ(ciphertext.size(), cipherLength);
    HandedBlock byFile, byText;
    EXPECT_TRUE(decrypt(ciphertext, byFile));
    EXPECT_TRUE(sameBytes(byFile.bytes(), plaintext));
    EXPECT_TRUE(decryptWithText(ciphertext, byText));
    EXPECT_TRUE(sameBytes(byText.bytes(), plaintext));
  };
  expectRoundTrip(1, 128);
  expectRoundTrip(117, 128);
  expectRoundTrip(118, 256);
  expectRoundTrip(234, 256);
  expectRoundTrip(235, 384);
  generate("private", "public", 2048);
  expectRoundTrip(145, 256);
  expectRoundTrip(146, 512);
  expectRoundTrip(291, 768);
}

TEST_F(Rsa, SharesKeysAndBlocksWithTheOpensslCommand) {
  EXPECT_TRUE(dir.readText("private").starts_with("-----BEGIN RSA PRIVATE KEY-----\n"));
  EXPECT_TRUE(dir.readText("public").starts_with("-----BEGIN RSA PUBLIC KEY-----\n"));
  openssl("rsa -in private -check -noout -text >description");
  EXPECT_NE(dir.readText("description").find("publicExponent: 17 "), std::string::npos);

  const Bytes ours = encrypted(message);
  ASSERT_EQ(ours.size(), 384u);
  dir.write("block", Bytes(ours.begin() + 128, ours.begin() + 256));
  openssl("pkeyutl -decrypt -inkey private -in block -out chunk");
  EXPECT_TRUE(sameBytes(dir.read("chunk"), std::span(message).subspan(117, 117)));

  // Their chunks need not have our size.
  openssl("rsa -RSAPublicKey_in -in public -pubout -out spki");
  dir.write("first", "short, ");
  dir.write("second", "then longer");
  openssl("pkeyutl -encrypt -pubin -inkey spki -in first >theirs");
  openssl("pkeyutl -encrypt -pubin -inkey spki -in second >>theirs");
  HandedBlock output;
  ASSERT_TRUE(decrypt(dir.read("theirs"), output));
  EXPECT_EQ(std::string(output.data, output.data + output.length), "short, then longer");
}

TEST_F(Rsa, EncryptsNothingButDoesNotDecryptIt) {
  HandedBlock sealed, opened;
  EXPECT_TRUE(encrypt({}, sealed));
  EXPECT_EQ(sealed.length, 0);
  EXPECT_FALSE(decrypt({}, opened));
  EXPECT_EQ(opened.length, 0);
}

TEST_F(Rsa, KeepsTheBlocksBeforeOneThatFails) {
  const Bytes whole = encrypted(message);
  Bytes damaged = whole;
  std::fill_n(damaged.begin() + 128, 128, 0xff);  // Larger than any modulus.
  for (const Bytes& ciphertext : {Bytes(whole.begin(), whole.begin() + 129), damaged}) {
    HandedBlock output;
    EXPECT_FALSE(decrypt(ciphertext, output));
    EXPECT_TRUE(sameBytes(output.bytes(), std::span(message).first(117)));
  }

  // Under a wrong key, newer versions of libcrypto give arbitrary bytes instead of failing.
  generate("other private", "other public");
  HandedBlock output;
  EXPECT_FALSE(decrypt(whole, output, "other private") && output.bytes() == message);
}

TEST_F(Rsa, RefusesKeysItCannotUse) {
  const Bytes ciphertext = encrypted(message);
  openssl("rsa -in private -pubout -out spki");
  generate("private512", "public512", 512);
  ASSERT_TRUE(dir.has("public512"));
  dir.write("cut", dir.readText("private").substr(0, 400));
  HandedBlock output;
  for (const char* key : {"missing", ".", "cut", "private", "spki", "public512"}) {
    EXPECT_FALSE(encrypt(message, output, key)) << key;
  }
  for (const char* key : {"missing", ".", "cut", "public"}) {
    EXPECT_FALSE(decrypt(ciphertext, output, key)) << key;
  }
  for (const char* key : {"cut", "public"}) {
    EXPECT_FALSE(decryptWithText(ciphertext, output, key)) << key;
  }
  EXPECT_TRUE(output.untouched());
}

TEST_F(Rsa, RefusesAnEncryptedKeyWithoutAsking) {
  openssl("rsa -in private -aes128 -passout pass:secret -traditional -out pkcs1");
  openssl("pkcs8 -in private -topk8 -passout pass:secret -out pkcs8");
  static int prompts;
  UI_METHOD* counting = UI_create_method("counts prompts");
  UI_method_set_opener(counting, [](UI*) { return ++prompts, 0; });
  const UI_METHOD* terminal = UI_get_default_method();
  UI_set_default_method(counting);

  HandedBlock output;
  for (const char* key : {"pkcs1", "pkcs8"}) {
    EXPECT_FALSE(decrypt(encrypted(message), output, key));
    EXPECT_FALSE(decryptWithText(encrypted(message), output, key));
  }
  EXPECT_EQ(prompts, 0);
  UI_set_default_method(terminal);
  UI_destroy_method(counting);
}

TEST_F(Rsa, FailsCleanlyOnBadLengthsAndWithoutMemory) {
  const Bytes ciphertext = encrypted(message);
  const std::string text = dir.readText("private");
  HandedBlock output;
  for (const int length : {-1, -1000, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(pub_encryptLongText(dir.path("public").c_str(), message.data(), length,
                                     output.data, output.length));
    EXPECT_FALSE(pri_decryptLongText(dir.path("private").c_str(), ciphertext.data(), length,
                                     output.data, output.length));
  }
  EXPECT_FALSE(pri_decryptLongTextByKeyContent(text.c_str(), -1, ciphertext.data(), 128,
                                               output.data, output.length));
  EXPECT_TRUE(output.untouched());

  forEachFault([&](const Fault& fault) {
    HandedBlock sealed, opened;
    const bool succeeded = encrypt(message, sealed) && decrypt(sealed.bytes(), opened);
    EXPECT_EQ(succeeded, !fault.struck());
    EXPECT_EQ(opened.bytes(), succeeded ? message : Bytes());
  });
}

TEST_F(Rsa, OffersItsStepsOneByOne) {
  CZEVRSA rsa;
  RSA *publicKey = nullptr, *privateKey = nullptr;
  int size = 0, length = 0;
  ASSERT_TRUE(rsa.loadEncrypt(dir.path("public").c_str(), publicKey, size));
  ASSERT_TRUE(rsa.loadDecrypt(dir.path("private").c_str(), privateKey, size));
  EXPECT_EQ(size, 128);

  Bytes block(128), chunk(128);
  EXPECT_TRUE(rsa.encryptOnce(publicKey, message.data(), 5, block.data(), length));
  EXPECT_FALSE(rsa.encryptOnce(publicKey, message.data(), 118, chunk.data(), length));
  EXPECT_FALSE(rsa.encryptOnce(publicKey, message.data(), -1, chunk.data(), length));
  EXPECT_EQ(length, 128);
  EXPECT_TRUE(rsa.decryptOnce(privateKey, block.data(), 128, chunk.data(), length));
  EXPECT_TRUE(sameBytes(std::span(chunk).first(length), std::span(message).first(5)));
  for (const int badLength : {-1, 129}) {
    length = 0;
    EXPECT_FALSE(rsa.decryptOnce(privateKey, message.data(), badLength, chunk.data(), length));
    EXPECT_LT(length, 0);
  }
  RSA_free(publicKey);
  RSA_free(privateKey);
}

// LeakSanitizer sees a key or a reader that the second use loses.
TEST_F(Rsa, ServesSeveralCallsWithOneObject) {
  CZEVRSA rsa;
  for (int use = 0; use < 2; ++use) {
    rsa.gen_rsa_key(dir.path("private").c_str(), dir.path("public").c_str(), 1024);
    const std::string text = dir.readText("private");
    HandedBlock sealed, byFile, byText;
    ASSERT_TRUE(rsa.pub_encryptLongText(dir.path("public").c_str(), message.data(), message.size(),
                                        sealed.data, sealed.length));
    EXPECT_TRUE(rsa.pri_decryptLongText(dir.path("private").c_str(), sealed.data, sealed.length,
                                        byFile.data, byFile.length));
    EXPECT_TRUE(rsa.pri_decryptLongTextByKeyContent(text.data(), text.size(), sealed.data,
                                                    sealed.length, byText.data, byText.length));
    EXPECT_EQ(byFile.bytes(), message);
    EXPECT_EQ(byText.bytes(), message);
  }
  EXPECT_EQ(rsa.keySize, 128);
  EXPECT_EQ(rsa.chunkSize, 117);
  EXPECT_TRUE(rsa.publicKey && rsa.privateKey && rsa.keyReader);
}

TEST_F(Rsa, KeepsThePrivateKeyFileToItsOwner) {
  const mode_t earlier = umask(022);
  dir.write("older", std::string(5000, '#'));
  generate("fresh", "fresh public");
  generate("older", "public");
  umask(earlier);
  EXPECT_EQ(modeOf("fresh"), 0600);
  EXPECT_EQ(modeOf("fresh public"), 0644);
  EXPECT_EQ(modeOf("older"), 0600);
  EXPECT_TRUE(dir.readText("older").ends_with("-----END RSA PRIVATE KEY-----\n"));
}

TEST_F(Rsa, LeavesKeyFilesAloneWhenGenerationFails) {
  const std::string privateText = dir.readText("private"), publicText = dir.readText("public");
  generate("private", "public", 8);
  generate("private", "public", -1024);
  generate("private", "missing/public");
  generate("missing/private", "public");
  gen_rsa_key(dir.path("private").c_str(), "/dev/full", 1024);
  // Relative paths, for a missing one must not stand for a file in the working folder either.
  const fs::path home = fs::current_path();
  fs::current_path(dir.path("."));
  const char* const missingPaths[][2] = {
      {nullptr, "public"}, {"private", nullptr}, {"", "public"}, {"private", ""}};
  for (const auto& [privatePath, publicPath] : missingPaths) {
    gen_rsa_key(privatePath, publicPath, 1024);
  }
  fs::current_path(home);
  EXPECT_EQ(dir.readText("private"), privateText);
  EXPECT_EQ(dir.readText("public"), publicText);

  generate("new", "missing/public");
  EXPECT_FALSE(dir.has("new"));
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path("."))) {
    names.insert(entry.path().filename());
  }
  EXPECT_EQ(names, (std::set<std::string>{"private", "public"}));
}

// What an old file allows, and whom it belongs to, holds for the new one; only the private file
// never lets more than its owner in.
TEST_F(Rsa, KeepsTheModeAndOwnerOfAReplacedFile) {
  struct Replaced {
    const char* what;
    const char* name;
    int oldMode;      ///< -1 where there is no old file.
    bool otherOwner;  ///< Whether the old file belongs to another user than the writer.
    bool lockedFolder;
    int mode;
  };
  const Replaced cases[] = {
      {"a new private file", "private", -1, false, false, 0600},
      {"a new public file", "public", -1, false, false, 0644},
      {"a public file for the group", "public", 0640, false, false, 0640},
      {"a public file that all may write", "public", 0666, false, false, 0666},
      {"another user's public file", "public", 0664, true, false, 0664},
      {"a read-only private file", "private", 0400, false, false, 0400},
      {"a private file open to the group", "private", 0660, false, false, 0600},
      {"another user's private file", "private", 0600, true, false, 0600},
      {"a public file in place", "public", 0604, false, true, 0604},
      {"a private file open to all, in place", "private", 0666, false, true, 0600}};
  const fs::path folder = dir.path("keys");
  const std::string privatePath = folder / "private", publicPath = folder / "public";
  const auto expectKept = [&](const Replaced& replaced) {
    fs::remove_all(folder);
    fs::create_directory(folder);
    const fs::path file = folder / replaced.name;
    const std::string path = "keys/" + std::string(replaced.name);
    std::string oldText;
    if (replaced.oldMode >= 0) {
      gen_rsa_key(privatePath.c_str(), publicPath.c_str(), 1024);
      oldText = dir.readText(path);
      ASSERT_EQ(chmod(file.c_str(), replaced.oldMode), 0);
      ASSERT_TRUE(!replaced.otherOwner || chown(file.c_str(), 1234, 1235) == 0);
    }
    if (replaced.lockedFolder && !handToWriter(folder))
      GTEST_SKIP() << "No file can be given away.";
    struct stat before = {};
    before.st_uid = geteuid();
    before.st_gid = getegid();
    ASSERT_TRUE(replaced.oldMode < 0 || stat(file.c_str(), &before) == 0);
    if (!replaced.lockedFolder) {
      gen_rsa_key(privatePath.c_str(), publicPath.c_str(), 1024);
    } else if (writeKeysInLockedFolder(folder) == kCannotLock) {
      GTEST_SKIP() << "No folder can be locked here.";
    }

    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode_t(replaced.mode));
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(dir.readText(path), oldText);
    HandedBlock sealed, opened;
    EXPECT_TRUE(encrypt(message, sealed, "keys/public"));
    EXPECT_TRUE(decrypt(sealed.bytes(), opened, "keys/private"));
    EXPECT_EQ(opened.bytes(), message);
  };
  const bool root = geteuid() == 0;
  const mode_t earlierMask = umask(022);
  bool skipped = false;
  for (const Replaced& replaced : cases) {
    SCOPED_TRACE(replaced.what);
    if (replaced.otherOwner && !root) {
      skipped = true;
    } else {
      expectKept(replaced);
    }
  }
  umask(earlierMask);
  if (skipped) GTEST_SKIP() << "Only root can give a file to another user.";
}

// A 1024-bit public key takes about 250 bytes and its private key about 890. Where no file can be
// made beside them, they are written in place, and a failure puts the old bytes back.
TEST_F(Rsa, KeepsTheOldPairWhenAFileWouldExceedTheSizeLimit) {
  const Shortage shortages[] = {
      {"no room for the public key", 0},
      {"room for the public key only", 600},
      {"room for both", 4096, -1, true},
      {"in place, no room for the public key", 0, -1, false, true},
      {"in place, room for the public key only", 600, -1, false, true},
      {"in place, room for both", 4096, -1, true, true},
      {"in place, open to the group, no room for the public key", 0, -1, false, true, 0640},
      {"in place, open to the group, room for both", 4096, -1, true, true, 0640}};
  for (const Shortage& shortage : shortages) {
    if (!expectOnePairLeft(shortage)) GTEST_SKIP() << "No folder can be locked here.";
  }
}

TEST_F(Rsa, KeepsTheOldPairWhenTheDiskIsFull) {
  const Shortage shortages[] = {{"no page free", RLIM_INFINITY, 0},
                                {"a page free, for the public key only", RLIM_INFINITY, 1},
                                {"a page free for each", RLIM_INFINITY, 2, true}};
  for (const Shortage& shortage : shortages) {
    if (!expectOnePairLeft(shortage)) GTEST_SKIP() << "No small disk can be mounted here.";
  }
}

TEST_F(Rsa, LeavesADescriptorOnTheOldFileAndALinkInPlace) {
  const std::string earlier = dir.readText("private");
  std::ifstream opened(dir.path("private"));
  fs::rename(dir.path("public"), dir.path("public target"));
  fs::create_symlink("public target", dir.path("public"));
  generate("private", "public");

  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened), {}), earlier);
  EXPECT_NE(dir.readText("private"), earlier);
  EXPECT_TRUE(fs::is_symlink(dir.path("public")));
  HandedBlock sealed, unsealed;
  EXPECT_TRUE(encrypt(message, sealed, "public target"));
  EXPECT_TRUE(decrypt(sealed.bytes(), unsealed));
  EXPECT_EQ(unsealed.bytes(), message);
}

}  // namespace
}  // namespace zev::test
