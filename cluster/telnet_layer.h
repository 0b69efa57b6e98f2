#pragma once

// The telnet protocol under a cluster terminal: the peer's commands are taken out of the byte stream
// and answered. The terminal type is offered and given as "dumb"; every other option is refused. Each
// option is answered once per change of its state, so two sides cannot ping-pong refusals, and a
// sub-negotiation longer than the terminal-type request is read to its end and dropped.

#include <QByteArray>

#include <array>

class TTelnetLayer {
public:
    static constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250,
                                   SE = 240;
    static constexpr unsigned char TerminalType = 24, TTIs = 0, TTSend = 1;
    static constexpr int kMaxSub = 64;

    // The received bytes: the data they carry is appended to data, the answers due to the peer to reply.
    void Feed(const QByteArray &bytes, QByteArray &data, QByteArray &reply);
    // Data to send: a data byte 255 is doubled.
    static QByteArray Escape(const QByteArray &data);

private:
    void command(unsigned char verb, unsigned char option, QByteArray &reply);
    void subNegotiation(QByteArray &reply);

    enum class State { Data, Iac, Verb, Sub, SubIac };
    State m_state = State::Data;
    unsigned char m_verb = 0;
    QByteArray m_sub;
    bool m_subTooLong = false;
    bool m_terminalTypeOn = false;
    std::array<bool, 256> m_refusedDo{};   // WONT was sent for the option
    std::array<bool, 256> m_refusedWill{}; // DONT was sent for the option
};
