/* A stand-in of the GoList library: a database folder whose path contains "broken" does not open;
   the calls below give the answers the source must understand. */
#include <string.h>

static int opened;

int GoSetPath(char *path)
{
    opened = strstr(path, "broken") == NULL;
    return opened ? 1 : 0;
}

int GoFindMgr(char *call, char *result)
{
    if (!opened)
        return 0;
    if (strcmp(call, "ONE1X") == 0) {
        strcpy(result, "ONE1X\r\n  ZZ9MGR  \r\nignored\r\n");
        return -1;
    }
    if (strcmp(call, "NONE1X") == 0) {
        strcpy(result, "NONE1X\r\nXX1XX-via bureau\r\n");
        return 0;
    }
    if (strcmp(call, "MANY1X") == 0) {
        strcpy(result, "MANY1X\r\nXX1XX-via bureau\r\n");
        return 300;
    }
    if (strcmp(call, "VP8XYZ") == 0) {
        /* the second note is split at the character 224 */
        strcpy(result, "VP8XYZ\r\nXX1XX-via bureau\r\nG0ABC-1 Main Road,Leeds,UK\xe0"
                       "direct\r\n");
        return 2;
    }
    if (strcmp(call, "FULL1X") == 0) {
        /* a library that fills the buffer to its end without a terminating zero */
        memset(result, 'A', 3001);
        memcpy(result, "FULL1X\r\n", 8);
        return 1;
    }
    result[0] = 0;
    return 0;
}
