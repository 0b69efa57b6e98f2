#pragma once

// What core/ (and the subsystems below it) call in the DX cluster and spots: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

struct TClusterSeam {
    std::function<void()> LoadDXSoundSettings;
    std::function<bool()> TCPControllerExists;
    std::function<void()> TCPStartAutostartServers; // creates the controller when none exists
    std::function<void()> TCPStopAllConnections;
    std::function<void(const QString &configName)> OpenScheduleWindow;
    std::function<void(const QString &configName)> OpenDXSpotWindow;
    std::function<void()> OpenTelnetControlWindow;
    std::function<void()> OpenPacketWindow;
    std::function<void(const QString &name)> OpenPacketWindowNamed;
    std::function<bool(bool soundOnly)> ShowPacketSettingsDialog;
    std::function<void()> StartAGWPacketProgram;
    std::function<void()> FreeInternetDXSpot;
    // The modal "Make a DX-Announcement" dialog with call and frequency (kHz text, "." as separator).
    std::function<void(const QString &call, const QString &frequencyKHz)> ShowDXAnnounceDialog;
};

TClusterSeam &ClusterSeam();
// Puts every function back to its default (tests).
void ResetClusterSeam();
