#include "core/db/maintenance_texts.h"

#include "core/base/translate.h"

#include <QHash>

namespace {

const QHash<QString, QString> &OwnTexts()
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("LogbookSort01"),
         QStringLiteral("Die QSOs werden jetzt nach Datum und Zeit sortiert. Das kann einige Zeit dauern; "
                        "eine Sicherung der Datenbank vorher ist ratsam.\r\n\r\nSollen die QSOs jetzt "
                        "sortiert werden ?")},
        {QStringLiteral("LogbookSort02"),
         QStringLiteral("Die Kopie des Logbuchs konnte nicht erstellt werden. Das Logbuch ist unverändert.")},
        {QStringLiteral("LogbookSort04"),
         QStringLiteral("Das Sortieren ist fehlgeschlagen. Das Logbuch ist unverändert.")},
        {QStringLiteral("LogbookSort05"),
         QStringLiteral("Die QSOs sind jetzt nach Datum und Zeit sortiert.")},
        {QStringLiteral("LogbookSort06"),
         QStringLiteral(
             "Ein Sortieren des Logbuchs wurde unterbrochen: die Tabelle LogbookTemp enthält mehr QSOs "
             "als das Logbuch.\r\n\r\nSoll das Logbuch aus LogbookTemp wiederhergestellt werden ?\r\n(Nein: "
             "das "
             "Logbuch bleibt, wie es ist, und die Kopie wird als Tabelle LogbookSortCopy aufbewahrt.)")},
        {QStringLiteral("LogbookSort07"),
         QStringLiteral(
             "Das Logbuch konnte nicht aus LogbookTemp wiederhergestellt werden. LogbookTemp bleibt "
             "erhalten.")},
        {QStringLiteral("LogbookSort08"),
         QStringLiteral(
             "Die QSOs sind nicht nach Datum und Zeit sortiert. Sortieren Sie sie mit \"Werkzeuge / "
             "Sort QSO's in Date / Time Order\".")},
        {QStringLiteral("FILEEXIT"),
         QStringLiteral("Die Datei %s existiert bereits.\r\n\r\nJa: neuer Dateiname, Nein: überschreiben")},
        {QStringLiteral("SEGLHA5"), QStringLiteral("Die Datei %s existiert nicht.")},
        {QStringLiteral("COMRERR"), QStringLiteral("Fehler beim Sichern: %s")},
        {QStringLiteral("COMPOK"), QStringLiteral("Die Datenbank %s wurde gesichert.")},
        {QStringLiteral("EXPANDOK"), QStringLiteral("Die Datenbank %s wurde wiederhergestellt.")},
        {QStringLiteral("ASKDEL"),
         QStringLiteral("Soll die Sicherung %s mit ihren Dateien gelöscht werden ?")},
        {QStringLiteral("DBFILTER"), QStringLiteral("TARNWICK DB (*.MDB *.mdb);;Alle Dateien (*)")},
        {QStringLiteral("FILEFILTER"),
         QStringLiteral("Sicherungen (*.ZIP *.zip *.LZH *.lzh *.001);;Alle Dateien (*)")},
    };
    return texts;
}

} // namespace

QString MaintenanceText(const QString &key)
{
    const QString text = TranslateText(key);
    if (text != key)
        return text;
    return OwnTexts().value(key, key);
}
