#pragma once

// Connecting the AGW engine's link to a DX cluster node with the connect string the operator confirms.

class QLineEdit;
class QWidget;
class TPKAGW;

// Reads [Packet] "Packet_Connect_Call"; when it is empty or force is set, asks for the connect string
// with that as default (the answer is not stored). Then connects; a cancelled question connects
// nothing.
void AskConnect(TPKAGW &link, bool force, QWidget *parent = nullptr);

// The engine's connected call on aqua, or "Disconnected" on the window's background.
void ShowConnectedCall(QLineEdit &field);
