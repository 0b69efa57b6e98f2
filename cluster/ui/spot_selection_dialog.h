#pragma once

// The choice of the bands (and, in the spot selection, the modes and the status) a DX spot window
// shows: readable comma lists for the window's settings and the id characters its filter list uses.

#include "core/widgets/base_forms.h"

#include <functional>

class QListWidget;
class QListWidgetItem;
class QRadioButton;

class TBandListDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TBandListDlg(QWidget *parent = nullptr);

    QString BandList;  // comma list of band names, at most 255
    QString BandChars; // one character per chosen band, its code the band id

    QListWidget *BandBox() const { return m_bandBox; }
    // Takes the checked entries (the OK button runs it before it closes the dialog).
    virtual void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    // Fills the boxes from the lists; runs when the dialog is shown.
    virtual void FormShow();
    // Checks the names of the comma list that the box holds, or every item when the list is empty.
    static void CheckNames(QListWidget *box, const QString &list);
    // The checked items whose id (from idOfName) is above 0: their names and their id characters.
    static void TakeChecked(QListWidget *box, const std::function<qint32(const QString &)> &idOfName,
                            QString &names, QString &chars);
    static QListWidget *CheckList(QWidget *parent, const char *name);
    // Where a subclass adds its controls, beside the band box.
    QWidget *Extension() const { return m_extension; }

private:
    QListWidget *m_bandBox = nullptr;
    QWidget *m_extension = nullptr;
};

class TDXCMSGSelection : public TBandListDlg {
    Q_OBJECT
public:
    explicit TDXCMSGSelection(QWidget *parent = nullptr);

    int NeededStatus = 4; // 1 new only .. 4 all
    QString ModeList;     // comma list of mode names, at most 255
    QString ModeChars;    // one character per chosen mode, its code the mode id

    QListWidget *ModeBox() const { return m_modeBox; }
    void OKBtnClick() override;

protected:
    void FormShow() override;

private:
    QListWidget *m_modeBox = nullptr;
    QRadioButton *m_new = nullptr;
    QRadioButton *m_needed = nullptr;
    QRadioButton *m_worked = nullptr;
    QRadioButton *m_all = nullptr;
};
