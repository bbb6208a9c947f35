// The module's entry points on Windows: hosts call InitDll after LoadLibrary and ExitDll
// before FreeLibrary. The module keeps no process-wide state, so both only report success.
// Exported by name through exports.def (PE modules export nothing by visibility).
extern "C" bool InitDll() { return true; }
extern "C" bool ExitDll() { return true; }
