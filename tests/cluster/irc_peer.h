#pragma once

// A small IRC server on a loopback address for the IRC connection and channel window tests.

#include "server_fixture.h"

#include <QSet>

namespace tnk::test {

// Refuses the nicks in taken, welcomes the first free one once USER came, lets the client join any
// channel (with "dxs" and "friend" in it), answers PART with the client's own PART and records
// everything.
class TFakeIRCServer : public TFakePeer {
public:
    TFakeIRCServer()
    {
        onLine = [this](QTcpSocket *s, const QByteArray &line) {
            const QList<QByteArray> words = line.split(' ');
            const QByteArray command = words.value(0).toUpper();
            if (command == "NICK") {
                if (taken.contains(words.value(1))) {
                    s->write(":irc.test 433 * " + words.value(1) + " :Nickname is already in use\r\n");
                } else {
                    nick = words.value(1);
                }
            } else if (command == "USER") {
                userSeen = true;
            } else if (command == "JOIN") {
                const QByteArray channel = words.value(1);
                s->write(":" + nick + "!u@h JOIN " + channel + "\r\n:irc.test 353 " + nick + " = " + channel +
                         " :" + nick + " @dxs friend\r\n:irc.test 366 " + nick + " " + channel + " :End\r\n");
            } else if (command == "PART") {
                s->write(":" + nick + "!u@h " + line + "\r\n");
            }
            if (!welcomed && userSeen && !nick.isEmpty()) {
                welcomed = true;
                s->write(":irc.test 001 " + nick + " :Welcome\r\n");
            }
        };
    }
    void say(const QByteArray &from, const QByteArray &target, const QByteArray &text)
    {
        send(":" + from + "!x@h PRIVMSG " + target + " :" + text + "\r\n");
    }
    QSet<QByteArray> taken;
    QByteArray nick;
    bool userSeen = false;
    bool welcomed = false;
};

} // namespace tnk::test
