// The Windows side of session_probes.h. Never linked into the plug-in.
#include "testing/session_probes.h"
#include "testing/ballast.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// ---- Counting handles and windows ----

// Handle values are multiples of 4 and handed out lowest first, so the
// open ones lie in a dense run from 4: the count ends after two empty
// stretches of 1024 values.
int64_t CountOpenHandles() {
  // The stretch is in handle values: 4096 of them in steps of 4 make 1024 candidates.
  const uintptr_t kStretch = 1024 * 4;
  int64_t count = 0;
  int emptyStretches = 0;
  for (uintptr_t start = 4; emptyStretches < 2; start += kStretch) {
    bool any = false;
    for (uintptr_t v = start; v < start + kStretch; v += 4) {
      DWORD flags = 0;
      if (GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags)) {
        ++count;
        any = true;
      }
    }
    // A stretch with an open handle resets the count, so a single gap does not end the search.
    // With handles in the first stretch only, the loop stops after the third.
    emptyStretches = any ? 0 : emptyStretches + 1;
  }
  return count;
}

// Serves both as the EnumWindows callback and as a plain call; `count` carries the address of an
// int64_t. It returns TRUE for foreign windows too, because FALSE would end the enumeration.
BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) ++*reinterpret_cast<int64_t*>(count);
  return TRUE;
}

int64_t CountOwnWindows() {
  int64_t count = 0;
  EnumWindows(&CountOwnWindow, reinterpret_cast<LPARAM>(&count));
  // Message-only windows are no top-level windows: they are found apart.
  for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr))
    CountOwnWindow(w, reinterpret_cast<LPARAM>(&count));
  return count;
}

// ---- Import replacement ----

// The import address slot through which `module` calls `function` of
// `dll`, or null.
void** FindImportSlot(HMODULE module, const char* dll, const char* function) {
  // A module handle is the address its image is mapped at, so the offsets in the headers are added
  // to it directly.
  const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return nullptr;
  for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<uint8_t*>(base) + d->FirstThunk);
    // The loader overwrites the FirstThunk slots with addresses; the names survive only in the
    // OriginalFirstThunk table, which may be absent.
    const IMAGE_THUNK_DATA* names = d->OriginalFirstThunk
                                        ? reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk)
                                        : nullptr;
    // The fallback for slots without a name: the slot is recognised by the address it holds.
    FARPROC target = GetProcAddress(GetModuleHandleA(dll), function);
    for (size_t i = 0; slots[i].u1.Function; ++i) {
      bool match = false;
      if (names && !IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) {
        const IMAGE_IMPORT_BY_NAME* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
        match = std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0;
      } else {
        match = target && reinterpret_cast<FARPROC>(slots[i].u1.Function) == target;
      }
      // Returns the slot's own address rather than its contents, so that WriteSlot can both
      // replace and restore it.
      if (match) return reinterpret_cast<void**>(&slots[i].u1.Function);
    }
  }
  return nullptr;
}

// The page holding the import table may be read-only, so it is opened for writing and then given
// back its former protection. False means that the slot was not changed.
bool WriteSlot(void** slot, void* value) {
  DWORD old = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
  *slot = value;
  DWORD ignored = 0;
  VirtualProtect(slot, sizeof *slot, old, &ignored);
  return true;
}

typedef HANDLE(WINAPI* FindFirstFunction)(LPCSTR, LPWIN32_FIND_DATAA);
typedef BOOL(WINAPI* FindNextFunction)(HANDLE, LPWIN32_FIND_DATAA);

// The state of the one replacement that can be active at a time. A null module means none is
// installed; `first` and `next` keep the original functions, both for calling through and for
// putting back.
struct SearchDeletion {
  HMODULE module = nullptr;
  void** firstSlot = nullptr;
  void** nextSlot = nullptr;
  FindFirstFunction first = nullptr;
  FindNextFunction next = nullptr;
  char name[MAX_PATH] = {};
  int report = 0;
  int seen = 0;
};
// Global because the replacement functions must keep the system's signatures and so have no
// parameter to carry state.
SearchDeletion g_deletion;

// Compares without regard to case, as Windows file names do. The equality test makes the deletion
// happen once: with `report` 2, the first sighting only counts, the second deletes, and the third
// does nothing. The bare name is resolved against the current directory.
void NoteReported(const char* name) {
  if (lstrcmpiA(name, g_deletion.name) == 0 && ++g_deletion.seen == g_deletion.report) DeleteFileA(name);
}

// The real search runs first and fills `entry`, so the caller still receives the name of a file
// that is gone by the time this returns.
HANDLE WINAPI FindFirstThenDelete(LPCSTR pattern, LPWIN32_FIND_DATAA entry) {
  HANDLE search = g_deletion.first(pattern, entry);
  if (search != INVALID_HANDLE_VALUE) NoteReported(entry->cFileName);
  return search;
}

BOOL WINAPI FindNextThenDelete(HANDLE search, LPWIN32_FIND_DATAA entry) {
  BOOL found = g_deletion.next(search, entry);
  if (found) NoteReported(entry->cFileName);
  return found;
}

}  // namespace

uint32_t AnsiCodePage() { return GetACP(); }

bool MeasureProcessResources(ProcessResources& out) {
  out = ProcessResources();
  HANDLE self = GetCurrentProcess();
  DWORD handles = 0;
  // A failure here or in the memory query returns false with `out` only partly filled.
  if (!GetProcessHandleCount(self, &handles)) return false;
  out.handleCount = handles;
  out.openHandles = CountOpenHandles();
  out.userObjects = GetGuiResources(self, GR_USEROBJECTS);
  out.gdiObjects = GetGuiResources(self, GR_GDIOBJECTS);
  out.windows = CountOwnWindows();
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  // The size tells GetProcessMemoryInfo that the extended structure, the one with PrivateUsage, is
  // wanted.
  memory.cb = sizeof memory;
  if (!GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) return false;
  out.privateUsage = static_cast<int64_t>(memory.PrivateUsage);
  out.pagefileUsage = static_cast<int64_t>(memory.PagefileUsage);
  return true;
}

int64_t PrivateBytes(const ProcessResources& r) { return r.privateUsage ? r.privateUsage : r.pagefileUsage; }

bool TakeAwayReadPermission(const char* path) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return false;
  // The union gives the list aligned storage with room for the entry that follows the ACL header.
  union {
    ACL acl;
    uint8_t bytes[256];
  } list;
  // Whatever a present list does not grant is denied, so this single entry for everyone shuts out
  // reading without a deny entry.
  bool ok = InitializeAcl(&list.acl, sizeof list, ACL_REVISION) &&
            AddAccessAllowedAce(&list.acl, ACL_REVISION, FILE_GENERIC_WRITE | DELETE, everyone);
  SECURITY_DESCRIPTOR sd;
  // The descriptor only points at `list`, which therefore has to live until SetFileSecurityA has
  // returned.
  ok = ok && InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
       SetSecurityDescriptorDacl(&sd, TRUE, &list.acl, FALSE) &&
       SetFileSecurityA(path, DACL_SECURITY_INFORMATION, &sd);
  // The entry holds its own copy of the SID, so it can be freed whether or not the steps above
  // succeeded.
  FreeSid(everyone);
  return ok;
}

bool ReadIsRefused(const char* path) {
  // Full sharing keeps this open from adding conflicts of its own. A file held without sharing
  // fails with a sharing violation instead, which gives false below.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}

bool RemoveFileAnyway(const char* path) {
  if (DeleteFileA(path)) return true;
  // Deleting opens the file; one that may not be read is opened for
  // writing instead, and goes when that handle closes.
  HANDLE file = CreateFileA(path, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  // CloseHandle does not tell whether the deletion took place, so the path is looked up once more.
  return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

// Owns both handles; ReleaseHeldFile closes them and frees the structure.
struct HeldFile {
  HANDLE process;
  HANDLE stop;
};

HeldFile* HoldFileInAnotherProcess(const char* holderProgram, const char* path) {
  static int serial = 0;
  char ready[64], stop[64];
  // The process id and the serial keep the event names apart between test processes and between
  // calls. The serial is raised here and reused for the stop event, so process 1234 starts with
  // "pofimport-holder-1234-1-ready" and its "-stop" partner.
  std::snprintf(ready, sizeof ready, "pofimport-holder-%lu-%d-ready", GetCurrentProcessId(), ++serial);
  std::snprintf(stop, sizeof stop, "pofimport-holder-%lu-%d-stop", GetCurrentProcessId(), serial);
  // Both events exist before the holder starts, because it opens them by name and gives up if they
  // are missing. They are manual-reset, so a signal set before the other side waits is not lost.
  HANDLE readyEvent = CreateEventA(nullptr, TRUE, FALSE, ready);
  HANDLE stopEvent = CreateEventA(nullptr, TRUE, FALSE, stop);
  // The program and the path are quoted since they may contain spaces; the event names have none.
  std::string command = std::string("\"") + holderProgram + "\" \"" + path + "\" " + ready + " " + stop;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CreateProcessA takes the command line through a non-const pointer, hence the copy.
  std::string writable = command;
  bool started = readyEvent && stopEvent &&
                 CreateProcessA(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
  HeldFile* held = nullptr;
  if (started) {
    CloseHandle(info.hThread);
    // Ready, or ended (it could not open the file); never a wait without end.
    HANDLE waits[2] = {readyEvent, info.hProcess};
    // Index 0 is the ready event, and the lowest signalled index wins. The process ending first,
    // or a minute passing, leads to the other branch.
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, 60000);
    if (which == WAIT_OBJECT_0) {
      // Ownership of the process handle and the stop event moves to the result; clearing stopEvent
      // keeps the cleanup below from closing it.
      held = new HeldFile{info.hProcess, stopEvent};
      stopEvent = nullptr;
    } else {
      // Also reached when the holder has already ended; the call then merely fails and the wait
      // returns at once.
      TerminateProcess(info.hProcess, 1);
      WaitForSingleObject(info.hProcess, 10000);
      CloseHandle(info.hProcess);
    }
  }
  if (readyEvent) CloseHandle(readyEvent);
  if (stopEvent) CloseHandle(stopEvent);
  return held;
}

// Accepts null, so the result of a failed hold can be passed straight in. A holder that has not
// ended a minute after the signal is terminated.
void ReleaseHeldFile(HeldFile* held) {
  if (!held) return;
  SetEvent(held->stop);
  if (WaitForSingleObject(held->process, 60000) != WAIT_OBJECT_0) TerminateProcess(held->process, 1);
  CloseHandle(held->process);
  CloseHandle(held->stop);
  delete held;
}

int RunFileHolder(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: file_holder PATH READY-EVENT STOP-EVENT\n");
    return 2;
  }
  // Each event is opened with just the right it needs: setting for ready, waiting for stop.
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
  // No sharing at all: every other open of the file fails while it is held.
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!ready || !stop || file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "file_holder: cannot hold %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  // Signalled only once the file is open, so a parent that sees READY can rely on the lock being
  // in place.
  SetEvent(ready);
  WaitForSingleObject(stop, 60000);
  CloseHandle(file);
  CloseHandle(ready);
  CloseHandle(stop);
  return 0;
}

bool DeleteFileWhenSearchReports(void* library, const char* name, int report) {
  // Puts back an earlier replacement first; otherwise the slots read below could hold this file's
  // own functions, which would then call themselves. The module of that earlier call must still be
  // loaded.
  StopDeletingOnSearch(g_deletion.module);
  HMODULE module = static_cast<HMODULE>(library);
  void** first = FindImportSlot(module, "KERNEL32.dll", "FindFirstFileA");
  void** next = FindImportSlot(module, "KERNEL32.dll", "FindNextFileA");
  // Checked before any state is stored. The name must leave room for its terminator, so with
  // MAX_PATH at 260 the longest is 259 characters.
  if (!first || !next || std::strlen(name) >= sizeof g_deletion.name) return false;
  g_deletion.module = module;
  g_deletion.firstSlot = first;
  g_deletion.nextSlot = next;
  g_deletion.first = reinterpret_cast<FindFirstFunction>(*first);
  g_deletion.next = reinterpret_cast<FindNextFunction>(*next);
  std::strcpy(g_deletion.name, name);
  g_deletion.report = report;
  g_deletion.seen = 0;
  // The slots are written last: from the first write on, a search by the module runs through
  // g_deletion, which must be complete by then.
  if (WriteSlot(first, reinterpret_cast<void*>(&FindFirstThenDelete)) &&
      WriteSlot(next, reinterpret_cast<void*>(&FindNextThenDelete)))
    return true;
  // If only the first write worked, this restores it; the other slot gets back the value it
  // already had.
  StopDeletingOnSearch(module);
  return false;
}

// Writes into the module's import table, so it has to run before the module is unloaded.
void StopDeletingOnSearch(void* library) {
  // The null test matters when nothing is installed: g_deletion.module is null too, and the
  // comparison alone would let null slots through.
  if (!library || library != g_deletion.module) return;
  WriteSlot(g_deletion.firstSlot, reinterpret_cast<void*>(g_deletion.first));
  WriteSlot(g_deletion.nextSlot, reinterpret_cast<void*>(g_deletion.next));
  g_deletion = SearchDeletion();
}

bool MakeEntryWithoutFile(const char*) { return false; }

void* CommitAddressBlock(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void* TakeAddressBlock(size_t size) {
  void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  // Without memory left to commit, a bare reservation still takes the addresses.
  if (!p) p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
  return p;
}

void* ReserveAddressBlock(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

// MEM_RELEASE requires a size of 0 and the base address that VirtualAlloc returned, so a block is
// given back whole.
void GiveBackAddressBlock(void* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

size_t LargestFreeAddressBlock() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  size_t largest = 0;
  const uint8_t* p = static_cast<const uint8_t*>(system.lpMinimumApplicationAddress);
  const uint8_t* end = static_cast<const uint8_t*>(system.lpMaximumApplicationAddress);
  MEMORY_BASIC_INFORMATION info;
  while (p < end && VirtualQuery(p, &info, sizeof info) == sizeof info) {
    // Reserved regions do not count as free, even though no memory stands behind them.
    if (info.State == MEM_FREE && info.RegionSize > largest) largest = info.RegionSize;
    // Steps to the end of the region just reported, so neighbouring regions are neither skipped
    // nor read twice.
    p = static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize;
  }
  return largest;
}
