#pragma once

// The operator's list of telnet and IRC servers ("Serverlist"), kept in the binary file
// Telnetservers.Bin of the program folder: a version header, the field definitions (name, type,
// size) and the rows. Texts are cut to their field sizes; the file is readable by the owner alone
// (a login script can hold a password), and a damaged file reads as far as it is whole.

#include <QString>
#include <QStringList>

#include <vector>

struct TServerRow {
    qint32 RecId = 0;
    QString Host;        // 50
    QString Name;        // 80
    QString Description; // 50
    QString AltHost;     // memo: entries each followed by ";" and a line feed
    QString Port;        // 30
    QString Script;      // memo
    bool Autostart = false;
    QString Type; // 5: "Std", "DXC", "IRC"; empty counts as "Std"
};

class TServerList {
public:
    static constexpr int kMaxMemo = 65536;
    static constexpr int kMaxRows = 10000;

    std::vector<TServerRow> Rows;
    int Current = -1; // the current row, -1 when none

    static QString FileName();          // <program folder>Telnetservers.Bin
    static QString DeliveredFileName(); // <program folder>Telnetservers_Orig.Bin

    // The list file, else the delivered list, else empty; true when a file was read.
    bool Load();
    bool LoadFromFile(const QString &fileName);
    // Replaces the file whole (mode 0600); false with the cause in error.
    bool SaveToFile(const QString &fileName, QString *error = nullptr) const;
    bool Save(QString *error = nullptr) const { return SaveToFile(FileName(), error); }

    // A new row with the next record number; the row becomes current.
    TServerRow &Append();
    const TServerRow *CurrentRow() const;
    // The first row whose name equals the name without regard to case; -1 when none.
    int IndexOfName(const QString &name) const;
    // Every text cut to its field's size.
    static void Fit(TServerRow &row);

private:
    qint32 m_nextRecId = 1;
};
