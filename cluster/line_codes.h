#pragma once

// The codes of lines and states that the telnet and IRC connections, their classifier and their
// windows share: one integer space, some codes with a meaning as a state and another as a line.
namespace LineCode {
constexpr int NoState = -1;
constexpr int Status = 0;
constexpr int Connecting = 1;     // state
constexpr int ChannelMessage = 1; // IRC line
constexpr int Connected = 2;
constexpr int UserJoined = 2;
constexpr int Disconnecting = 3;
constexpr int KickedOff = 3;
constexpr int Disconnected = 4;
constexpr int UserKicked = 4;
constexpr int Notice = 5;
constexpr int DXSpot = 6;
constexpr int SolarReport = 7;
constexpr int PartMessage = 8;
constexpr int ChannelAnnouncement = 9;
constexpr int IRCMessage = 10;
constexpr int PrivateTalk = 11;
constexpr int ServiceSpot = 12;
constexpr int WWVLine = 13;
constexpr int Announcement = 14;
constexpr int SentLine = 15;
constexpr int Unclassified = 16;
constexpr int TalkToMe = 17;
constexpr int LoggingOn = 103;
constexpr int ChannelNote = 1000;
} // namespace LineCode
