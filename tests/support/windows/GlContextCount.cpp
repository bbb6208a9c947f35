/*
 * Patches a loaded module's import table so that its calls to three wgl functions land in
 * wrappers, which forward to the real functions and count what succeeds. countGlContextsOf
 * installs the wrappers and has to run before the module makes its first context, or that one goes
 * uncounted; glContextCount reads the totals. The counters are shared by all patched modules and
 * are never reset.
 */
#include "tests/support/windows/GlContextCount.hpp"

#include <atomic>
#include <cstring>

namespace quorvel::test {
namespace {

using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

std::atomic<long> gMade{0};
std::atomic<long> gDeleted{0};
std::atomic<long> gAttribsAsked{0};
std::atomic<long> gAttribsOffered{0};
std::atomic<CreateContextAttribs> gCreateContextAttribs{nullptr};

HGLRC WINAPI countedCreateContext(HDC dc)
{
    HGLRC context = wglCreateContext(dc);
    if (context != nullptr)
        ++gMade;
    return context;
}

HGLRC WINAPI countedCreateContextAttribs(HDC dc, HGLRC shared, const int* attributes)
{
    // countedGetProcAddress stores this pointer before it hands the wrapper out, so it is set by
    // the time the module can call here.
    HGLRC context = gCreateContextAttribs.load()(dc, shared, attributes);
    if (context != nullptr)
        ++gMade;
    return context;
}

BOOL WINAPI countedDeleteContext(HGLRC context)
{
    const BOOL deleted = wglDeleteContext(context);
    if (deleted)
        ++gDeleted;
    return deleted;
}

// Results for other names pass through unchanged. For wglCreateContextAttribsARB the driver's
// function is stored and the counting wrapper returned in its place; when the driver has none, the
// module still gets null.
PROC WINAPI countedGetProcAddress(LPCSTR name)
{
    PROC found = wglGetProcAddress(name);
    if (std::strcmp(name, "wglCreateContextAttribsARB") != 0)
        return found;
    ++gAttribsAsked;
    if (found == nullptr)
        return found;
    ++gAttribsOffered;
    gCreateContextAttribs = reinterpret_cast<CreateContextAttribs>(reinterpret_cast<void*>(found));
    return reinterpret_cast<PROC>(reinterpret_cast<void*>(countedCreateContextAttribs));
}

void* replacementFor(const char* name)
{
    if (std::strcmp(name, "wglCreateContext") == 0)
        return reinterpret_cast<void*>(countedCreateContext);
    if (std::strcmp(name, "wglDeleteContext") == 0)
        return reinterpret_cast<void*>(countedDeleteContext);
    if (std::strcmp(name, "wglGetProcAddress") == 0)
        return reinterpret_cast<void*>(countedGetProcAddress);
    return nullptr;
}

} // namespace

bool countGlContextsOf(HMODULE module)
{
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    int replaced = 0;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library)
    {
        if (_stricmp(reinterpret_cast<const char*>(base + library->Name), "opengl32.dll") != 0)
            continue;
        // The two arrays run in parallel: names keeps the imported names, slots holds the
        // addresses filled in by the loader, through which the module's calls go.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            void* const replacement = replacementFor(reinterpret_cast<const char*>(byName->Name));
            if (replacement == nullptr)
                continue;
            // The import table can be read-only once loaded, so the slot is made writable for the
            // one store and then gets its old protection back.
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection))
                continue;
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            ++replaced;
        }
    }
    // The count has to be exactly three: with only two found the result is false, though those two
    // are counted from now on.
    return replaced == 3;
}

GlContextCount glContextCount()
{
    return GlContextCount{gMade.load(), gDeleted.load(), gAttribsAsked.load(), gAttribsOffered.load()};
}

} // namespace quorvel::test
