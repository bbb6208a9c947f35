// Counts the OpenGL contexts that a loaded module makes and deletes, by replacing its imports
// of opengl32's wglCreateContext, wglDeleteContext and wglGetProcAddress (through which it
// gets wglCreateContextAttribsARB). Under wine a context that is made but never current costs
// almost no memory, so a lost context does not show in the process's memory: the count shows
// it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace quorvel::vst3test {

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

} // namespace quorvel::vst3test
