#pragma once

// The loopback servers' TLS identity in tests: one certificate and key that the tests trust.

// A self-signed certificate for 127.0.0.1, valid 2000 to 2099, and its key.
inline constexpr char kTestCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBPDCB5KADAgECAgISZzAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABBAmiNwb+gBD1msd
VhRiV9md7o+ClIlPNokDG7EYnA+xvwf1Z30KzrYeHYl/1KwwfF3IPeo5FSWOuc2v
kJfZCbSjJDAiMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAKBggq
hkjOPQQDAgNHADBEAiASUtP2yBjZF1mQx6zYVsX35lGtj2FvuuffmXSA2uEHEgIg
Jvze3e5rq+sxdKKWAL9w7O7CgLmSpLKwMAfSGMqiU+c=
-----END CERTIFICATE-----
)";
inline constexpr char kTestKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgA+MrUXh3JyQD0Tap
udpRLA8A8KlRRtt9KC1+IKpoNKuhRANCAAQQJojcG/oAQ9ZrHVYUYlfZne6PgpSJ
TzaJAxuxGJwPsb8H9Wd9Cs62Hh2Jf9SsMHxdyD3qORUljrnNr5CX2Qm0
-----END PRIVATE KEY-----
)";
