#include "core/maintenance/log_compact.h"

#include "core/db/data_module.h"
#include "core/maintenance/db_backup.h"
#include "core/db/db_catalogue.h"
#include "core/base/dialog_hooks.h"
#include "core/widgets/dialog_presenter.h"
#include "core/base/text_patterns.h"
#include "core/base/connection_string_text.h"
#include "core/db/maintenance_texts.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

bool CompactLogDatabaseFile(const QString &database, QWidget *parent)
{
    const QString backup = DatabaseBackupName(database, true);
    if (QFileInfo::exists(backup) &&
        !DeleteOlderCopy(
            TranslateText(QStringLiteral(
                "Für das Komprimieren muss eine Sicherheitskopie der Datenbank erstellt werden")),
            backup, parent))
        return false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The copy is made before the database is touched; the compaction then replaces the database in
    // one step, so that no failure leaves it missing or half written.
    if (!QFile::copy(database, backup)) {
        QApplication::restoreOverrideCursor();
        ShowErrorMessage(FormatWithTexts(TranslateText(QStringLiteral(
                                             "Die Datenbank %s konnte nicht nach %s umbenannt werden")),
                                         {database, backup}),
                         parent);
        return false;
    }
    bool compacted = false;
    try {
        TADOXCatalog catalog;
        catalog.SetDatabase(database);
        compacted = catalog.CompactDatabase();
    } catch (const std::exception &) {
        compacted = false;
    }
    QApplication::restoreOverrideCursor();
    if (!compacted) {
        QFile::remove(backup);
        ShowErrorMessage(
            FormatWithText(TranslateText(QStringLiteral("Die Datenbank %s konnte nicht komprimiert werden")),
                           database),
            parent);
        return false;
    }
    return true;
}

TWIZComprForm1::TWIZComprForm1(QWidget *parent) : TWizardForm(parent)
{
    setObjectName(QStringLiteral("WIZComprForm1"));
    setWindowTitle(QStringLiteral("TARNWICK Datenbank komprimieren"));

    auto *frame = new QGroupBox(Content());
    auto *text = new QLabel(
        QStringLiteral("TARNWICK Dantenbanken sollten von Zeit zu Zeit reorganisiert werden, da durch "
                       "das Ändern nicht mehr eine optimale Diskplatzausnutzung gewährleistet ist. "
                       "Komprimierte Datenbanken sind schneller!"),
        frame);
    text->setWordWrap(true);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(text);

    auto *label = new QLabel(QStringLiteral("Name der  Datenbank"), Content());
    m_fileName = new QLineEdit(Content());
    m_fileName->setObjectName(QStringLiteral("FilenameEdit"));
    label->setBuddy(m_fileName);
    auto *search = new QToolButton(Content());
    search->setObjectName(QStringLiteral("FilenameSearchBtn"));
    search->setText(QStringLiteral("..."));
    search->setToolTip(QStringLiteral("Datei Suchen..."));
    connect(search, &QToolButton::clicked, this, [this] {
        m_fileName->setText(
            ChooseFileName(this, m_fileName->text(), QStringLiteral("TARNWICK DB (*.MDB *.mdb)"), false));
    });
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(search);

    auto *layout = new QVBoxLayout(Content());
    layout->addWidget(frame);
    layout->addWidget(label);
    layout->addLayout(fileRow);
    layout->addStretch(1);

    BackBtn()->hide();
    FwdBtn()->setText(QStringLiteral("&Komprimieren"));
}

bool TWIZComprForm1::ValidateFileName()
{
    const QString name = m_fileName->text().remove(u'"');
    m_fileName->setText(name);
    if (QFileInfo::exists(name)) {
        m_database = name.left(255);
        return true;
    }
    ShowErrorMessage(FormatWithText(TranslateText(QStringLiteral("Die Datenbank %s existiert nicht")), name),
                     this);
    return false;
}

void TWIZComprForm1::FormActivate()
{
    if (!ProgramValues().ProgramClosing && m_fileName->text().isEmpty())
        m_fileName->setText(GetConnStrValue(QStringLiteral("Data Source"), LogDBState().LogDBConnectionString));
}

void TWIZComprForm1::FwdBtnClick()
{
    if (!ValidateFileName()) {
        setResult(wrNone);
        return;
    }
    m_backup = DatabaseBackupName(m_database, true).left(255);
    DBForm().LastCompactSucceeded = false;
    // The flag follows the outcome of the whole swap, not just of the compaction.
    DBForm().LastCompactSucceeded = CompactLogDatabaseFile(m_database, this);
    done(wrOK);
}

void ShowCompactWizard()
{
    TWIZComprForm1 page(ProgramValues().MainWindowHandle);
    page.FormActivate();
    ExecModalDialog(page);
}
