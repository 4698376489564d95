/* Preloaded into Ardour's programs after AddressSanitizer's run-time (scripts/ardour-sanitized.sh):
   glibc's bindtextdomain deadlocks on its own lock there as Ardour starts, so Ardour does without
   its translations. */
char* bindtextdomain(const char* domain, const char* folder)
{
    (void)domain;
    return (char*)folder;
}

char* bind_textdomain_codeset(const char* domain, const char* codeset)
{
    (void)domain;
    return (char*)codeset;
}

char* textdomain(const char* domain)
{
    return (char*)domain;
}
