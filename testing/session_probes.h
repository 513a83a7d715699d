// What the tests of a long host session need of the system besides
// host_platform.h: the code page of its texts, the resources the process
// holds, files that fight back (closed to reading, held by another process,
// gone between the search and the read), and an address space that its own
// ballast fills. Host side only: never linked into the plug-in. The win32
// target implements it with the real Windows calls, the native target with
// Linux's, where Linux has an equivalent.
#pragma once

#include <cstddef>
#include <cstdint>

// The system's ANSI code page, which paths and the plug-in's texts are in
// (1251 for Russian, 1252 for English); 0 natively, where paths are bytes.
uint32_t AnsiCodePage();

// The resources the process holds, as the system counts them. Wine 8
// answers some of these with stubs that stay 0 whatever the process holds:
// GetProcessHandleCount, GetGuiResources (for USER and GDI objects alike)
// and PrivateUsage. The handles counted one by one, the windows and
// PagefileUsage are real there.
struct ProcessResources {
  int64_t handleCount;     // GetProcessHandleCount; natively the open file descriptors
  int64_t openHandles;     // handles counted one by one (each value the system answers for);
                           // natively the open file descriptors
  int64_t userObjects;     // GetGuiResources(GR_USEROBJECTS); natively the stand-in's windows
  int64_t gdiObjects;      // GetGuiResources(GR_GDIOBJECTS); natively 0
  int64_t windows;         // this process's windows, message-only ones included
  int64_t privateUsage;    // PROCESS_MEMORY_COUNTERS_EX.PrivateUsage; natively 0
  int64_t pagefileUsage;   // PagefileUsage (wine: resident anonymous memory and swap);
                           // natively the same from /proc/self/status
};
bool MeasureProcessResources(ProcessResources& out);
// The process's private bytes: PrivateUsage where the system fills it in,
// else PagefileUsage, which Windows keeps equal to it.
int64_t PrivateBytes(const ProcessResources& r);

// ---- Files that fight back ----

// Leaves `path` with an access list that grants writing and deleting
// alone, so that no one may open it for reading (the system keeps no read
// permission on it, for its owner neither).
bool TakeAwayReadPermission(const char* path);
// True when opening `path` for reading is refused for want of permission.
// An administrator (root, on the machine under wine) may read it anyway:
// then this is false, and the file is no test of a refused read.
bool ReadIsRefused(const char* path);
// Removes a file whatever permissions it has left.
bool RemoveFileAnyway(const char* path);

// Another process opens `path` without any sharing and keeps it open until
// ReleaseHeldFile; `holderProgram` is the test's holder program (whose main
// calls RunFileHolder). Null when the file could not be held; natively
// always null, since Linux has no sharing modes: a file another process
// holds open stays readable.
struct HeldFile;
HeldFile* HoldFileInAnotherProcess(const char* holderProgram, const char* path);
// Tells the holder to let go and waits until it has ended.
void ReleaseHeldFile(HeldFile* held);
// The holder's main: holder PATH READY-EVENT STOP-EVENT. Opens PATH with no
// sharing, signals READY, waits for STOP (a minute at most), closes it.
int RunFileHolder(int argc, char** argv);

// Has the directory search of the loaded module `library` delete `name`
// (in the current directory) as soon as the search reports it for the
// `report`-th time (1: the first search that finds it), before the module
// can open it: a file that disappears between the search and the read.
// False where the module's imports cannot be replaced (natively).
bool DeleteFileWhenSearchReports(void* library, const char* name, int report);
// Puts the module's own search back.
void StopDeletingOnSearch(void* library);
// A directory entry that names no file (a link to nothing): what a search
// reports and an open cannot find. False where the system has none (win32).
bool MakeEntryWithoutFile(const char* path);

// ---- Address space ----

// Fills the process's address space with reservations and commits of its
// own until no block of 64 KB is left, then takes what the C heap (which
// the plug-in allocates from too) still holds free, in blocks of 4 KB and
// more; all but one free region of `headroom` bytes, kept for whatever
// the host and the system still need.
struct Ballast;
Ballast* FillAddressSpace(size_t headroom);
size_t BallastBytes(const Ballast* ballast);
void FreeBallast(Ballast* ballast);
// The largest run of free addresses now.
size_t LargestFreeAddressBlock();
