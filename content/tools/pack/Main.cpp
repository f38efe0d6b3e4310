// vantaro-pack OUT DIR NAME...: writes the zip package OUT of the files NAME... in DIR, each
// stored as it is (not compressed), with a fixed time stamp so equal inputs give equal
// packages. The game reads a stored entry straight into its buffer; the installer compresses
// the application anyway.
#include <zip.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vantaro-pack OUT DIR NAME...\n");
        return 2;
    }
    const std::string out = argv[1], dir = argv[2];
    std::remove(out.c_str());
    int error = 0;
    zip_t* z = zip_open(out.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        std::fprintf(stderr, "vantaro-pack: %s: %s\n", out.c_str(), zip_error_strerror(&e));
        zip_error_fini(&e);
        return 1;
    }
    // 2000-01-01 00:00 as the zip format writes it (no time zone), the same on every machine.
    const zip_uint16_t dosTime = 0, dosDate = (2000 - 1980) << 9 | 1 << 5 | 1;
    for (int i = 3; i < argc; ++i) {
        const std::string name = argv[i], path = dir + "/" + name;
        zip_source_t* src = zip_source_file(z, path.c_str(), 0, -1);
        zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src) zip_source_free(src);
            std::fprintf(stderr, "vantaro-pack: %s: %s\n", path.c_str(), zip_strerror(z));
            zip_discard(z);
            return 1;
        }
        if (zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0 ||
            zip_file_set_dostime(z, zip_uint64_t(index), dosTime, dosDate, 0) != 0) {
            std::fprintf(stderr, "vantaro-pack: %s: %s\n", name.c_str(), zip_strerror(z));
            zip_discard(z);
            return 1;
        }
    }
    if (zip_close(z) != 0) {
        std::fprintf(stderr, "vantaro-pack: %s: %s\n", out.c_str(), zip_strerror(z));
        zip_discard(z);
        return 1;
    }
    return 0;
}
