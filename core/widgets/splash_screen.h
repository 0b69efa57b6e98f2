#pragma once

#include "core/widgets/base_forms.h"

class QLabel;
class QPixmap;
class QProgressBar;

// The window shown while the program starts; it reports the progress of the start-up.
class Tsplashscreen : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit Tsplashscreen(QWidget *parent = nullptr);
    ~Tsplashscreen() override;

    // Shows a + " " + b + " " + c (at most 255 characters) in the status label, unless it is blank.
    void ShowProgressText(const QString &a, const QString &b, const QString &c);

    QLabel *Label3() const { return m_label3; }
    QProgressBar *Gauge() const { return m_gauge; }

private:
    QLabel *m_label3;
    QProgressBar *m_gauge;
};

// A dipole under a sky: the program's picture, on the splash screen and as its windows' icon.
QPixmap ProgramPicture();

// The one splash screen while it exists.
Tsplashscreen *SplashScreen();
// Creates and shows the splash screen.
Tsplashscreen *ShowSplashScreen();
// Closes and frees the splash screen; the reference becomes empty.
void ReleaseSplashScreen();
// ShowProgressText on the splash screen when it exists.
void SplashProgressText(const QString &a, const QString &b = QString(), const QString &c = QString());

// The splash screen stays on top; while a question of the start-up is open it steps aside, so that
// nothing hides the question.
class TSplashAside {
public:
    TSplashAside();
    ~TSplashAside();
    TSplashAside(const TSplashAside &) = delete;
    TSplashAside &operator=(const TSplashAside &) = delete;

private:
    bool m_hidden = false;
};
