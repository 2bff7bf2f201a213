// Linked into every executable of the address-sanitizer build (QND_SANITIZE) when
// the compiler's sanitizer runtime is one that misreads dynamic thread-local
// storage (GCC before 14, Clang before 17; see cmake/QndTargets.cmake).
//
// A library loaded at run time that has thread-local variables (the JPEG library
// behind Qt's image plug-in is one) gets each thread's block of them from malloc.
// This runtime's hook on __tls_get_addr assumes that a block starting 16 bytes
// into a page carries the header C libraries before 2.25 put in front of such
// blocks, and reads the two words before it, in fact the allocator's own record
// of the block, as the block's address and size. The leak check at exit then walks that
// made-up range and its tracer crashes, after every test has passed and with no
// leak found. The library is never unloaded: it is the runtime's reading, not a
// block gone away. Without the hook the leak check is the same: blocks the
// dynamic linker allocated count as reachable and their contents are scanned, so
// what only thread-local storage holds is no leak, and a real leak is still one.
// An ASAN_OPTIONS of the caller's own still has the last word.

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
