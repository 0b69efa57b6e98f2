#pragma once

// What a test tells the stand-in TrustedQSL library (fake_tqsl.cpp): its station locations and
// certificates, and which records it refuses or wants a second certificate for.

struct FakeTqslCert {
    const char *Call;
    long Serial;
    const char *Password;
    int FromYear, FromMonth, FromDay, ToYear, ToMonth, ToDay;
};

struct FakeTqslStation {
    const char *Name;
    const char *Call;
    int Entity;
};

struct FakeTqslControl {
    FakeTqslStation Stations[4];
    int StationCount;
    FakeTqslCert Certs[3];
    int CertCount;
    // A record of this call needs the certificate with index 1 ("Certificate not initialized").
    const char *SecondCertCall;
    // A record of this call is refused with an error.
    const char *RejectCall;
    // What the password callback gave last, and how often it was called.
    char LastPassword[64];
    int PasswordCalls;
    // The band list throws, as the library does when it cannot read its configuration.
    int BandsThrow;
};

extern "C" FakeTqslControl *fake_tqsl_control();
