/* Preloaded into sanitizer runs only: graphics and sound drivers are loaded as plugins and
 * unloaded at exit, after which a leak report can no longer say which library an allocation came
 * from. Keeping every library mapped lets the suppression file name the driver. */
int dlclose(void *handle) {
    (void)handle;
    return 0;
}
