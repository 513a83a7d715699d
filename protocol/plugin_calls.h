// How a host calls the plug-in's exports: the calling convention of every
// export that takes arguments, and the window a host hands over, opaque to
// both sides.
#pragma once

#if defined(_WIN32)
#define PLUGIN_STDCALL __stdcall
#else
#define PLUGIN_STDCALL __attribute__((stdcall))
#endif

// A window, as the host hands it over.
typedef void* WindowHandle;
