#include "tests/support/LeakCheckLibraries.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_LEAK_CHECKED 1
#endif
#endif

#ifdef TARVIK_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

void keepLibrariesForLeakCheck()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            // RTLD_NOLOAD only takes another reference to a library that is there; with
            // RTLD_NODELETE the later dlclose calls leave it mapped.
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keepLibrariesForLeakCheck() {}
#endif
