#include "core/widgets/help_search.h"

#include "core/base/utf8_text.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/help_viewer.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using tnk::S;

// Text of an HTML fragment (entities and tags resolved), blanks folded.
QString PlainText(const QString &html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// The value of an attribute of one tag's text; empty when it has none.
QString Attribute(const QString &tag, const QString &name)
{
    static const QRegularExpression attribute(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    for (auto it = attribute.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) == 0)
            return m.captured(2) + m.captured(3) + m.captured(4);
    }
    return {};
}

// A folder below the help folder with a table of contents of its own is another language's help.
bool inOtherHelp(const QDir &root, const QString &page)
{
    QDir dir = QFileInfo(page).dir();
    while (dir.absolutePath().length() > root.absolutePath().length()) {
        if (dir.exists(QStringLiteral("contents.htm")))
            return true;
        if (!dir.cdUp())
            break;
    }
    return false;
}

} // namespace

void THelpIndex::Build(const QString &helpFolder)
{
    m_topics.clear();
    const QDir root(helpFolder);
    if (helpFolder.isEmpty() || !root.exists())
        return;
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QDirIterator pages(helpFolder, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        QFile page(pages.next());
        if (inOtherHelp(root, page.fileName()))
            continue;
        if (!page.open(QIODevice::ReadOnly))
            continue; // an unreadable page is left out of the index, as if it were not delivered
        const QString html = QString::fromUtf8(page.read(1 << 20));
        THelpTopic topic;
        topic.Path = root.relativeFilePath(page.fileName());
        topic.Title = PlainText(title.match(html).captured(1));
        if (topic.Title.isEmpty())
            topic.Title = QFileInfo(page.fileName()).completeBaseName();
        QStringList keywords{topic.Title};
        for (auto it = meta.globalMatch(html); it.hasNext();) {
            const QString tag = it.next().captured(0);
            if (Attribute(tag, QStringLiteral("name"))
                    .compare(QLatin1String("keywords"), Qt::CaseInsensitive) != 0)
                continue;
            for (const QString &word : PlainText(Attribute(tag, QStringLiteral("content"))).split(separators))
                if (!word.trimmed().isEmpty() && !keywords.contains(word.trimmed(), Qt::CaseInsensitive))
                    keywords << word.trimmed();
        }
        for (const QString &keyword : keywords) {
            topic.Keyword = keyword;
            m_topics.push_back(topic);
        }
    }
    std::sort(m_topics.begin(), m_topics.end(), [](const THelpTopic &a, const THelpTopic &b) {
        const int k = a.Keyword.compare(b.Keyword, Qt::CaseInsensitive);
        return k != 0 ? k < 0 : a.Title.compare(b.Title, Qt::CaseInsensitive) < 0;
    });
}

std::vector<THelpTopic> THelpIndex::Find(const QString &key) const
{
    const QString wanted = key.trimmed();
    std::vector<THelpTopic> found;
    for (const THelpTopic &t : m_topics)
        if (t.Keyword.contains(wanted, Qt::CaseInsensitive))
            found.push_back(t);
    return found;
}

THelpSearchDialog::THelpSearchDialog(THtmlHelpViewer &viewer, const QString &key, QWidget *parent)
    : TTNKDialogForm(parent), m_viewer(viewer)
{
    setObjectName(S("HelpSearchDialog"));
    setWindowTitle(S("Hilfe durchsuchen"));
    m_index.Build(viewer.HelpFile());
    m_key = new QLineEdit(this);
    m_key->setObjectName(S("SearchEdit"));
    m_key->setText(key);
    m_topics = new QTreeWidget(this);
    m_topics->setObjectName(S("TopicList"));
    m_topics->setRootIsDecorated(false);
    m_topics->setHeaderLabels({S("Stichwort"), S("Seite")});
    m_topics->header()->setSectionResizeMode(QHeaderView::Stretch);
    auto *show = new QPushButton(S("Anzeigen"), this);
    show->setObjectName(S("ShowBtn"));
    show->setDefault(true);
    auto *close = new QPushButton(S("Schliessen"), this);
    close->setObjectName(S("CloseBtn"));
    close->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(show);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(S("Suchbegriff:"), this));
    layout->addWidget(m_key);
    layout->addWidget(m_topics, 1);
    layout->addLayout(buttons);
    resize(460, 420);

    connect(m_key, &QLineEdit::textChanged, this, &THelpSearchDialog::ShowMatches);
    connect(m_topics, &QTreeWidget::itemActivated, this, &THelpSearchDialog::ShowChosen);
    connect(show, &QPushButton::clicked, this, &THelpSearchDialog::ShowChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    ShowMatches();
}

void THelpSearchDialog::ShowMatches()
{
    m_topics->clear();
    for (const THelpTopic &t : m_index.Find(m_key->text())) {
        auto *item = new QTreeWidgetItem(m_topics, {t.Keyword, t.Title});
        item->setData(0, Qt::UserRole, t.Path);
        item->setToolTip(1, t.Path);
    }
    if (m_topics->topLevelItemCount() > 0)
        m_topics->setCurrentItem(m_topics->topLevelItem(0));
}

void THelpSearchDialog::ShowChosen()
{
    const QTreeWidgetItem *item = m_topics->currentItem();
    if (!item)
        return;
    m_viewer.DisplayTopic(item->data(0, Qt::UserRole).toString());
    accept();
}

void ShowHelpKeywordSearch(const QString &key)
{
    THtmlHelpViewer *viewer = HtmlHelpViewer();
    if (!viewer || viewer->HelpFile().isEmpty())
        return;
    THelpSearchDialog dialog(*viewer, key, QApplication::activeWindow());
    ExecModalDialog(dialog);
}
