/*
 * Binds the TrustedQSL library at run time and keeps it with its function pointers in one object
 * for the whole process. LoadTQSLLibrary looks for the library, checks that it has every name in
 * kEntryPoints, and only then fills the TTqslApi that Tqsl hands out. Callers therefore need a
 * successful load before they use a pointer from Tqsl; after a failure TqslLoadError has the
 * reason. UnloadTQSLLibrary puts everything back to the state before the first load.
 */
#include "qsl/tqsl_library.h"

#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "platform/library/library.h"
#include "qsl/logging.h"

#include <QFileInfo>

#include <memory>

namespace {

// A library is taken only when all of these names resolve, also those that BindCalled never binds.
// tqsl_freeCertificateList is bound but not listed here, since older libraries lack it; adding it
// would turn them away.
constexpr const char *kEntryPoints[] = {
    "tqsl_adifGetError",
    "tqsl_beginADIF",
    "tqsl_getADIFField",
    "tqsl_getADIFLine",
    "tqsl_endADIF",
    "tqsl_adifMakeField",
    "tqsl_cabrilloGetError",
    "tqsl_beginCabrillo",
    "tqsl_getCabrilloContest",
    "tqsl_getCabrilloFreqType",
    "tqsl_getCabrilloLine",
    "tqsl_getCabrilloRecordText",
    "tqsl_getCabrilloField",
    "tqsl_endCabrillo",
    "tqsl_beginADIFConverter",
    "tqsl_beginCabrilloConverter",
    "tqsl_endConverter",
    "tqsl_setConverterAllowBadCall",
    "tqsl_setADIFConverterDateFilter",
    "tqsl_getConverterGABBI",
    "tqsl_getConverterCert",
    "tqsl_getConverterLine",
    "tqsl_getConverterRecordText",
    "tqsl_init",
    "tqsl_setDirectory",
    "tqsl_getErrorString",
    "tqsl_getErrorString_v",
    "tqsl_encodeBase64",
    "tqsl_decodeBase64",
    "tqsl_initDate",
    "tqsl_initTime",
    "tqsl_compareDates",
    "tqsl_convertDateToText",
    "tqsl_isDateValid",
    "tqsl_isDateNull",
    "tqsl_isTimeValid",
    "tqsl_convertTimeToText",
    "tqsl_getVersion",
    "tqsl_getConfigVersion",
    "tqsl_selectCertificates",
    "tqsl_getCertificateKeyOnly",
    "tqsl_getCertificateEncoded",
    "tqsl_getCertificateSerial",
    "tqsl_getCertificateIssuer",
    "tqsl_getCertificateIssuerOrganization",
    "tqsl_getCertificateIssuerOrganizationalUnit",
    "tqsl_getCertificateCallSign",
    "tqsl_getCertificateAROName",
    "tqsl_getCertificateEmailAddress",
    "tqsl_getCertificateQSONotBeforeDate",
    "tqsl_getCertificateQSONotAfterDate",
    "tqsl_getCertificateNotBeforeDate",
    "tqsl_getCertificateNotAfterDate",
    "tqsl_getCertificateDXCCEntity",
    "tqsl_getCertificateRequestAddress1",
    "tqsl_getCertificateRequestAddress2",
    "tqsl_getCertificateRequestCity",
    "tqsl_getCertificateRequestState",
    "tqsl_getCertificateRequestPostalCode",
    "tqsl_getCertificateRequestCountry",
    "tqsl_getCertificatePrivateKeyType",
    "tqsl_freeCertificate",
    "tqsl_importTQSLFile",
    "tqsl_getNumProviders",
    "tqsl_getProvider",
    "tqsl_createCertRequest",
    "tqsl_exportPKCS12File",
    "tqsl_importPKCS12File",
    "tqsl_deleteCertificate",
    "tqsl_beginSigning",
    "tqsl_checkSigningStatus",
    "tqsl_getMaxSignatureSize",
    "tqsl_signDataBlock",
    "tqsl_verifyDataBlock",
    "tqsl_signQSORecord",
    "tqsl_endSigning",
    "tqsl_initStationLocationCapture",
    "tqsl_endStationLocationCapture",
    "tqsl_updateStationLocationCapture",
    "tqsl_getStationLocationCapturePage",
    "tqsl_setStationLocationCapturePage",
    "tqsl_nextStationLocationCapture",
    "tqsl_prevStationLocationCapture",
    "tqsl_hasNextStationLocationCapture",
    "tqsl_hasPrevStationLocationCapture",
    "tqsl_saveStationLocationCapture",
    "tqsl_getStationLocationCaptureName",
    "tqsl_setStationLocationCaptureName",
    "tqsl_getNumStationLocations",
    "tqsl_getStationLocationName",
    "tqsl_getStationLocationCallSign",
    "tqsl_getStationLocation",
    "tqsl_deleteStationLocation",
    "tqsl_getNumLocationField",
    "tqsl_getLocationFieldDataLabelSize",
    "tqsl_getLocationFieldDataLabel",
    "tqsl_getLocationFieldDataGABBISize",
    "tqsl_getLocationFieldDataGABBI",
    "tqsl_getLocationFieldInputType",
    "tqsl_getLocationFieldDataType",
    "tqsl_getLocationFieldDataLength",
    "tqsl_getLocationFieldCharData",
    "tqsl_getLocationFieldIntData",
    "tqsl_getLocationFieldIndex",
    "tqsl_getNumLocationFieldListItems",
    "tqsl_getLocationFieldListItem",
    "tqsl_setLocationFieldCharData",
    "tqsl_setLocationFieldIntData",
    "tqsl_setLocationFieldIndex",
    "tqsl_getLocationFieldChanged",
    "tqsl_getLocationCallSign",
    "tqsl_getLocationDXCCEntity",
    "tqsl_getNumDXCCEntity",
    "tqsl_getDXCCEntity",
    "tqsl_getDXCCEntityName",
    "tqsl_getNumBand",
    "tqsl_getBand",
    "tqsl_getNumMode",
    "tqsl_getMode",
    "tqsl_getNumPropagationMode",
    "tqsl_getPropagationMode",
    "tqsl_getNumSatellite",
    "tqsl_getSatellite",
    "tqsl_clearCabrilloMap",
    "tqsl_setCabrilloMapEntry",
    "tqsl_getCabrilloMapEntry",
    "tqsl_clearADIFModes",
    "tqsl_setADIFMode",
    "tqsl_getADIFMode",
    "tqsl_getGABBItCERT",
    "tqsl_getGABBItSTATION",
    "tqsl_getGABBItCONTACT",
};

struct TBinding {
    // Has to live as long as the pointers in Api are called, because they point into this library.
    std::unique_ptr<tnk::library::TLibrary> Library;
    // All null until a load has succeeded, and null again after an unload.
    TTqslApi Api;
    // A library found without one of its entry points counts as not loaded for the rest of the run; a
    // library not found is looked for again at the next call (it may have been installed meanwhile).
    bool Broken = false;
    // Set last in a load, once Api is filled and Library holds the object.
    bool Loaded = false;
    QString Error;
};

TBinding &Binding()
{
    // Never destroyed: objects destroyed after it at the process end may still call into the library,
    // which the process end takes with everything else.
    static TBinding *binding = new TBinding;
    return *binding;
}

// F is deduced from the slot, so the symbol gets the type declared in TTqslApi. The compiler
// cannot compare that type with the library's real function; a wrong declaration shows only when
// the call is made.
template <typename F> void Bind(const tnk::library::TLibrary &lib, F &slot, const char *name)
{
    slot = lib.Function<F>(name);
}

// Called after the check of kEntryPoints, which covers every name bound here but one. A new slot
// in TTqslApi needs a line here, and its name in kEntryPoints too if the library must have it.
void BindCalled(const tnk::library::TLibrary &lib, TTqslApi &api)
{
    Bind(lib, api.getVersion, "tqsl_getVersion");
    Bind(lib, api.getErrorString, "tqsl_getErrorString");
    Bind(lib, api.getNumMode, "tqsl_getNumMode");
    Bind(lib, api.getMode, "tqsl_getMode");
    Bind(lib, api.getNumBand, "tqsl_getNumBand");
    Bind(lib, api.getBand, "tqsl_getBand");
    Bind(lib, api.getNumPropagationMode, "tqsl_getNumPropagationMode");
    Bind(lib, api.getPropagationMode, "tqsl_getPropagationMode");
    Bind(lib, api.getNumSatellite, "tqsl_getNumSatellite");
    Bind(lib, api.getSatellite, "tqsl_getSatellite");
    Bind(lib, api.initStationLocationCapture, "tqsl_initStationLocationCapture");
    Bind(lib, api.endStationLocationCapture, "tqsl_endStationLocationCapture");
    Bind(lib, api.getNumStationLocations, "tqsl_getNumStationLocations");
    Bind(lib, api.getStationLocationName, "tqsl_getStationLocationName");
    Bind(lib, api.getStationLocationCallSign, "tqsl_getStationLocationCallSign");
    Bind(lib, api.getStationLocation, "tqsl_getStationLocation");
    Bind(lib, api.getLocationCallSign, "tqsl_getLocationCallSign");
    Bind(lib, api.getLocationDXCCEntity, "tqsl_getLocationDXCCEntity");
    Bind(lib, api.selectCertificates, "tqsl_selectCertificates");
    Bind(lib, api.getCertificateCallSign, "tqsl_getCertificateCallSign");
    Bind(lib, api.getCertificatePrivateKeyType, "tqsl_getCertificatePrivateKeyType");
    Bind(lib, api.getCertificateSerial, "tqsl_getCertificateSerial");
    Bind(lib, api.getCertificateQSONotBeforeDate, "tqsl_getCertificateQSONotBeforeDate");
    Bind(lib, api.getCertificateQSONotAfterDate, "tqsl_getCertificateQSONotAfterDate");
    Bind(lib, api.freeCertificate, "tqsl_freeCertificate");
    // The one optional entry: its absence does not reject the library, so a caller has to test
    // this pointer before using it.
    Bind(lib, api.freeCertificateList, "tqsl_freeCertificateList");
    Bind(lib, api.beginSigning, "tqsl_beginSigning");
    Bind(lib, api.checkSigningStatus, "tqsl_checkSigningStatus");
    Bind(lib, api.endSigning, "tqsl_endSigning");
    Bind(lib, api.beginADIFConverter, "tqsl_beginADIFConverter");
    Bind(lib, api.setConverterAllowBadCall, "tqsl_setConverterAllowBadCall");
    Bind(lib, api.getConverterGABBI, "tqsl_getConverterGABBI");
    Bind(lib, api.getConverterCert, "tqsl_getConverterCert");
    Bind(lib, api.getConverterLine, "tqsl_getConverterLine");
    Bind(lib, api.getConverterRecordText, "tqsl_getConverterRecordText");
    Bind(lib, api.endConverter, "tqsl_endConverter");
}

} // namespace

std::span<const char *const> TqslEntryPoints()
{
    return kEntryPoints;
}

// Returns at once when an earlier call has settled the matter: true if loaded, false if the
// library was found incomplete. Otherwise each call reads the setting anew and searches again, so
// a path corrected after "not found" takes effect without a restart.
bool LoadTQSLLibrary(TTNKINI &settings)
{
    TBinding &b = Binding();
    if (b.Loaded || b.Broken)
        return b.Loaded;
    const QString configured = settings
                                   .ReadString(QStringLiteral("LOTW"), QStringLiteral("TQSLLibrary"),
                                               QStringLiteral("/usr/lib/trustedqsl/libtqsllib.so"))
                                   .trimmed();
    QStringList folders;
    // Only the folder of the configured path is used: /usr/lib/trustedqsl/libtqsllib.so adds
    // /usr/lib/trustedqsl. The test for an empty setting is needed because the absolute path of an
    // empty name would be the current folder.
    if (!configured.isEmpty())
        folders << QFileInfo(configured).absolutePath();
    // Comes after the configured folder and is the only one listed when the setting is empty.
    folders << ProgramDir();
    auto lib = std::make_unique<tnk::library::TLibrary>(QStringLiteral("TQSLLIB2.DLL"), folders,
                                                        TqslSearchesSystemPlaces());
    // Neither Loaded nor Broken is set here, which is what lets the next call try again.
    if (!lib->IsLoaded()) {
        b.Error = lib->Description();
        qCWarning(lcQsl) << "TrustedQSL library" << b.Error;
        return false;
    }
    // Checked in full before anything is bound, so Api is never left half filled. The first
    // missing name ends the check and is the one named in the error text.
    for (const char *name : kEntryPoints) {
        if (!lib->Symbol(name)) {
            b.Error =
                QStringLiteral("Assertion failure: %1 lacks %2").arg(lib->Description(), QLatin1String(name));
            qCWarning(lcQsl) << b.Error;
            b.Broken = true;
            return false;
        }
    }
    BindCalled(*lib, b.Api);
    // Moving the pointer hands over the same library object, so the addresses just bound stay
    // valid. Left in the local variable, it would be destroyed on return.
    b.Library = std::move(lib);
    b.Loaded = true;
    b.Error.clear();
    return true;
}

// Gives a reference, so the caller can switch the search of system places off or on. The value is
// read when a search starts; changing it after a successful load does nothing until the library is
// unloaded.
bool &TqslSearchesSystemPlaces()
{
    static bool on = true;
    return on;
}

// Refers to the one lasting object, so a kept reference sees later loads and unloads, whereas a
// pointer copied out of it does not.
const TTqslApi &Tqsl()
{
    return Binding().Api;
}

// The text of the last failed load; empty after a success and also before the first attempt, so it
// does not tell whether the library is loaded.
QString TqslLoadError()
{
    return Binding().Error;
}

// Assigns a fresh value to the lasting object: the library object is released, the pointers become
// null, and Broken is cleared, so the next load searches again even after an incomplete library.
// Handles from the library and copied pointers must not be used after this.
void UnloadTQSLLibrary()
{
    Binding() = TBinding();
}
