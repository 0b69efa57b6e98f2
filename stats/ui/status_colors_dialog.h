#pragma once

// The small colour dialog of the statistic windows that show status cells: one sample per status
// with its background and font colour; and the dialog that chooses the statistics a window shows.

#include "core/widgets/base_forms.h"
#include "core/widgets/window_settings.h"

#include <QString>

#include <array>

class QLabel;
class QListWidget;
class QWidget;

class TStatColorDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    // mode 0: the four statuses; 1: also "SelectedQV" (pair 5); 2: also "Not Needed" (pair 0).
    TStatColorDlg(const TStatusColors &colors, int mode, QWidget *parent = nullptr);

    const TStatusColors &Colors() const { return m_colors; }
    // The sample of a row (0 New .. 3 Confirmed, 4 the extra row).
    QLabel *Sample(int row) const { return m_samples.at(size_t(row)); }
    // Asks for a new colour of a row's background or font.
    void ChooseColor(int row, bool background);

private:
    qint32 &Color(int row, bool background);
    void Repaint();

    TStatusColors m_colors;
    int m_mode;
    std::array<QLabel *, 5> m_samples{};
};

// The colours changed in place on OK; Cancel leaves them. True on OK.
bool EditStatusColors(TStatusColors &colors, int mode, QWidget *parent = nullptr);

class TStatisticselectionDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TStatisticselectionDlg(QWidget *parent = nullptr);

    QListWidget *StatBox() const { return m_statBox; }
    QListWidget *QTHBox() const { return m_qthBox; }
    // Checks the statistics of the comma-separated STATIDs.
    void SetSelectedStatistics(const QString &ids);
    void SetSelectedQTHs(const QString &ids);
    // Built anew from the checked entries.
    QString SelectedStatistics() const;
    QString SelectedQTHs() const;

private:
    QListWidget *m_statBox;
    QListWidget *m_qthBox;
};

// Shows the selection dialog with both lists checked; on OK both are replaced and the result is true.
bool SelectStatistics(QString &statIDs, QString &qthIDs, QWidget *parent = nullptr);
