/*
 * Runs a single page that compacts a log database file. Activation proposes the file of the
 * current log connection; the forward button checks the entered path, records it with its backup
 * name and hands it to CompactLogDatabaseFile. The outcome goes to the data module's
 * LastCompactSucceeded, since the dialog result is wrOK after a failed compaction too.
 * ShowCompactWizard activates the page by hand before the modal loop, as no controller drives it.
 */
#include "core/maintenance/ui/log_compact_dialog.h"

#include "core/base/connection_string_text.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/maintenance/db_backup.h"
#include "core/widgets/dialog_presenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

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
        m_fileName->setText(ChooseFileName(this, m_fileName->text(),
                                           QStringLiteral("TARNWICK DB (*.MDB *.mdb)"), false, QString(),
                                           QString(), QStringLiteral("MDB")));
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
    // A path pasted with quotes, such as "/db/log.mdb", loses them here, and the cleaned text goes
    // back into the edit. m_database changes on success alone, so after a refusal it still holds
    // the last accepted name.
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
    // An entry already in the edit is kept when the page is activated again.
    if (!ProgramValues().ProgramClosing && m_fileName->text().isEmpty())
        m_fileName->setText(
            GetConnStrValue(QStringLiteral("Data Source"), LogDBState().LogDBConnectionString));
}

void TWIZComprForm1::FwdBtnClick()
{
    if (!ValidateFileName()) {
        // done() is not called, so the page stays open for another name.
        setResult(wrNone);
        return;
    }
    m_backup = DatabaseBackupName(m_database, true).left(255);
    // Cleared first, so that an exception out of the compaction does not leave the true of an
    // earlier run.
    DBForm().LastCompactSucceeded = false;
    // The flag follows the outcome of the whole swap, not just of the compaction.
    DBForm().LastCompactSucceeded = CompactLogDatabaseFile(m_database, this, [](bool busy) {
        if (busy) {
            // Override cursors stack, so a busy call has to be matched by one with false. User
            // input is held back while events run, so a second click cannot start the compaction
            // again from inside itself.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        } else {
            QApplication::restoreOverrideCursor();
        }
    });
    done(wrOK);
}

void ShowCompactWizard()
{
    TWIZComprForm1 page(ProgramValues().MainWindowHandle);
    page.FormActivate();
    ExecModalDialog(page);
}
