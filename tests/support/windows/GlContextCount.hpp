// Counts the OpenGL contexts that a loaded module makes and deletes, by replacing its imports
// of opengl32's wglCreateContext, wglDeleteContext and wglGetProcAddress (through which it
// gets wglCreateContextAttribsARB). The process's memory shows what a lost context costs
// (about 2.7 MB under wine); the count names the fault itself, whatever the driver allocates.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace quorvel::test {

// False when the module imports none of the three functions (then nothing is counted).
bool countGlContextsOf(HMODULE module);

struct GlContextCount
{
    long made = 0;
    long deleted = 0;
    // How often the module asked for wglCreateContextAttribsARB, and how often the OpenGL
    // driver had it.
    long attribsAsked = 0;
    long attribsOffered = 0;
};
GlContextCount glContextCount();

} // namespace quorvel::test
