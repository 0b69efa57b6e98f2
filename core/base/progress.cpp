#include "core/base/progress.h"

TProgressDisplay &ProgressDisplay()
{
    static TProgressDisplay display;
    return display;
}

TProgress::TProgress(const QString &caption, int maximum)
{
    if (ProgressDisplay().Begin)
        m_ownWindow = ProgressDisplay().Begin(caption, maximum);
}

TProgress::~TProgress()
{
    if (ProgressDisplay().End)
        ProgressDisplay().End(m_ownWindow);
}

void TProgress::SetValue(int value)
{
    m_value = value;
    if (ProgressDisplay().SetValue)
        ProgressDisplay().SetValue(value);
}

void ShowProgressText(const QString &a, const QString &b, const QString &c)
{
    if (ProgressDisplay().Text)
        ProgressDisplay().Text(a, b, c);
}
