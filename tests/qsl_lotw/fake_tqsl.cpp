// A stand-in for TrustedQSL's library: every entry point of its interface exists; the ones the
// synchronisation calls answer from the test's control block, the rest refuse.
#include "fake_tqsl.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The defaults a test starts from: three station locations and two certificates, each list
// followed by its count. Two locations share DL1ABC, K9OH has no certificate so a selection for it
// fails, and one name holds an apostrophe and double quotes.
FakeTqslControl g_control = {
    {{"HOME QTH 2", "DL1ABC", 230}, {"O'Hare \"2\"", "K9OH", 291}, {"PORTABLE", "DL1ABC", 230}},
    3,
    {{"DL1ABC", 101, "secret1", 2000, 1, 1, 2030, 12, 31},
     {"DL2XYZ", 102, "secret2", 2000, 1, 1, 2030, 12, 31}},
    2,
    nullptr,
    nullptr,
    {},
    0,
    0,
};

// Shared by all entry points. Not every successful call resets it, so it means something only
// after a failure or after tqsl_getConverterGABBI returned null.
std::string g_error = "NO ERROR";

// A certificate handle lives from its selection to its freeing, as the library's do, so that a
// memory checker sees a handle used after it was freed.
struct Cert {
    // Position in g_control.Certs. The handle holds no data of its own, so a change in the control
    // block shows through handles already given out.
    int Index;
};
// Kept by certificate index and not by handle: signing begun on one handle counts for every other
// handle of that certificate, and freeing a handle does not end it.
bool g_signing[3] = {};

// Only a handle from tqsl_getStationLocation has an index that the call sign and entity queries
// can use.
struct Location {
    int Index = -1; // -1: the capture of all locations
};

// Records and Calls run in parallel, and Next is the record to be converted next. Out owns the
// text whose pointer goes to the caller, so that pointer holds only until the next conversion or
// the converter's end.
struct Converter {
    std::vector<std::string> Records; // each record's text
    std::vector<std::string> Calls;
    size_t Next = 0;
    std::string Out;
    // Number of the record last taken, counted from 1; not a line of the file's text.
    int Line = 0;
    // Borrowed: the caller frees them, and must not do so while the converter may still hand one
    // back as Pending.
    std::vector<Cert *> Certs; // the handles the converter was given
    Cert *Pending = nullptr;
};

// Returns the failure code too, so that a caller can set the text and leave in one statement.
int Fail(const char *text)
{
    g_error = text;
    return 1;
}

int Copy(char *buffer, int size, const char *text)
{
    if (!buffer || size <= 0)
        return Fail("buffer");
    // A text too long for the buffer is cut to size - 1 characters and terminated, and still
    // counts as success.
    std::snprintf(buffer, size_t(size), "%s", text);
    g_error = "NO ERROR";
    return 0;
}

// The value of an ADIF field, or an empty string if the record lacks it; name must be in capitals.
// In "<Call:4>AB1C" the tag is found at 0, the colon is at 0 + 4 + 1 = 5, atoi reads 4 and stops
// at the '>' at 7, and the value is the 4 characters from 8. It is cut from the record itself, so
// its case is kept.
std::string FieldOf(const std::string &record, const std::string &name)
{
    std::string upper = record;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = upper.find("<" + name + ":");
    if (at == std::string::npos)
        return {};
    const size_t colon = at + name.size() + 1;
    const size_t close = upper.find('>', colon);
    const int length = std::atoi(upper.c_str() + colon + 1);
    return record.substr(close + 1, size_t(length));
}

} // namespace

extern "C" {

// Gives out the one live block, not a copy: what a test writes there takes effect at the next
// call, and stays until it is set back.
FakeTqslControl *fake_tqsl_control()
{
    return &g_control;
}

int tqsl_getVersion(int *major, int *minor)
{
    *major = 2;
    *minor = 99;
    return 0;
}
const char *tqsl_getErrorString()
{
    // Points into g_error, so the caller has to copy the text before another call changes it.
    return g_error.c_str();
}

int tqsl_getNumMode(int *n)
{
    *n = 3;
    return 0;
}
int tqsl_getMode(int i, const char **mode, const char **group)
{
    static const char *modes[] = {"SSB", "CW", "FT8"};
    *mode = modes[i];
    *group = "PHONE";
    return 0;
}
int tqsl_getNumBand(int *n)
{
    // Throws out of the C interface instead of returning a code, so the caller meets an exception
    // and g_error is left as it was.
    if (g_control.BandsThrow)
        throw std::logic_error("config.xml: no such file");
    *n = 4;
    return 0;
}
int tqsl_getBand(int i, const char **name, const char **spectrum, int *low, int *high)
{
    // the highest band's edges in MHz, as the library's configuration gives them
    static const char *names[] = {"20M", "2M", "70CM", "SUBMM"};
    static const char *spectra[] = {"HF", "VHF", "UHF", "UHF"};
    // The 20M edges are in kHz, the others in MHz. 2000000000 still fits a 32-bit int (at most
    // 2147483647), but multiplied by 1000 it does not, so a caller has to widen it before
    // converting to kHz.
    static const int lows[] = {14000, 144, 420, 300000}, highs[] = {14350, 148, 450, 2000000000};
    *name = names[i];
    *spectrum = spectra[i];
    *low = lows[i];
    *high = highs[i];
    return 0;
}
int tqsl_getNumPropagationMode(int *n)
{
    *n = 2;
    return 0;
}
int tqsl_getPropagationMode(int i, const char **name, const char **description)
{
    static const char *names[] = {"SAT", "EME"};
    *name = names[i];
    *description = names[i];
    return 0;
}
int tqsl_getNumSatellite(int *n)
{
    *n = 2;
    return 0;
}
// Year, month and day as three ints, the layout of the library's own date structure, because
// callers pass pointers to that one.
struct FakeDate {
    int y, m, d;
};
// The two dates are never written, so they keep whatever the caller put there.
int tqsl_getSatellite(int i, const char **name, const char **description, FakeDate *, FakeDate *)
{
    static const char *names[] = {"AO-7", "QO-100"}, *descriptions[] = {"AMSAT-OSCAR 7", "Es'hail-2"};
    *name = names[i];
    *description = descriptions[i];
    return 0;
}

int tqsl_initStationLocationCapture(void **loc)
{
    *loc = new Location;
    return 0;
}
// Ends captures and selected locations alike, since both are a Location, and nulls the caller's
// pointer so that ending it twice does no harm.
int tqsl_endStationLocationCapture(void **loc)
{
    delete static_cast<Location *>(*loc);
    *loc = nullptr;
    return 0;
}
int tqsl_getNumStationLocations(void *, int *n)
{
    *n = g_control.StationCount;
    return 0;
}
int tqsl_getStationLocationName(void *, int i, char *buffer, int size)
{
    return Copy(buffer, size, g_control.Stations[i].Name);
}
int tqsl_getStationLocationCallSign(void *, int i, char *buffer, int size)
{
    return Copy(buffer, size, g_control.Stations[i].Call);
}
int tqsl_getStationLocation(void **loc, const char *name)
{
    // The name has to match exactly, case included, and the first match wins. On failure the
    // caller's pointer is not set.
    for (int i = 0; i < g_control.StationCount; ++i)
        if (std::strcmp(g_control.Stations[i].Name, name) == 0) {
            auto *l = new Location;
            l->Index = i;
            *loc = l;
            g_error = "NO ERROR";
            return 0;
        }
    return Fail("Station location not found");
}
int tqsl_getLocationCallSign(void *loc, char *buffer, int size)
{
    return Copy(buffer, size, g_control.Stations[static_cast<Location *>(loc)->Index].Call);
}
int tqsl_getLocationDXCCEntity(void *loc, int *entity)
{
    *entity = g_control.Stations[static_cast<Location *>(loc)->Index].Entity;
    return 0;
}

int tqsl_selectCertificates(void ***certs, int *n, const char *call, int, const void *, const void *, int)
{
    // The array is reused by each selection, so an earlier result is overwritten, while the
    // handles in it are new and belong to the caller. For DL2XYZ the loop skips index 0 and stores
    // Cert{1} in list[0], giving a count of 1. A null call selects every certificate.
    static void *list[3];
    *n = 0;
    for (int i = 0; i < g_control.CertCount; ++i)
        if (!call || std::strcmp(call, g_control.Certs[i].Call) == 0)
            list[(*n)++] = new Cert{i};
    // The library fails a selection for a call without certificates.
    if (call && *n == 0)
        return Fail("Data for this DXCC entity could not be found");
    // A second certificate is always offered with the first, as the library does for other calls.
    if (call && *n == 1 && g_control.SecondCertCall && g_control.CertCount > 1)
        list[(*n)++] = new Cert{1};
    *certs = list;
    g_error = "NO ERROR";
    return 0;
}
int tqsl_getCertificateCallSign(void *cert, char *buffer, int size)
{
    return Copy(buffer, size, g_control.Certs[static_cast<Cert *>(cert)->Index].Call);
}
int tqsl_getCertificatePrivateKeyType(void *)
{
    return 1;
}
int tqsl_getCertificateSerial(void *cert, long *serial)
{
    *serial = g_control.Certs[static_cast<Cert *>(cert)->Index].Serial;
    return 0;
}
int tqsl_getCertificateQSONotBeforeDate(void *cert, FakeDate *date)
{
    const FakeTqslCert &c = g_control.Certs[static_cast<Cert *>(cert)->Index];
    *date = {c.FromYear, c.FromMonth, c.FromDay};
    return 0;
}
int tqsl_getCertificateQSONotAfterDate(void *cert, FakeDate *date)
{
    const FakeTqslCert &c = g_control.Certs[static_cast<Cert *>(cert)->Index];
    *date = {c.ToYear, c.ToMonth, c.ToDay};
    return 0;
}
void tqsl_freeCertificate(void *cert)
{
    delete static_cast<Cert *>(cert);
}
// Frees the handles but not the array, which is static. A handle already given to
// tqsl_freeCertificate must not be in the list.
void tqsl_freeCertificateList(void **certs, int count)
{
    for (int i = 0; i < count; ++i)
        delete static_cast<Cert *>(certs[i]);
}

// A password passed in wins over the callback, which is asked only when the password is null; its
// return value is not looked at.
int tqsl_beginSigning(void *cert, char *password, int (*callback)(char *, int, void *), void *user)
{
    Cert *c = static_cast<Cert *>(cert);
    // Zeroed, so a callback that writes nothing still leaves a terminated string to compare.
    char buffer[64] = {};
    if (password)
        std::snprintf(buffer, sizeof buffer, "%s", password);
    else if (callback)
        callback(buffer, sizeof buffer, user);
    // Counted and recorded before the comparison, so wrong passwords show up in the control block
    // as well.
    ++g_control.PasswordCalls;
    std::snprintf(g_control.LastPassword, sizeof g_control.LastPassword, "%s", buffer);
    if (std::strcmp(buffer, g_control.Certs[c->Index].Password) != 0)
        return Fail("Password error");
    g_signing[c->Index] = true;
    g_error = "NO ERROR";
    return 0;
}
int tqsl_checkSigningStatus(void *cert)
{
    // 0 means signing has begun; otherwise the query itself replaces the error text.
    return g_signing[static_cast<Cert *>(cert)->Index] ? 0 : Fail("Signing not started");
}
int tqsl_endSigning(void *cert)
{
    // reads the handle, as the library does to drop the certificate's key
    g_signing[static_cast<Cert *>(cert)->Index] = false;
    return 0;
}

int tqsl_beginADIFConverter(void **conv, const char *fileName, void **certs, int count, void *)
{
    // Binary, so that no line end is translated and the byte lengths in the ADIF tags stay right.
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return Fail("File not found");
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // Used for searching only. Capitals change no lengths, so positions found here are valid in
    // text.
    std::string upper = text;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    auto *c = new Converter;
    for (int i = 0; i < count; ++i)
        c->Certs.push_back(static_cast<Cert *>(certs[i]));
    size_t pos = upper.find("<EOH>");
    // Skips the header, 5 being the length of "<EOH>"; a file without one is read from its start.
    pos = pos == std::string::npos ? 0 : pos + 5;
    for (;;) {
        const size_t end = upper.find("<EOR>", pos);
        // Text after the last "<EOR>" is no complete record and is dropped.
        if (end == std::string::npos)
            break;
        const std::string record = text.substr(pos, end - pos);
        c->Records.push_back(record);
        c->Calls.push_back(FieldOf(record, "CALL"));
        pos = end + 5;
    }
    *conv = c;
    g_error = "NO ERROR";
    return 0;
}
int tqsl_setConverterAllowBadCall(void *, int)
{
    return 0;
}
// Converts one record per call. Null has three meanings, told apart by the error text: "NO ERROR"
// at the end of the records, a certificate not yet signing, or a rejected contact.
const char *tqsl_getConverterGABBI(void *conv)
{
    auto *c = static_cast<Converter *>(conv);
    g_error = "NO ERROR";
    // Forgotten at each call, so tqsl_getConverterCert answers only right after the call that
    // asked for a certificate.
    c->Pending = nullptr;
    if (c->Next >= c->Records.size())
        return nullptr;
    const std::string &call = c->Calls[c->Next];
    // Next has not moved yet: once the caller has begun signing with the pending certificate, the
    // next call takes the same record again.
    if (g_control.SecondCertCall && call == g_control.SecondCertCall && !g_signing[1]) {
        // If the converter was not given certificate 1, Pending stays null and
        // tqsl_getConverterCert fails.
        for (Cert *cert : c->Certs)
            if (cert->Index == 1)
                c->Pending = cert;
        g_error = "Certificate not initialized for signing";
        return nullptr;
    }
    c->Line = int(c->Next) + 1;
    // Next moves on before the rejection below, so a caller that goes on after a rejected contact
    // gets the following record.
    const std::string record = c->Records[c->Next++];
    if (g_control.RejectCall && call == g_control.RejectCall) {
        g_error = "Invalid contact: bad call sign";
        // The raw ADIF text, for tqsl_getConverterRecordText to show which contact was refused.
        c->Out = record;
        return nullptr;
    }
    // For the call AB1C this gives "<CALL:4>AB1C" between the record type and the end tag. It
    // replaces the text in Out, so after a success tqsl_getConverterRecordText returns this output
    // too.
    c->Out = "<Rec_Type:8>tCONTACT\n<CALL:" + std::to_string(call.size()) + ">" + call + "\n<eor>\n";
    return c->Out.c_str();
}
int tqsl_getConverterCert(void *conv, void **cert)
{
    auto *c = static_cast<Converter *>(conv);
    if (!c->Pending)
        return Fail("no certificate");
    *cert = c->Pending;
    return 0;
}
int tqsl_getConverterLine(void *conv, int *line)
{
    *line = static_cast<Converter *>(conv)->Line;
    return 0;
}
const char *tqsl_getConverterRecordText(void *conv)
{
    return static_cast<Converter *>(conv)->Out.c_str();
}
int tqsl_endConverter(void **conv)
{
    // Only the converter goes; the certificate handles remain the caller's to free.
    delete static_cast<Converter *>(*conv);
    *conv = nullptr;
    return 0;
}

// The rest of the interface: present, and refusing.
#define FAKE_STUB(name)                                                                                      \
    int name()                                                                                               \
    {                                                                                                        \
        return Fail("not in the stand-in");                                                                  \
    }
// With C linkage the exported name carries no parameter types, so an empty parameter list is
// enough for a lookup by name to succeed. Defining FAKE_TQSL_LACKS_ONE leaves out
// tqsl_getGABBItCONTACT, which gives a library with one entry point absent.
FAKE_STUB(tqsl_adifGetError)
FAKE_STUB(tqsl_beginADIF)
FAKE_STUB(tqsl_getADIFField)
FAKE_STUB(tqsl_getADIFLine)
FAKE_STUB(tqsl_endADIF)
FAKE_STUB(tqsl_adifMakeField)
FAKE_STUB(tqsl_cabrilloGetError)
FAKE_STUB(tqsl_beginCabrillo)
FAKE_STUB(tqsl_getCabrilloContest)
FAKE_STUB(tqsl_getCabrilloFreqType)
FAKE_STUB(tqsl_getCabrilloLine)
FAKE_STUB(tqsl_getCabrilloRecordText)
FAKE_STUB(tqsl_getCabrilloField)
FAKE_STUB(tqsl_endCabrillo)
FAKE_STUB(tqsl_beginCabrilloConverter)
FAKE_STUB(tqsl_setADIFConverterDateFilter)
FAKE_STUB(tqsl_init)
FAKE_STUB(tqsl_setDirectory)
FAKE_STUB(tqsl_getErrorString_v)
FAKE_STUB(tqsl_encodeBase64)
FAKE_STUB(tqsl_decodeBase64)
FAKE_STUB(tqsl_initDate)
FAKE_STUB(tqsl_initTime)
FAKE_STUB(tqsl_compareDates)
FAKE_STUB(tqsl_convertDateToText)
FAKE_STUB(tqsl_isDateValid)
FAKE_STUB(tqsl_isDateNull)
FAKE_STUB(tqsl_isTimeValid)
FAKE_STUB(tqsl_convertTimeToText)
FAKE_STUB(tqsl_getConfigVersion)
FAKE_STUB(tqsl_getCertificateKeyOnly)
FAKE_STUB(tqsl_getCertificateEncoded)
FAKE_STUB(tqsl_getCertificateIssuer)
FAKE_STUB(tqsl_getCertificateIssuerOrganization)
FAKE_STUB(tqsl_getCertificateIssuerOrganizationalUnit)
FAKE_STUB(tqsl_getCertificateAROName)
FAKE_STUB(tqsl_getCertificateEmailAddress)
FAKE_STUB(tqsl_getCertificateNotBeforeDate)
FAKE_STUB(tqsl_getCertificateNotAfterDate)
FAKE_STUB(tqsl_getCertificateDXCCEntity)
FAKE_STUB(tqsl_getCertificateRequestAddress1)
FAKE_STUB(tqsl_getCertificateRequestAddress2)
FAKE_STUB(tqsl_getCertificateRequestCity)
FAKE_STUB(tqsl_getCertificateRequestState)
FAKE_STUB(tqsl_getCertificateRequestPostalCode)
FAKE_STUB(tqsl_getCertificateRequestCountry)
FAKE_STUB(tqsl_importTQSLFile)
FAKE_STUB(tqsl_getNumProviders)
FAKE_STUB(tqsl_getProvider)
FAKE_STUB(tqsl_createCertRequest)
FAKE_STUB(tqsl_exportPKCS12File)
FAKE_STUB(tqsl_importPKCS12File)
FAKE_STUB(tqsl_deleteCertificate)
FAKE_STUB(tqsl_getMaxSignatureSize)
FAKE_STUB(tqsl_signDataBlock)
FAKE_STUB(tqsl_verifyDataBlock)
FAKE_STUB(tqsl_signQSORecord)
FAKE_STUB(tqsl_updateStationLocationCapture)
FAKE_STUB(tqsl_getStationLocationCapturePage)
FAKE_STUB(tqsl_setStationLocationCapturePage)
FAKE_STUB(tqsl_nextStationLocationCapture)
FAKE_STUB(tqsl_prevStationLocationCapture)
FAKE_STUB(tqsl_hasNextStationLocationCapture)
FAKE_STUB(tqsl_hasPrevStationLocationCapture)
FAKE_STUB(tqsl_saveStationLocationCapture)
FAKE_STUB(tqsl_getStationLocationCaptureName)
FAKE_STUB(tqsl_setStationLocationCaptureName)
FAKE_STUB(tqsl_deleteStationLocation)
FAKE_STUB(tqsl_getNumLocationField)
FAKE_STUB(tqsl_getLocationFieldDataLabelSize)
FAKE_STUB(tqsl_getLocationFieldDataLabel)
FAKE_STUB(tqsl_getLocationFieldDataGABBISize)
FAKE_STUB(tqsl_getLocationFieldDataGABBI)
FAKE_STUB(tqsl_getLocationFieldInputType)
FAKE_STUB(tqsl_getLocationFieldDataType)
FAKE_STUB(tqsl_getLocationFieldDataLength)
FAKE_STUB(tqsl_getLocationFieldCharData)
FAKE_STUB(tqsl_getLocationFieldIntData)
FAKE_STUB(tqsl_getLocationFieldIndex)
FAKE_STUB(tqsl_getNumLocationFieldListItems)
FAKE_STUB(tqsl_getLocationFieldListItem)
FAKE_STUB(tqsl_setLocationFieldCharData)
FAKE_STUB(tqsl_setLocationFieldIntData)
FAKE_STUB(tqsl_setLocationFieldIndex)
FAKE_STUB(tqsl_getLocationFieldChanged)
FAKE_STUB(tqsl_getNumDXCCEntity)
FAKE_STUB(tqsl_getDXCCEntity)
FAKE_STUB(tqsl_getDXCCEntityName)
FAKE_STUB(tqsl_clearCabrilloMap)
FAKE_STUB(tqsl_setCabrilloMapEntry)
FAKE_STUB(tqsl_getCabrilloMapEntry)
FAKE_STUB(tqsl_clearADIFModes)
FAKE_STUB(tqsl_setADIFMode)
FAKE_STUB(tqsl_getADIFMode)
FAKE_STUB(tqsl_getGABBItCERT)
FAKE_STUB(tqsl_getGABBItSTATION)
#ifndef FAKE_TQSL_LACKS_ONE
FAKE_STUB(tqsl_getGABBItCONTACT)
#endif

} // extern "C"
