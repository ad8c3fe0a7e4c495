#pragma once
// The program's start: one copy only, the splash screen, the main window and
// its message loop.
#include "platform/SingleInstanceLock.h"

#include <memory>

// The name of the lock that keeps a second copy from starting.
inline constexpr const char* kInstanceLockName = "Nimbara_Software_mutex";

// Takes the single-instance lock. When another copy holds it, tells the user
// so; when the lock cannot be used at all, tells why; either way returns null.
std::unique_ptr<platform::SingleInstanceLock> AcquireInstance();

// The whole program; returns its exit code (1 when another copy runs or the
// single-instance lock cannot be used).
int RunNimbara(int argc, char** argv);
