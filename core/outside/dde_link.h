#pragma once

// A DDE client link to an outside program: one conversation and one advised item, their names kept
// in a settings section (keys Service, Topic, Item and Prog_Path), pokes and macros on the link, and
// the program started on request when its service does not answer.

#include "platform/dde/dde.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TTNKINI;

// The DDE names of a link as its settings section keeps them.
struct TDDELinkNames {
    QString Service, Topic, Item; // at most 80 each
    // Non-empty values of the section replace the names; the program path (empty when none) goes to
    // programPath. Nothing is read when the section is empty or the settings file does not exist.
    void Load(TTNKINI &ini, const QString &section, QString *programPath = nullptr);
    // Writes Topic, Service and Item (not when the section is empty or the file does not exist).
    void Save(TTNKINI &ini, const QString &section) const;
};

// Whether the settings file exists on disk.
bool MainSettingsFileExists(const TTNKINI &ini);

// The file of that name in the folder, its name matched without regard to case; empty when none.
QString FindFileNoCase(const QString &folder, const QString &name);

// Starts the program (no shell, no wait) in its own folder; the operator's message on failure,
// empty on success.
QString StartOutsideProgram(const QString &path);

class TTKDDELink : public QObject {
    Q_OBJECT
public:
    // The names and the program path are kept in a section of that settings file.
    explicit TTKDDELink(TTNKINI &ini, QObject *parent = nullptr);
    ~TTKDDELink() override;

    TDDELinkNames Names;
    QString INISection; // at most 80
    bool Started = false;

    // Loads the names of the section.
    void SetINISection(const QString &section);
    void LoadDDENames();
    void SaveSettings() const;
    // The program path as stored (with ".EXE" when it has no extension); empty when none.
    QString GetServiceName() const;
    // Keeps the program path and writes it as Prog_Path of the section.
    void SetServiceName(const QString &path);

    // Links to (Service, Topic) and asks to be advised of Item; true when the link is open.
    bool Connect();
    // Connect; when the service does not answer and a program is known, starts it (at most once in
    // ten seconds) so that a later Connect finds it.
    bool ConnectOrStartProgram();
    void Disconnect();
    bool PokeData(const QString &text);
    bool PokeItem(const QString &item, const QString &text);
    bool ExecuteMacro(const QString &text, bool wait);

    tnk::dde::TDdeClientConv &Conversation() { return *m_conv; }
    QStringList Lines() const;

signals:
    // The advised item changed; its lines.
    void DataChange(const QStringList &lines);
    void Closed();

private:
    TTNKINI &m_ini;
    std::unique_ptr<tnk::dde::TDdeClientConv> m_conv;
    std::unique_ptr<tnk::dde::TDdeClientItem> m_item;
    QString m_programPath;
    QElapsedTimer m_programStarted;
};
