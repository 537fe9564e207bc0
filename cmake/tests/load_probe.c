// Loads libraries of a device tree and lists every object then loaded, one path a line.
//   load_probe module <libcvplatform.so> <id>: hw_get_module(<id>) through that loader
//   load_probe library <path>: dlopen(<path>)
// Links nothing of the tree itself, so whatever it loads is found through the loaded files'
// own run paths. Exits 0 when everything loaded, 1 (with the reason on stderr) otherwise.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>

struct hw_module_t;
typedef int (*hw_get_module_fn)(const char* id, const struct hw_module_t** module);

static int printObject(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    (void)data;
    if (info->dlpi_name != NULL && info->dlpi_name[0] != '\0') printf("%s\n", info->dlpi_name);
    return 0;
}

static void* openOrSay(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (handle == NULL) fprintf(stderr, "%s\n", dlerror());
    return handle;
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "module") == 0) {
        void* loader = openOrSay(argv[2]);
        if (loader == NULL) return 1;
        hw_get_module_fn get = (hw_get_module_fn)dlsym(loader, "hw_get_module");
        const struct hw_module_t* module = NULL;
        const int result = get != NULL ? get(argv[3], &module) : -1;
        if (result != 0) {
            fprintf(stderr, "hw_get_module(%s): %d\n", argv[3], result);
            return 1;
        }
    } else if (argc == 3 && strcmp(argv[1], "library") == 0) {
        if (openOrSay(argv[2]) == NULL) return 1;
    } else {
        fprintf(stderr, "usage: load_probe module <loader> <id> | library <path>\n");
        return 1;
    }
    dl_iterate_phdr(printObject, NULL);
    return 0;
}
