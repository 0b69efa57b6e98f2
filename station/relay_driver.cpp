/*
 * Sets up the CI-V base driver as an output only: Start opens the port, queued functions are
 * removed unsent and incoming bytes are discarded.
 */
#include "station/relay_driver.h"

#include "core/outside/serial_port.h"
#include "station/trace_log.h"

namespace {
const QString kComTraceFile = QStringLiteral("RLYLComTrace.txt");
}

TRLYICOM::TRLYICOM(TTNKINI &ini, QObject *parent)
    : TTXICOM(ini, parent, Setup{QStringLiteral("RLY-ICOM"), false, 1200, 127, 127, {}, kComTraceFile})
{
    AddressKnown = true;
    ModeList = QStringLiteral("LSB,USB,AM,CW,FSK,FM,W-FM");
    LogModeList = QStringLiteral("SSB,SSB,AM,CW,RTTY,FM,FM");
    QRGBytes = 5;
}

bool TRLYICOM::Start()
{
    Starting = true;
    try {
        OpenPort();
    } catch (...) {
        // Starting must be cleared on this path too before the error goes on to the caller.
        Starting = false;
        throw;
    }
    // Started carries the outcome, as the return value is false either way.
    Started = Port().IsOpen();
    Starting = false;
    return false;
}

void TRLYICOM::ExecuteNextFunction()
{
    Dequeue();
}

void TRLYICOM::ReceiveData()
{
    while (Port().CharReady())
        Port().GetChar();
}

void TRLYICOM::Settrace(bool on)
{
    TraceOn = on;
    Port().SetTrace(on, kComTraceFile);
    if (on) {
        TraceLine(QStringLiteral("RLY Trace Start"));
        TraceLog().TimeStamps = true;
    }
}
