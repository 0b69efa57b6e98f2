#pragma once

// The propagation chart: the engine's day as lines over the 24 hours (field strength, received power
// or MUF/LUF/FOT; short or long path; UTC, local or partner time), with the daylight at both stations.

#include "core/widgets/base_forms.h"

#include <QChartView>
#include <QPair>
#include <QString>
#include <QVector>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCategoryAxis;
class QValueAxis;
class TFormINI;
class TtnkProp;
class TPPChartForm;

// The chart control: draws the unit, reference lines, daylight bars and the current time over the chart.
class TPropChartView : public QChartView {
    Q_OBJECT
public:
    explicit TPropChartView(TPPChartForm *form);

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    TPPChartForm *m_form;
};

class TPPChartForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TPPChartForm(const QString &configName, QWidget *parent = nullptr);
    ~TPPChartForm() override;

    // 0 field strength, 1 received power, 2 frequencies, 3 signal-to-noise ratio.
    int DisplayType = 1;
    // 0 UTC, 1 local time, 2 partner time.
    int TzType = 1;

    void Rebuild();
    // The date edit's date into the engine, then a new calculation.
    void DateEditExit();
    void CallEditExit();
    void SsnEditExit();
    void ParamBtnClick();
    // MsgPropChanged: the fields from the engine, then a rebuild.
    void PropChanged();
    // The program clock's date into the date edit and the engine (the date simulation).
    void TakeClockDate();

    // What the window shows (also for the drawing over the chart).
    double AxisMin() const;
    double AxisMax() const;
    // The horizontal reference lines: label and value.
    QVector<QPair<QString, double>> ReferenceLines() const;
    // The hour axis's label of hour 0..24.
    QString HourLabel(int hour) const;
    QString UnitText() const;
    QString TimeBaseText() const;
    QStringList SeriesTitles() const;
    TtnkProp &Engine() const { return m_engine; }

protected:
    void StoreProperties() override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setDisplay(int display);
    void setTimeBase(int base);
    void updateHourAxis();

    TtnkProp &m_engine;
    TFormINI *m_ini = nullptr;
    QLineEdit *m_call;
    QDateEdit *m_date;
    QLineEdit *m_ssn;
    QPushButton *m_param;
    QRadioButton *m_utc, *m_local, *m_partner;
    QCheckBox *m_longPath;
    TPropChartView *m_view;
    QValueAxis *m_axisY;
    QCategoryAxis *m_axisX;
};

// The open chart, nullptr when none.
TPPChartForm *PropagationChart();
// Asks for a configuration when the name is empty; nullptr when cancelled or the window failed.
TPPChartForm *OpenPropagationChart(const QString &configName);
// "###.#": at most one decimal, none when it is 0.
QString FormatFrequency(double mhz);
