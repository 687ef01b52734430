// Exclusive opens across processes, and the stream object wrapper.
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storage/stream_file.h"
#include "tests/platform/storage/storage_test_util.h"

namespace {

// The result of StgOpenStorage(path) in a child process.
HRESULT OpenInChild(const std::string& path, DWORD mode) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return E_FAIL;
  pid_t child = fork();
  if (child == 0) {
    ComPtr<IStorage> root;
    HRESULT hr = StgOpenStorage(W(path).c_str(), nullptr, mode, nullptr, 0, root.Put());
    root.Reset();
    (void)!write(pipe_fds[1], &hr, sizeof hr);
    _exit(0);
  }
  close(pipe_fds[1]);
  HRESULT hr = E_FAIL;
  if (read(pipe_fds[0], &hr, sizeof hr) != sizeof hr) hr = E_FAIL;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return hr;
}

TEST(Share, AnotherProcessCannotOpenAFileHeldOpen) {
  TempFolder temp;
  std::string path = temp.File("held.kvsl");
  ComPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(W(path).c_str(), kCreate, 0, root.Put()), S_OK);
  EXPECT_EQ(OpenInChild(path, kRead), STG_E_SHAREVIOLATION);
  EXPECT_EQ(OpenInChild(path, kReadWrite), STG_E_SHAREVIOLATION);
  root.Reset();
  EXPECT_EQ(OpenInChild(path, kRead), S_OK);
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, root.Put()), S_OK);
  EXPECT_EQ(OpenInChild(path, kRead), STG_E_SHAREVIOLATION);  // a reader holds it too
}

TEST(StreamFile, CreateWriteClose) {
  TempFolder temp;
  ComPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(W(temp.File("f.kvsl")).c_str(), kCreate, 0, root.Put()), S_OK);
  COleStreamFile file;
  EXPECT_FALSE(file.CreateStream(nullptr, "s", kCreateWrite));
  EXPECT_FALSE(file.CreateStream(root.Get(), "bad!name", kCreateWrite));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.Close());  // nothing open: nothing happens
  ASSERT_TRUE(file.CreateStream(root.Get(), "s", kCreateWrite));
  EXPECT_FALSE(file.CreateStream(root.Get(), "t", kCreateWrite));  // one stream at a time
  EXPECT_TRUE(file.Write("abc", 3));
  EXPECT_TRUE(file.Write(nullptr, 0));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(GetStream(root.Get(), "s"), (std::vector<std::uint8_t>{'a', 'b', 'c'}));

  ASSERT_TRUE(file.OpenStream(root.Get(), "s", kRead));
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  EXPECT_FALSE(file.Write("x", 1));  // opened for reading: the write fails
  file.Close();
}

TEST(StreamFile, DestroyingAnOpenObjectReleasesItsStream) {
  TempFolder temp;
  ComPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(W(temp.File("f.kvsl")).c_str(), kCreate, 0, root.Put()), S_OK);
  {
    COleStreamFile file;
    ASSERT_TRUE(file.CreateStream(root.Get(), "s", kCreateWrite));
    ASSERT_TRUE(file.Write("xy", 2));
  }  // not closed: the element must be free again all the same, the bytes written kept
  EXPECT_EQ(GetStream(root.Get(), "s"), (std::vector<std::uint8_t>{'x', 'y'}));
}

}  // namespace
