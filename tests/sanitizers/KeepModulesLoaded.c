/* Linked into every program of the sanitizer builds, never into a plain one.
 *
 * LeakSanitizer looks for leaks when the process ends, and names each one by the module that
 * made it. A system library unloaded before then (the GL driver is, when its display connection
 * closes) breaks that twice: its own globals are no longer scanned, so what they still point to
 * is reported as leaked, and the report names "<unknown module>", which no suppression in
 * lsan.supp can match. Keeping every module loaded to the end avoids both; our own code is
 * never unloaded, so a leak of ours is still found and named. Defined in the executable, this
 * dlclose comes before the C library's (and the sanitizer runtime's) for every library. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
