#pragma once

// The editor of the statistic definitions: the private ones of the log, and the standard ones where
// the settings allow changing them. An overview grid and the page of one definition; a save keeps the
// key table of a variable statistic in step with the definition.

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TStatEingabe : public QDialog {
    Q_OBJECT
public:
    explicit TStatEingabe(QWidget *parent = nullptr);

    enum class TState { Browse, Edit, Insert };
    TState State() const { return m_state; }
    bool EditRight() const { return m_allow; }
    const QVariantMap &Record() const { return m_rec; }

    void SetStandardMode(bool standard);
    void ShowRow(int row); // a row of the overview grid
    bool New();
    bool Save();
    bool Delete();
    bool ShowBaseTable();
    void ShowDefinitionPage();
    void ShowOverviewPage();
    void reject() override;

private:
    void Reopen(qint32 keepID = 0);
    void ShowRecord();
    void Changed(const QString &column, const QVariant &value);
    void TypeClicked(bool variable);
    void EnableForType();
    void EnableButtons();
    void FillFieldChoices();
    void FillDescChoices();
    bool KeyTableStep();
    void EditCheckSQL();
    QString TableName() const;

    bool m_standard = false;
    bool m_allow = true;
    bool m_loading = false;
    TState m_state = TState::Browse;
    QVariantMap m_rec;
    QString m_prevTable;
    QString m_prevField;

    QTabWidget *m_pages = nullptr;
    QTableWidget *m_grid = nullptr;
    QTableWidget *m_result = nullptr;
    QCheckBox *m_standardCheck = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_save = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_dbTable = nullptr;
    QComboBox *m_field = nullptr;
    QSpinBox *m_keyStart = nullptr;
    QSpinBox *m_keyLength = nullptr;
    QCheckBox *m_variable = nullptr;
    QCheckBox *m_sub = nullptr;
    QLineEdit *m_statTable = nullptr;
    QLineEdit *m_prompt = nullptr;
    QCheckBox *m_lotw = nullptr;
    QCheckBox *m_eqsl = nullptr;
    QPlainTextEdit *m_checkSQL = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QComboBox *m_descTable = nullptr;
    QComboBox *m_descKey = nullptr;
    QComboBox *m_descField = nullptr;
    QComboBox *m_descCall = nullptr;
    QCheckBox *m_callSearch = nullptr;
};

// Shows the editor modally; false when it could not be made.
bool ShowStatDefinitionEditor();
