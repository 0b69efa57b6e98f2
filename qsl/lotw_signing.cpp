// Signing export work files with the operator's certificates through TrustedQSL's library: the
// signed records go into a gzip file headed by the program's identification.
#include "qsl/lotw_helper.h"
#include "qsl/lotw_records.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/secret_store.h"
#include "qsl/logging.h"
#include "qsl/tqsl_library.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

using tnk::Tr;

// Upper-cased, so SignFile can compare with "NO ERROR" directly. The text belongs to the library's
// state, so read it right after the call it is meant for.
QString LibraryError()
{
    const char *text = Tqsl().getErrorString();
    return QString::fromLatin1(text ? text : "").toUpper();
}

// What the password callback needs: the helper that knows the passwords and the certificate's call.
struct TPasswordContext {
    TLOTWHelper *Helper;
    QByteArray Call;
};

// Fills the library's buffer with the password in UTF-8, cut to leave room for the closing zero: a
// size of 5 takes at most 4 bytes. Without a password the buffer holds an empty string, and the
// signing status shows the failure.
int LOTWPasswordCallback(char *buffer, int size, void *userData)
{
    if (!buffer || size <= 0)
        return 0;
    auto *context = static_cast<TPasswordContext *>(userData);
    const QByteArray password =
        context ? context->Helper->GetCertificatePassword(QString::fromLatin1(context->Call)).toUtf8()
                : QByteArray();
    const int n = int(qMin<qsizetype>(password.size(), size - 1));
    std::memcpy(buffer, password.constData(), size_t(n));
    buffer[n] = '\0';
    return 0;
}

// A selection's array is the library's too: its list call frees handles and array, older libraries
// only offer the handle call.
void FreeCertificates(const TTqslApi &t, tQSL_Cert *certs, int count)
{
    if (!certs)
        return;
    if (t.freeCertificateList) {
        t.freeCertificateList(certs, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        t.freeCertificate(certs[i]);
}

// A date with a part below 1, or one not in the calendar, becomes today, so ListCertificates can
// write a well-formed range for each certificate.
QDate DateOf(const tQSL_Date &d)
{
    if (d.year < 1 || d.month < 1 || d.day < 1)
        return QDate::currentDate();
    const QDate date(d.year, d.month, d.day);
    return date.isValid() ? date : QDate::currentDate();
}

} // namespace

QString TLOTWHelper::ProgramIdent()
{
    return QStringLiteral("TARNWICK 5");
}

// Walks the library's selection and keeps the certificates whose call sign and positive serial can
// be read. A failed selection gives the same empty list as having no certificate.
QStringList TLOTWHelper::ListCertificates(bool withDates)
{
    QStringList list;
    const TTqslApi &t = Tqsl();
    tQSL_Cert *certs = nullptr;
    int count = 0;
    if (t.selectCertificates(&certs, &count, nullptr, 0, nullptr, nullptr, 1) != 0)
        return list;
    for (int i = 0; i < count; ++i) {
        char call[21] = {};
        if (t.getCertificateCallSign(certs[i], call, sizeof call) != 0)
            continue;
        t.getCertificatePrivateKeyType(certs[i]);
        long serial = 0;
        if (t.getCertificateSerial(certs[i], &serial) != 0 || serial <= 0)
            continue;
        QString line = QString::fromLatin1(call).toUpper();
        if (withDates) {
            // Zeroed first, so a date the library does not fill in reaches DateOf as year 0 and
            // becomes today.
            tQSL_Date from{}, to{};
            t.getCertificateQSONotBeforeDate(certs[i], &from);
            t.getCertificateQSONotAfterDate(certs[i], &to);
            line += QLatin1Char('=') + DateOf(from).toString(Qt::ISODate) + QLatin1Char(',') +
                    DateOf(to).toString(Qt::ISODate);
        }
        list << line;
    }
    FreeCertificates(t, certs, count);
    return list;
}

// Runs inside the library's password callback. The operator is asked when no password is stored,
// or when m_passwordRetry says the last attempt failed; an empty answer leaves the stored password
// in use.
QString TLOTWHelper::GetCertificatePassword(const QString &call)
{
    if (call.isEmpty())
        return {};
    QString password = CertificatePassword(call);
    if (password.isEmpty() || m_passwordRetry) {
        const QString note =
            SecretStore().HasKeyStore()
                ? QString()
                : Tr("No key store runs on this desktop: the password is kept only until the program ends "
                     "and is asked for again after the next start.");
        const QString answer = Ask(20, call, {}, note);
        if (!answer.isEmpty()) {
            // Stored before the library has tried it; if it proves wrong, the retry asks again and
            // a new answer replaces it.
            SetCertificatePassword(call, answer);
            password = answer;
        }
    }
    return password;
}

// Opens a certificate for signing in at most two attempts. With a wrong stored password the first
// attempt fails, the flag then makes GetCertificatePassword ask despite the stored one, and the
// second attempt uses the answer. A second failure goes into Messages and to the operator.
bool TLOTWHelper::BeginSigning(void *cert, QByteArray &call)
{
    const TTqslApi &t = Tqsl();
    TPasswordContext context{this, call};
    m_passwordRetry = false;
    int status = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = t.beginSigning(cert, nullptr, LOTWPasswordCallback, &context);
        if (status == 0)
            status = t.checkSigningStatus(cert);
        if (status == 0)
            break;
        // The stored password may be wrong: the operator is asked once more.
        m_passwordRetry = true;
    }
    // Cleared on success and failure alike, or the next certificate's stored password would be
    // ignored and asked for again.
    m_passwordRetry = false;
    if (status != 0) {
        const QString error = LibraryError();
        Messages << error;
        ShowMessageBox(
            nullptr,
            {TMsgBox::Critical, QStringLiteral("LoTW"),
             error + QStringLiteral("\r\n") + Tr("The Password you entered is wrong!") +
                 QStringLiteral("\r\n") +
                 Tr("Please make sure, that you entered the Certificate Password and not the Web Password.") +
                 QStringLiteral("\r\n") +
                 Tr("The Certificate Password is the one You assigned when you requested the Certificate.") +
                 QStringLiteral("\r\n") + Tr("and not the one You received from the ARRL"),
             TMsgBox::Cancel | TMsgBox::Ignore});
        return false;
    }
    return true;
}

// Turns the key's ".adi" file into a gzip ".tq8" file beside it: the station location selects the
// certificates, the converter delivers signed records one by one, and these follow the
// identification line. True means that every step ran to the end without a cancel; the caller
// records the state.
bool TLOTWHelper::SignFile(const QString &station, const QString &key)
{
    const TTqslApi &t = Tqsl();
    Cancelled = false;
    const QString target = PathOf(key) + QStringLiteral(".tq8");
    // Removes an earlier result first, so a failed open does not leave an old signed file looking
    // like the new one.
    QFile::remove(target);
    gzFile gz = gzopen(QFile::encodeName(target).constData(), "wb9");
    Messages.clear();
    CurrentWorkFile = key;
    Current = 1;
    emit Notify(2);
    if (!gz) {
        Messages << Tr("The signed file could not be written: ") + target;
        emit Notify(3);
        return false;
    }
    bool ok = false;
    tQSL_Location loc = nullptr;
    tQSL_Cert *certs = nullptr;
    int count = 0;
    tQSL_Converter conv = nullptr;
    bool convBegun = false;
    // The work sits in a lambda so that each early return still reaches the cleanup below; ok
    // stays false unless its last line runs.
    [&] {
        char callBuffer[21] = {};
        int entity = 0;
        if (t.getStationLocation(&loc, station.toLatin1().constData()) != 0 ||
            t.getLocationCallSign(loc, callBuffer, sizeof callBuffer) != 0 ||
            t.getLocationDXCCEntity(loc, &entity) != 0) {
            Messages << LibraryError();
            return;
        }
        QByteArray call(callBuffer);
        // the library fails the selection when it finds no certificate for the location's entity
        if (t.selectCertificates(&certs, &count, callBuffer, entity, nullptr, nullptr, 1) != 0 || count < 1) {
            Messages << QStringLiteral("No certificates available for ") + QString::fromLatin1(call);
            return;
        }
        // Only the first certificate is opened in advance; the loop opens another when the
        // converter asks for it.
        if (!BeginSigning(certs[0], call))
            return;
        if (t.beginADIFConverter(&conv, QFile::encodeName(PathOf(key) + QStringLiteral(".adi")).constData(),
                                 certs, count, loc) != 0) {
            Messages << LibraryError();
            return;
        }
        // Noted separately, so the cleanup ends the converter only if it was really begun.
        convBegun = true;
        t.setConverterAllowBadCall(conv, 1);
        const QByteArray ident = ProgramIdent().toLatin1();
        // The number is the length of the identification in bytes: "TARNWICK 5" gives
        // <TQSL_IDENT:10>TARNWICK 5.
        const QByteArray head = "<TQSL_IDENT:" + QByteArray::number(ident.size()) + ">" + ident + "\r\n";
        gzwrite(gz, head.constData(), unsigned(head.size()));
        int signedCount = 1;
        // Each pass asks for one record. A null record without an error is the end of the file;
        // the error branches set record to "" instead, so the loop goes on without writing
        // anything.
        for (;;) {
            const char *record = t.getConverterGABBI(conv);
            // Read before the other library calls of this pass, so that it still describes the
            // record just asked for.
            const QString error = LibraryError();
            if (error == QLatin1String("NO ERROR")) {
                if (record) {
                    SetRecordCount(++signedCount);
                    gzwrite(gz, record, unsigned(std::strlen(record)));
                }
            } else if (error.compare(QLatin1String("Certificate not initialized for signing"),
                                     Qt::CaseInsensitive) == 0) {
                tQSL_Cert other = nullptr;
                char otherCall[21] = {};
                if (t.getConverterCert(conv, &other) != 0 ||
                    t.getCertificateCallSign(other, otherCall, sizeof otherCall) != 0)
                    return;
                QByteArray second(otherCall);
                if (!BeginSigning(other, second))
                    return;
                // The record is asked for again with its certificate ready.
                record = "";
            } else {
                // The error concerns a single record, so the operator decides: Ignore goes on with
                // the next one, and any other answer ends the file as failed.
                int line = 0;
                t.getConverterLine(conv, &line);
                const char *text = t.getConverterRecordText(conv);
                const QString recordText = QString::fromLatin1(text ? text : "");
                const QString lineText =
                    Tr("Error on line %d").replace(QLatin1String("%d"), QString::number(line));
                Messages << error << lineText << recordText;
                const auto answer = ShowMessageBox(
                    nullptr, {TMsgBox::Critical, QStringLiteral("LoTW"),
                              lineText + QStringLiteral("\r\n") + error + QStringLiteral("\r\n\r\n") +
                                  recordText + QStringLiteral("\r\n\r\n") +
                                  Tr("Ignore the QSO or Cancel the Signing Process and correct the Log."),
                              TMsgBox::Cancel | TMsgBox::Ignore});
                if (answer != TMsgBox::Ignore)
                    return;
                record = "";
            }
            // Keeps the window alive during a long file and lets a cancel arrive, which the next
            // line then sees.
            QCoreApplication::processEvents();
            if (!record || Cancelled)
                break;
        }
        // A cancel also leaves the loop by break, so it has to be told apart from the normal end
        // here.
        ok = !Cancelled;
    }();
    if (convBegun)
        t.endConverter(&conv);
    // the converter is done with the location; the library allocated it for us
    if (loc)
        t.endStationLocationCapture(&loc);
    if (certs) {
        // signing ends while the certificates are still there: a second one the converter asked for
        // holds an open key as well
        for (int i = 0; i < count; ++i)
            t.endSigning(certs[i]);
        FreeCertificates(t, certs, count);
    }
    // Closing writes out what zlib still buffers, so a full disk may show only now; the file then
    // counts as failed even if each record was signed.
    if (gzclose(gz) != Z_OK)
        ok = false;
    emit Notify(3);
    return ok;
}

// Signs each file in state EXPORTED and moves it to SIGNED or SIG-FAILED. The return value says
// nothing about single files; their states and Messages do.
bool TLOTWHelper::SignExportFiles()
{
    Cancelled = false;
    bool anyMessages = false;
    // The keys are collected once before the loop, so changing states inside it does not disturb
    // the walk.
    for (const QString &key : KeysInState(QStringLiteral("ExportFiles"), LotwState::Exported)) {
        QString station;
        ReadExportFileInfo(PathOf(key) + QStringLiteral(".adi"), station, Total);
        const bool ok = SignFile(station, key);
        // SignFile empties Messages at its start, so the flag remembers that an earlier file had
        // something to report.
        anyMessages = anyMessages || !Messages.isEmpty();
        if (ok) {
            SetState(QStringLiteral("ExportFiles"), key, LotwState::Signed);
        } else {
            SetState(QStringLiteral("ExportFiles"), key, LotwState::SigFailed);
            Messages << QStringLiteral("Error : Signing failed for File: ") + key;
            anyMessages = true;
        }
        // The cancelled file is already marked SIG-FAILED; those after it stay EXPORTED and are
        // taken by the next run.
        if (Cancelled)
            break;
    }
    if (anyMessages)
        Messages << QStringLiteral("------------ ") + Tr("End Signing") +
                        QStringLiteral(" ----------------------");
    else
        Messages.clear();
    emit Notify(4);
    return true;
}
