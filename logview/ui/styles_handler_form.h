#pragma once

// "Grid Style Handler": the operator picks how one grid looks, from the predefined sheets, the
// look the grid had when the dialog opened, or the own named sheets kept in INI/TNKUserStyles.STY.

#include "platform/grid/widgets/grid_styles.h"

#include <QDialog>
#include <QPointer>

#include <QAbstractItemView>
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;

class TStylesHandlerForm : public QDialog {
    Q_OBJECT
public:
    enum class TStyleMode { Predefined, Current, UserDefined };

    explicit TStylesHandlerForm(QWidget *parent = nullptr);
    // Takes the grid (a view, or a widget holding one) and fills the lists.
    void Prepare(QWidget *grid);

    QAbstractItemView *View() const { return m_view; }
    const tnk::grid::TStyleRepository &UserSheets() const { return m_user; }
    const tnk::grid::TStyleRepository &PredefinedSheets() const { return m_predefined; }
    TStyleMode Mode() const;

    void done(int result) override;

protected:
    bool event(QEvent *e) override;

private:
    void SetMode(TStyleMode mode);
    void ApplyMode();
    void ApplySheet(const tnk::grid::TStyleSheet *sheet);
    void FillPredefinedList();
    void FillUserList();
    tnk::grid::TStyleSheet *SelectedPredefined();
    tnk::grid::TStyleSheet *SelectedUser();
    void AddToUser();
    void EditSheet();
    void DeleteUser();
    void SaveToFile();
    void LoadFromFile(const QString &fileName);
    void ShowLookAndFeel();

    QPointer<QAbstractItemView> m_view;
    tnk::grid::TSheetKind m_kind = tnk::grid::TSheetKind::Table;
    tnk::grid::TStyleSheet m_current;
    tnk::grid::TStyleRepository m_predefined;
    tnk::grid::TStyleRepository m_user;
    QList<int> m_predefinedIndex; // list row -> m_predefined.Sheets index
    QList<int> m_userIndex;
    QString m_fileFolder;
    int m_busy = 0;

    QButtonGroup *m_modes = nullptr;
    QListWidget *m_predefinedList = nullptr;
    QListWidget *m_userList = nullptr;
    QGroupBox *m_userGroup = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_load = nullptr;
    QCheckBox *m_native = nullptr;
    QComboBox *m_lookKind = nullptr;
};

// Runs the dialog modally for the grid.
void ShowStylesHandler(QWidget *grid);

// Edits the styles of one sheet: background, text colour and font of each style.
class TStyleSheetEditor : public QDialog {
    Q_OBJECT
public:
    explicit TStyleSheetEditor(const tnk::grid::TStyleSheet &sheet, QWidget *parent = nullptr);
    const tnk::grid::TStyleSheet &Sheet() const { return m_sheet; }
    // What the buttons do after their dialog answered (tests call them directly too).
    void SetColor(const QString &style, const QColor &color, bool text);
    void SetFont(const QString &style, const QFont &font);

private:
    void ChooseColor(bool text);
    void ChooseFont();
    QString CurrentStyle() const;
    void ShowStyle();

    tnk::grid::TStyleSheet m_sheet;
    QListWidget *m_styles = nullptr;
    QWidget *m_sample = nullptr;
};
