// fathom's prober as the Windows programs compile it, from the source of Debian's package (Debian's
// libfathom is a Linux library). The prober prints lines of its own on loading, which the engine
// names itself in its own words (search/tablebase.cpp): here they go nowhere, as the standard
// streams of a Windows program cannot be swapped for a while as the Linux program swaps them.
#include <stdio.h>
#include <windows.h>

#define printf(...) ((void)0)
#define fprintf(...) ((void)0)

#include "tbprobe.c"
