#pragma once
// The file layer every connection of the data library opens through (internal to the library): SQLite's
// own beneath it, and a read moment's reading kept while this process writes its file under the
// rollback journal.
//
// A read moment's connection holds its file's shared lock from its read's start, which keeps every
// write out. When this thread writes to that file (through any connection of the library, by any name:
// a hard link, an attachment) the reading is kept instead: its lock goes for the write, and before a
// page of the file is written over, the page as the reading knows it is kept in a file of the temporary
// folder that has no name (used through its descriptor alone, gone with the connection whatever ends the
// program), where the reading reads it from then on. A write of any thread of the process keeps those
// pages for every kept reading of the file. What a kept reading costs is the pages written over while it
// lives, once each: nothing for a write that changes no page of the file (a temporary table, a write
// SQLite refuses).
// SQLite's big temporary files (a sort's) are closed on a thread of their own: the system frees them as
// they close.
#include <sys/types.h>

#include <string>

struct sqlite3;

namespace DbKeep {

// The name of the file layer, to open connections with.
const char* Vfs();

// A file as the system knows it: the same for each of its names.
struct TIdentity {
  dev_t Dev = 0;
  ino_t Ino = 0;
  bool operator==(const TIdentity&) const = default;
};
// The identity of the file at Path; false when there is none.
bool IdentityOf(const std::string& Path, TIdentity& Id);

// Db is a read moment's connection to a file under the rollback journal, on this thread: its reading may
// be kept from now on.
void Reader(sqlite3* Db);
// A read moment of another thread of this process (a report printed in the background) holds the
// shared lock of Db's main file: whose lock a write through Db waits for.
bool HeldByAnotherThread(sqlite3* Db);
// Db's reading is kept (this process wrote to its file during it).
bool Kept(sqlite3* Db);
// The run waits: the reading of Db (inside its transaction) is kept and lets its file go, for other
// programs to write, until TakeAgain.
void LetGo(sqlite3* Db);
// The kept reading of Db takes its file again: SQLITE_OK, SQLITE_BUSY while another program holds it (try
// again), or SQLITE_ERROR when another connection wrote to it meanwhile (Why says so).
int TakeAgain(sqlite3* Db, std::string& Why);
// The first failure to keep a page of Db's reading (later writes to its file are refused with it), or
// empty.
std::string Failure(sqlite3* Db);
// Why this thread's last write was refused (a page its kept readings needed could not be kept), taken:
// empty when it was not.
std::string TakeWriteFailure();

}  // namespace DbKeep
