/*
 * Makes temporary files and folders with mkostemps and mkdtemp, which pick a free name and create
 * it in one step. Each file's descriptor is kept inside a TTempFileStream that closes it on
 * destruction. An unnamed file has its name removed right after creation, so only the descriptor
 * reaches it.
 */
#include "platform/classes/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/classes/ClassesConsts.h"
#include "platform/rtl/SysUtils.h"

std::string GetTempPath() {
  const char* Env = ::getenv("TMPDIR");
  std::string Dir = Env && *Env ? Env : "/tmp";
  // Dir is never empty here, so back() has a character to read.
  if (Dir.back() != '/') Dir += '/';
  return Dir;
}

TTempFileStream::TTempFileStream(int Handle, std::string FileName)
    : THandleStream(Handle), FFileName(std::move(FileName)) {}

TTempFileStream::~TTempFileStream() { ::close(FHandle); }

std::unique_ptr<TTempFileStream> CreateTempFile(const std::string& Dir, const std::string& Prefix) {
  std::string Path = Dir;
  if (!Path.empty() && Path.back() != '/') Path += '/';
  Path += Prefix + "XXXXXX.tmp";
  // The 4 keeps ".tmp" after the six X characters that mkostemps replaces.
  const int Fd = ::mkostemps(Path.data(), 4, O_CLOEXEC);
  if (Fd < 0) throw EFCreateError(Format(STempFileError, {Dir, SysErrorMessage(errno)}));
  return std::make_unique<TTempFileStream>(Fd, std::move(Path));
}

std::unique_ptr<TTempFileStream> CreateUnnamedTempFile(const std::string& Prefix) {
  std::unique_ptr<TTempFileStream> File = CreateTempFile(GetTempPath(), Prefix);
  ::unlink(File->FileName().c_str());
  return File;
}

std::string DescriptorPath(int Handle) { return "/proc/self/fd/" + std::to_string(Handle); }

std::string GetTempFileName(const std::string& Dir, const std::string& Prefix) {
  // The stream ends with this statement, closing the descriptor; the file stays on disk under the
  // returned name.
  return CreateTempFile(Dir, Prefix)->FileName();
}

TTempFolder::TTempFolder(const std::string& Prefix, const std::string& Dir) {
  std::string Path = Dir;
  if (!Path.empty() && Path.back() != '/') Path += '/';
  Path += Prefix + "XXXXXX";
  if (!::mkdtemp(Path.data())) throw EFCreateError(Format(STempFileError, {Dir, SysErrorMessage(errno)}));
  FPath = Path + '/';
}

TTempFolder::~TTempFolder() {
  // Files only (unlinkat refuses a folder): a folder put into ours keeps it.
  if (DIR* D = ::opendir(FPath.c_str())) {
    while (const dirent* E = ::readdir(D)) ::unlinkat(::dirfd(D), E->d_name, 0);
    ::closedir(D);
  }
  ::rmdir(FPath.c_str());
}
