#pragma once

// The editor of one statistic report or award definition (name, description, statistic of an award,
// band and mode groups in display order, own QTHs, events, LAYOUT bits), hosted by the selection
// dialog.

#include "stats/report_record.h"

#include <QChar>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TStatRepDefChildForm : public QWidget {
    Q_OBJECT
public:
    explicit TStatRepDefChildForm(QWidget *parent = nullptr);

    TStatisticReportRecord EditRecord;

    // 'A' award (the statistic box shows), 'S' report.
    void SetEditorMode(QChar mode);
    QChar EditorMode() const { return m_editorMode; }
    void FillLists();
    void ShowRecord();
    void ShowLayout();
    // The checked groups, QTHs and events into the record.
    void CollectLists();
    void MarkModified();

signals:
    // A definition was saved or deleted.
    void Stored();

private:
    void LayoutClicked(QCheckBox *box, qint32 bit);
    void EinteilungClicked(int value);
    void TextEdited(QLineEdit *edit, QString &target);
    void ListChanged();
    void StatisticChosen(int index);
    void RestoreStatBox();
    // May the stored award leave its statistic? Asks when QSOs are selected or beyond.
    bool StatisticChangeAllowed();
    void NewClicked();
    void SaveClicked();
    void DeleteClicked();

    QLabel *m_title = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QCheckBox *m_standard = nullptr;
    QLabel *m_statLabel = nullptr;
    QComboBox *m_statBox = nullptr;
    QListWidget *m_modes = nullptr;
    QListWidget *m_bands = nullptr;
    QListWidget *m_events = nullptr;
    QListWidget *m_qths = nullptr;
    QButtonGroup *m_einteilung = nullptr;
    std::vector<std::pair<QCheckBox *, qint32>> m_layoutBoxes;
    QPushButton *m_save = nullptr;

    QChar m_editorMode = u'S';
    bool m_loading = false;
    bool m_inStatChange = false;
    bool m_listsFilled = false;
};
