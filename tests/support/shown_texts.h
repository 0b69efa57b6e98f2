#pragma once

// The texts a window shows, and whether one is German: for the tests that choose English.

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

namespace tnk::test {

// Title, labels, buttons, group titles, tabs and actions of the window and all its children, shown
// or on a hidden page.
inline QStringList ShownTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            texts << g->title();
        else if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        else if (auto *m = qobject_cast<QMenu *>(w))
            texts << m->title();
        for (QAction *a : w->actions())
            texts << a->text();
    }
    texts.removeAll(QString());
    return texts;
}

// German letters, or a word of the program's German texts that none of its English texts uses.
inline bool LooksGerman(const QString &text)
{
    static const QRegularExpression german(
        QStringLiteral("[äöüÄÖÜß]|\\b(Datei|Ansicht|Bearbeiten|Optionen|Werkzeuge|Hilfe|Fenster|Logbuch|"
                       "Rufzeichen|Speichern|Sichern|Beginn|Ende|Datum|Richtung|Ortszeit|Antenne|drehen|"
                       "Drucken|Gruppe|Statistik|Berichte|Landkarte|Kreuztabelle|Eingang|Wiederherstellen|"
                       "Auswahl|Einstellungen|empf|Breite|Kurzname|Leistung|Aktuelle[rn]?|Neue?|"
                       "Schliessen|Beenden|Sprache|Notiz|anzeigen|Eig|Früh|Suchen|Mein|erhalten|geschickt|"
                       "Meldungen|Farben|Bemerkung|Zeit|Definitionen|Regionen|Karte|neu|zeichnen|"
                       "Netz|Verbindung|starten|stoppen|Eigenes|Aktion|Ja|Nein|Funktionen|Betriebsart|"
                       "gesende[t]?|Typ)\\b"));
    return german.match(QString(text).remove(QLatin1Char('&'))).hasMatch();
}

} // namespace tnk::test
