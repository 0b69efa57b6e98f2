#include "core/db/lookup_domain.h"

const QStringList &LookupDomainLines()
{
    static const QStringList lines = [] {
        QStringList all;
        const auto add = [&all](const char *name, const QStringList &values) {
            for (const QString &value : values)
                all.append(QString::fromLatin1(name) + u',' + value);
        };
        const QStringList status{QString(),
                                 QStringLiteral("Exported"),
                                 QStringLiteral("Uploaded"),
                                 QStringLiteral("Accepted"),
                                 QStringLiteral("Confirmed"),
                                 QStringLiteral("Rejected")};
        add("LOTWSTATUS", status);
        add("EQSLSTATUS", status);
        add("REPBAND", {"VHF;2m",    "VHF;6m",    "HF;160m",   "HF;80m",   "HF;40m",    "HF;20m",
                        "HF;17m",    "HF;15m",    "HF;12m",    "HF;10m",   "UHF;1.4cm", "UHF;3cm",
                        "UHF;6cm",   "UHF;10cm",  "UHF;12cm",  "UHF;23cm", "UHF;70cm",  "5Band;80m",
                        "5Band;40m", "5Band;20m", "5Band;15m", "5Band;10m"});
        add("REPMODE",
            {"DATA;AMTOR",   "DATA;CLOVER", "DATA;FSK31 ",  "DATA;GTOR", "DATA;HELL",   "DATA;HFSK",
             "DATA;MFSK16 ", "DATA;MFSK8 ", "DATA;MINIRTT", "DATA;MT63", "DATA;PACKET", "DATA;PACTOR",
             "DATA;PSK125 ", "DATA;PSK31 ", "DATA;PSK63 ",  "DATA;Q15",  "DATA;RTTY",   "DATA;THROB",
             "IMAGE;ATV",    "IMAGE;FAX",   "IMAGE;SSTV",   "PHONE;AM",  "PHONE;FM",    "PHONE;SSB"});
        return all;
    }();
    return lines;
}
