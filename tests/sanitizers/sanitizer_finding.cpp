// One finding of the kind named on the command line, then a normal end: only the sanitizer's options
// decide whether the finding ends the program with their exit code.
#include <archive.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void *volatile g_kept = nullptr;

// The only pointer to the block is dropped on return.
__attribute__((noinline)) void leakBlock()
{
    g_kept = std::malloc(64);
    g_kept = nullptr;
}

// An object asked of an outside library the program calls and never given back: the suppressions of
// that library's own leaks must not hide it. (Libraries only Qt or TrustedQSL call, fontconfig and
// OpenSSL, are matched by their file names: whatever they allocate they allocate for those.)
__attribute__((noinline)) void leakLibraryObject()
{
    g_kept = archive_write_new();
    g_kept = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const char *kind = argc > 1 ? argv[1] : "";
    if (std::strcmp(kind, "heap_overflow") == 0) {
        auto *block = static_cast<char *>(std::malloc(8));
        volatile int past = 8;
        block[past] = 1;
        std::free(block);
    } else if (std::strcmp(kind, "undefined") == 0) {
        volatile int largest = 2147483647;
        const int sum = largest + argc; // signed overflow
        std::printf("%d\n", sum);
    } else if (std::strcmp(kind, "leak") == 0) {
        leakBlock();
    } else if (std::strcmp(kind, "archive_leak") == 0) {
        leakLibraryObject();
    } else {
        std::fprintf(stderr,
                     "usage: sanitizer_finding heap_overflow|undefined|leak|archive_leak\n");
        return 2;
    }
    return 0;
}
