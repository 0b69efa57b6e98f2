#pragma once

// A window whose long job lets events through (a report run, a load, a refresh) can be asked to close
// while the job is still on the stack: by its Close button, its close box, or the close of the window
// it sits in. Closed at once, it would free what the job works on. The guard holds such a close back:
// it asks the job to stop and closes the window once the job has unwound.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class TJobCloseGuard : public QObject {
    Q_OBJECT
public:
    // window: the window whose job it is (also a form embedded in another window's page). stop: asks the
    // running job to stop at its next chance.
    TJobCloseGuard(QWidget *window, std::function<void()> stop);
    ~TJobCloseGuard() override;

    bool Running() const { return m_depth > 0; }
    // A close asked for by a window's own step (a reject, a Cancel button that would close): true while a
    // job runs, with the stop asked and the window closed when the job ends.
    bool HoldClose();
    // A close was held back and has not happened yet: what follows the job in the same step is left out.
    bool CloseHeld() const { return m_closeAfter != nullptr; }

    // The span of one job; a job started inside another counts with it.
    class TRun {
    public:
        explicit TRun(TJobCloseGuard &guard);
        ~TRun();
        TRun(const TRun &) = delete;
        TRun &operator=(const TRun &) = delete;

    private:
        QPointer<TJobCloseGuard> m_guard;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Begin();
    void End();
    void Hold(QWidget *toClose);

    QPointer<QWidget> m_window;
    std::function<void()> m_stop;
    int m_depth = 0;
    // The window and the windows it sits in, watched for a close while a job runs.
    QList<QPointer<QWidget>> m_watched;
    QPointer<QWidget> m_closeAfter;
};
