/* A stand-in of the HamCall CD library: three calls, and calls that make it report a missing
   database (-2) or a failure (-5). Records use the tag bytes of the HamCall format. */
#include <string.h>

struct entry {
    const char *call;
    const char *record;
};

static const struct entry table[] = {
    /* class P, codes C and R, no middle name */
    {"W1AW", "\xb5W1AW\xb6P\xb7""CR\xb8Hiram\xbaMaxim\xbc""225 Main St\xbfNewington\xc0""CT\xc1""06111"
             "\xc6Hartford\xc7-5\xc8""41.714\xc9-72.727\xca""FN31pr\xd1USA"},
    {"K2XYZ", "\xb5K2XYZ\xb6""E\xb8Jane\xb9Q\xba""Doe\xbf""Albany\xc0NY\xd1USA"},
    /* a record without a call field */
    {"N0TAG", "\xb8Nobody\xbaHere"},
};

int LookupCallSign(const char *path, const char *call, int size, char *buffer)
{
    (void)path;
    if (strcmp(call, "DBGONE") == 0)
        return -2;
    if (strcmp(call, "BROKEN") == 0)
        return -5;
    for (unsigned i = 0; i < sizeof table / sizeof table[0]; ++i) {
        if (strcmp(call, table[i].call) == 0) {
            size_t n = strlen(table[i].record);
            if (n >= (size_t)size)
                n = (size_t)size - 1;
            memcpy(buffer, table[i].record, n);
            buffer[n] = 0;
            return (int)n;
        }
    }
    return -1;
}
