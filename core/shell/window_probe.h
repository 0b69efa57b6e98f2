#pragma once

// For tests of the real program under a display: with TARNWICK_PROBE naming a local socket, the
// program listens there and answers each connection with a description of what it shows (windows,
// their controls' texts and places, menus, the focus, an open list or dialog) as one JSON document.
// It only reads: the test drives the program with the display's own key and mouse events.

#include <QByteArray>

class QObject;

// Starts listening when the variable is set; the listener lives as long as `owner`.
void StartWindowProbeWhenAsked(QObject *owner);

// What the probe answers: the description of every visible window.
QByteArray DescribeVisibleWindows();
