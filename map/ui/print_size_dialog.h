#pragma once

// Asks for the printed size of the world map in millimetres.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TMapSizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMapSizeDlg(QWidget *parent = nullptr);
    int WidthMm() const;
    int HeightMm() const;
    // false for Cancel.
    static bool Ask(QWidget *parent, int &widthMm, int &heightMm);

private:
    // An empty field leaves nothing to print: OK waits for both.
    void updateOk();
    QLineEdit *fWidth = nullptr;
    QLineEdit *fHeight = nullptr;
    QPushButton *fOk = nullptr;
};
