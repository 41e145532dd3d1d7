// Linked into every program of the AddressSanitizer build (cmake/Sanitizers.cmake), never into
// the station as it ships: the leaks LeakSanitizer is not to report. Only allocations of the
// system's libraries that they keep on purpose; never our code.
extern "C" const char* __lsan_default_suppressions() {
    // D-Bus keeps the buffer of its connection to the session bus until the process ends (Qt's
    // xcb platform opens that connection for its accessibility and theme queries).
    return "leak:libdbus-1.so\n";
}
