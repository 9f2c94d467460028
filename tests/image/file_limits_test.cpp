// What the loaders read at all: regular files only, and binary files up to the 16 MB cap.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "image/ImageLoader.h"
#include "image/ModelLimits.h"

namespace vor {
namespace {

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

TEST(CodeFileLimits, OnlyRegularFilesAreRead) {
  const std::string fifo = tempPath("limits_fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer would block an open without O_NONBLOCK for ever.
  const auto started = std::chrono::steady_clock::now();
  for (const std::string& path : {fifo, std::string("/dev/zero"), ::testing::TempDir()}) {
    SCOPED_TRACE(path);
    FileImage image = readImageFile(path, 0xFF);
    EXPECT_FALSE(image.ok);
    EXPECT_EQ(image.error, kNotRegularFile);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  std::remove(fifo.c_str());
}

TEST(CodeFileLimits, BinaryFilesUpToTheCap) {
  const std::string path = tempPath("limits_big.bin");
  for (size_t size : {kMaxBinaryFile, kMaxBinaryFile + 1}) {
    SCOPED_TRACE(size);
    {
      std::ofstream out(path, std::ios::binary);
      out.seekp(static_cast<std::streamoff>(size - 1));
      out.put('\x01');
    }
    FileImage image = readImageFile(path, 0xFF);
    EXPECT_EQ(image.ok, size <= kMaxBinaryFile) << image.error;
    if (image.ok) {
      EXPECT_EQ(image.bytes.size(), size);
    } else {
      EXPECT_EQ(image.error, kFileTooLarge);
    }
  }
  // The loader shows the refusal as its open-failure box, with the reason beside it.
  ImageBuffers buffers;
  LoadResult r = LoadCodeFile(buffers, path, AreaLimits{}, BufferSettings{}, false);
  EXPECT_FALSE(r.loaded);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages.back().detail, kFileTooLarge);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vor
