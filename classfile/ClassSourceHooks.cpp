/*
 * Holds one process-wide hooks pointer, unlocked; null until installed.
 */
#include "ClassSourceHooks.hpp"

namespace {
ClassSourceHooks* g_hooks = nullptr;
}

void installClassSourceHooks(ClassSourceHooks* hooks) { g_hooks = hooks; }
ClassSourceHooks* installedClassSourceHooks() { return g_hooks; }
