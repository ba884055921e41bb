#pragma once
// The folder a PDF export puts its picture files in, for the PDF writer component, which opens them
// by name. It holds pictures of the user's data, so a process killed during an export must not leave
// it behind for good: the folder is named after its process, and the next start of the library
// removes those of processes that no longer run.
#include <string>

// Makes the folder in Dir (mode 0700), named "lxpdf-<pid>-<start>-XXXXXX" after this process (its
// start, in clock ticks since boot, tells it from a later process given the same pid). Answers its
// path, without a trailing '/'; raises EInOutError naming Dir.
std::string MakePDFPictureFolder(const std::string& Dir);

// Removes from Dir, with their files, the picture folders of processes that no longer run. A folder
// of a running process, one of another user, a name of another form and what is not a folder (a
// link) stay. Never raises: what cannot be removed stays.
void RemoveDeadPDFPictureFolders(const std::string& Dir);
