#pragma once

// The part of TrustedQSL's library interface that the LoTW synchronisation calls, declared as
// pointer types so that the library is bound at run time. Types and signatures follow tqsllib.h of
// TrustedQSL 2.x: every int answer is 0 on success, texts are zero-terminated and owned by the
// library, call-sign and name buffers are ours with their size.

extern "C" {
using tQSL_Cert = void *;
using tQSL_Location = void *;
using tQSL_Converter = void *;
struct tQSL_Date {
    int year;
    int month;
    int day;
};
// The issuer filter of tqsl_selectCertificates; we always pass none.
struct TQSL_PROVIDER;
using TqslPasswordCallback = int (*)(char *buffer, int size, void *userData);
}

struct TTqslApi {
    int (*getVersion)(int *major, int *minor) = nullptr;
    const char *(*getErrorString)() = nullptr;
    // reference data
    int (*getNumMode)(int *count) = nullptr;
    int (*getMode)(int index, const char **mode, const char **group) = nullptr;
    int (*getNumBand)(int *count) = nullptr;
    int (*getBand)(int index, const char **name, const char **spectrum, int *low, int *high) = nullptr;
    int (*getNumPropagationMode)(int *count) = nullptr;
    int (*getPropagationMode)(int index, const char **name, const char **description) = nullptr;
    int (*getNumSatellite)(int *count) = nullptr;
    int (*getSatellite)(int index, const char **name, const char **description, tQSL_Date *start,
                        tQSL_Date *end) = nullptr;
    // station locations
    int (*initStationLocationCapture)(tQSL_Location *loc) = nullptr;
    int (*endStationLocationCapture)(tQSL_Location *loc) = nullptr;
    int (*getNumStationLocations)(tQSL_Location loc, int *count) = nullptr;
    int (*getStationLocationName)(tQSL_Location loc, int index, char *buffer, int size) = nullptr;
    int (*getStationLocationCallSign)(tQSL_Location loc, int index, char *buffer, int size) = nullptr;
    int (*getStationLocation)(tQSL_Location *loc, const char *name) = nullptr;
    int (*getLocationCallSign)(tQSL_Location loc, char *buffer, int size) = nullptr;
    int (*getLocationDXCCEntity)(tQSL_Location loc, int *entity) = nullptr;
    // certificates
    int (*selectCertificates)(tQSL_Cert **certs, int *count, const char *call, int entity,
                              const tQSL_Date *date, const TQSL_PROVIDER *issuer, int flags) = nullptr;
    int (*getCertificateCallSign)(tQSL_Cert cert, char *buffer, int size) = nullptr;
    int (*getCertificatePrivateKeyType)(tQSL_Cert cert) = nullptr;
    int (*getCertificateSerial)(tQSL_Cert cert, long *serial) = nullptr;
    int (*getCertificateQSONotBeforeDate)(tQSL_Cert cert, tQSL_Date *date) = nullptr;
    int (*getCertificateQSONotAfterDate)(tQSL_Cert cert, tQSL_Date *date) = nullptr;
    void (*freeCertificate)(tQSL_Cert cert) = nullptr;
    // frees the handles and the array a selection returned; older libraries lack it
    void (*freeCertificateList)(tQSL_Cert *certs, int count) = nullptr;
    // signing
    int (*beginSigning)(tQSL_Cert cert, char *password, TqslPasswordCallback callback,
                        void *userData) = nullptr;
    int (*checkSigningStatus)(tQSL_Cert cert) = nullptr;
    int (*endSigning)(tQSL_Cert cert) = nullptr;
    int (*beginADIFConverter)(tQSL_Converter *conv, const char *fileName, tQSL_Cert *certs, int count,
                              tQSL_Location loc) = nullptr;
    int (*setConverterAllowBadCall)(tQSL_Converter conv, int allow) = nullptr;
    const char *(*getConverterGABBI)(tQSL_Converter conv) = nullptr;
    int (*getConverterCert)(tQSL_Converter conv, tQSL_Cert *cert) = nullptr;
    int (*getConverterLine)(tQSL_Converter conv, int *line) = nullptr;
    const char *(*getConverterRecordText)(tQSL_Converter conv) = nullptr;
    int (*endConverter)(tQSL_Converter *conv) = nullptr;
};
