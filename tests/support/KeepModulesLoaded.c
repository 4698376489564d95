/* Preloaded into the AddressSanitizer run of the suite (scripts/sanitize.sh). LeakSanitizer
   looks for leaks at exit, after the test host has unloaded the plug-in, and would take every
   block the module still held in its globals for a leak, with no stack to show. Kept loaded,
   what it reports is unreachable for real; what a module keeps per load shows in the host
   stress test's memory figures instead. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
