#pragma once

#include <QString>
#include <functional>

// What long work shows the operator: a caption and a gauge, and the start-up's progress lines. The
// windows library shows them on the splash screen while it is up, else in a progress window
// (InstallProgressDisplay in core/widgets/progress_display.h); without it nothing is shown.
struct TProgressDisplay {
    // Returns whether a progress window was opened for it (to be closed by End).
    std::function<bool(const QString &caption, int maximum)> Begin;
    std::function<void(int value)> SetValue;
    std::function<void(bool ownWindow)> End;
    // A progress line of the start-up (the splash screen's three lines).
    std::function<void(const QString &a, const QString &b, const QString &c)> Text;
};
TProgressDisplay &ProgressDisplay();

// A gauge for the length of a scope.
class TProgress {
public:
    TProgress(const QString &caption, int maximum);
    ~TProgress();
    TProgress(const TProgress &) = delete;
    TProgress &operator=(const TProgress &) = delete;
    void SetValue(int value);
    void Step() { SetValue(m_value + 1); }

private:
    int m_value = 0;
    bool m_ownWindow = false;
};

// Shows a line of the start-up's progress.
void ShowProgressText(const QString &a, const QString &b = QString(), const QString &c = QString());
