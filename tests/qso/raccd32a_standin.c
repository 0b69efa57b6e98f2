/* A stand-in of the RACB CD library: a few calls answered with tag-byte buffers, calls that are not
   found (1101, -2, -4) or fail (7), and data folders that report a wrong format or a read error.
   TNK_RACB_VERSION sets the version number it reports. */
#include <stdlib.h>
#include <string.h>

struct entry {
    const char *call;
    const char *buffer;
};

static const struct entry table[] = {
    /* every tag once, tags 9, 18 and 20 to be skipped, no city: the town comes from the address */
    {"dl1abc", "\001DL1ABC\002SMITH JOHN PAUL, 12 MAIN ST, APT 4, SOMEWHERE, \003\005\006NY\007Extra"
               "\01019990101\011nine\01271.5\01342.25\014212\015Kings\016-5\0171950-01-01\020K\021USA"
               "\022eighteen\024twenty"},
    /* a buffer that starts with a character, not a tag */
    {"k1abc", "K1ABC\001K1ABC\002DOE JANE"},
    /* an address for the manager look-ups */
    {"w1mgr", "\001W1MGR\002MILLER ANN, 1 QSL ROAD, LINE THREE, LINE FOUR, LINE FIVE"},
};

static int contains(const char *text, const char *part)
{
    return text && strstr(text, part) != NULL;
}

void pGetVersionNr(short *version)
{
    const char *v = getenv("TNK_RACB_VERSION");
    *version = (short)(v ? atoi(v) : 7);
}

void pCheckDatabaseFormat(short *errorCode, short *formatCode, const char *path)
{
    *errorCode = contains(path, "brokencd") ? 5 : 0;
    *formatCode = contains(path, "wrongcd") ? 3 : 0;
}

void pGetCallInfo(short *errorCode, char *buffer, const char *call, const char *path)
{
    (void)path;
    *errorCode = 1101;
    if (strcmp(call, "w2nf") == 0)
        *errorCode = -2;
    else if (strcmp(call, "w4nf") == 0)
        *errorCode = -4;
    else if (strcmp(call, "w7err") == 0)
        *errorCode = 7;
    for (unsigned i = 0; i < sizeof table / sizeof table[0]; ++i) {
        if (strcmp(call, table[i].call) == 0) {
            size_t n = strlen(table[i].buffer);
            if (n > 600)
                n = 600;
            memcpy(buffer, table[i].buffer, n);
            *errorCode = 0;
            return;
        }
    }
}
