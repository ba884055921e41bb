#pragma once
// Temporary files of the process's own. In a temporary folder others can write (one without the
// sticky bit, or a $TMPDIR shared with others) a name can be replaced with a link to another file
// at any moment after it is made: so a temporary file is used through the descriptor that made it,
// and a library that opens files by name only is given a name that reaches that descriptor, or a
// file in a folder the process made for itself.
#include <memory>
#include <string>

#include "platform/classes/Streams.h"

// The system temporary folder with a trailing '/': $TMPDIR, else /tmp.
std::string GetTempPath();
// Creates a new empty file named Prefix + unique suffix in Dir and returns its path, for a folder of
// the caller's own: the name is opened again by whoever takes it.
// Raises EFCreateError when no file can be made.
std::string GetTempFileName(const std::string& Dir, const std::string& Prefix);

// A temporary file open for reading and writing through the descriptor that made it (closed with
// the stream); FileName() is the path it was made as.
class TTempFileStream : public THandleStream {
public:
  TTempFileStream(int Handle, std::string FileName);
  ~TTempFileStream() override;
  TTempFileStream(const TTempFileStream&) = delete;
  TTempFileStream& operator=(const TTempFileStream&) = delete;
  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
};

// A new file named Prefix + unique suffix + ".tmp" in Dir (made with O_EXCL and mode 0600: no name
// planted there before is opened). It is used through this stream only. Raises EFCreateError
// naming Dir.
std::unique_ptr<TTempFileStream> CreateTempFile(const std::string& Dir, const std::string& Prefix);
// The same in the system temporary folder with its name removed at once: nothing of it is left
// however the program ends.
std::unique_ptr<TTempFileStream> CreateUnnamedTempFile(const std::string& Prefix);
// A path that opens the very file of the open descriptor Handle, whatever has become of its name
// since (a file whose name was removed included), for a library that takes files by name only.
std::string DescriptorPath(int Handle);

// A folder of the process's own (mode 0700) in Dir, named Prefix + unique suffix, for files that
// other programs or libraries open by name (a database): nobody else can put a name into it.
// Removed, with the files left in it, when destroyed. Raises EFCreateError.
class TTempFolder {
public:
  explicit TTempFolder(const std::string& Prefix, const std::string& Dir = GetTempPath());
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  // With a trailing '/'.
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};
