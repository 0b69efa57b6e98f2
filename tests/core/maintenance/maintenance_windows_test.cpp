/*
 * Builds five maintenance windows with the English dictionary loaded, translates each and checks
 * that no German caption remains. The native texts a window keeps in dynamic properties are
 * gathered first, then looked up one by one; a lookup that hands back its input counts as
 * untranslated. The dictionary is loaded before the windows are built and unloaded at the end.
 */
#include "core/maintenance/ui/db_backup_dialog.h"
#include "core/maintenance/ui/db_restore_dialog.h"
#include "core/maintenance/ui/log_compact_dialog.h"
#include "core/maintenance/ui/new_log_database_dialog.h"

#include "core/base/translate.h"
#include "core/fixtures/log_db_fixture.h"

#include <QRegularExpression>
#include <QVariant>

#include <memory>
#include <vector>

namespace tnk::test {
namespace {

// Every native text the translator found in the window (captions, titles, tool tips, list items).
QStringList nativeTexts(QWidget &window)
{
    QStringList texts;
    // findChildren returns descendants without the window itself, so the window is put in the list
    // by hand; its own title would be missed otherwise.
    QList<QObject *> objects{&window};
    objects += window.findChildren<QObject *>();
    for (QObject *o : objects) {
        for (const QByteArray &name : o->dynamicPropertyNames()) {
            if (name.startsWith("tnkNative_"))
                texts += o->property(name.constData()).toStringList();
        }
    }
    return texts;
}

using MaintenanceWindowsInEnglish = DataModuleTest;

TEST_F(MaintenanceWindowsInEnglish, NoGermanCaptionIsLeftInTheWindowsOfTheFirstMinutes)
{
    LoadDictionary(0, QStringLiteral(TNK_TEST_SOURCE_DIR "/../data/TARNWIK5.MLD"));
    ASSERT_EQ(Dictionary()->LanguageName(), QStringLiteral("English"));
    // Read the same in both languages, or are names rather than words.
    const QStringList same{QStringLiteral("..."), QStringLiteral("Modes"), QStringLiteral("OK")};
    // Matches a text without a single letter, such as "12:30", so that numbers and punctuation
    // need no dictionary entry.
    static const QRegularExpression noWord(QStringLiteral("^[^A-Za-zÄÖÜäöüß]*$"));

    std::vector<std::unique_ptr<TTNKFormBase>> windows;
    windows.push_back(std::make_unique<TWizardCreateDB1>());
    windows.push_back(std::make_unique<TWizardCreateDB2>());
    windows.push_back(std::make_unique<TWIZComprForm1>());
    windows.push_back(std::make_unique<TSaveDLG>());
    windows.push_back(std::make_unique<TRestoreDLG>());
    QStringList untranslated;
    for (const auto &window : windows) {
        window->Translate();
        const QStringList texts = nativeTexts(*window);
        // A window that yields no texts would pass the loop below unchecked, so an empty list is a
        // failure in itself.
        EXPECT_FALSE(texts.isEmpty()) << window->objectName().toStdString();
        for (const QString &text : texts) {
            if (text.trimmed().isEmpty() || same.contains(text) || noWord.match(text).hasMatch())
                continue;
            if (TranslateText(text) == text)
                untranslated << window->objectName() + QStringLiteral(": ") + text;
        }
    }
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(u'\n').toStdString();
    UnloadDictionary();
}

} // namespace
} // namespace tnk::test
