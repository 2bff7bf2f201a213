// A shared library that is no plug-in: it has no root object for the host to take.
extern "C" __attribute__((visibility("default"))) int qnd_not_a_plugin() {
    return 1;
}
