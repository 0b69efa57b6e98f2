#pragma once

// IRC lines as a server sends them: split from the byte stream, cut to the protocol's 512 bytes, and
// taken apart into sender, command and parameters. Nothing a server sends can make a line or a list
// grow past its bound.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct TIRCMessage {
    static constexpr int kMaxLine = 512;
    static constexpr int kMaxParams = 15;

    QString Prefix;
    QString Nick; // the sender's nick (or the server's name)
    QString User;
    QString Host;
    QString Command; // upper case: "PRIVMSG", "001"
    QStringList Params;

    // The line without its line end; false when it holds no command.
    static bool Parse(const QByteArray &line, TIRCMessage &message);
    // The numeric reply code, 0 for a command word.
    int Numeric() const;
    QString Param(int i) const { return i >= 0 && i < Params.size() ? Params[i] : QString(); }
};

// Cuts a received byte stream into lines at line feeds (a carriage return before it goes too). A line
// longer than 512 bytes is cut there (not inside a UTF-8 character) and the rest up to its end dropped.
class TIRCLineSplitter {
public:
    void Feed(const QByteArray &bytes, const std::function<void(const QByteArray &line)> &take);
    void Clear();

private:
    QByteArray m_line;
    bool m_skipping = false;
};

// A CTCP request or reply: the text between the two characters 1. False when the text is none.
bool SplitCTCP(const QString &text, QString &command, QString &argument);
QString MakeCTCP(const QString &command, const QString &argument);
// Drops the mIRC colour codes (character 3 with up to two digits, a comma and up to two digits) and
// the bold, italic, underline, reverse and reset characters; the text itself stays.
QString StripColourCodes(const QString &text);
// A line as it may go to the server: no line breaks or NUL inside, at most 510 bytes.
QString SafeIRCLine(const QString &text);
