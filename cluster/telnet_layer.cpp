#include "cluster/telnet_layer.h"

void TTelnetLayer::Feed(const QByteArray &bytes, QByteArray &data, QByteArray &reply)
{
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (m_state) {
        case State::Data:
            if (c == IAC)
                m_state = State::Iac;
            else if (c != 0) // NUL only pads a carriage return
                data += ch;
            break;
        case State::Iac:
            if (c == IAC) {
                data += ch;
                m_state = State::Data;
            } else if (c == DO || c == DONT || c == WILL || c == WONT) {
                m_verb = c;
                m_state = State::Verb;
            } else if (c == SB) {
                m_sub.clear();
                m_subTooLong = false;
                m_state = State::Sub;
            } else {
                m_state = State::Data; // go-ahead, no-operation, data mark and the like mean nothing here
            }
            break;
        case State::Verb:
            command(m_verb, c, reply);
            m_state = State::Data;
            break;
        case State::Sub:
            if (c == IAC)
                m_state = State::SubIac;
            else if (m_sub.size() < kMaxSub)
                m_sub += ch;
            else
                m_subTooLong = true;
            break;
        case State::SubIac:
            if (c == SE) {
                subNegotiation(reply);
                m_state = State::Data;
            } else {
                if (c == IAC && m_sub.size() < kMaxSub)
                    m_sub += ch;
                m_state = State::Sub;
            }
            break;
        }
    }
}

void TTelnetLayer::command(unsigned char verb, unsigned char option, QByteArray &reply)
{
    const auto send = [&reply, option](unsigned char answer) {
        reply += char(IAC);
        reply += char(answer);
        reply += char(option);
    };
    switch (verb) {
    case DO:
        if (option == TerminalType) {
            if (!m_terminalTypeOn) {
                m_terminalTypeOn = true;
                send(WILL);
            }
        } else if (!m_refusedDo[option]) {
            m_refusedDo[option] = true;
            send(WONT);
        }
        break;
    case DONT:
        if (option == TerminalType && m_terminalTypeOn) {
            m_terminalTypeOn = false;
            send(WONT);
        }
        break;
    case WILL:
        if (!m_refusedWill[option]) {
            m_refusedWill[option] = true;
            send(DONT);
        }
        break;
    default: // WONT: the option stays off, nothing to say
        break;
    }
}

void TTelnetLayer::subNegotiation(QByteArray &reply)
{
    if (m_subTooLong || !m_terminalTypeOn || m_sub.size() != 2 ||
        static_cast<unsigned char>(m_sub[0]) != TerminalType ||
        static_cast<unsigned char>(m_sub[1]) != TTSend)
        return;
    reply += char(IAC);
    reply += char(SB);
    reply += char(TerminalType);
    reply += char(TTIs);
    reply += QByteArrayLiteral("dumb");
    reply += char(IAC);
    reply += char(SE);
}

QByteArray TTelnetLayer::Escape(const QByteArray &data)
{
    if (!data.contains(char(IAC)))
        return data;
    QByteArray out;
    out.reserve(data.size() + 8);
    for (const char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == IAC)
            out += c;
    }
    return out;
}
